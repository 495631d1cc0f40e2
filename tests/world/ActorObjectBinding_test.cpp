/*
 * Runs the Lua cases of actor_test against a C++ actor with one move, one flyer effect and one
 * halt trigger. SetUp publishes the actor and a raise function as Lua globals, and the script
 * raises events and steps frames of a quarter second. RunCases must report 3.
 */
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "support/LuaFixture.h"
#include "world/ActorObject.h"
#include "world/ActorWorld.h"

namespace {

// The cases drive `actor` with raise(event, param) and run_frames(n).
class ActorLuaTest : public kestra_test::LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
    clock().set_step(0.25);
    Frames(1);
    actor_ = kestra_test::MakeActor("hero", [](Kestra::ActorObject& a) {
      Kestra::ActorMoveTrigger move;
      move.eventName = "dash";
      move.eventParam = "fast";
      move.moveType = Kestra::ActorMoveTrigger::MoveType::TargetMove;
      move.toTargetSpeed = 4;
      a.moves.push_back(move);
      Kestra::ActorEffectTrigger flyer;
      flyer.eventName = "shoot";
      flyer.effectType = Kestra::ActorEffectTrigger::EffectType::Flyer;
      a.effects.push_back(flyer);
      Kestra::ActorHaltTrigger halt;
      halt.eventName = "stop";
      halt.haltTime = 0.4f;
      halt.slowDown = 0.5f;
      a.halts.push_back(halt);
    });

    lua_State* L = state_->L();
    engine::LuaValue<Kestra::ActorObject*>::Push(L, actor_);
    lua_setglobal(L, "actor");
    // The fixture travels as the closure's upvalue, which is how the static Raise finds actor_.
    lua_pushlightuserdata(L, this);
    lua_pushcclosure(L, &Raise, 1);
    lua_setglobal(L, "raise");
    BindRunFrames();
  }
  void TearDown() override {
    // A halt changes the global time scale, which would otherwise leak into later tests.
    engine::Time::set_timeScale(1);
    // Must come before the base class's TearDown, while the Lua state is still usable.
    lua_pushnil(state_->L());
    lua_setglobal(state_->L(), "actor");
    LuaTest::TearDown();
  }
  static int Raise(lua_State* L) {
    auto* self = static_cast<ActorLuaTest*>(lua_touserdata(L, lua_upvalueindex(1)));
    kestra_test::RaiseActorEvent(self->actor_, luaL_checkstring(L, 1), luaL_optstring(L, 2, ""));
    return 0;
  }
  Kestra::ActorObject* actor_ = nullptr;
};

TEST_F(ActorLuaTest, LuaCasesDriveAnActorThroughItsTriggers) { EXPECT_EQ(RunCases("actor_test"), 3); }

}  // namespace
