#include <gtest/gtest.h>

#include "support/LuaFixture.h"

namespace {

// The cases call run_frames(n) to step the engine by 0.25 s frames.
class DoTweenFunctionTest : public kestra_test::LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
    clock().set_step(0.25);
    Frames(1);  // the first frame's time step is not a whole step
    lua_pushlightuserdata(state_->L(), engine_.get());
    lua_pushcclosure(state_->L(), &RunFrames, 1);
    lua_setglobal(state_->L(), "run_frames");
  }
  static int RunFrames(lua_State* L) {
    auto* e = static_cast<engine::Engine*>(lua_touserdata(L, lua_upvalueindex(1)));
    e->RunFrames(static_cast<int>(luaL_checkinteger(L, 1)));
    return 0;
  }
};

TEST_F(DoTweenFunctionTest, LuaCasesDriveTheTweenFunctions) { EXPECT_EQ(RunCases("tween_test"), 5); }

}  // namespace
