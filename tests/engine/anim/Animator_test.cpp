// The animator's state machine, as the player loop runs it: transitions on parameters and exit times,
// cross-fades, Play and CrossFade, clip events across loop wraps and large steps, state behaviours, override
// controllers, speed and reset on disable.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/GameObject.h"
#include "support/AnimWorld.h"

namespace {

using anim_test::AnimWorld;
using Calls = std::vector<std::string>;

// Idle and Run loop, Jump does not; speed moves between Idle and Run, the trigger jump goes to Jump from any
// other state, and Jump goes back to Idle at its end.
const char* kHero = R"({
  "parameters": [{"name": "speed", "type": "float"}, {"name": "jump", "type": "trigger"},
                 {"name": "grounded", "type": "bool", "default": true}],
  "layers": [{"name": "Base", "defaultState": "Idle",
    "states": [
      {"name": "Idle", "clip": {"asset": "Idle"}, "behaviours": [{"type": "Test.RecordingBehaviour", "fields": {"updates": false}}],
       "transitions": [{"to": "Run", "duration": 0, "conditions": [{"parameter": "speed", "mode": "greater", "threshold": 0.5}]}]},
      {"name": "Run", "clip": {"asset": "Run"}, "behaviours": [{"type": "Test.RecordingBehaviour", "fields": {"updates": false}}],
       "transitions": [{"to": "Idle", "duration": 0.2, "conditions": [{"parameter": "speed", "mode": "less", "threshold": 0.5}]}]},
      {"name": "Jump", "clip": {"asset": "Jump"}, "behaviours": [{"type": "Test.RecordingBehaviour", "fields": {"updates": false}}],
       "transitions": [{"to": "Idle", "hasExitTime": true, "exitTime": 1, "duration": 0}]}],
    "anyStateTransitions": [{"to": "Jump", "duration": 0, "canTransitionToSelf": false,
                             "conditions": [{"parameter": "jump", "mode": "if"}]}]}]})";

// Three states and no transitions: only Play and CrossFade move it.
const char* kPlain = R"({"layers": [{"name": "L", "states": [
  {"name": "A", "clip": {"asset": "Idle"}, "behaviours": [{"type": "Test.RecordingBehaviour", "fields": {"updates": false}}]},
  {"name": "B", "clip": {"asset": "Jump"}, "behaviours": [{"type": "Test.RecordingBehaviour", "fields": {"updates": false}}]},
  {"name": "C", "clip": {"asset": "Run"}, "behaviours": [{"type": "Test.RecordingBehaviour", "fields": {"updates": false}}]}]}]})";

// The times expected in the tests are worked out from these lengths: 0.1 s is 0.1 of Idle, 0.2 of
// Run and 0.25 of Jump. Changing a length here shifts those numbers. The clips are made before any
// controller, whose document refers to them by name.
class AnimatorTest : public AnimWorld {
 protected:
  void SetUp() override {
    AnimWorld::SetUp();
    Clip("Idle", 1.0f, true);
    Clip("Run", 0.5f, true);
    Clip("Jump", 0.4f, false);
  }
};

TEST_F(AnimatorTest, TransitionsFollowTheParametersAndConsumeTriggers) {
  engine::Animator* a = MakeAnimator(Controller(kHero));
  Frames(1);  // the first frame has no time: the default state enters
  // Take hands over the calls recorded since the last Take and empties the record, so each
  // expectation covers only the frames in between.
  EXPECT_EQ(Take(), Calls({"enter Idle"}));
  auto info = a->GetCurrentAnimatorStateInfo(0);
  EXPECT_TRUE(info.IsName("Idle"));
  EXPECT_TRUE(info.IsName("Base.Idle"));
  // The full hash is that of the path with the layer in front, "Base.Idle", though IsName accepts
  // the short name as well.
  EXPECT_EQ(info.nameHash(), engine::Animator::StringToHash("Base.Idle"));
  EXPECT_TRUE(info.loop);
  EXPECT_FLOAT_EQ(info.normalizedTime, 0);
  EXPECT_TRUE(a->GetBool("grounded"));

  FrameOf(0.1);
  EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.1, 1e-5);
  a->SetFloat("speed", 1);
  // The pass that takes a transition of duration 0 leaves the destination at time 0. That is why
  // the next frame brings Run to 0.1 / 0.5 = 0.2 and not to 0.4.
  FrameOf(0.1);
  EXPECT_EQ(Take(), Calls({"enter Run", "exit Idle"})) << "the destination enters before the source exits";
  EXPECT_EQ(Current(a), "Run");
  FrameOf(0.1);
  EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.2, 1e-5) << "0.1 s of a 0.5 s clip";

  // Run has no transition to Jump of its own; the any-state transition takes it there.
  a->SetTrigger("jump");
  EXPECT_TRUE(a->GetBool("jump"));
  FrameOf(0.1);
  EXPECT_EQ(Take(), Calls({"enter Jump", "exit Run"}));
  EXPECT_FALSE(a->GetBool("jump")) << "the transition took the trigger";
  EXPECT_FALSE(a->GetCurrentAnimatorStateInfo(0).loop);
  // With speed back at 0, Idle's own transition cannot fire once Jump has returned to it.
  a->SetFloat("speed", 0);
  FrameOf(0.1);
  FrameOf(0.1);
  FrameOf(0.1);
  EXPECT_EQ(Current(a), "Jump") << "0.3 s of a 0.4 s clip";
  // Two more frames make 0.5 s, so the result does not hang on whether the sum of four steps lands
  // exactly on 0.4.
  FrameOf(0.1);
  FrameOf(0.1);
  EXPECT_EQ(Current(a), "Idle") << "Jump leaves at its end";
  EXPECT_EQ(Take(), Calls({"enter Idle", "exit Jump"}));

  // A cross-fade of 0.2 s: both states play, the destination entered, the source exits at the end.
  a->SetFloat("speed", 1);
  // Idle to Run has duration 0, so this single frame both enters Run and exits Idle.
  FrameOf(0.1);
  a->SetFloat("speed", 0);
  // The fade starts in this pass with none of its 0.2 s used up. The two frames that follow bring
  // it to 0.1 and then 0.2, where it ends.
  FrameOf(0.1);
  EXPECT_EQ(Take(), Calls({"enter Run", "exit Idle", "enter Idle"}));
  EXPECT_TRUE(a->IsInTransition(0));
  // During a fade the source stays the current state and the destination is reported as the next
  // one; they change over when the fade ends.
  EXPECT_EQ(Current(a), "Run");
  EXPECT_TRUE(a->GetNextAnimatorStateInfo(0).IsName("Idle"));
  FrameOf(0.1);
  EXPECT_TRUE(a->IsInTransition(0));
  FrameOf(0.1);
  EXPECT_FALSE(a->IsInTransition(0));
  EXPECT_EQ(Current(a), "Idle");
  EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.2, 1e-5) << "Idle played through the fade";
  // Outside a transition the next state's info is empty, which shows as a hash of 0.
  EXPECT_EQ(a->GetNextAnimatorStateInfo(0).shortNameHash, 0);
  EXPECT_EQ(Take(), Calls({"exit Run"}));

  // A trigger reset before the animator saw it goes nowhere.
  a->SetTrigger("jump");
  a->ResetTrigger("jump");
  // Speed is still 0 here, so a leftover trigger would be the one thing that could move the
  // animator.
  FrameOf(0.1);
  EXPECT_EQ(Current(a), "Idle");
}

TEST_F(AnimatorTest, ConditionsOfEveryMode) {
  // "set" runs on a fresh animator before its first pass, and "moves" tells whether state A must
  // then be left for B.
  struct Case {
    const char* parameter;
    const char* mode;
    float threshold;
    std::function<void(engine::Animator*)> set;
    bool moves;
  };
  // The rows at the threshold itself pin down that "greater" and "less" are strict: 0.5 is neither
  // greater nor less than 0.5. Rows with an empty setter test the starting values, 0 for an int
  // and false for a bool or trigger. One row sets b while the condition tests t, so a mix-up of
  // parameters would show.
  std::vector<Case> cases = {
      {"f", "greater", 0.5f, [](engine::Animator* a) { a->SetFloat("f", 0.6f); }, true},
      {"f", "greater", 0.5f, [](engine::Animator* a) { a->SetFloat("f", 0.5f); }, false},
      {"f", "less", 0.5f, [](engine::Animator* a) { a->SetFloat("f", 0.4f); }, true},
      {"f", "less", 0.5f, [](engine::Animator* a) { a->SetFloat("f", 0.5f); }, false},
      {"i", "greater", 2, [](engine::Animator* a) { a->SetInteger("i", 3); }, true},
      {"i", "less", 2, [](engine::Animator* a) { a->SetInteger("i", 2); }, false},
      {"i", "equals", 2, [](engine::Animator* a) { a->SetInteger("i", 2); }, true},
      {"i", "equals", 2, [](engine::Animator* a) { a->SetInteger("i", 3); }, false},
      {"i", "notEqual", 2, [](engine::Animator* a) { a->SetInteger("i", 3); }, true},
      {"i", "notEqual", 0, [](engine::Animator*) {}, false},
      {"b", "if", 0, [](engine::Animator* a) { a->SetBool("b", true); }, true},
      {"b", "if", 0, [](engine::Animator*) {}, false},
      {"b", "ifNot", 0, [](engine::Animator*) {}, true},
      {"b", "ifNot", 0, [](engine::Animator* a) { a->SetBool("b", true); }, false},
      {"t", "if", 0, [](engine::Animator* a) { a->SetTrigger("t"); }, true},
      {"t", "if", 0, [](engine::Animator* a) { a->SetBool("b", true); }, false},
      {"t", "ifNot", 0, [](engine::Animator*) {}, true},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(std::string(c.parameter) + " " + c.mode + " " + std::to_string(c.threshold) + " case " + std::to_string(i));
    // The states have no clips and the transition gives neither a duration nor an exit time, so
    // the condition alone decides and the default fade applies.
    std::string json = R"({"parameters": [{"name": "f", "type": "float"}, {"name": "i", "type": "int"},
        {"name": "b", "type": "bool"}, {"name": "t", "type": "trigger"}],
      "layers": [{"name": "L", "states": [
        {"name": "A", "transitions": [{"to": "B", "conditions": [{"parameter": ")" +
                       std::string(c.parameter) + R"(", "mode": ")" + c.mode + R"(", "threshold": )" +
                       std::to_string(c.threshold) + R"(}]}]},
        {"name": "B"}]}]})";
    engine::Animator* a = MakeAnimator(Controller(json));
    c.set(a);
    // This pass only enters A; the condition is tested from the next one on.
    Frames(1);
    FrameOf(0.1);
    FrameOf(0.1);  // a fade of 0.25 s has begun by now
    // A running fade and a finished one both count as a move, so the check does not depend on how
    // far the fade has come.
    EXPECT_EQ(a->IsInTransition(0) || Current(a) == "B", c.moves);
    // Without this the animators of earlier cases would go on running in the frames of later ones.
    engine::Object::DestroyImmediate(a->gameObject());
  }
}

// A looping state tests its exit time when a pass of the clip crosses it, whereas a state that
// does not loop keeps it fulfilled once reached. The exit time 0.55 lies between two steps of 0.1,
// so rounding cannot move the crossing to another frame.
TEST_F(AnimatorTest, ExitTimesOfLoopingAndHoldingStates) {
  Clip("Hold", 0.5f, false);
  engine::Animator* a = MakeAnimator(Controller(R"({"parameters": [{"name": "b", "type": "bool"}],
    "layers": [{"name": "L", "states": [
      {"name": "Loop", "clip": {"asset": "Idle"},
       "transitions": [{"to": "Gated", "hasExitTime": true, "exitTime": 0.55, "duration": 0}]},
      {"name": "Gated", "clip": {"asset": "Idle"},
       "transitions": [{"to": "Hold", "hasExitTime": true, "exitTime": 0.55, "duration": 0,
                        "conditions": [{"parameter": "b", "mode": "if"}]}]},
      {"name": "Hold", "clip": {"asset": "Hold"},
       "transitions": [{"to": "Loop", "hasExitTime": true, "exitTime": 1, "duration": 0,
                        "conditions": [{"parameter": "b", "mode": "ifNot"}]}]}]}]})"));
  Frames(1);
  // Loop plays a clip of 1 s, so five steps bring it to 0.5, just short of 0.55.
  for (int i = 0; i < 5; ++i) FrameOf(0.1);
  EXPECT_EQ(Current(a), "Loop") << "at 0.5";
  FrameOf(0.1);
  EXPECT_EQ(Current(a), "Gated") << "the exit time came at 0.6";

  // The gate's exit time passes with the condition false; set later in the pass, it waits for the next pass.
  for (int i = 0; i < 8; ++i) FrameOf(0.1);
  // Gated is at 0.8 here. Its exit time went by at 0.6 while b was false, and the next crossing is
  // at 1.55.
  a->SetBool("b", true);
  for (int i = 0; i < 6; ++i) FrameOf(0.1);
  EXPECT_EQ(Current(a), "Gated") << "at 1.4";
  // These two frames take Gated from 1.4 to 1.6, across 1.55, this time with b true.
  FrameOf(0.1);
  FrameOf(0.1);
  EXPECT_EQ(Current(a), "Hold") << "the second pass's exit time";

  // A state that does not loop holds at its end, and leaves whenever its condition holds after that.
  for (int i = 0; i < 10; ++i) FrameOf(0.1);
  // Ten steps are 1 s, twice the length of the 0.5 s clip, so the exit time is long past and only
  // the "ifNot" condition keeps the state.
  EXPECT_EQ(Current(a), "Hold");
  EXPECT_GT(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.5f) << "its time goes on past 1";
  a->SetBool("b", false);
  // One frame is enough, because no new crossing of the exit time has to be waited for.
  FrameOf(0.1);
  EXPECT_EQ(Current(a), "Loop");
}

TEST_F(AnimatorTest, PlayAndCrossFadeTakeEffectAtTheNextPass) {
  engine::Animator* a = MakeAnimator(Controller(kPlain));
  // The request replaces the default state: A is neither entered nor exited.
  a->Play("C");
  Frames(1);
  EXPECT_EQ(Take(), Calls({"enter C"})) << "asked before the first pass, it starts right there";
  FrameOf(0.1);
  a->Play("B");
  EXPECT_EQ(Current(a), "C") << "not before the next pass";
  // Unlike a transition of duration 0, which leaves its destination at 0 for that pass, a state
  // started by Play also advances in the pass that starts it.
  FrameOf(0.1);
  EXPECT_EQ(Take(), Calls({"enter B", "exit C"}));
  EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25, 1e-5) << "0.1 s of 0.4 s, in the same pass";
  a->Play("B");  // already playing, no time given: nothing
  FrameOf(0.1);
  EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5, 1e-5);
  EXPECT_TRUE(Take().empty());
  a->Play("B", 0, 0.5f);  // a time restarts it there
  FrameOf(0.1);
  // A restart counts as entering and leaving the same state, with the enter first as for two
  // different states. The time is then 0.5 + 0.1 / 0.4 = 0.75.
  EXPECT_EQ(Take(), Calls({"enter B", "exit B"}));
  EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.75, 1e-5);

  // A cross-fade over half of B's 0.4 s, and one over 0.3 s, asked by hash, starting C halfway.
  a->CrossFade("A", 0.5f);
  // The fade lasts 0.5 * 0.4 = 0.2 s and already uses this frame's 0.1 s, so the second frame ends
  // it. A fade begun by a transition takes one frame more, since its first pass does not count.
  FrameOf(0.1);
  EXPECT_TRUE(a->IsInTransition(0));
  EXPECT_EQ(Take(), Calls({"enter A"}));
  FrameOf(0.1);
  EXPECT_FALSE(a->IsInTransition(0));
  EXPECT_EQ(Current(a), "A");
  EXPECT_EQ(Take(), Calls({"exit B"}));
  // The duration is in seconds here, but the last argument is still a fraction of C's clip. C
  // starts at 0.5 and gains 0.1 / 0.5 = 0.2 a frame: 0.7, 0.9, then 1.1 when the 0.3 s are over.
  a->CrossFadeInFixedTime(engine::Animator::StringToHash("L.C"), 0.3f, 0, 0.5f);
  FrameOf(0.1);
  EXPECT_NEAR(a->GetNextAnimatorStateInfo(0).normalizedTime, 0.7, 1e-5);
  FrameOf(0.1);
  EXPECT_TRUE(a->IsInTransition(0));
  FrameOf(0.1);
  EXPECT_EQ(Current(a), "C");
  // The time of a looping state is not wrapped back below 1; its whole part counts the finished
  // passes.
  EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.1, 1e-4);

  // Unknown states are warnings, and nothing changes.
  log_->Clear();
  a->Play("Fly");
  a->CrossFade(12345, 0.1f);
  // The state A exists, but the controller has one layer, so layer 3 is refused with a message of
  // its own.
  a->Play("A", 3);
  EXPECT_TRUE(log_->Contains("Animator.Play: the state 'Fly' is not in any layer (Hero)"));
  EXPECT_TRUE(log_->Contains("Animator.CrossFade: the state with hash 12345 is not in any layer"));
  EXPECT_TRUE(log_->Contains("Animator.Play: the state 'A' is not in layer 3"));
  FrameOf(0.1);
  EXPECT_EQ(Current(a), "C");
}

TEST_F(AnimatorTest, ParametersByNameAndHashAndTheirMistakes) {
  engine::Animator* a = MakeAnimator(Controller(kHero));
  // Names and hashes are interchangeable: a value set by hash is read back by name.
  a->SetFloat(engine::Animator::StringToHash("speed"), 2.5f);
  EXPECT_FLOAT_EQ(a->GetFloat("speed"), 2.5f);
  a->SetTrigger(engine::Animator::StringToHash("jump"));
  EXPECT_TRUE(a->GetBool(engine::Animator::StringToHash("jump")));
  EXPECT_EQ(a->parameterCount(), 3);
  // Parameters keep the order of the document, so index 2 is "grounded".
  EXPECT_EQ(a->GetParameter(2).name, "grounded");
  log_->Clear();
  // Each of the three calls fails differently: a parameter of another type, an unknown name and an
  // unknown hash, for which the message can give only the number.
  a->SetInteger("speed", 3);
  a->SetBool("nope", true);
  a->SetTrigger(777);
  EXPECT_TRUE(log_->Contains("Animator.SetInteger: the parameter 'speed' is a float, not a int (Hero)"));
  EXPECT_TRUE(log_->Contains("Animator.SetBool: the parameter 'nope' does not exist (Hero)"));
  EXPECT_TRUE(log_->Contains("Animator.SetTrigger: the parameter with hash 777 does not exist"));
  // The refused SetInteger must not have touched the float, and reading an unknown parameter gives
  // 0.
  EXPECT_FLOAT_EQ(a->GetFloat("speed"), 2.5f);
  EXPECT_EQ(a->GetInteger("nope"), 0);
}

// Events fire once per pass of the clip over them: across loop wraps, at large steps (each pass crossed),
// at the clip's start and end, and once only in a clip that does not loop.
TEST_F(AnimatorTest, ClipEventsFireOncePerPass) {
  // Start lies at 0 and End at the full length, so at a wrap both fall on the same moment and
  // their order can be checked.
  Clip("Walk", 1.0f, true, {{0.0f, "Start"}, {0.5f, "Step"}, {1.0f, "End"}});
  Clip("Once", 1.0f, false, {{0.5f, "Step"}});
  auto* c = Controller(R"({"layers": [{"name": "L", "states": [{"name": "Walk", "clip": {"asset": "Walk"}},
                                                              {"name": "Once", "clip": {"asset": "Once"}}]}]})");
  engine::Animator* a = MakeAnimator(c);
  Frames(1);
  EXPECT_EQ(Take(), Calls({"event Start in Walk"})) << "the start of the first pass";
  for (int i = 0; i < 5; ++i) FrameOf(0.1);
  EXPECT_EQ(Take(), Calls({"event Step in Walk"}));
  for (int i = 0; i < 5; ++i) FrameOf(0.1);
  EXPECT_EQ(Take(), Calls({"event End in Walk", "event Start in Walk"})) << "the wrap: end of one pass, start of the next";
  // Two steps of 0.3 go from 1.0 to 1.6. Start, raised at the wrap to 1.0, must not come a second
  // time.
  FrameOf(0.3);
  FrameOf(0.3);  // 1.0 to 1.6, over the step at 1.5
  EXPECT_EQ(Take(), Calls({"event Step in Walk"}));
  // The step crosses the ends at 2 and 3 and the middles at 2.5 and 3.5, which makes End, Start,
  // Step twice over.
  a->Step(2.0f);  // 1.6 to 3.6 in one update
  EXPECT_EQ(Take(), Calls({"event End in Walk", "event Start in Walk", "event Step in Walk", "event End in Walk",
                           "event Start in Walk", "event Step in Walk"}));
  a->Step(1000.0f);  // only the last passes raise their events
  // Time runs from 3.6 to 1003.6. A complete pass has three events, and the unfinished last one
  // has raised Start and Step but not End, hence three per pass less one.
  EXPECT_EQ(Take().size(), 3u * engine::Animator::kMaxEventPasses - 1) << "the last pass has not reached its end";

  a->Play("Once");
  // 30 frames are 3 s of a 1 s clip. If its time wrapped, Step would be raised three times.
  for (int i = 0; i < 30; ++i) FrameOf(0.1);
  EXPECT_EQ(Take(), Calls({"event Step in Once"}));
}

TEST_F(AnimatorTest, BehavioursAreCopiesOfTheirOwnPerAnimator) {
  auto* c = Controller(kHero);
  engine::Animator* a = MakeAnimator(c, "A");
  engine::Animator* b = MakeAnimator(c, "B");
  EXPECT_EQ(a->behaviours().size(), 3u);
  // Asking by the base type finds the behaviours of all three states.
  EXPECT_EQ(a->GetBehaviours<engine::StateMachineBehaviour>().size(), 3u);
  EXPECT_NE(a->behaviours()[0].get(), b->behaviours()[0].get());
  // The behaviours held by the controller are patterns that are not run themselves; sharing one
  // would let animators of the same controller write to each other's state.
  EXPECT_NE(a->behaviours()[0].get(), c->stateMachine()->layers[0].states[0].behaviours[0].get());
  EXPECT_EQ(a->GetBehaviour<engine::StateMachineBehaviour>(), a->behaviours()[0].get());
  // One frame drives both animators, and each copy reports its own enter to the same record.
  Frames(1);
  EXPECT_EQ(Take(), Calls({"enter Idle", "enter Idle"}));
}

TEST_F(AnimatorTest, UpdatesGoToEachPlayingStateAfterItEntered) {
  // Both clips are 1 s long, so the normalized time in each "update" entry equals the seconds
  // played.
  Clip("A", 1.0f, true);
  Clip("B", 1.0f, true);
  // Without the "updates" field the behaviours record their updates too, which the other
  // controllers here switch off.
  engine::Animator* a = MakeAnimator(Controller(R"({"parameters": [{"name": "go", "type": "trigger"}],
    "layers": [{"name": "L", "states": [
      {"name": "A", "clip": {"asset": "A"}, "behaviours": [{"type": "Test.RecordingBehaviour"}],
       "transitions": [{"to": "B", "duration": 0.2, "conditions": [{"parameter": "go", "mode": "if"}]}]},
      {"name": "B", "clip": {"asset": "B"}, "behaviours": [{"type": "Test.RecordingBehaviour"}]}]}]})"));
  Frames(1);
  FrameOf(0.1);
  a->SetTrigger("go");
  FrameOf(0.1);
  FrameOf(0.1);
  FrameOf(0.1);
  FrameOf(0.1);
  // In a pass the source is updated first, then the destination. B gets no update in the pass that
  // enters it, and A gets one last update, at 0.40, before the exit that ends the fade.
  EXPECT_EQ(Take(), Calls({"enter A", "update A 0.10", "update A 0.20", "enter B", "update A 0.30", "update B 0.10",
                           "update A 0.40", "update B 0.20", "exit A", "update B 0.30"}));
}

TEST_F(AnimatorTest, OverrideControllerSwapsClips) {
  Clip("Run_Sword", 1.0f, true, {{0.25f, "Swing"}});
  auto* base = Controller(kPlain);
  // The override document below refers to its base as "Plain", so the name has to be set before
  // that document is read.
  base->set_name("Plain");
  // Controller returns the common base type; the cast checks that the "controller" key made an
  // override controller.
  auto* over = dynamic_cast<engine::AnimatorOverrideController*>(
      Controller(R"({"controller": {"asset": "Plain"}, "overrides": [{"original": "Run", "clip": {"asset": "Run_Sword"}}]})"));
  ASSERT_TRUE(over);
  EXPECT_EQ(over->GetClip("Run"), clips_["Run_Sword"].get());
  // A clip without an override comes from the base, and a name the base does not have gives null.
  EXPECT_EQ(over->GetClip("Idle"), clips_["Idle"].get());
  EXPECT_EQ(over->GetClip("Fly"), nullptr);
  EXPECT_EQ(over->animationClips().size(), 3u);
  engine::Animator* a = MakeAnimator(over);
  a->Play("C");
  Frames(1);
  // On the original 0.5 s clip this step would reach 0.6 and raise no event; Swing at 0.25 exists
  // only in the override's clip.
  FrameOf(0.3);
  EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.3, 1e-5) << "the override's 1 s length";
  EXPECT_EQ(Take(), Calls({"enter C", "event Swing in C"}));
  // Set back while it plays: the next pass plays the original clip.
  EXPECT_TRUE(over->SetClip("Run", nullptr));
  // There is no clip "Fly" in the base to be replaced, so the call changes nothing and says so.
  EXPECT_FALSE(over->SetClip("Fly", clips_["Idle"].get()));
  // The swap keeps the normalized time and changes only the rate: 0.3 + 0.1 / 0.5 = 0.5.
  FrameOf(0.1);
  EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5, 1e-5) << "0.1 s of the 0.5 s original";
}

TEST_F(AnimatorTest, SpeedScalesTimeAndDisablingResets) {
  engine::Animator* a = MakeAnimator(Controller(kHero));
  Frames(1);
  a->set_speed(2);
  // At speed 2 the 0.1 s frame counts as 0.2 s of the 1 s clip.
  FrameOf(0.1);
  EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.2, 1e-5);
  EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).speedMultiplier, 2);
  a->set_speed(0);
  // Speed 0 holds the state where it is, so the time stays at 0.2.
  FrameOf(0.1);
  EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.2, 1e-5);
  a->set_speed(1);
  a->SetFloat("speed", 1);
  // Both parameters now differ from their defaults, which makes the reset further down visible.
  a->SetBool("grounded", false);
  FrameOf(0.1);
  EXPECT_EQ(Current(a), "Run");
  // The calls made so far are dropped, so that the next check sees only what the inactive object
  // does.
  Take();
  a->gameObject()->SetActive(false);
  FrameOf(0.1);
  EXPECT_TRUE(Take().empty()) << "an inactive object's animator does not play";
  a->gameObject()->SetActive(true);
  FrameOf(0.1);
  EXPECT_EQ(Take(), Calls({"enter Idle"})) << "no exit: the state machine starts again";
  EXPECT_EQ(Current(a), "Idle");
  // Parameters go back to the defaults of the document along with the state: 0 for speed and true
  // for grounded.
  EXPECT_FLOAT_EQ(a->GetFloat("speed"), 0);
  EXPECT_TRUE(a->GetBool("grounded"));
  a->set_enabled(false);
  a->set_enabled(true);
  // The value is set after the reset and so survives it. Still only Idle's enter is recorded,
  // because the pass that enters the default state takes no transition. Without a reset this frame
  // would have gone to Run.
  a->SetFloat("speed", 1);
  FrameOf(0.1);
  EXPECT_EQ(Take(), Calls({"enter Idle"})) << "disabled and enabled at once resets too";
}

// A controller set as a field (as scene files do) is taken when the object wakes; one destroyed while it
// plays leaves the animator without states, and the base of an override going leaves its animators so too.
TEST_F(AnimatorTest, ControllersSetAsFieldsOrDestroyed) {
  auto* base = Controller(kPlain);
  base->set_name("Plain");
  auto* over = Controller(R"({"controller": {"asset": "Plain"}})");
  engine::GameObject* go = engine::GameObject::Create("Hero");
  // The object must be inactive before the component is added, or the animator would wake before
  // its field is set.
  go->SetActive(false);
  auto* a = go->AddComponent<engine::Animator>();
  a->controller = engine::Ref<engine::RuntimeAnimatorController>(over);
  go->SetActive(true);
  EXPECT_EQ(a->behaviours().size(), 3u) << "bound when it woke";
  Frames(1);
  EXPECT_EQ(Current(a), "A");
  // The fixture's list owns the controllers, so erasing the entry destroys the base. The override
  // itself lives on but has no states left to offer.
  std::erase_if(controllers_, [&](auto& c) { return c.get() == base; });  // the base goes
  FrameOf(0.1);
  EXPECT_EQ(a->layerCount(), 0);
  EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).shortNameHash, 0);
  // A new controller brings the animator back without the component being disabled or made anew.
  a->set_runtimeAnimatorController(Controller(kPlain));
  FrameOf(0.1);
  EXPECT_EQ(Current(a), "A");
  // The last entry is the controller made just above, so this destroys the one now playing.
  controllers_.pop_back();
  FrameOf(0.1);
  EXPECT_EQ(a->layerCount(), 0);
  // Nobody cleared the animator's reference; it reads as null because its target is gone.
  EXPECT_EQ(a->runtimeAnimatorController(), nullptr);
}

TEST_F(AnimatorTest, BadDocumentsSayWhatIsWrongWhere) {
  struct Case {
    const char* json;
    // This is a part of the message, not the whole of it, so some rows leave out the place that
    // comes before it.
    const char* error;
  };
  std::vector<Case> cases = {
      {R"({"layers": []})", "the controller needs at least one layer in \"layers\""},
      {R"({"layers": [{"name": "L", "states": [{"name": "A", "transitions": [{"to": "B", "hasExitTime": true}]}]}]})",
       "layer 'L' state 'A' transition 0 goes to \"B\", which is not a state of layer 'L'"},
      {R"({"layers": [{"name": "L", "states": [{"name": "A"}, {"name": "A"}]}]})", "layer 'L' state 1 'A' is defined twice"},
      {R"({"parameters": [{"name": "x", "type": "vector"}], "layers": []})",
       "parameter 'x' has the unknown type \"vector\" (float, int, bool or trigger)"},
      {R"({"parameters": [{"name": "x", "type": "float"}], "layers": [{"name": "L", "states": [{"name": "A",
          "transitions": [{"to": "A", "conditions": [{"parameter": "x", "mode": "if"}]}]}]}]})",
       "layer 'L' state 'A' transition 0 condition 0 tests the float parameter \"x\" with \"if\""},
      {R"({"layers": [{"name": "L", "states": [{"name": "A", "transitions": [{"to": "A"}]}]}]})",
       "layer 'L' state 'A' transition 0 needs conditions or an exit time"},
      {R"({"layers": [{"name": "L", "states": [{"name": "A", "transitions": [{"to": "A", "hasExitTime": true,
          "conditions": [{"parameter": "y", "mode": "if"}]}]}]}]})",
       "condition 0 names the parameter \"y\", which the controller does not have"},
      {R"({"layers": [{"name": "L", "states": [{"name": "A", "clip": {"asset": "Nope"}}]}]})",
       "layer 'L' state 'A' \"clip\": no clip 'Nope' can be loaded"},
      {R"({"layers": [{"name": "L", "states": [{"name": "A", "speed": "fast"}]}]})",
       "layer 'L' state 'A' \"speed\": expected a number, got string"},
      {R"({"layers": [{"name": "L", "states": [{"name": "A", "behaviours": [{"type": "Animator"}]}]}]})",
       "behaviour 0 names \"Animator\", which is not a state behaviour type"},
      {R"({"layers": [{"name": "L", "states": [{"name": "A", "behaviours": [{"type": "Test.RecordingBehaviour",
          "fields": {"update": false}}]}]}]})", "behaviour 0 has no field \"update\""},
      {R"({"layers": [{"name": "L", "defaultState": "Z", "states": [{"name": "A"}]}]})",
       "layer 'L' has the default state \"Z\", which it does not have"},
      {R"({"layers": [{"name": "L", "states": [{"name": "A", "transitions": [{"to": "A", "hasExitTime": true,
          "duration": -1}]}]}]})", "\"duration\" must be a number from 0 to any size"},
      {R"({"layer": []})", "the controller has the unknown key \"layer\""},
      {R"({"controller": {"asset": "Nope"}})", "the override controller \"controller\": no controller 'Nope' can be loaded"},
      {R"([1, 2])", "the controller is not an object"},
      {R"({"layers": [{"name": "L", "states": [{"name": "A"}]}]  )" "\n" R"(,})", "does not parse: line 2, column 2"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.json);
    // The full message is printed on a mismatch, since the search result alone would not show what
    // came instead.
    EXPECT_NE(ControllerError(c.json).find(c.error), std::string::npos) << ControllerError(c.json);
  }
  std::string error;
  // The upper limit for an event's time is the clip's own length, here 1, so an event at 2 is
  // refused.
  EXPECT_FALSE(engine::ParseAnimationAsset(engine::AssetKind::AnimationClip,
                                           R"({"length": 1, "events": [{"time": 2, "functionName": "F"}]})", reader_, error));
  EXPECT_EQ(error, "event 0 \"time\" must be a number from 0 to 1");
  // The same string is passed again; the exact comparison below holds only because the new message
  // replaces the old one.
  EXPECT_FALSE(engine::ParseAnimationAsset(engine::AssetKind::AnimationClip, R"({"length": 0})", reader_, error));
  EXPECT_EQ(error, "the clip \"length\" must be a number from 0.001 to any size");
}

}  // namespace
