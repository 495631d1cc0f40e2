/*
 * Specialises the Lua value traits so that a state info can be passed by value: pushing wraps it
 * in a shared_ptr, and reading goes through the pointer traits and copies the object out.
 */
#pragma once
// An AnimatorStateInfo crosses to scripts as a copy they own, of the bound class "AnimatorStateInfo".
#include <memory>

#include "engine/anim/Animation.h"
#include "engine/lua/LuaApi.h"
#include "engine/lua/LuaValue.h"

template <>
struct engine::LuaValue<engine::AnimatorStateInfo> {
  static void Push(lua_State* L, const AnimatorStateInfo& v) {
    LuaValue<std::shared_ptr<AnimatorStateInfo>>::Push(L, std::make_shared<AnimatorStateInfo>(v));
  }
  // Nil is ruled out first, since a value has no null form.
  static bool Is(lua_State* L, int idx) { return !lua_isnil(L, idx) && LuaValue<AnimatorStateInfo*>::Is(L, idx); }
  static AnimatorStateInfo Check(lua_State* L, int idx) {
    AnimatorStateInfo* p = LuaCheckPtr<AnimatorStateInfo>(L, idx, false);
    // A null pointer yields a default-constructed info.
    return p ? *p : AnimatorStateInfo{};
  }
};

template <>
struct engine::LuaTypeName<engine::AnimatorStateInfo> : engine::LuaTypeName<engine::AnimatorStateInfo*> {};
