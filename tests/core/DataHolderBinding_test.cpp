#include <gtest/gtest.h>

#include <random>

#include "core/Logging.h"
#include "support/LuaFixture.h"

namespace {

// Logger items reach the engine log, as the host installs it.
class DataBindingTest : public kestra_test::LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
    Kestra::LogSystem::AddAppender(console_);
  }
  void TearDown() override {
    Kestra::LogSystem::RemoveAppender(console_);
    LuaTest::TearDown();
  }
  std::shared_ptr<Kestra::LogConsole> console_ = std::make_shared<Kestra::LogConsole>();
};

TEST_F(DataBindingTest, LuaCasesCoverDataHolderRandomNumbersAndConversions) {
  EXPECT_GE(RunCases("data_face_test"), 4);
}

// The scripts' generator against the standard library's MT19937 for seeds across the whole range (a
// negative seed from a script wraps to its unsigned value).
TEST_F(DataBindingTest, SharedGeneratorMatchesTheStandardEngine) {
  for (double seed : {0.0, 1.0, 5489.0, 4294967295.0, -1.0}) {
    SCOPED_TRACE(seed);
    lua_State* L = state_->L();
    Run("DorvFramework.MersenneTwisterFunction.Initialize(" + std::to_string(static_cast<long long>(seed)) +
        ") out = {} for i = 1, 1300 do out[i] = DorvFramework.MersenneTwisterFunction.ExtractU32() end");
    std::mt19937 reference(static_cast<uint32_t>(static_cast<long long>(seed)));
    lua_getglobal(L, "out");
    for (int i = 1; i <= 1300; ++i) {
      lua_rawgeti(L, -1, i);
      ASSERT_EQ(static_cast<uint32_t>(lua_tonumber(L, -1)), reference()) << "output " << i;
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
  }
}

}  // namespace
