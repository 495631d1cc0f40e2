/*
 * Checks how script names are turned into asset names, found in bundles and read. SetupLoadTable
 * walks the manifest, loads the bundles whose names start with the prefix and fills a lookup from
 * asset name to bundle; ReadFile then goes through that lookup. The fixture installs a
 * folder-backed asset source before each test, and its recorded calls show the order of loads and
 * releases.
 */
#include "script/LuaBundleLoader.h"

#include <gtest/gtest.h>

#include "FolderScriptAssets.h"
#include "support/EngineFixture.h"

namespace {

using kestra_test::FolderScriptAssets;

class LuaBundleLoaderTest : public kestra_test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::Debug::SetConsoleOutput(false);
    assets_ = std::make_shared<FolderScriptAssets>(dir_->path() + "/bundles");
    LuaScriptAssets::Install(assets_);
  }
  void TearDown() override {
    // The installed source outlives the fixture unless it is taken out, and the next test would
    // then start with this test's folder.
    LuaScriptAssets::Install(nullptr);
    EngineTest::TearDown();
  }
  std::shared_ptr<FolderScriptAssets> assets_;
};

TEST_F(LuaBundleLoaderTest, SuffixAndCaseRules) {
  struct Case {
    const char* given;
    const char* suffixed;
  };
  // A plain name gets both suffixes, a name ending in .lua gets only .bytes, and a full name stays
  // as it is. The ending .bytes alone does not count as a suffix, so data.bytes gets both.
  for (Case c : {Case{"UI/Login", "UI/Login.lua.bytes"}, Case{"UI/Login.lua", "UI/Login.lua.bytes"},
                 Case{"UI/Login.lua.bytes", "UI/Login.lua.bytes"}, Case{"data.bytes", "data.bytes.lua.bytes"}}) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(LuaBundleLoader::AssetFileName(c.given), c.suffixed);
  }
  assets_->Write("lua_ui", "Assets/Lua/ui/login.lua.bytes", "return 'login'");
  assets_->manifest = std::vector<std::string>{"lua_ui"};
  LuaBundleLoader loader;
  // The prefix differs in case from the folder on purpose: Assets/LUA/UI/Login.lua.bytes is
  // lowered to assets/lua/ui/login.lua.bytes, the form in which the bundle lists it.
  loader.SetupLoadTable("lua_", "Assets/LUA/");
  // Prefix, name and suffixes joined, then lower-cased.
  EXPECT_EQ(loader.ReadFile("UI/Login"), std::optional<std::string>("return 'login'"));
  EXPECT_EQ(loader.ReadFile("ui/LOGIN.lua.bytes"), std::optional<std::string>("return 'login'"));
  // The error shows the name as given, with its suffixes, without the prefix.
  log_->Clear();
  EXPECT_EQ(loader.ReadFile("UI/Logout"), std::nullopt);
  EXPECT_TRUE(log_->Contains("Load lua file failed: UI/Logout.lua.bytes, bundle is not existed."));
}

TEST_F(LuaBundleLoaderTest, TheFirstBundleInManifestOrderWins) {
  assets_->Write("lua_b", "main.lua.bytes", "return 'from b'");
  assets_->Write("lua_a", "main.lua.bytes", "return 'from a'");
  assets_->Write("lua_a", "only_a.lua.bytes", "return 'a'");
  assets_->Write("Lua_c", "other.lua.bytes", "return 'c'");  // the prefix test is case-sensitive
  assets_->Write("scene", "main.lua.bytes", "return 'scene'");
  // The manifest puts lua_b before lua_a, so a lookup in alphabetical order would give the wrong
  // main. The scene bundle comes first and holds a main too, but lacks the prefix.
  assets_->manifest = std::vector<std::string>{"scene", "lua_b", "lua_a", "Lua_c"};
  LuaBundleLoader loader;
  loader.SetupLoadTable("lua_", "");
  EXPECT_EQ(loader.ReadFile("main"), std::optional<std::string>("return 'from b'"));
  EXPECT_EQ(loader.ReadFile("only_a"), std::optional<std::string>("return 'a'"));
  EXPECT_EQ(loader.ReadFile("other"), std::nullopt);
  EXPECT_EQ(loader.loadedBundles, (std::vector<std::string>{"lua_b", "lua_a"}));
  // Each bundle is released before the next one is loaded. Only the first four calls are compared,
  // because the reads above add text calls after them.
  EXPECT_EQ(std::vector<std::string>(assets_->calls.begin(), assets_->calls.begin() + 4),
            (std::vector<std::string>{"load lua_b", "release lua_b", "load lua_a", "release lua_a"}));
}

TEST_F(LuaBundleLoaderTest, FailuresKeepWhatTheyMust) {
  LuaBundleLoader loader;
  // Before any table: the miss is reported for the suffixed name.
  EXPECT_EQ(loader.ReadFile("main"), std::nullopt);
  EXPECT_TRUE(log_->Contains("Load lua file failed: main.lua.bytes, bundle is not existed."));

  assets_->Write("lua_a", "main.lua.bytes", "return 1");
  assets_->Write("lua_a", "picture.lua.bytes", "not text");
  assets_->Write("lua_broken", "x.lua.bytes", "return 2");
  // The bundle still lists this asset, so the lookup succeeds and the failure comes from reading
  // the text, with a different message from that of an unknown name.
  assets_->notText.insert("picture.lua.bytes");
  assets_->broken.insert("lua_broken");
  assets_->manifest = std::vector<std::string>{"lua_broken", "lua_a"};
  loader.SetupLoadTable("lua_", "");
  // A broken bundle is listed as loaded, adds nothing and is not released.
  EXPECT_EQ(loader.loadedBundles, (std::vector<std::string>{"lua_broken", "lua_a"}));
  EXPECT_EQ(std::count(assets_->calls.begin(), assets_->calls.end(), "release lua_broken"), 0);
  EXPECT_EQ(loader.ReadFile("x"), std::nullopt);
  log_->Clear();
  EXPECT_EQ(loader.ReadFile("picture"), std::nullopt);
  EXPECT_TRUE(log_->Contains("Load lua file failed: picture.lua.bytes, can not load asset fomr bundle."));

  // No manifest: an error, the old lookup stays, the new prefix is kept.
  assets_->manifest.reset();
  log_->Clear();
  loader.SetupLoadTable("lua_", "NewPrefix/");
  EXPECT_TRUE(log_->Contains("SetupLoadTable failed: no asset bundle manifest."));
  EXPECT_EQ(loader.AssetPrefxi, "NewPrefix/");
  EXPECT_EQ(loader.lookup.count("main.lua.bytes"), 1u);

  // Unloading the script bundles keeps the lookup, so reads still find their bundle.
  assets_->calls.clear();
  loader.UnloadAllLuaBundles();
  // The broken bundle is unloaded too, because it was listed. The failed setup before this left
  // the list of loaded bundles alone.
  EXPECT_EQ(assets_->calls, (std::vector<std::string>{"unload lua_broken", "unload lua_a"}));
  EXPECT_TRUE(loader.loadedBundles.empty());
  // The kept prefix would make the name newprefix/main.lua.bytes, which the old lookup does not
  // hold.
  loader.AssetPrefxi.clear();
  EXPECT_EQ(loader.ReadFile("main"), std::optional<std::string>("return 1"));
  loader.Destroy();
  EXPECT_TRUE(loader.lookup.empty());
}

}  // namespace
