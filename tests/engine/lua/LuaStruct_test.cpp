#include <gtest/gtest.h>

#include "support/LuaFixture.h"

namespace {

class LuaStructTest : public kestra_test::LuaTest {};

// Every function of struct_test.lua: round trips, sizes, positions and the errors struct raises.
TEST_F(LuaStructTest, LuaCases) { EXPECT_GE(RunCases("struct_test"), 5); }

}  // namespace
