/*
 * Runs script-side checks against a live manager, next to a second object that carries the helper
 * and network components. A test writes its modules into the bundle, starts the manager, and reads
 * the outcome from Lua globals, the recorded asset calls or assertions inside the script.
 */
#include <gtest/gtest.h>

#include "LuaManagerFixture.h"
#include "core/AppSettings.h"
#include "net/NetworkManager.h"
#include "support/LuaFixture.h"

namespace {

class LuaManagerFacesTest : public kestra_test::LuaManagerTest {
 protected:
  void SetUp() override {
    LuaManagerTest::SetUp();
    services_ = engine::GameObject::Create("Services");
    services_->AddComponent<Velk::DevHelper>();
    services_->AddComponent<Velk::NetworkManager>();
  }
  void TearDown() override {
    // The services go before the base teardown, which compares the live Lua reference count and
    // then takes the engine fixture down.
    engine::Object::DestroyImmediate(services_);
    LuaManagerTest::TearDown();
  }
  engine::GameObject* services_ = nullptr;
};

TEST_F(LuaManagerFacesTest, LuaCasesCoverTheOwnerTheHelpersAndTheErrorReport) {
  ScriptFromTestData("manager_face_test");
  Script("side", "side_runs = (side_runs or 0) + 1");
  Start("");
  EXPECT_GE(kestra_test::RunLuaCases(*mgr_->lua, *log_, "manager_face_test"), 7);
}

TEST_F(LuaManagerFacesTest, UnloadAllLuaBundlesFromScriptKeepsTheLookup) {
  Script("late", "return 5");
  Start(R"(
    Velk.LuaManager.Singleton():UnloadAllLuaBundles()
    late = require "late"
  )");
  EXPECT_EQ(Number("late"), 5) << "a module is still found after its bundle was unloaded";
  EXPECT_EQ(std::count(assets_->calls.begin(), assets_->calls.end(), "unload lua_main"), 1);
}

// Samples nest: each end closes the latest begin; an end without a begin gives 0.
TEST_F(LuaManagerFacesTest, TimeSamplesFromScript) {
  clock().set_step(0.5);
  Start("dev = Velk.DevHelper.Singleton() dev:BeginTimeSample()");
  Frames(1);
  EXPECT_TRUE(mgr_->lua->DoString("dev:BeginTimeSample()"));
  Frames(2);
  // One 0.5 s frame lies between the begins and two follow the second, so the inner sample is 2 x
  // 0.5 = 1 and the outer 3 x 0.5 = 1.5.
  EXPECT_TRUE(mgr_->lua->DoString(R"(
    local inner, outer, none = dev:EndTimeSample(), dev:EndTimeSample(), dev:EndTimeSample()
    assert(inner == 1 and outer == 1.5 and none == 0, inner .. " " .. outer .. " " .. none)
    dev = nil
  )"));
}

}  // namespace
