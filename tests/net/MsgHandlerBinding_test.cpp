/*
 * Runs the Lua cases of msg_face_test against the message readers and the writer, with a
 * loopback() function that turns what the script wrote into what it receives.
 */
#include <gtest/gtest.h>

#include "net/MsgHandler.h"
#include "support/LuaFixture.h"

namespace {

using Velk::OldPrjAdapter::MsgHandler;
using Velk::OldPrjAdapter::MsgReader;

// loopback(): the body being written becomes the received message.
int Loopback(lua_State*) {
  const std::vector<uint8_t>& b = MsgHandler::SendData();
  Velk::FrameBytes f = Velk::FrameBytes::Allocate(b.size());
  std::copy(b.begin(), b.end(), f.data());
  MsgHandler::SetRecvMsg(MsgReader(std::move(f)));
  return 0;
}

class MsgHandlerBindingTest : public kestra_test::LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
    lua_register(state_->L(), "loopback", &Loopback);
  }
  void TearDown() override {
    // Both messages live in MsgHandler, not in the fixture, so they are emptied before another
    // test runs.
    MsgHandler::SetRecvMsg(MsgReader());
    MsgHandler::BeginSend();
    LuaTest::TearDown();
  }
};

TEST_F(MsgHandlerBindingTest, LuaCasesCoverTheReadersAndTheWriter) { EXPECT_GE(RunCases("msg_face_test"), 3); }

}  // namespace
