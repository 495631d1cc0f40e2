#include <gtest/gtest.h>

#include "support/LuaFixture.h"

namespace {

// The cases may call run_frames(n) to let the components act.
class FollowFaceTest : public kestra_test::LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
    BindRunFrames();
  }
};

TEST_F(FollowFaceTest, LuaCasesDriveTheFollowerAndTheLocker) { EXPECT_EQ(RunCases("follow_face_test"), 4); }

}  // namespace
