#include <gtest/gtest.h>

#include "core/Logging.h"
#include "support/LuaFixture.h"
#include "world/SceneTouchDelegate.h"

namespace {

// Logger items reach the engine log, as the host installs it.
class WorldBindingTest : public kestra_test::LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
    Kestra::LogSystem::AddAppender(console_);
  }
  void TearDown() override {
    // The touch service outlives the state: a case that failed half-way leaves no callback behind.
    Velk::SceneTouchDelegate::RegisterLuaEvent({}, {}, {});
    Kestra::LogSystem::RemoveAppender(console_);
    LuaTest::TearDown();
  }
  std::shared_ptr<Kestra::LogConsole> console_ = std::make_shared<Kestra::LogConsole>();
};

TEST_F(WorldBindingTest, LuaCasesCoverRaysCollidersSceneDataAndTouch) { EXPECT_GE(RunCases("world_face_test"), 5); }

}  // namespace
