/*
 * Prepares a filter state for the Lua cases in filter_face_test and runs them. The fixture resets
 * the filter's static switches, makes a camera transform, a config and two entities, and publishes
 * these as Lua globals; the script then works on the same objects and static properties as the C++
 * side.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/lua/LuaValue.h"
#include "support/LuaFixture.h"
#include "world/SceneObjFilter.h"

namespace {

using Velk::SceneObjFilter;

class FilterFaceTest : public kestra_test::LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
    SceneObjFilter::SetQuality(0);
    SceneObjFilter::SetQualityFilterEnable(true);
    SceneObjFilter::SetDisFilterEnable(true);
    config_ = std::make_unique<Velk::SceneObjFilterConfig>();
    config_->distanceFilter[1] = 10;
    engine::Transform* eye = engine::GameObject::Create("Eye")->transform();
    SceneObjFilter::SetCameraTran(eye);
    Global("filter_config", config_.get());
    Global("filter_eye", eye);
    Global("filter_near", Entity(4));
    Global("filter_far", Entity(40));
  }
  // The globals refer to this test's objects, config_ among them, so they are cleared and
  // collected before the base teardown runs and the fixture frees the config.
  void TearDown() override {
    lua_State* L = state_->L();
    for (const char* name : {"filter_config", "filter_eye", "filter_near", "filter_far"}) {
      lua_pushnil(L);
      lua_setglobal(L, name);
    }
    lua_gc(L, LUA_GCCOLLECT, 0);
    SceneObjFilter::SetCameraTran(nullptr);
    LuaTest::TearDown();
  }
  template <class T>
  void Global(const char* name, T* value) {
    engine::LuaValue<T*>::Push(state_->L(), value);
    lua_setglobal(state_->L(), name);
  }
  static Velk::SceneObjFilterEntity* Entity(float z) {
    auto* go = engine::GameObject::Create("Plant");
    // Inactive until the fields are set, so that waking sees threshold 2, not the default.
    go->SetActive(false);
    auto* e = go->AddComponent<Velk::SceneObjFilterEntity>();
    e->qualityFilterThreshold = 2;
    e->lodLayer = 1;
    go->transform()->set_position({0, 0, z});
    go->SetActive(true);
    return e;
  }
  std::unique_ptr<Velk::SceneObjFilterConfig> config_;
};

TEST_F(FilterFaceTest, LuaCasesDriveTheStaticPropertiesAndTheConfig) { EXPECT_EQ(RunCases("filter_face_test"), 2); }

}  // namespace
