// The real script source road: LuaBundleLoader over the asset manager's bundles (tests/data/scriptload, built
// into a package), with mixed-case asset names and prefix, and no source text left in memory after a read.
#include "script/BundleScriptAssets.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/assets/AssetBundle.h"
#include "engine/core/Object.h"
#include "script/LuaBundleLoader.h"
#include "support/AssetWorld.h"

namespace {

class BundleScriptAssetsTest : public kestra_test::AssetWorld {
 protected:
  std::string BuildFile() const override { return std::string(KESTRA_TEST_DATA) + "/scriptload/build.json"; }
  void SetUp() override {
    AssetWorld::SetUp();
    Boot();
    LuaScriptAssets::Install(std::make_shared<BundleScriptAssets>());
  }
  void TearDown() override {
    LuaScriptAssets::Install(nullptr);
    AssetWorld::TearDown();
  }
};

// Names are the lower case of prefix, module and suffixes; the first script bundle of the manifest that
// holds a name wins; bundles outside the script prefix are not read; errors show the name as given.
TEST_F(BundleScriptAssetsTest, ReadsMixedCaseNamesFromTheScriptBundles) {
  LuaBundleLoader loader;
  loader.SetupLoadTable("lua/", "Assets/LUA/");
  EXPECT_EQ(loader.lookup.count("assets/lua/common/util.lua.bytes"), 1u) << "the lookup is keyed in lower case";
  EXPECT_EQ(loader.loadedBundles.size(), 2u);
  EXPECT_EQ(loader.ReadFile("Common/Util"), std::optional<std::string>("return 'util'\n"));
  EXPECT_EQ(loader.ReadFile("common/UTIL.lua"), std::optional<std::string>("return 'util'\n"));

  const std::vector<std::string> order = Kestra::AssetManager::Manifest()->GetAllAssetBundles();
  const auto ui = std::find(order.begin(), order.end(), "lua/ui");
  const auto common = std::find(order.begin(), order.end(), "lua/common");
  ASSERT_TRUE(ui != order.end() && common != order.end());
  EXPECT_EQ(loader.ReadFile("ui/Login"),
            std::optional<std::string>(ui < common ? "return 'login from ui'\n" : "return 'login from common'\n"));

  log_->Clear();
  EXPECT_EQ(loader.ReadFile("Tools"), std::nullopt) << "not a script bundle";
  EXPECT_TRUE(log_->Contains("Load lua file failed: Tools.lua.bytes, bundle is not existed."));
}

// A read builds the text asset, copies its bytes and unloads it at once: reads hold no engine object, and
// unloading the script bundles (as a restart does) leaves no text asset behind for the process.
TEST_F(BundleScriptAssetsTest, NoSourceTextStaysAfterARead) {
  engine::Resources::UnloadUnusedAssets();  // what earlier tests left behind
  LuaBundleLoader loader;
  loader.SetupLoadTable("lua/", "Assets/Lua/");
  ASSERT_TRUE(loader.ReadFile("Common/Util"));
  const long long objects = engine::Object::LiveCount();
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(loader.ReadFile(i % 2 ? "Common/Util" : "UI/Login"));
  EXPECT_EQ(engine::Object::LiveCount(), objects);
  loader.UnloadAllLuaBundles();
  EXPECT_EQ(engine::Resources::UnloadUnusedAssets(), 0) << "no text asset was kept by an unloaded bundle";
  EXPECT_EQ(engine::AssetBundle::FindLoaded("lua/common"), nullptr);
}

}  // namespace
