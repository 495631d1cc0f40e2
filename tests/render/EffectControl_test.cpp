// The effect control's life on a stepped clock of half seconds: timing, speeds, pause and resume, looping,
// handlers that reset or subscribe again, and what it does to the particle systems, animators and legacy
// animations of its hierarchy.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/LegacyAnimation.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/fx/ParticleSystem.h"
#include "render/EffectControl.h"
#include "support/EngineFixture.h"

namespace {

using Kestra::EffectControl;
using Kestra::EffectState;

// A half is exact in binary, so the summed frame times carry no rounding: 10 frames are exactly 5
// s, and a threshold is met in the frame the arithmetic gives.
constexpr double kStep = 0.5;

// The pointers below belong to the effect built last. A second MakeEffect in the same test
// overwrites them, so an earlier effect can then be reached only through its own control pointer.
class EffectControlTest : public kestra_test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Frames(1);  // the first frame has no time
    clock().set_step(kStep);
    engine::Time::set_maximumDeltaTime(1.0f);  // half-second frames pass whole
    clip_.set_name("Glow");
    // The clip has to loop, or it could run out by itself during a long Step and IsPlaying would
    // no longer tell what the control did.
    clip_.isLooping = true;
  }

  void TearDown() override {
    // The cap is static and outlives the fixture, so it is put back here. With a cap of a third of
    // a second, each half-second frame would be cut short and every frame count in these tests
    // would shift.
    engine::Time::set_maximumDeltaTime(1.0f / 3.0f);
    EngineTest::TearDown();
  }

  // An effect built as a template would be: an inactive tree, woken when complete. It holds a particle
  // system that loops, an animator and a legacy animation playing automatically, and (when asked) one
  // that does not.
  EffectControl* MakeEffect(float delay = 0, float duration = 5, float fadeout = 1, bool manualAnimation = false) {
    root_ = engine::GameObject::Create("Effect");
    root_->SetActive(false);
    ps_ = Child(root_, "Spark")->AddComponent<engine::ParticleSystem>();
    ps_->main.loop = true;
    // With playOnAwake off, waking the tree starts no particles, so a playing system proves that
    // the control started it.
    ps_->main.playOnAwake = false;
    animator_ = Child(root_, "Ring")->AddComponent<engine::Animator>();
    animation_ = Child(root_, "Glow")->AddComponent<engine::Animation>();
    animation_->clip = engine::Ref<engine::AnimationClip>(&clip_);
    if (manualAnimation) {
      // Set only when asked for. Otherwise manual_ keeps what it had: null, or the animation of an
      // earlier effect.
      manual_ = Child(root_, "Manual")->AddComponent<engine::Animation>();
      manual_->clip = engine::Ref<engine::AnimationClip>(&clip_);
      manual_->playAutomatically = false;
    }
    // The control comes after the children and gets its timing before the tree is activated,
    // because waking it already gathers the particle systems beneath it.
    auto* c = root_->AddComponent<EffectControl>();
    c->delay = delay;
    c->duration = duration;
    c->fadeout = fadeout;
    root_->SetActive(true);
    return c;
  }

  // Records, for each raise of the two events, the frames since Play and the state the handlers saw.
  struct Raised {
    std::vector<int> frames;
    std::vector<EffectState> states;
  };
  // The handlers keep references to both records, so the records must outlive the run. An event is
  // emptied once it has been raised, so one Watch covers one run that reaches the end; a later run
  // needs another.
  void Watch(EffectControl* c, Raised& fade, Raised& finish) {
    c->FadeoutEvent.Add([this, c, &fade] {
      fade.frames.push_back(framesSincePlay_);
      fade.states.push_back(c->State());
    });
    c->FinishEvent.Add([this, c, &finish] {
      finish.frames.push_back(framesSincePlay_);
      finish.states.push_back(c->State());
    });
  }
  void Step(int n) {
    for (int i = 0; i < n; ++i) {
      // Counted before the frame runs, so a handler raised inside the n-th frame after Play
      // records n, not n - 1.
      ++framesSincePlay_;
      Frames(1);
    }
  }
  // Tests that call c->Play() directly leave the frame count running; only this helper starts it
  // again from 0.
  void Play(EffectControl* c) {
    framesSincePlay_ = 0;
    c->Play();
  }
  // The speed belongs to the animation's state for the clip, looked up by the name that SetUp gave
  // the clip.
  float AnimationSpeed(engine::Animation* a) { return a->GetState("Glow")->speed; }

  engine::AnimationClip clip_;
  engine::GameObject* root_ = nullptr;
  engine::ParticleSystem* ps_ = nullptr;
  engine::Animator* animator_ = nullptr;
  engine::Animation* animation_ = nullptr;
  engine::Animation* manual_ = nullptr;
  int framesSincePlay_ = 0;
};

TEST_F(EffectControlTest, DefaultTimingFadesOutAtFiveSecondsAndFinishesAtSix) {
  EffectControl* c = MakeEffect();
  EXPECT_EQ(c->State(), EffectState::Stopped);
  EXPECT_EQ(c->GetParticleSystems().size(), 1u);
  Raised fade, finish;
  c->Reset();
  Watch(c, fade, finish);
  Play(c);
  EXPECT_EQ(c->State(), EffectState::Waiting);
  Step(1);  // the first frame starts the visuals
  EXPECT_EQ(c->State(), EffectState::Playing);
  EXPECT_TRUE(ps_->isPlaying());
  EXPECT_TRUE(ps_->isEmitting());
  EXPECT_TRUE(animator_->gameObject()->activeSelf());
  EXPECT_TRUE(animation_->IsPlaying("Glow"));
  Step(9);  // 5 s
  // Fatal on a mismatch, because the next line reads states[0]. The state seen there shows that
  // the control switches to Fading before it raises the event.
  ASSERT_EQ(fade.frames, std::vector<int>{10});
  EXPECT_EQ(fade.states[0], EffectState::Fading);
  EXPECT_FALSE(ps_->isEmitting());  // stopped emitting, its particles run out
  EXPECT_GT(ps_->particleCount(), 0);
  EXPECT_FALSE(animator_->gameObject()->activeSelf());
  EXPECT_FALSE(animation_->gameObject()->activeSelf());
  EXPECT_TRUE(finish.frames.empty());
  Step(10);
  EXPECT_EQ(finish.frames, std::vector<int>{12});  // 6 s
  EXPECT_EQ(finish.states, std::vector<EffectState>{EffectState::Stopped});
  EXPECT_EQ(fade.frames.size(), 1u) << "the events fire once and are cleared";
  EXPECT_TRUE(c->FadeoutEvent.Empty());
  EXPECT_TRUE(c->FinishEvent.Empty());
  // 20 frames have passed, which would be 10 s, but the time stood still once the effect finished
  // in frame 12.
  EXPECT_FLOAT_EQ(c->ElapsedTime(), 6.0f);
}

// Delay, duration, fade-out and playback speed against the frames (since Play) of the two events.
TEST_F(EffectControlTest, TimingTable) {
  // Both spans count from Play, not from the end of the delay. With delay 1, duration 3 and
  // fade-out 2, the visuals start at 1 s (frame 2), the fade-out comes at 3 s (frame 6) and the
  // finish at 3 + 2 = 5 s (frame 10). A late start does not move the finish either: with delay 6,
  // duration 5 and fade-out 2 it still comes at 7 s, frame 14.
  struct Case {
    float delay, duration, fadeout, speed;
    int startFrame, fadeFrame, finishFrame;  // -1: never
  } cases[] = {
      {0, 5, 1, 1, 1, 10, 12},
      {0, 5, 1, 2, 1, 5, 6},          // speed 2 halves every span
      {1, 3, 2, 1, 2, 6, 10},
      {6, 5, 0, 1, 12, 12, 12},       // a delay past the duration: all in the frame that reaches it
      {6, 5, 2, 1, 12, 12, 14},
      {0, 5, 1, 0, 1, -1, -1},        // speed 0 freezes the time at 0: it starts and stays
      {0, 0, 0, 1, 1, 1, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "delay " << k.delay << " duration " << k.duration << " fadeout "
                                    << k.fadeout << " speed " << k.speed);
    EffectControl* c = MakeEffect(k.delay, k.duration, k.fadeout);
    c->SetPlaybackSpeed(k.speed);
    Raised fade, finish;
    Watch(c, fade, finish);
    Play(c);
    int started = -1;
    // 30 frames reach well past the latest finish in the table, frame 14, so an event still
    // missing by then counts as never raised.
    for (int i = 0; i < 30; ++i) {
      Step(1);
      // Any state but Waiting counts as started. The row of zeros passes through its whole life in
      // frame 1 and is already Stopped when looked at here.
      if (started < 0 && c->State() != EffectState::Waiting) started = framesSincePlay_;
    }
    EXPECT_EQ(started, k.startFrame);
    EXPECT_EQ(fade.frames, k.fadeFrame < 0 ? std::vector<int>{} : std::vector<int>{k.fadeFrame});
    EXPECT_EQ(finish.frames, k.finishFrame < 0 ? std::vector<int>{} : std::vector<int>{k.finishFrame});
    if (k.speed == 0) {
      EXPECT_EQ(c->State(), EffectState::Playing);
      EXPECT_EQ(c->ElapsedTime(), 0.0f);
    }
    // Destroyed at once, so no effect of an earlier row keeps running during the next. The
    // pointers are stale until MakeEffect sets them again.
    engine::Object::DestroyImmediate(root_);
  }
}

TEST_F(EffectControlTest, PlaybackSpeedReachesEveryMemberAndLaterGatheredOnes) {
  EffectControl* c = MakeEffect(0, 5, 1, true);
  c->SetPlaybackSpeed(2);
  EXPECT_FLOAT_EQ(ps_->main.simulationSpeed, 2);
  EXPECT_FLOAT_EQ(animator_->speed(), 2);
  EXPECT_FLOAT_EQ(AnimationSpeed(animation_), 2);
  EXPECT_FLOAT_EQ(AnimationSpeed(manual_), 2);
  // The animators are gathered at first use, with the speed applied then.
  EffectControl* fresh = MakeEffect();
  // Writing the field reaches no member by itself, unlike SetPlaybackSpeed. The animator gets the
  // 3 only because GetAnimators gathers it afterwards; the particle systems were gathered on
  // waking and stay at 1.
  fresh->playbackSpeed = 3;
  EXPECT_EQ(fresh->GetAnimators().size(), 1u);
  EXPECT_FLOAT_EQ(animator_->speed(), 3);
  EXPECT_FLOAT_EQ(ps_->main.simulationSpeed, 1) << "waking gathers the particle systems without their speeds";
}

TEST_F(EffectControlTest, PauseHoldsTimeAndResumeGoesOn) {
  EffectControl* c = MakeEffect();
  // At speed 1.5 a frame is worth 0.75 s of effect time, so the two frames before the pause bring
  // it to 1.5 s.
  c->SetPlaybackSpeed(1.5f);
  Raised fade, finish;
  Watch(c, fade, finish);
  c->Pause();  // not playing yet: nothing
  EXPECT_EQ(c->State(), EffectState::Stopped);
  Play(c);
  c->Pause();
  EXPECT_EQ(c->State(), EffectState::Waiting) << "Pause while waiting does nothing";
  Step(2);
  ASSERT_EQ(c->State(), EffectState::Playing);
  c->Pause();
  EXPECT_TRUE(c->IsPaused());
  EXPECT_TRUE(ps_->isPaused());
  EXPECT_EQ(animator_->speed(), 0);
  EXPECT_EQ(AnimationSpeed(animation_), 0);
  // Compared exactly after the pause: 20 held frames must add nothing at all, where running ones
  // would have added 15 s and ended the effect.
  const float at = c->ElapsedTime();
  Step(20);
  EXPECT_EQ(c->ElapsedTime(), at);
  EXPECT_TRUE(fade.frames.empty());
  c->Resume();
  EXPECT_EQ(c->State(), EffectState::Playing);
  EXPECT_TRUE(ps_->isPlaying());
  EXPECT_FLOAT_EQ(animator_->speed(), 1.5f);
  EXPECT_FLOAT_EQ(AnimationSpeed(animation_), 1.5f);
  c->Resume();  // not paused: nothing
  EXPECT_EQ(c->State(), EffectState::Playing);
  Step(6);  // 1.5 + 6 * 0.75 = 6 s of effect time
  // The fade-out falls in the fifth frame after Resume (1.5 + 5 * 0.75 = 5.25 s, past 5) and the
  // finish in the sixth, at exactly 6 s.
  EXPECT_EQ(fade.frames.size(), 1u);
  EXPECT_EQ(finish.frames.size(), 1u);
  EXPECT_EQ(c->State(), EffectState::Stopped);
  c->Pause();
  EXPECT_EQ(c->State(), EffectState::Stopped);
}

TEST_F(EffectControlTest, PlayAfterPauseRestoresTheSpeedsPauseTookAway) {
  EffectControl* c = MakeEffect();
  c->SetPlaybackSpeed(1.5f);
  Play(c);
  Step(2);
  c->Pause();
  ASSERT_EQ(animator_->speed(), 0);
  // Play has to undo the pause by itself, since no Resume follows. The speeds are back at once,
  // while the state is still Waiting; the particles are checked only after the next frame, which
  // starts the visuals.
  c->Play();
  EXPECT_EQ(c->State(), EffectState::Waiting);
  EXPECT_FLOAT_EQ(animator_->speed(), 1.5f);
  EXPECT_FLOAT_EQ(AnimationSpeed(animation_), 1.5f);
  Step(1);
  EXPECT_EQ(c->State(), EffectState::Playing);
  EXPECT_TRUE(ps_->isPlaying());
}

TEST_F(EffectControlTest, LoopingNeverFinishesAndHoldsAFadingEffect) {
  EffectControl* c = MakeEffect();
  c->SetIsLooping(true);
  Raised fade, finish;
  Watch(c, fade, finish);
  Play(c);
  Step(200);  // 100 s
  EXPECT_EQ(c->State(), EffectState::Playing);
  EXPECT_TRUE(fade.frames.empty() && finish.frames.empty());
  // Stop ends the run without raising the events, so both handlers stay subscribed and the same
  // two records serve the second run below.
  c->Stop();
  EXPECT_TRUE(c->IsStopped());
  EXPECT_FALSE(ps_->isEmitting());
  EXPECT_FALSE(animator_->gameObject()->activeSelf());
  EXPECT_TRUE(fade.frames.empty()) << "Stop raises nothing";

  // Looping set while fading holds the effect there, its time still growing, until it is cleared.
  c->SetIsLooping(false);
  // Without Reset the 100 s already counted would carry over, and the next run would be past its
  // end in its first frame instead of fading at frame 10.
  c->Reset();
  Play(c);
  Step(10);
  ASSERT_EQ(c->State(), EffectState::Fading);
  c->SetIsLooping(true);
  // The time goes from 5 s to 10 s, well past the finish at 6 s. Only the looping flag holds the
  // effect, so the first frame after it is cleared finishes it.
  Step(10);
  EXPECT_EQ(c->State(), EffectState::Fading);
  EXPECT_FLOAT_EQ(c->ElapsedTime(), 10.0f);
  c->SetIsLooping(false);
  Step(1);
  EXPECT_EQ(c->State(), EffectState::Stopped);
  EXPECT_EQ(finish.frames.size(), 1u);
}

TEST_F(EffectControlTest, AFadeoutHandlerThatResetsEndsTheStep) {
  EffectControl* c = MakeEffect(0, 5, 0);  // no fade-out: the finish would come in the same frame
  int finished = 0;
  c->FadeoutEvent.Add([c] { c->Reset(); });
  c->FinishEvent.Add([&] { ++finished; });
  Play(c);
  // Frame 10 reaches 5 s, where both the fade-out and the finish are due. The handler's Reset has
  // set the time to 0 and the state to Stopped, so the rest of that step must not go on to the
  // finish.
  Step(10);
  EXPECT_EQ(c->State(), EffectState::Stopped);
  EXPECT_EQ(c->ElapsedTime(), 0.0f);
  Step(20);
  EXPECT_EQ(finished, 0);
  EXPECT_EQ(c->FinishEvent.Count(), 1u) << "the finish handler waits for a run that reaches it";
}

TEST_F(EffectControlTest, ASubscriptionMadeWhileFinishIsRaisedIsDropped) {
  EffectControl* c = MakeEffect(0, 1, 1);
  int first = 0, second = 0;
  c->FinishEvent.Add([&] {
    ++first;
    c->FinishEvent.Add([&] { ++second; });
  });
  Play(c);
  // Duration 1 and fade-out 1 end at 2 s, which is frame 4.
  Step(4);
  EXPECT_EQ(first, 1);
  EXPECT_TRUE(c->FinishEvent.Empty());
  c->Reset();
  Play(c);
  Step(4);
  // The second run calls neither handler: the event is emptied after its handlers have run, which
  // takes along the one added in the middle of the raise.
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);

  // A handler removed by its handle is not called; one that throws is logged and the others still run.
  int kept = 0;
  Kestra::EffectHandler gone = c->FinishEvent.Add([&] { ADD_FAILURE() << "removed handler ran"; });
  // Added ahead of the counting handler on purpose: kept can reach 1 only if the raise carries on
  // after the exception.
  c->FinishEvent.Add([] { throw std::runtime_error("handler failure"); });
  c->FinishEvent.Add([&] { ++kept; });
  EXPECT_TRUE(c->FinishEvent.Remove(gone.get()));
  EXPECT_FALSE(c->FinishEvent.Remove(gone.get()));
  c->Reset();
  Play(c);
  Step(4);
  EXPECT_EQ(kept, 1);
  EXPECT_TRUE(log_->Contains("handler failure"));
}

TEST_F(EffectControlTest, PlayWithoutResetAfterTheEndRunsTheWholeLifeInOneFrame) {
  EffectControl* c = MakeEffect();
  Play(c);
  Step(12);
  ASSERT_TRUE(c->IsStopped());
  Raised fade, finish;
  Watch(c, fade, finish);
  // The time still stands at 6 s from the first run, because Play does not set it back. The next
  // frame is therefore past the start, the fade-out at 5 s and the finish at 6 s together.
  Play(c);
  Step(1);
  EXPECT_EQ(fade.frames, std::vector<int>{1});
  EXPECT_EQ(finish.frames, std::vector<int>{1});
  EXPECT_FALSE(ps_->isEmitting());
}

TEST_F(EffectControlTest, PlayWhilePlayingStopsTheVisualsFirstAndKeepsTheTime) {
  EffectControl* c = MakeEffect(0, 5, 1, true);
  Play(c);
  Step(4);
  ASSERT_TRUE(manual_->IsPlaying("Glow"));
  c->Play();
  EXPECT_EQ(c->State(), EffectState::Waiting);
  EXPECT_FALSE(ps_->isEmitting());
  EXPECT_FALSE(animator_->gameObject()->activeSelf());
  // The two kinds of animation are stopped differently. One that plays automatically has its
  // object switched off, and one that does not is stopped while its object stays active. Both play
  // again in the next frame.
  EXPECT_FALSE(manual_->IsPlaying("Glow")) << "an animation that does not play by itself is stopped";
  EXPECT_TRUE(manual_->gameObject()->activeSelf());
  EXPECT_FLOAT_EQ(c->ElapsedTime(), 2.0f);
  Step(1);
  EXPECT_TRUE(animator_->gameObject()->activeSelf());
  EXPECT_TRUE(manual_->IsPlaying("Glow"));
  EXPECT_TRUE(animation_->IsPlaying("Glow"));
}

TEST_F(EffectControlTest, ChildrenInactiveWhenGatheredAreNeverControlled) {
  root_ = engine::GameObject::Create("Effect");
  root_->SetActive(false);
  engine::GameObject* hidden = Child(root_, "Hidden");
  auto* hiddenPs = hidden->AddComponent<engine::ParticleSystem>();
  auto* hiddenAnimator = hidden->AddComponent<engine::Animator>();
  hiddenPs->main.playOnAwake = false;
  // Hidden before the root wakes, since the gathering passes over inactive children. Activating
  // the child later does not add it: its speeds stay at 1 and Play does not start it.
  hidden->SetActive(false);
  auto* c = root_->AddComponent<EffectControl>();
  root_->SetActive(true);
  EXPECT_TRUE(c->GetParticleSystems().empty());
  EXPECT_TRUE(c->GetAnimators().empty());
  hidden->SetActive(true);
  c->SetPlaybackSpeed(2);
  Play(c);
  Step(1);
  EXPECT_FLOAT_EQ(hiddenPs->main.simulationSpeed, 1);
  EXPECT_FLOAT_EQ(hiddenAnimator->speed(), 1);
  EXPECT_FALSE(hiddenPs->isPlaying());
  EXPECT_TRUE(c->GetAnimators().empty()) << "the arrays are never refreshed";
}

}  // namespace
