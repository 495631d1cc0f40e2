// The scripts' sprite functions, driven from a Lua test file through the real binding.
#include "ui/meshui/MeshUISpriteFunction.h"

#include <gtest/gtest.h>

#include "engine/lua/LuaValue.h"
#include "support/LuaFixture.h"
#include "ui/meshui/MeshUISprite.h"
#include "ui/meshui/SpriteWorld.h"

namespace {

using Pellux::MeshUISprite;

// Lua cases act on the global `sprite`, and after each one the C++ callback checks the widget's
// state and swaps in a new sprite, so no case sees another's changes.
class MeshUISpriteFunctionTest : public kestra_test::SpriteWorldOn<kestra_test::LuaTest> {};

TEST_F(MeshUISpriteFunctionTest, LuaCasesDriveTheSpriteFunctions) {
  // Pushed while alive and destroyed afterwards, so the Lua global `gone` still refers to a sprite
  // that no longer exists.
  MeshUISprite* gone = AddSprite("frame", nullptr, "gone");
  lua_State* L = state_->L();
  engine::LuaValue<MeshUISprite*>::Push(L, gone);
  lua_setglobal(L, "gone");
  engine::Object::DestroyImmediate(gone->gameObject());

  MeshUISprite* sprite = nullptr;
  const auto fresh = [&] {
    if (sprite) engine::Object::DestroyImmediate(sprite->gameObject());
    sprite = AddSprite("frame");
    engine::LuaValue<MeshUISprite*>::Push(L, sprite);
    lua_setglobal(L, "sprite");
    // Carries out the new sprite's first rebuild, so whatever is pending later comes from the case
    // itself.
    Frames(1);
  };
  fresh();
  const int cases = RunCases("meshui_sprite_face_test", [&](const std::string& name) {
    // The positions checked below are refilled only by a frame.
    Frames(1);
    if (name == "fill_amount_is_stored_as_given") {
      EXPECT_FLOAT_EQ(sprite->FillAmount(), 1.5f);
      EXPECT_EQ(sprite->PendingRebuild(), Pellux::MeshUI::RebuildType::None) << "the frame carried it out";
    } else if (name == "snap_size_to_a_new_sprite") {
      ASSERT_NE(sprite->SpriteData(), nullptr);
      EXPECT_EQ(sprite->SpriteData()->name, "frame");
      // Vertex 2 is the top-right corner, half the size from the centre: 40 / 2 = 20, 30 / 2 = 15.
      EXPECT_EQ(sprite->LocalVerts()[2], (engine::Vector3{20, 15, 0})) << "40 x 30 around the centre";
    } else if (name == "sprite_takes_the_widget_functions") {
      EXPECT_EQ(sprite->LocalVerts()[2], (engine::Vector3{32, 4, 0}));
    }
    fresh();
  });
  // Catches cases that never ran, whose checks would otherwise be skipped silently.
  EXPECT_EQ(cases, 5);
  lua_pushnil(L);
  lua_setglobal(L, "sprite");
  lua_pushnil(L);
  lua_setglobal(L, "gone");
}

}  // namespace
