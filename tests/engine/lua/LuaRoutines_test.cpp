/*
 * Drives one Lua routine through two waits on a native wait object and checks after each run of
 * frames how far it got. The script opens the gate through a bound field, and the routine goes on
 * once keepWaiting() turns false. The steps share Lua globals, so each depends on the one before.
 */
#include "engine/lua/LuaRoutines.h"

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/lua/LuaClass.h"
#include "support/LuaFixture.h"

namespace {

// A wait object that scripts open.
struct Gate : engine::CustomYieldInstruction {
  bool open = false;
  bool keepWaiting() override { return !open; }
};
std::shared_ptr<Gate> NewGate() { return std::make_shared<Gate>(); }

class LuaRoutinesTest : public kestra_test::LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
    go_ = engine::GameObject::Create("runner");
    engine::LuaRoutines::Register(*state_, go_->AddComponent<lua_test::Gadget>());
    engine::LuaClass<Gate>(state_->L(), "Tests.Gate")
        .Base<engine::CustomYieldInstruction>()
        .Field("open", &Gate::open)
        .StaticMethod("New", &NewGate);
  }
  engine::GameObject* go_ = nullptr;
};

// Yield(wait) and coroutine.yield(wait) resume the routine once the wait object is over.
TEST_F(LuaRoutinesTest, RoutinesWaitOnWaitObjects) {
  Run(R"(
    gate = Tests.Gate.New()
    events = {}
    co = WrapLuaCoroutine(function()
      events[#events + 1] = "start"
      Yield(gate)
      events[#events + 1] = "opened"
      gate.open = false
      coroutine.yield(gate)
      events[#events + 1] = "again"
      local ok, err = pcall(Yield, 42)
      bad = not ok and err
    end)
  )");
  // The gate is still shut, so three frames leave only "start" in events.
  Frames(3);
  Run("assert(#events == 1 and gate.keepWaiting)");
  Run("gate.open = true");
  Frames(1);
  Run("assert(#events == 2 and events[2] == 'opened', tostring(events[2]))");
  // The routine shut the same gate again before its second wait, so these frames must add nothing.
  Frames(3);
  Run("assert(#events == 2)");
  Run("gate.open = true");
  Frames(1);
  Run(R"(
    assert(events[3] == "again")
    assert(bad and bad:find("a wait object or nothing expected"), tostring(bad))
    assert(coroutine.status(co) == "dead")
  )");
  // The error from Yield(42) was caught inside the routine, which therefore ran to its end and is
  // no longer counted.
  EXPECT_EQ(engine::LuaRoutines::Pending(*state_), 0);
}

}  // namespace
