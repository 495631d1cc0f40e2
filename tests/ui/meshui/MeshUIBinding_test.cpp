#include <gtest/gtest.h>

#include "support/LuaFixture.h"
#include "ui/meshui/MeshUI.h"
#include "ui/meshui/MeshUIWidget.h"

namespace {

class MeshUIFaceTest : public kestra_test::LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
    lua_register(state_->L(), "widget_state", &WidgetState);
    lua_register(state_->L(), "find_shader", &FindShader);
  }
  void TearDown() override {
    Pellux::MeshUI::SetShaderGetFunc(nullptr);
    LuaTest::TearDown();
  }
  // The widget's pivot number, pending rebuild level, red and alpha.
  static int WidgetState(lua_State* L) {
    auto* w = engine::LuaValue<Pellux::MeshUIWidget*>::Check(L, 1);
    lua_pushinteger(L, static_cast<int>(w->PivotPos()));
    lua_pushinteger(L, static_cast<int>(w->PendingRebuild()));
    lua_pushnumber(L, w->Color().r);
    lua_pushnumber(L, w->Color().a);
    return 4;
  }
  // Whether the draw calls' lookup found a shader of that name.
  static int FindShader(lua_State* L) {
    lua_pushboolean(L, Pellux::MeshUIDrawCall::FindShader(luaL_checkstring(L, 1)) != nullptr);
    return 1;
  }
};

TEST_F(MeshUIFaceTest, LuaCasesDriveTheSettingsAndTheWidgetFunctions) { EXPECT_EQ(RunCases("meshui_face_test"), 4); }

}  // namespace
