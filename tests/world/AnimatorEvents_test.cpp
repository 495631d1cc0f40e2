// Animation events by name: the dispatcher's listeners, the animator extensions, and the behaviours that raise
// events and set parameters as states play, on looping and non-looping states.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "support/AnimWorld.h"
#include "world/AnimatorBehaviours.h"
#include "world/AnimatorEvents.h"

namespace {

using anim_test::AnimWorld;
using Calls = std::vector<std::string>;
using Kestra::AnimatorEventDispatcher;
using Kestra::AnimatorExtensions;

// The handles that Listen gets back are dropped, so its listeners stay registered to the end of
// the test. They write into events_, which the tests compare with the expected calls in order.
class AnimatorEventsTest : public AnimWorld {
 protected:
  // Records every event of the names into events_ as "name(param)@time".
  void Listen(engine::Animator* a, std::initializer_list<const char*> names) {
    for (const char* n : names)
      AnimatorExtensions::ListenEvent(a, n, [this, n](const std::string& param, const engine::AnimatorStateInfo& info) {
        // The time is rounded to three decimals, enough to show multiples of 1/8 exactly: 3.125
        // becomes "3.125".
        char t[16];
        std::snprintf(t, sizeof t, "%.3f", static_cast<double>(info.normalizedTime));
        events_.push_back(std::string(n) + "(" + param + ")@" + t);
      });
  }
  // Hands over the log and leaves it empty, so each check sees just what was raised since the last
  // one.
  Calls TakeEvents() {
    Calls out;
    out.swap(events_);
    return out;
  }
  Calls events_;
};

TEST_F(AnimatorEventsTest, DispatcherCallsTheListenersOfTheMomentInOrder) {
  engine::GameObject* go = engine::GameObject::Create("D");
  auto* d = go->AddComponent<AnimatorEventDispatcher>();
  Calls got;
  auto first = d->ListenEvent("hit", [&](const std::string& p, const engine::AnimatorStateInfo&) { got.push_back("first " + p); });
  // Declared before the listener that captures it by reference, since that listener fills it in
  // during the first dispatch.
  Kestra::AnimatorEventHandle late;
  auto second = d->ListenEvent("hit", [&](const std::string& p, const engine::AnimatorStateInfo&) {
    got.push_back("second " + p);
    // Changes during a dispatch show at the next one.
    d->UnlistenEvent("hit", first);
    // The guard adds the listener once, though this body runs again at the next dispatch.
    if (!late) late = d->ListenEvent("hit", [&](const std::string&, const engine::AnimatorStateInfo&) { got.push_back("late"); });
  });
  // During "a" the second listener removes the first, which has already run, and adds late, which
  // is not called yet. The dispatch of "b" therefore reaches second and then late.
  d->DispatchEvent("hit", "a", {});
  EXPECT_EQ(got, Calls({"first a", "second a"}));
  got.clear();
  d->DispatchEvent("hit", "b", {});
  EXPECT_EQ(got, Calls({"second b", "late"}));
  d->DispatchEvent("miss", "c", {});  // nobody listens: nothing

  // A handle added twice is called twice; each unlisten takes one; the name goes with its last listener.
  got.clear();
  // The list is now second, late, late, which makes 3. Taking away one late and then second leaves
  // a single late for "d".
  d->ListenEvent("hit", late);
  EXPECT_EQ(d->ListenerCount("hit"), 3u);
  d->UnlistenEvent("hit", late);
  d->UnlistenEvent("hit", second);
  d->UnlistenEvent("hit", first);  // not there any more: nothing
  d->DispatchEvent("hit", "d", {});
  EXPECT_EQ(got, Calls({"late"}));
  d->UnlistenEvent("hit", late);
  EXPECT_EQ(d->EventCount(), 0u);

  // A wait-once listener fires on the first event only, even when it raises the event again itself.
  int waits = 0;
  // The listener has to be off the list before it is called. If it were still there, the nested
  // dispatch would call it again without end, and waits would pass 1.
  d->WaitEvent("once", [&](const std::string&, const engine::AnimatorStateInfo&) {
    ++waits;
    d->DispatchEvent("once", "again", {});
  });
  d->DispatchEvent("once", "1", {});
  d->DispatchEvent("once", "2", {});
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(d->ListenerCount("once"), 0u);
}

TEST_F(AnimatorEventsTest, ExtensionsAddTheDispatcherAndActionsNeverDo) {
  Clip("Idle", 1, true);
  engine::Animator* a = MakeAnimator(Controller(R"({"layers": [{"name": "L", "states": [{"name": "Idle", "clip": {"asset": "Idle"}}]}]})"));
  Kestra::AnimatorAction action{"hit", "p"};
  // Raised before anyone listens. Listening is what adds the dispatcher, so this call finds none
  // and has no effect.
  action.TriggerAction(a, {});
  EXPECT_EQ(a->GetComponent<AnimatorEventDispatcher>(), nullptr) << "an action adds no dispatcher";
  int got = 0;
  auto h = AnimatorExtensions::ListenEvent(a, "hit", [&](const std::string& p, const engine::AnimatorStateInfo&) {
    EXPECT_EQ(p, "p");
    ++got;
  });
  ASSERT_NE(a->GetComponent<AnimatorEventDispatcher>(), nullptr);
  action.TriggerAction(a, {});
  // Three triggers are sent in all: before listening, while listening and after unlistening. Only
  // the middle one is counted, hence got is 1.
  AnimatorExtensions::UnlistenEvent(a, "hit", h);
  action.TriggerAction(a, {});
  EXPECT_EQ(got, 1);
  // A null animator gives a null handle instead of failing.
  EXPECT_EQ(AnimatorExtensions::ListenEvent(nullptr, "hit", {}), nullptr);
}

// Clips are looked up by the name the base controller uses. With the override in place, "Run"
// gives the Run_Axe clip, while "Idle", which has no override, still gives its own.
TEST_F(AnimatorEventsTest, GetAnimationClipSeesOverrides) {
  Clip("Idle", 1, true);
  Clip("Run", 1, true);
  Clip("Run_Axe", 1, true);
  auto* base = Controller(R"({"layers": [{"name": "L", "states": [{"name": "Idle", "clip": {"asset": "Idle"}},
                                                                   {"name": "Run", "clip": {"asset": "Run"}}]}]})");
  // Named before the override controller is built, because the JSON of that one refers to its base
  // as the asset "Base".
  base->set_name("Base");
  auto* over = Controller(R"({"controller": {"asset": "Base"}, "overrides": [{"original": "Run", "clip": {"asset": "Run_Axe"}}]})");
  engine::Animator* a = MakeAnimator(base);
  EXPECT_EQ(AnimatorExtensions::GetAnimationClip(a, "Run"), clips_["Run"].get());
  // The clip exists in the fixture, but the base controller does not use it, so the lookup gives
  // null.
  EXPECT_EQ(AnimatorExtensions::GetAnimationClip(a, "Run_Axe"), nullptr);
  a->set_runtimeAnimatorController(over);
  EXPECT_EQ(AnimatorExtensions::GetAnimationClip(a, "Run"), clips_["Run_Axe"].get());
  EXPECT_EQ(AnimatorExtensions::GetAnimationClip(a, "Idle"), clips_["Idle"].get());
  // Without a controller there are no clips to search, and the result is null.
  a->set_runtimeAnimatorController(nullptr);
  EXPECT_EQ(AnimatorExtensions::GetAnimationClip(a, "Idle"), nullptr);
}

// A state with timeline events at 0 and 0.5 and enter and exit actions; Loop loops, Once does not.
const char* kTimeline = R"({"parameters": [{"name": "once", "type": "trigger"}],
  "layers": [{"name": "L", "states": [
    {"name": "Loop", "clip": {"asset": "Loop"}, "behaviours": [
      {"type": "Kestra.AnimatorTimelineBehaviour", "fields": {"timelineEvents": [
        {"normalizedTime": 0, "action": {"eventName": "start", "eventParam": "loop"}},
        {"normalizedTime": 0.5, "action": {"eventName": "half", "eventParam": "loop"}},
        {"normalizedTime": 1.5, "action": {"eventName": "late", "eventParam": "loop"}}]}},
      {"type": "Kestra.AnimatorStateBehaviour", "fields": {
        "enterActions": [{"eventName": "in", "eventParam": "loop"}],
        "exitActions": [{"eventName": "out", "eventParam": "loop"}, {"eventName": "out", "eventParam": "again"}]}}],
     "transitions": [{"to": "Once", "duration": 0, "conditions": [{"parameter": "once", "mode": "if"}]}]},
    {"name": "Once", "clip": {"asset": "Once"}, "behaviours": [
      {"type": "Kestra.AnimatorTimelineBehaviour", "fields": {"timelineEvents": [
        {"normalizedTime": 0, "action": {"eventName": "start", "eventParam": "once"}},
        {"normalizedTime": 0.5, "action": {"eventName": "half", "eventParam": "once"}}]}}]}]}]})";

// Clips of 1 s make seconds and normalized time the same number. The test follows one animator
// through a looping state, a cut to a non-looping one, and a replay of the latter.
TEST_F(AnimatorEventsTest, TimelineEventsOnLoopingAndNonLoopingStates) {
  Clip("Loop", 1, true);
  Clip("Once", 1, false);
  engine::Animator* a = MakeAnimator(Controller(kTimeline));
  Listen(a, {"start", "half", "late", "in", "out"});
  // Frames of 1/8 s, which the times hold exactly.
  Frames(1);
  // The entering frame runs the enter actions at time 0; the timeline events wait for the next
  // update.
  EXPECT_EQ(TakeEvents(), Calls({"in(loop)@0.000"}));
  FrameOf(0.125);
  EXPECT_EQ(TakeEvents(), Calls({"start(loop)@0.125"})) << "an event at 0 fires on the first update after entering";
  // From 0.125, 23 frames of 0.125 s lead to 3.0. An event at 0 fires on the first update past a
  // whole cycle, so at 1.125 and 2.125; the one for the cycle beginning at 3.0 is still to come.
  // An event at 1.5 skips the first cycle and fires at 1.5 and 2.5.
  for (int i = 0; i < 23; ++i) FrameOf(0.125);  // to 3.0: three cycles
  EXPECT_EQ(TakeEvents(), Calls({"half(loop)@0.500", "start(loop)@1.125", "half(loop)@1.500", "late(loop)@1.500",
                                 "start(loop)@2.125", "half(loop)@2.500", "late(loop)@2.500"}))
      << "once a cycle each; the one at 1.5 from 1.5 on";
  // Loop still gets its update at 3.125, which raises the pending "start", before the transition
  // runs the exit actions. Once begins at 0 in the same frame and raises nothing until the next.
  a->SetTrigger("once");
  FrameOf(0.125);
  EXPECT_EQ(TakeEvents(), Calls({"start(loop)@3.125", "out(loop)@3.125", "out(again)@3.125"}))
      << "the last update, then the exit actions in order";
  // The normalized time runs on to 4.0, past the end of the clip, yet neither event comes round
  // again.
  for (int i = 0; i < 32; ++i) FrameOf(0.125);  // to 4.0 in a state that does not loop
  EXPECT_EQ(TakeEvents(), Calls({"start(once)@0.125", "half(once)@0.500"})) << "once each";

  // Played again, the state starts its events afresh.
  a->Play("Once", 0, 0);
  // The first frame carries out the Play and reaches 0.125 without raising anything. The second is
  // the first timeline update, at 0.250, and raises the event at 0; 0.5 is not reached.
  FrameOf(0.125);
  FrameOf(0.125);
  EXPECT_EQ(TakeEvents(), Calls({"start(once)@0.250"}));
}

// A state that stands still at its start fires its event at 0 once, and not again when it goes on to its end.
TEST_F(AnimatorEventsTest, NonLoopingStateStandingAtItsStartFiresOnce) {
  Clip("Loop", 1, true);
  Clip("Once", 1, false);
  engine::Animator* a = MakeAnimator(Controller(kTimeline));
  Listen(a, {"start"});
  a->Play("Once");
  Frames(1);
  // At speed 0 the next frame still updates the state, with its time at 0, and that is enough to
  // raise the event.
  a->set_speed(0);
  FrameOf(0.1);
  EXPECT_EQ(TakeEvents(), Calls({"start(once)@0.000"}));
  a->set_speed(1);
  // 15 frames of 0.1 s carry the state from 0 to about 1.5, beyond its end at 1.
  for (int i = 0; i < 15; ++i) FrameOf(0.1);
  EXPECT_TRUE(TakeEvents().empty());
}

// The trigger "go" leads from A to B and from B back to A, each with duration 0, so setting it and
// running one frame makes one change of state. B carries the behaviours; A has none. The
// parameters "r" and "e" start at -1, a value no list holds, which shows whether they were set.
TEST_F(AnimatorEventsTest, ParameterBehavioursSetOnEnterAndExit) {
  Clip("A", 1, true);
  engine::Animator* a = MakeAnimator(Controller(R"({"parameters": [
      {"name": "b", "type": "bool"}, {"name": "f", "type": "float"}, {"name": "i", "type": "int"},
      {"name": "r", "type": "int", "default": -1}, {"name": "e", "type": "int", "default": -1},
      {"name": "t", "type": "trigger"}, {"name": "u", "type": "trigger"}, {"name": "go", "type": "trigger"}],
    "layers": [{"name": "L", "states": [
      {"name": "A", "clip": {"asset": "A"}, "transitions": [{"to": "B", "duration": 0, "conditions": [{"parameter": "go", "mode": "if"}]}]},
      {"name": "B", "clip": {"asset": "A"}, "behaviours": [
        {"type": "Kestra.AnimatorBoolBehaviour", "fields": {"enterSets": [{"name": "b", "data": true}], "exitSets": [{"name": "b", "data": false}]}},
        {"type": "Kestra.AnimatorFloatBehaviour", "fields": {"enterSets": [{"name": "f", "data": 2.5}], "exitSets": [{"name": "f", "data": -1}]}},
        {"type": "Kestra.AnimatorIntBehaviour", "fields": {"enterSets": [{"name": "i", "data": 7}, {"name": "i", "data": 8}]}},
        {"type": "Kestra.AnimatorRandomIntBehaviour", "fields": {"enterSets": [{"name": "r", "ranNum": [3, 5, 9]}, {"name": "e", "ranNum": []}]}},
        {"type": "Kestra.AnimatorTriggerBehaviour", "fields": {"enterSets": [{"name": "t", "data": true}, {"name": "u", "data": false}],
                                                                "exitSets": [{"name": "t", "data": false}]}},
        {"type": "Kestra.AnimatorResetBehaviour", "fields": {"exitResets": ["u"]}}],
       "transitions": [{"to": "A", "duration": 0, "conditions": [{"parameter": "go", "mode": "if"}]}]}]}]})"));
  // A fixed seed makes the random choices below the same on every run.
  engine::Random::InitState(7);
  Frames(1);
  // No transition uses "u", so it would stay set. Finding it false in B shows that the enter
  // record with data false cleared it.
  a->SetTrigger("u");
  a->SetTrigger("go");
  FrameOf(0.1);
  EXPECT_TRUE(a->GetBool("b"));
  EXPECT_FLOAT_EQ(a->GetFloat("f"), 2.5f);
  EXPECT_EQ(a->GetInteger("i"), 8) << "records act in order";
  EXPECT_TRUE(a->GetInteger("r") == 3 || a->GetInteger("r") == 5 || a->GetInteger("r") == 9) << a->GetInteger("r");
  EXPECT_EQ(a->GetInteger("e"), -1) << "an empty list sets nothing";
  EXPECT_TRUE(a->GetBool("t"));
  EXPECT_FALSE(a->GetBool("u"));
  // Set again while in B, so that this time the reset behaviour has something to clear on the way
  // out.
  a->SetTrigger("u");
  a->SetTrigger("go");
  FrameOf(0.1);
  EXPECT_FALSE(a->GetBool("b"));
  EXPECT_FLOAT_EQ(a->GetFloat("f"), -1);
  EXPECT_FALSE(a->GetBool("t"));
  EXPECT_FALSE(a->GetBool("u")) << "reset on leaving";

  // The random choice covers every element.
  std::set<int> seen;
  // Each pass changes state, so the 60 passes enter B 30 times, starting with the first. The value
  // is read just after B is entered, when it has been drawn afresh.
  for (int k = 0; k < 60; ++k) {
    a->SetTrigger("go");
    FrameOf(0.1);
    if (a->GetCurrentAnimatorStateInfo(0).IsName("B")) seen.insert(a->GetInteger("r"));
  }
  EXPECT_EQ(seen, std::set<int>({3, 5, 9}));
}

// Both animators use the same controller, so the listed names exist with the same types on either
// side.
TEST_F(AnimatorEventsTest, SynchronizerCopiesTheListedParametersEveryFrame) {
  Clip("A", 1, true);
  const char* json = R"({"parameters": [{"name": "b", "type": "bool"}, {"name": "i", "type": "int"},
      {"name": "f", "type": "float"}, {"name": "other", "type": "float"}],
    "layers": [{"name": "L", "states": [{"name": "A", "clip": {"asset": "A"}}]}]})";
  auto* c = Controller(json);
  engine::Animator* src = MakeAnimator(c, "Rider");
  engine::GameObject* go = engine::GameObject::Create("Mount");
  go->SetActive(false);  // its synchroniser wakes with the fields set
  auto* own = go->AddComponent<engine::Animator>();
  own->set_runtimeAnimatorController(c);
  auto* sync = go->AddComponent<Kestra::AnimatorSynchronizer>();
  sync->source = engine::Ref<engine::Animator>(src);
  sync->booleanParams = {"b"};
  sync->integerParams = {"i"};
  sync->floatParams = {"f"};
  go->SetActive(true);
  // The source changes after the synchronizer has woken, so the values can arrive only through the
  // copy made during the frame.
  src->SetBool("b", true);
  src->SetInteger("i", 4);
  src->SetFloat("f", 0.75f);
  src->SetFloat("other", 9);
  Frames(1);
  EXPECT_TRUE(own->GetBool("b"));
  EXPECT_EQ(own->GetInteger("i"), 4);
  EXPECT_FLOAT_EQ(own->GetFloat("f"), 0.75f);
  // "other" is 9 on the source but is in no list, so the mount keeps its default of 0.
  EXPECT_FLOAT_EQ(own->GetFloat("other"), 0);
  // The synchronizer's reference to the source no longer leads to an object. The next frame must
  // cope with that and leave the values copied last, such as 4, in place.
  engine::Object::DestroyImmediate(src->gameObject());
  Frames(1);  // the source is gone: nothing
  EXPECT_EQ(own->GetInteger("i"), 4);
}

}  // namespace
