#pragma once
// A started Lua state with every binding, for tests whose world is not LuaTest's. It remembers the live
// function references and unbalanced calls when made; Close() ends the state and checks that it left none
// behind.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaState.h"

namespace kestra_test {

class ScriptState {
 public:
  ScriptState()
      : refs_(engine::LuaState::LiveReferenceCount()),
        unbalanced_(engine::LuaUnbalancedCount()),
        state_(std::make_unique<engine::LuaState>()) {
    engine::LuaBinder::BindAll(state_->L());
    state_->Start();
  }
  engine::LuaState& state() { return *state_; }
  lua_State* L() { return state_->L(); }
  // The truth of a Lua expression ("answers.done and answers.count == 2").
  bool IsTrue(const std::string& expression) {
    lua_State* L = state_->L();
    luaL_loadstring(L, ("return " + expression).c_str());
    lua_pcall(L, 0, 1, 0);
    const bool yes = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return yes;
  }
  void Close() {
    state_.reset();
    EXPECT_EQ(engine::LuaState::LiveReferenceCount(), refs_) << "a function reference outlived its holder";
    EXPECT_EQ(engine::LuaUnbalancedCount(), unbalanced_) << "a binding left the stack unbalanced";
  }

 private:
  int refs_;
  int unbalanced_;
  std::unique_ptr<engine::LuaState> state_;
};

}  // namespace kestra_test
