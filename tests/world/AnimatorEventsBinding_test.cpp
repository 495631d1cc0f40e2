// The script faces of the animator and of animation events, driven from tests/data/lua/anim_face_test.lua.
#include <gtest/gtest.h>

#include "engine/anim/AnimationAssets.h"
#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "support/LuaFixture.h"

namespace {

// Two states joined by cuts, as both transitions have duration 0. Idle leaves when the attack
// trigger is set; Attack returns at its exit time of 1. With the clip lengths set in SetUp, Attack
// raises "hit" at 0.5 x 0.5 s = 0.25 s and ends at 0.5 s, while Idle raises "ready" half a second
// into its cycle.
const char* kHero = R"({"parameters": [{"name": "speed", "type": "float"}, {"name": "combo", "type": "int"},
    {"name": "armed", "type": "bool"}, {"name": "attack", "type": "trigger"}],
  "layers": [{"name": "Base", "states": [
    {"name": "Idle", "clip": {"asset": "Idle"}, "behaviours": [
      {"type": "Kestra.AnimatorTimelineBehaviour", "fields": {"timelineEvents": [
        {"normalizedTime": 0.5, "action": {"eventName": "ready", "eventParam": "idle"}}]}},
      {"type": "Kestra.AnimatorStateBehaviour", "fields": {"enterActions": [{"eventName": "idle_in", "eventParam": "idle"}]}}],
     "transitions": [{"to": "Attack", "duration": 0, "conditions": [{"parameter": "attack", "mode": "if"}]}]},
    {"name": "Attack", "clip": {"asset": "Attack"}, "behaviours": [
      {"type": "Kestra.AnimatorTimelineBehaviour", "fields": {"timelineEvents": [
        {"normalizedTime": 0.5, "action": {"eventName": "hit", "eventParam": "light"}}]}}],
     "transitions": [{"to": "Idle", "hasExitTime": true, "exitTime": 1, "duration": 0}]}]}]})";

class AnimatorEventsBindingTest : public kestra_test::LuaTest {
 protected:
  // The clips come before the parse, because the reader hands out raw pointers into clips_ while
  // the controller is being built.
  void SetUp() override {
    LuaTest::SetUp();
    current_ = this;
    for (auto [name, length, loop] : {std::tuple{"Idle", 1.0f, true}, std::tuple{"Attack", 0.5f, false}}) {
      auto c = std::make_unique<engine::AnimationClip>();
      c->set_name(name);
      c->length = length;
      c->isLooping = loop;
      clips_.push_back(std::move(c));
    }
    engine::FieldReader reader;
    // Finds a clip by its asset name, so "Idle" in the JSON yields the clip named above; an
    // unknown name gives null.
    reader.assets = [this](const std::string&, const std::string& asset, const engine::TypeInfo*) -> engine::Object* {
      for (auto& c : clips_)
        if (c->name() == asset) return c.get();
      return nullptr;
    };
    std::string error;
    controller_ = engine::ParseAnimationAsset(engine::AssetKind::AnimatorController, kHero, reader, error);
    ASSERT_TRUE(controller_) << error;
    lua_State* L = state_->L();
    lua_pushcfunction(L, &Reset);
    lua_setglobal(L, "reset");
    lua_pushcfunction(L, &StepFrames);
    lua_setglobal(L, "step");
  }
  void TearDown() override {
    // The script lets go of the hero while the Lua state still exists. The object is destroyed
    // next, then the base fixture ends, and the controller goes before the clips it was built
    // with.
    Run("hero = nil; reset = nil; step = nil");
    if (go_) engine::Object::DestroyImmediate(go_.Get());
    LuaTest::TearDown();
    controller_.reset();
    clips_.clear();
    current_ = nullptr;
  }

  // Lua calls a plain C function, which has no this, so the fixture is reached through current_.
  // The earlier hero is destroyed at once, and each reset starts with a fresh animator in the
  // global "hero".
  static int Reset(lua_State* L) {
    AnimatorEventsBindingTest* t = current_;
    if (t->go_) engine::Object::DestroyImmediate(t->go_.Get());
    engine::GameObject* go = engine::GameObject::Create("Hero");
    t->go_ = engine::Ref<engine::GameObject>(go);
    auto* a = go->AddComponent<engine::Animator>();
    a->set_runtimeAnimatorController(static_cast<engine::RuntimeAnimatorController*>(t->controller_.get()));
    engine::LuaValue<engine::Animator*>::Push(L, a);
    lua_setglobal(L, "hero");
    return 0;
  }
  // Takes a frame count and the seconds per frame: step(2, 0.25) runs two frames of 0.25 s. A
  // wrong argument raises a Lua error before any frame runs.
  static int StepFrames(lua_State* L) {
    int n = static_cast<int>(luaL_checkinteger(L, 1));
    current_->clock().set_step(luaL_checknumber(L, 2));
    current_->Frames(n);
    return 0;
  }

  static AnimatorEventsBindingTest* current_;
  std::vector<std::unique_ptr<engine::AnimationClip>> clips_;
  std::unique_ptr<engine::Object> controller_;
  engine::Ref<engine::GameObject> go_;
};
AnimatorEventsBindingTest* AnimatorEventsBindingTest::current_ = nullptr;

TEST_F(AnimatorEventsBindingTest, ScriptFacesOfTheAnimatorAndItsEvents) { EXPECT_EQ(RunCases("anim_face_test"), 7); }

}  // namespace
