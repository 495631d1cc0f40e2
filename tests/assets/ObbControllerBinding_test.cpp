/*
 * Writes a package folder with a path map and an Obb configuration, points the application options
 * and the download address at test values, then leaves the checking to one Lua case file. The
 * configuration, path map and package reader are static state that outlives a fixture, so they are
 * reset both before and after the test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "assets/ObbController.h"
#include "assets/StreamingAssets.h"
#include "engine/core/Application.h"
#include "engine/platform/PackageReader.h"
#include "support/LuaFixture.h"

namespace {

class ObbBindingTest : public kestra_test::LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
    Reset();
    const std::string package = engine::Application::streamingAssetsPath();
    std::filesystem::create_directories(package);
    std::ofstream(package + "/StreamAssetsFile.txt")
        << R"({"_pathMapKeys": ["ObbConfig.txt"], "_pathMapValues": ["ObbConfig.txt"]})";
    std::ofstream(package + "/ObbConfig.txt") << R"({"versionCode": 42, "mainMd5": "m5", "mainObbSize": 100,
        "mainInstallSize": 150, "patchMd5": "p5", "patchObbSize": 7, "patchInstallSize": 9})";
    engine::Application::opts().identifier = "com.kestra.velk";
    engine::Application::opts().externalStorageDirectory = *dir_ / "sdcard";
    Velk::ObbController::SetDownloadUrl("http://files.example/obb");
    // Push leaves the path on the Lua stack and lua_setglobal pops it, so the stack ends level.
    engine::LuaValue<std::string>::Push(state_->L(), *dir_ / "sdcard");
    lua_setglobal(state_->L(), "sdcard");
  }
  void TearDown() override {
    Velk::ObbController::SetDownloadUrl("");
    Reset();
    LuaTest::TearDown();
  }
  static void Reset() {
    Kestra::StreamingAssets::Reset();
    Velk::ObbConfigs::Reset();
    engine::PackageReader::SetCurrent(nullptr);
  }
};

TEST_F(ObbBindingTest, LuaCasesReadTheConfigurationAndTheFiles) { EXPECT_EQ(RunCases("obb_face_test"), 1); }

}  // namespace
