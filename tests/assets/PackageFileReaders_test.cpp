// The readers of the small JSON files of a package and the persistent folder, on values of the wrong kind
// or out of range (which used to be converted with undefined results) and on nesting past the limit.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "assets/ObbController.h"
#include "assets/StreamingAssets.h"
#include "engine/core/Application.h"
#include "engine/core/JsonText.h"
#include "engine/scene/SceneManager.h"

namespace {

// One level past the limit: with the 1024 named in the expected error this is 1025 opening and
// 1025 closing brackets. They balance, so depth alone can make the text fail.
const std::string kTooDeep = std::string(engine::kMaxJsonDepth + 1, '[') + std::string(engine::kMaxJsonDepth + 1, ']');

TEST(PackageFileReaders, ObbConfigRefusesValuesItCannotHold) {
  struct Case {
    std::string text;
    std::string error;  // "" when it reads
  };
  // 4294967296 is 2^32, one more than 32 unsigned bits hold. The cut-off text is 16 characters
  // long, so its error falls on column 17, where the value should begin.
  std::vector<Case> cases = {
      {R"({"versionCode": 42, "mainMd5": "m", "patchObbSize": 7})", ""},
      {R"({"versionCode": 1e300})", "\"versionCode\": expected an integer from"},
      {R"({"mainObbSize": 4294967296})", "\"mainObbSize\": expected an integer from"},
      {R"({"mainMd5": 5})", "\"mainMd5\": expected a string, got number"},
      {"[1]", "not a JSON object"},
      {"{\"versionCode\": ", "line 1, column 17: "},
      {kTooDeep, "nest deeper than 1024 levels"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    // Made anew for each case, so the 0 checked after a failure is the default and not left from
    // an earlier read.
    Velk::ObbConfigs config;
    std::string error;
    bool ok = Velk::ObbConfigs::Parse(c.text, config, error);
    EXPECT_EQ(ok, c.error.empty()) << error;
    if (ok) {
      EXPECT_EQ(config.VersionCode(), 42);
      EXPECT_EQ(config.PatchObbSize(), 7);
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      EXPECT_EQ(config.VersionCode(), 0) << "a broken file leaves the defaults";
    }
  }
}

TEST(PackageFileReaders, PathMapRefusesAnOffsetItCannotHold) {
  Kestra::StreamingAssets::Data map;
  std::string error;
  ASSERT_TRUE(Kestra::StreamingAssets::Data::Parse(
      R"({"usePathMap": true, "byteOffset": 16, "_pathMapKeys": ["a"], "_pathMapValues": ["s/1"]})", map, error));
  EXPECT_EQ(map.byteOffset, 16);
  ASSERT_NE(map.Find("a"), nullptr);
  // The map is shared with the good parse above, so the first refusal also shows that the entry
  // for "a" is dropped.
  for (const std::string& bad : std::vector<std::string>{R"({"byteOffset": 99999999999})", R"({"byteOffset": 1.5e300})", "[]", kTooDeep}) {
    EXPECT_FALSE(Kestra::StreamingAssets::Data::Parse(bad, map, error)) << bad.substr(0, 40);
    EXPECT_TRUE(map.pathMap.empty());
  }
}

TEST(PackageFileReaders, PlayerPrefsLeaveOutEntriesOfTheWrongKind) {
  std::map<std::string, engine::PlayerPrefs::Value> values;
  ASSERT_TRUE(engine::PlayerPrefs::Parse(R"({"ok": {"t": "i", "v": 3}, "big": {"t": "i", "v": 4294967296},
      "huge": {"t": "i", "v": 18446744073709551615}, "s": {"t": "s", "v": 5}, "f": {"t": "f", "v": 0.5}})",
                                         values));
  // Only "ok" and "f" remain: "big" is 2^32, "huge" is 2^64 - 1 and "s" carries a number. Bad
  // entries are skipped without failing the parse; text that does not parse returns false and
  // empties the map.
  EXPECT_EQ(values.size(), 2u);
  EXPECT_EQ(std::get<int>(values.at("ok")), 3);
  EXPECT_FLOAT_EQ(std::get<float>(values.at("f")), 0.5f);
  EXPECT_FALSE(engine::PlayerPrefs::Parse(kTooDeep, values));
  EXPECT_TRUE(values.empty());
}

TEST(PackageFileReaders, BuildSettingsLeaveOutScenesOfTheWrongKind) {
  std::vector<engine::SceneManager::BuildScene> scenes;
  std::string error;
  ASSERT_TRUE(engine::SceneManager::ParseBuildSettings(
      R"({"scenes": ["Boot", 5, {"path": 7}, {"name": 3, "path": "Levels/Other.scene.json"}, null]})", scenes, error));
  // Of five items, 5, null and the object with a numeric path are skipped. A bare "Boot" expands
  // to a path under Scenes, while a name of the wrong kind is replaced by the file name in the
  // path, "Other".
  ASSERT_EQ(scenes.size(), 2u);
  EXPECT_EQ(scenes[0].path, "Scenes/Boot.scene.json");
  EXPECT_EQ(scenes[1].name, "Other");
  EXPECT_FALSE(engine::SceneManager::ParseBuildSettings(R"({"scenes": 5})", scenes, error));
  EXPECT_EQ(error, "has no \"scenes\" list");
  EXPECT_FALSE(engine::SceneManager::ParseBuildSettings("{\n\"scenes\": [\"a\"", scenes, error));
  EXPECT_NE(error.find("does not parse: line 2, column "), std::string::npos) << error;
}

}  // namespace
