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
    BindRunFrames();
  }
};

TEST_F(DoTweenFunctionTest, LuaCasesDriveTheTweenFunctions) { EXPECT_EQ(RunCases("tween_test"), 5); }

}  // namespace
