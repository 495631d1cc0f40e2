/*
 * Checks one-shot and repeating timers frame by frame on game time. With frames of 0.25 s a delay
 * turns into a frame number: 0.5 s is due in the second frame after it was set. Timers run only
 * while Frames() advances the engine, through the Scheduler object, and end with it. A Timer is a
 * handle to a slot that is reused, while a RepeatedTimer is a shared object that the running list
 * also keeps alive.
 */
#include "core/Timer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "core/Scheduler.h"
#include "engine/core/Time.h"
#include "support/EngineFixture.h"

namespace {

using Kestra::RepeatedTimer;
using Kestra::Timer;

// Frames of exactly 0.25 s of game time (the first frame of an engine has none, so it is spent here).
class TimerTest : public kestra_test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    clock().set_step(0.25);
    Frames(1);
  }
  long long frame() { return eng().frame(); }
};

TEST_F(TimerTest, OneShotRunsWhenItsDelayHasPassed) {
  std::vector<long long> ran;
  long long start = frame();
  Timer::Delay(0, [&] { ran.push_back(frame()); });
  Timer::Delay(0.5f, [&] { ran.push_back(frame()); });
  EXPECT_TRUE(ran.empty()) << "never at once";
  // One frame more than the longest delay needs, so a one-shot that ran twice would show.
  Frames(3);
  EXPECT_EQ(ran, (std::vector<long long>{start + 1, start + 2}));
}

TEST_F(TimerTest, ThrowingTaskIsReportedAndItsTimerReleased) {
  bool after = false;
  Timer::Delay(0, [] { throw std::runtime_error("timer boom"); });
  Timer::Delay(0, [&] { after = true; });
  // Read once both timers hold their slots, so the two that come back include the one whose task
  // threw.
  size_t freeBefore = Timer::FreeCount();
  Frames(1);
  EXPECT_TRUE(log_->Contains("Timer::Exe task:std::runtime_error: timer boom"));
  EXPECT_TRUE(after);
  EXPECT_EQ(Timer::FreeCount(), freeBefore + 2);
}

TEST_F(TimerTest, CancelAndStaleHandles) {
  int a = 0, b = 0, c = 0;
  Timer pending = Timer::Delay(0.5f, [&] { ++a; });
  size_t freeBefore = Timer::FreeCount();
  pending.Dispose();
  // The second call must do nothing: a slot listed as free twice could be given to two timers.
  pending.Dispose();
  EXPECT_EQ(Timer::FreeCount(), freeBefore + 1) << "into the free list once";
  Timer fired = Timer::Delay(0, [&] { ++b; });
  Frames(1);
  EXPECT_EQ(b, 1);
  // Both released slots are reused; the old handles must not cancel the new timers.
  Timer::Delay(0.25f, [&] { ++c; });
  Timer::Delay(0.25f, [&] { ++c; });
  pending.Dispose();
  fired.Dispose();
  Frames(2);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(c, 2);
}

TEST_F(TimerTest, TasksThatAddAndCancelTimersDuringTheTick) {
  std::vector<int> order;
  Timer victim;
  // victim is still unset here; the capture is by reference, so the task sees the timer assigned
  // below by the time the tick runs.
  Timer::Delay(0, [&] {
    order.push_back(1);
    victim.Dispose();
    // Adds many timers while the tick is going through its own; only the last one writes, so a
    // single 3 stands for them.
    for (int i = 0; i < 100; ++i) Timer::Delay(0, [&order, i] { if (i == 99) order.push_back(3); });
  });
  victim = Timer::Delay(0, [&] { order.push_back(2); });
  Timer self;
  // The task cancels its own timer and then goes on to use its captures, so they must stay alive
  // until it returns.
  self = Timer::Delay(0, [&] { self.Dispose(); order.push_back(4); });
  Frames(1);
  EXPECT_EQ(order, (std::vector<int>{1, 4})) << "the cancelled timer is skipped, new ones wait a frame";
  Frames(1);
  EXPECT_EQ(order, (std::vector<int>{1, 4, 3}));
}

TEST_F(TimerTest, TimeScaleZeroStopsBothKinds) {
  int once = 0, repeated = 0;
  Timer::Delay(0.25f, [&] { ++once; });
  auto r = RepeatedTimer::Repeat(0.25f, [&] { ++repeated; });
  // With no game time passing the countdowns stand still, though four frames would have covered
  // the 0.25 s several times.
  engine::Time::set_timeScale(0);
  Frames(4);
  EXPECT_EQ(once + repeated, 0);
  engine::Time::set_timeScale(1);
  Frames(1);
  EXPECT_EQ(once, 1);
  EXPECT_EQ(repeated, 1);
  r->Dispose();
}

TEST_F(TimerTest, RepeatingTimerIntervalsSpeedAndDispose) {
  std::vector<long long> runs;
  long long start = frame();
  // Two frames make one interval, so it runs in frames 2 and 4.
  auto r = RepeatedTimer::Repeat(0.5f, [&] { runs.push_back(frame() - start); });
  Frames(4);
  EXPECT_EQ(runs, (std::vector<long long>{2, 4}));
  runs.clear();
  // At double speed a frame counts 0.5 s, a whole interval, so it runs in every frame.
  r->SetSpeed(2);
  EXPECT_EQ(r->Speed(), 2);
  Frames(3);
  EXPECT_EQ(runs, (std::vector<long long>{5, 6, 7})) << "at most one run a frame";
  runs.clear();
  r->SetSpeed(0);
  Frames(4);
  EXPECT_TRUE(runs.empty());
  // Speed goes back to 1 before the Dispose, so the silence that follows comes from Dispose and
  // not from a stopped countdown.
  r->SetSpeed(1);
  r->Dispose();
  r->Dispose();
  Frames(4);
  EXPECT_TRUE(runs.empty());
}

TEST_F(TimerTest, RepeatTimeWaitsItsDelayFirst) {
  std::vector<long long> runs;
  long long start = frame();
  // The delay of 0.25 s ends in frame 1, then each interval of 1 s takes four frames: 5 and 9.
  auto r = RepeatedTimer::RepeatTime(0.25f, 1.0f, [&] { runs.push_back(frame() - start); });
  Frames(9);
  EXPECT_EQ(runs, (std::vector<long long>{1, 5, 9}));
  r->Dispose();
}

TEST_F(TimerTest, ThrowingRepeatingTaskIsLoggedAndStillCountsDown) {
  int runs = 0;
  bool posted = false;
  // The countdown must start anew even when the task throws; otherwise the timer would stay due
  // and run in frames 2, 3 and 4.
  auto r = RepeatedTimer::Repeat(0.5f, [&] {
    ++runs;
    throw std::runtime_error("repeat boom");
  });
  Frames(4);
  EXPECT_EQ(runs, 2) << "not every frame";
  EXPECT_EQ(log_->Count("repeat boom"), 2);
  // Shows that the scheduler still serves other work after the throws.
  Kestra::Scheduler::PostTask([&] { posted = true; });
  Frames(1);
  EXPECT_TRUE(posted);
  r->Dispose();
}

TEST_F(TimerTest, DisposingARepeatingTimerFromItsTaskWhileOnlyTheListHoldsIt) {
  int runs = 0;
  // A shared_ptr captured by the timer's own task would form a cycle and keep the timer alive for
  // good, so the task gets a weak one.
  std::weak_ptr<RepeatedTimer> weak;
  {
    auto r = RepeatedTimer::Repeat(0.25f, [&] {
      ++runs;
      // The locked pointer keeps the timer alive until this statement is done, even though Dispose
      // makes the list let go of it.
      if (auto self = weak.lock()) self->Dispose();
    });
    weak = r;
  }
  EXPECT_FALSE(weak.expired()) << "kept alive while it runs";
  Frames(3);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(weak.expired());
}

// A second engine in the same process starts without the first one's timers.
TEST_F(TimerTest, TimersEndWithTheSchedulerObject) {
  int runs = 0;
  Timer::Delay(0.25f, [&] { ++runs; });
  auto r = RepeatedTimer::Repeat(0.25f, [&] { ++runs; });
  // Ends both timers along with the object that ticks them. The new timer adds 10 and the old ones
  // 1, so the total tells which of them ran.
  engine::Object::DestroyImmediate(Kestra::Scheduler::instance()->gameObject());
  Kestra::Scheduler::CreateAtStart();
  Timer::Delay(0.25f, [&] { runs += 10; });
  Frames(2);
  EXPECT_EQ(runs, 10);
  r->Dispose();
}

}  // namespace

namespace {

TEST_F(TimerTest, ManyTimersFireInTheirFrameInCreationOrder) {
  std::vector<std::pair<long long, int>> fired;
  std::vector<Timer> timers;
  long long start = frame();
  constexpr int kCount = 29;  // several full blocks of the tick and a partial one
  for (int i = 0; i < kCount; ++i)
    timers.push_back(Timer::Delay(0.25f * (i % 4), [&, i] { fired.emplace_back(frame() - start, i); }));
  // Cancels 0, 5, 10, 15, 20 and 25, which leaves 23 timers to fire.
  for (int i = 0; i < kCount; i += 5) timers[i].Dispose();
  Frames(4);
  std::vector<std::pair<long long, int>> want;
  // Builds the expected list by frame and then by creation order. Delays 0 and 0.25 s both fall in
  // frame 1, hence the max: timer 4 is expected in frame 1 and timer 6, with 0.5 s, in frame 2.
  for (long long f = 1; f <= 3; ++f)
    for (int i = 0; i < kCount; ++i)
      if (i % 5 != 0 && std::max<long long>(1, i % 4) == f) want.emplace_back(f, i);
  EXPECT_EQ(fired, want);
}

}  // namespace
