#include <gtest/gtest.h>

#include "support/LuaFixture.h"

namespace {

// The cases may call run_frames(n) to let the components act.
class FollowFaceTest : public kestra_test::LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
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

TEST_F(FollowFaceTest, LuaCasesDriveTheFollowerAndTheLocker) { EXPECT_EQ(RunCases("follow_face_test"), 4); }

}  // namespace
