/*
 * Runs Lua cases against the label functions on a live engine. The fixture installs the globals
 * font, run_frames, vertex_count and vertex_color, so a script can change a label, advance the
 * engine and then read the geometry that the layout left behind.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Font.h"
#include "support/LuaFixture.h"
#include "ui/meshui/MeshUILabel.h"

namespace {

// The script cases of tests/data/lua/meshui_label_face_test.lua, with a camera, a font and probes of the
// labels' last layout.
class MeshUILabelFunctionTest : public kestra_test::LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
    engine::GameObject* cam = engine::GameObject::Create("camera");
    Pellux::MeshUI::SetUICamera(cam->AddComponent<engine::Camera>());
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    std::string error;
    // A file that does not open reads as an empty buffer, so a missing font has to show up here.
    // The fatal assertion leaves SetUp before the globals are set.
    ASSERT_TRUE(font_.LoadFromMemory({(std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()}, &error))
        << error;
    lua_State* L = state_->L();
    engine::LuaValue<engine::Font*>::Push(L, &font_);
    lua_setglobal(L, "font");
    // A plain C function cannot capture the fixture, so the engine travels as upvalue 1, where
    // RunFrames reads it.
    lua_pushlightuserdata(L, engine_.get());
    lua_pushcclosure(L, &RunFrames, 1);
    lua_setglobal(L, "run_frames");
    lua_pushcfunction(L, &VertexCount);
    lua_setglobal(L, "vertex_count");
    lua_pushcfunction(L, &VertexColor);
    lua_setglobal(L, "vertex_color");
  }
  static int RunFrames(lua_State* L) {
    static_cast<engine::Engine*>(lua_touserdata(L, lua_upvalueindex(1)))->RunFrames(static_cast<int>(luaL_checkinteger(L, 1)));
    return 0;
  }
  static int VertexCount(lua_State* L) {
    lua_pushinteger(L, engine::LuaValue<Pellux::MeshUILabel*>::Check(L, 1)->Geometry().VertCount());
    return 1;
  }
  static int VertexColor(lua_State* L) {
    const auto& colors = engine::LuaValue<Pellux::MeshUILabel*>::Check(L, 1)->Geometry().colors;
    const int i = static_cast<int>(luaL_checkinteger(L, 2));
    // Vertex indices start at 0, unlike Lua sequences. luaL_error does not return, so colors[i]
    // below is reached with a valid index only.
    if (i < 0 || i >= colors.size()) return luaL_error(L, "no vertex %d", i);
    engine::LuaValue<engine::Color>::Push(L, colors[i]);
    return 1;
  }
  engine::Font font_;
};

TEST_F(MeshUILabelFunctionTest, LuaCasesDriveTheLabelFunctions) { EXPECT_EQ(RunCases("meshui_label_face_test"), 4); }

}  // namespace
