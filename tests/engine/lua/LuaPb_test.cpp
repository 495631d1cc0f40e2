#include <gtest/gtest.h>

#include <cstdlib>

#include "support/LuaFixture.h"

namespace {

// Runs pb_test.lua on the fixtures of tests/data/pb (protoc's descriptor set and encodings). With
// KESTRA_PB_DUMP set to a folder, the Lua encodings are written there for generate.sh to check with protoc.
class LuaPbTest : public kestra_test::LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
    lua_State* L = state_->L();
    lua_pushstring(L, KESTRA_TEST_DATA "/pb");
    lua_setglobal(L, "PB_DATA");
    if (const char* dump = std::getenv("KESTRA_PB_DUMP")) {
      lua_pushstring(L, dump);
      lua_setglobal(L, "PB_DUMP");
    }
  }
};

TEST_F(LuaPbTest, LuaCases) { EXPECT_GE(RunCases("pb_test"), 8); }

}  // namespace
