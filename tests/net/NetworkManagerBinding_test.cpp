#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "net/DemoServer.h"
#include "net/NetworkManager.h"
#include "support/LoopbackPort.h"
#include "support/LuaFixture.h"

namespace {

class NetworkManagerBindingThreads : public kestra_test::LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
    std::string error;
    ASSERT_TRUE(server_.Start(0, &error)) << error;
    go_ = engine::GameObject::Create("NetworkManager");
    mgr_ = go_->AddComponent<Velk::NetworkManager>();
  }
  void TearDown() override {
    // The manager holds the script's handlers: it goes before the state.
    if (go_) engine::Object::DestroyImmediate(go_);
    server_.Stop();
    LuaTest::TearDown();
  }
  // The truth of a Lua expression (without clearing the log, as Run does).
  bool Global(const char* path) {
    EXPECT_TRUE(state_->DoString("__flag = " + std::string(path), "=flag"));
    lua_getglobal(state_->L(), "__flag");
    bool v = lua_toboolean(state_->L(), -1);
    lua_pop(state_->L(), 1);
    return v;
  }

  Kestra::DemoServer server_;
  engine::GameObject* go_ = nullptr;
  Velk::NetworkManager* mgr_ = nullptr;
};

// Connects from script, logs in, gets the notices, echoes every field kind, disconnects, and sees a
// refused connection and a connection that the server closes, all through the Lua handlers.
TEST_F(NetworkManagerBindingThreads, ScriptSessionWithTheDemoServer) {
  ASSERT_TRUE(state_->DoString("session = require 'net_face_test'", "=load"));
  log_->Clear();
  ASSERT_TRUE(state_->DoString("session.start(" + std::to_string(server_.port()) + ", " +
                               std::to_string(kestra_test::ClosedPort()) + ")", "=start"));
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool done = false;
  while (!done && std::chrono::steady_clock::now() < end) {
    Frames(1);
    done = Global("session.done");
    if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(done) << "the session did not finish";
  EXPECT_TRUE(state_->DoString("session.check()", "=check"));
  for (auto& e : log_->entries())
    if (e.type == engine::LogType::Error && e.message.find("OnConnect--->>>") == std::string::npos)
      ADD_FAILURE() << e.message;
  EXPECT_EQ(log_->Count("OnConnect--->>>"), 1) << "the refused connection";
  EXPECT_EQ(mgr_->ConnectionCount(), 0u);
  Run("session = nil");
}

// A handler that replaces the handlers while it runs, its own included, is not cut short.
TEST_F(NetworkManagerBindingThreads, HandlerReplacesItselfWhileItRuns) {
  Run(R"(
    local mgr = Velk.NetworkManager.Singleton()
    calls = {}
    mgr:setConnectHandler(function(suc, handle, netId)
      mgr:setConnectHandler(function() calls[#calls + 1] = "second" end)
      collectgarbage()
      calls[#calls + 1] = "first " .. suc
      mgr:disconnect(netId)
    end)
    mgr:setDisconnectHandler(function(netId)
      mgr:setDisconnectHandler(nil)
      collectgarbage()
      calls[#calls + 1] = "gone"
    end)
    id = mgr:connectAsyn("127.0.0.1", )" + std::to_string(server_.port()) + R"(, 3000)
  )");
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!Global("#calls == 2") && std::chrono::steady_clock::now() < end) {
    Frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  Run(R"(assert(calls[1] == "first 1" and calls[2] == "gone", table.concat(calls, ", ")))");
}

}  // namespace
