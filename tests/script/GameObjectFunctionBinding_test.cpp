#include <gtest/gtest.h>

#include "LuaManagerFixture.h"
#include "support/LuaFixture.h"

namespace {

// Through a real state owner, so that the lookups' reports reach the script function "logError".
class GameObjectFunctionFaceTest : public kestra_test::LuaManagerTest {};

TEST_F(GameObjectFunctionFaceTest, LuaCasesDriveTheSceneObjectFunctions) {
  ScriptFromTestData("gameobject_face_test");
  Start("");
  EXPECT_GE(kestra_test::RunLuaCases(*mgr_->lua, *log_, "gameobject_face_test"), 10);
}

}  // namespace
