// The tweening library on the player loop's stepped clock: eases, each tween kind, the callbacks and their
// order, kill-all with and without completing, clear, destroyed targets and tweens made from callbacks.
#include "engine/tween/Tween.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "support/EngineFixture.h"

namespace {

using engine::Vector3;
using engine::tween::Ease;
using engine::tween::Evaluate;
using engine::tween::PathType;
using engine::tween::RotateMode;
using engine::tween::Tweens;

// Compares each axis by itself with a tolerance of 0.001; the text names the step that failed,
// since one test checks several.
void ExpectNear(Vector3 got, Vector3 want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-3) << what;
  EXPECT_NEAR(got.y, want.y, 1e-3) << what;
  EXPECT_NEAR(got.z, want.z, 1e-3) << what;
}

TEST(EaseTest, EveryEaseStartsAtZeroAndEndsAtOneBarTheFlashesAndTheJump) {
  // Casting the counter to Ease relies on the enumerators running from 0 to kEaseCount - 1 without
  // gaps.
  for (int i = 0; i < engine::tween::kEaseCount; ++i) {
    auto e = static_cast<Ease>(i);
    // A flash goes up and down, so where it ends depends on its overshoot: the table in the next
    // test has it end at 0 for 2 and at 1 for 3.
    if (e == Ease::Flash || e == Ease::InFlash || e == Ease::OutFlash || e == Ease::InOutFlash) continue;
    EXPECT_NEAR(Evaluate(e, 1), 1, 1e-4) << i;
    // This ease is at its end value from the start, so only its value at 1 fits the common rule.
    if (e != Ease::InternalZero) {
      EXPECT_NEAR(Evaluate(e, 0), 0, 1e-4) << i;
    }
  }
  EXPECT_EQ(Evaluate(Ease::InternalZero, 0), 1);
}

TEST(EaseTest, KnownValuesAndOvershoot) {
  // For the flash rows overshoot is the number of legs the time is split into. With 2, one leg
  // rises and one falls, so 0.25 and 0.75 both give 0.5 and the end gives 0; with 3 the last leg
  // rises to 1. For InBack an overshoot of 0 leaves the plain cube, 0.5 * 0.5 * 0.5 = 0.125.
  struct Case {
    Ease ease;
    float t, overshoot, want;
  } cases[] = {
      {Ease::Linear, 0.3f, 1.70158f, 0.3f},       {Ease::InQuad, 0.5f, 1.70158f, 0.25f},
      {Ease::OutQuad, 0.5f, 1.70158f, 0.75f},     {Ease::Unset, 0.5f, 1.70158f, 0.75f},  // the default ease
      {Ease::InOutCubic, 0.5f, 1.70158f, 0.5f},   {Ease::InSine, 1, 1.70158f, 1},
      {Ease::OutBounce, 0.5f, 1.70158f, 0.765625f}, {Ease::InOutBack, 0.5f, 1.70158f, 0.5f},
      {Ease::InBack, 0.5f, 0, 0.125f},            {Ease::InternalCustom, 0.4f, 1.70158f, 0.4f},
      {Ease::Flash, 0.25f, 2, 0.5f},              {Ease::Flash, 0.75f, 2, 0.5f},
      {Ease::Flash, 1, 2, 0},                     {Ease::Flash, 1, 3, 1},
      {Ease::Linear, 1.5f, 1.70158f, 1},          {Ease::Linear, -1, 1.70158f, 0},  // clamped
  };
  for (const auto& c : cases)
    EXPECT_NEAR(Evaluate(c.ease, c.t, c.overshoot), c.want, 1e-4) << static_cast<int>(c.ease) << " at " << c.t;
  EXPECT_GT(Evaluate(Ease::OutBack, 0.6f), 1.0f);  // passes the end before coming back
  EXPECT_LT(Evaluate(Ease::InBack, 0.2f), 0.0f);
  // A larger overshoot must carry the curve further past the end: about 1.22 for 3 against 1.03
  // for 1.
  EXPECT_GT(Evaluate(Ease::OutBack, 0.6f, 3), Evaluate(Ease::OutBack, 0.6f, 1));
}

class TweenTest : public kestra_test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // With a quarter of a second per frame, a tween of one second is halfway after two frames and
    // done after four, which is what the frame counts below rest on. A quarter is exact in binary,
    // so the steps add up without rounding.
    clock().set_step(0.25);
    Frames(1);  // the first frame's time step is not a whole step
  }
  engine::Transform* Make(const char* name) { return engine::GameObject::Create(name)->transform(); }
};

TEST_F(TweenTest, LocalMoveRunsOnTheScaledFrameTimeWithItsCallbacksInOrder) {
  engine::Transform* t = Make("mover");
  std::vector<std::string> calls;
  // Captured by value in the play callback, so its use count tells whether the tween still holds
  // that callback: 2 while it does, 1 once it has let go.
  auto held = std::make_shared<int>(0);
  Tweens::LocalMove(t, {4, 0, 0}, 1)
      .SetEase(Ease::Linear)
      .OnPlay([&calls, held] { calls.push_back("play"); })
      .OnComplete([&] { calls.push_back("complete"); })
      .OnKill([&] { calls.push_back("kill"); });
  EXPECT_EQ(held.use_count(), 2);
  Frames(1);
  ExpectNear(t->localPosition(), {1, 0, 0}, "a quarter");
  EXPECT_EQ(calls, std::vector<std::string>{"play"});
  // The next frame now counts as half a second, so x goes from 1 to 3 instead of 2.
  engine::Time::set_timeScale(2);
  Frames(1);
  ExpectNear(t->localPosition(), {3, 0, 0}, "twice the speed");
  engine::Time::set_timeScale(1);
  // Only a quarter of a second is left, so the second frame would run past the end; the target
  // must stay at 4 and the callbacks must not run again.
  Frames(2);
  ExpectNear(t->localPosition(), {4, 0, 0}, "the end, not past it");
  EXPECT_EQ(calls, (std::vector<std::string>{"play", "complete", "kill"}));
  EXPECT_EQ(Tweens::ActiveCount(), 0);
  EXPECT_EQ(held.use_count(), 1) << "an ended tween releases its callbacks";
}

TEST_F(TweenTest, EachKindMovesWhatItNamesAndNothingElse) {
  engine::Transform* world = Make("world");
  engine::Transform* parent = Make("parent");
  // The offset tells world from local movement. Halfway to (12, 2, 0) in world space is (11, 1,
  // 0); the same numbers taken as local would put the target at x = 16.
  parent->set_position({10, 0, 0});
  world->SetParent(parent);
  world->set_localPosition({0, 0, 0});
  Tweens::Move(world, {12, 2, 0}, 1).SetEase(Ease::Linear);

  engine::Transform* x = Make("x");
  // Three different values, so a tween that writes an axis other than its own shows up.
  x->set_localPosition({1, 5, 7});
  Tweens::LocalMoveX(x, 3, 1).SetEase(Ease::Linear);
  engine::Transform* y = Make("y");
  y->set_localPosition({1, 5, 7});
  Tweens::LocalMoveY(y, 1, 1).SetEase(Ease::Linear);
  engine::Transform* s = Make("s");
  Tweens::Scale(s, {3, 3, 3}, 1).SetEase(Ease::Linear);
  float value = 10;
  // The start value comes from the getter, so the tween runs from 10 and is at 15 halfway. Both
  // lambdas refer to the local variable, which has to outlive the tween.
  Tweens::To([&] { return value; }, [&](float v) { value = v; }, 20, 1).SetEase(Ease::Linear);

  Frames(2);
  ExpectNear(world->position(), {11, 1, 0}, "world position halfway");
  ExpectNear(x->localPosition(), {2, 5, 7}, "x from where it was, y and z untouched");
  ExpectNear(y->localPosition(), {1, 3, 7}, "y only");
  ExpectNear(s->localScale(), {2, 2, 2}, "scale");
  EXPECT_NEAR(value, 15, 1e-4);
  Frames(2);
  ExpectNear(world->position(), {12, 2, 0}, "world end");
  EXPECT_NEAR(value, 20, 1e-4);
}

TEST_F(TweenTest, RotateModes) {
  struct Case {
    RotateMode mode;
    Vector3 from, to;
    // From 350 to 10 without the short way is -340 degrees, so halfway is 350 - 170 = 180 and
    // forward is -z. WorldAxisAdd starts at 90 and adds half of 180, which also gives 180.
    Vector3 forwardHalfway;  // the forward axis after half the time
  } cases[] = {
      // the short way from 350 to 10 passes 0; beyond 360 it turns back through 180
      {RotateMode::Fast, {0, 350, 0}, {0, 10, 0}, {0, 0, 1}},
      {RotateMode::FastBeyond360, {0, 350, 0}, {0, 10, 0}, {0, 0, -1}},
      // added: half of 180 about y from 0
      {RotateMode::LocalAxisAdd, {0, 0, 0}, {0, 180, 0}, {1, 0, 0}},
      {RotateMode::WorldAxisAdd, {0, 90, 0}, {0, 180, 0}, {0, 0, -1}},
  };
  for (const auto& c : cases) {
    engine::Transform* t = Make("r");
    t->set_localEulerAngles(c.from);
    Tweens::LocalRotate(t, c.to, 1, c.mode).SetEase(Ease::Linear);
    Frames(2);
    // Compares a direction and not the angles, because one rotation can be written as several sets
    // of Euler angles.
    ExpectNear(t->forward(), c.forwardHalfway, "mode " + std::to_string(static_cast<int>(c.mode)));
    // Lets the tween finish before the next case starts.
    Frames(2);
  }
}

TEST_F(TweenTest, PathsRunAtConstantSpeedThroughTheirWaypoints) {
  engine::Transform* t = Make("p");
  t->set_localPosition({0, 0, 0});
  // 1 along x then 3 along y: halfway is one unit up the second leg; the first waypoint is the start itself
  Tweens::LocalPath(t, {{0, 0, 0}, {1, 0, 0}, {1, 3, 0}}, 1, PathType::Linear).SetEase(Ease::Linear);
  // The whole path is 1 + 3 = 4 long, so half the time covers 2: the first leg and one unit of the
  // second. Equal time per leg would give (1, 0, 0) here.
  Frames(2);
  ExpectNear(t->localPosition(), {1, 1, 0}, "linear halfway");
  Frames(2);
  ExpectNear(t->localPosition(), {1, 3, 0}, "linear end");

  engine::Transform* c = Make("c");
  c->set_localPosition({0, 0, 0});
  std::vector<Vector3> seen;
  Tweens::LocalPath(c, {{0, 0, 0}, {2, 2, 0}, {4, 0, 0}}, 1, PathType::CatmullRom).SetEase(Ease::Linear);
  for (int i = 0; i < 4; ++i) {
    Frames(1);
    seen.push_back(c->localPosition());
  }
  EXPECT_NEAR(seen[1].x, 2, 0.05) << "halfway along a symmetric curve is its middle waypoint";
  EXPECT_NEAR(seen[1].y, 2, 0.05);
  // On the straight line from the first to the last waypoint y would stay 0.
  EXPECT_GT(seen[0].y, 0.5f) << "a curve, not the chord";
  ExpectNear(seen[3], {4, 0, 0}, "curve end");
}

TEST_F(TweenTest, KillAllWithAndWithoutCompleting) {
  engine::Transform* a = Make("a");
  engine::Transform* b = Make("b");
  int completes = 0, kills = 0;
  Tweens::LocalMove(a, {4, 0, 0}, 1).SetEase(Ease::Linear).OnComplete([&] { ++completes; }).OnKill([&] { ++kills; });
  Frames(1);
  // Returns how many tweens it ended. OnKill runs without completing too, but OnComplete doesn't.
  EXPECT_EQ(Tweens::KillAll(false), 1);
  EXPECT_EQ(completes, 0);
  EXPECT_EQ(kills, 1);
  ExpectNear(a->localPosition(), {1, 0, 0}, "stays where it was");
  Frames(2);
  ExpectNear(a->localPosition(), {1, 0, 0}, "no longer moves");

  Tweens::LocalMove(b, {4, 0, 0}, 1).OnComplete([&] { ++completes; });
  // No frame has run since this tween was made, so the end value and the callback come from the
  // kill itself.
  EXPECT_EQ(Tweens::KillAll(true), 1);
  EXPECT_EQ(completes, 1);
  ExpectNear(b->localPosition(), {4, 0, 0}, "completing sets the end value");
  EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, ClearForgetsEverythingWithoutCallingAnything) {
  engine::Transform* a = Make("a");
  int calls = 0;
  Tweens::LocalMove(a, {4, 0, 0}, 1).OnComplete([&] { ++calls; }).OnKill([&] { ++calls; });
  Tweens::Clear();
  // Two seconds, twice the tween's length, so a tween that was still running would have moved the
  // target and called back by now.
  Frames(8);
  EXPECT_EQ(calls, 0);
  ExpectNear(a->localPosition(), {0, 0, 0}, "never moved");
}

TEST_F(TweenTest, ADestroyedTargetEndsItsTween) {
  engine::GameObject* go = engine::GameObject::Create("gone");
  int kills = 0, completes = 0;
  Tweens::LocalMove(go->transform(), {4, 0, 0}, 1).OnKill([&] { ++kills; }).OnComplete([&] { ++completes; });
  Frames(1);
  // Destroyed between two frames, with a quarter of the tween done. The frames that follow would
  // be enough to finish it, so a complete count of 0 shows that the tween ended early.
  engine::Object::DestroyImmediate(go);
  Frames(4);
  EXPECT_EQ(kills, 1);
  EXPECT_EQ(completes, 0);
  EXPECT_EQ(Tweens::ActiveCount(), 0);
  Tweens::LocalMove(nullptr, {1, 1, 1}, 1);  // no transform: nothing to touch
  Frames(1);
  EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, CallbacksMayMakeKillAndClearTweens) {
  engine::Transform* t = Make("chain");
  int second = 0;
  // As long as one frame, so it completes on the first one. The end value is set before OnComplete
  // runs, and so the tween made there starts from x = 1.
  Tweens::LocalMoveX(t, 1, 0.25f).SetEase(Ease::Linear).OnComplete([&] {
    Tweens::LocalMoveX(t, 2, 0.5f).SetEase(Ease::Linear).OnComplete([&] { ++second; });
  });
  Frames(1);
  EXPECT_NEAR(t->localPosition().x, 1, 1e-4);
  EXPECT_EQ(Tweens::ActiveCount(), 1) << "made in a callback, it starts next frame";
  // Half of the second tween's 0.5 seconds, so x is at 1.5. Had it been updated in the frame that
  // made it, x would have been there one frame earlier.
  Frames(1);
  EXPECT_NEAR(t->localPosition().x, 1.5f, 1e-4);
  Frames(1);
  EXPECT_EQ(second, 1);

  // A zero-length tween ends on its first update; one whose play callback clears everything stops there.
  engine::Transform* u = Make("u");
  Tweens::LocalMoveY(u, 5, 0);
  // The play callback runs before this tween writes a value, so x stays 0, while the y tween made
  // before it still reaches 5 in the same frame.
  Tweens::LocalMoveX(u, 9, 1).OnPlay([] { Tweens::Clear(); });
  Frames(1);
  EXPECT_NEAR(u->localPosition().y, 5, 1e-4);
  EXPECT_NEAR(u->localPosition().x, 0, 1e-4);
  EXPECT_EQ(Tweens::ActiveCount(), 0);

  // Ids are never reused: an ended tween's id does not name a later one.
  auto first = Tweens::LocalMoveX(u, 1, 1).id();
  Tweens::Kill(first);
  // Made with the same arguments right after the kill, when a scheme that recycles ids would be
  // likely to hand out the old one again.
  auto later = Tweens::LocalMoveX(u, 1, 1).id();
  EXPECT_NE(first, later);
  EXPECT_FALSE(Tweens::IsActive(first));
  EXPECT_TRUE(Tweens::IsActive(later));
}

}  // namespace
