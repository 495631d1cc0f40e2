/*
 * Checks how coroutine routines are started, resumed and ended by the engine's frames.
 * StartCoroutine runs a routine up to its first wait, and later frames resume it in the phase its
 * wait asks for. Tests note the frame number of each step or count resumptions, then compare these
 * with exact numbers, so the order in which routines are started matters. The routines are lambdas
 * whose captures live in the lambda object, not in the coroutine frame, so each lambda is kept in
 * a variable until its routine is done.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "support/EngineFixture.h"

namespace {

using kestra_test::EngineTest;

class Host : public engine::ScriptBehaviour {};

class RoutineTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // A fixed step of 0.1 s lets the waits in seconds be worked out in whole frames.
    clock().set_step(0.1);
    host = engine::GameObject::Create("host")->AddComponent<Host>();
  }
  Host* host = nullptr;
  std::vector<std::string> trace;
  // Adds the current frame number to the entry, so "b@1" means that b was reached in frame 1.
  void Mark(const std::string& s) { trace.push_back(s + "@" + std::to_string(engine::Time::frameCount())); }
};


TEST_F(RoutineTest, RunsToFirstWaitAtOnceThenOnLaterFrames) {
  auto r = [this]() -> engine::Routine {
    Mark("a");
    co_await engine::NextFrame{};
    Mark("b");
    co_await engine::NextFrame{};
    Mark("c");
  };
  host->StartCoroutine(r());
  // The first part has already run inside StartCoroutine, before any frame, hence frame 0.
  EXPECT_EQ(trace, (std::vector<std::string>{"a@0"}));
  Frames(3);
  EXPECT_EQ(trace, (std::vector<std::string>{"a@0", "b@1", "c@2"}));
  // A finished routine leaves the engine's list without being stopped.
  EXPECT_EQ(eng().runningRoutines(), 0u);
}

TEST_F(RoutineTest, EachWaitKindOnASteppedClock) {
  // Steps of 0.1 s; the first frame has no delta. At time scale 0.5 one scaled second takes 20 frames
  // after the first, while real time counts every step.
  auto secs = [this]() -> engine::Routine {
    co_await engine::WaitForSeconds{1.0f};
    Mark("scaled");
  };
  auto real = [this]() -> engine::Routine {
    co_await engine::WaitForSecondsRealtime{1.0f};
    Mark("real");
  };
  auto eof = [this]() -> engine::Routine {
    co_await engine::EndOfFrame{};
    Mark("eof");
    co_await engine::EndOfFrame{};
    Mark("eof2");
  };
  auto fixed = [this]() -> engine::Routine {
    co_await engine::FixedStep{};
    // The label itself records whether the routine was resumed inside a fixed step, so a wrong
    // phase shows up as a missing entry.
    Mark(engine::Time::inFixedTimeStep() ? "fixed-in-step" : "fixed-outside");
  };
  engine::Time::set_timeScale(0.5f);
  host->StartCoroutine(secs());
  host->StartCoroutine(real());
  host->StartCoroutine(eof());
  host->StartCoroutine(fixed());
  Frames(25);
  // The "@" is part of the match, so a search for "eof" does not find "eof2". A missing entry
  // comes back as readable text for the failure message.
  auto find = [&](const std::string& prefix) {
    for (auto& s : trace)
      if (s.rfind(prefix + "@", 0) == 0) return s;
    return std::string("missing " + prefix);
  };
  EXPECT_EQ(find("eof"), "eof@1") << "the end of the first frame after the start";
  EXPECT_EQ(find("eof2"), "eof2@2");
  EXPECT_EQ(find("fixed-in-step"), "fixed-in-step@2") << "frame 1 has no delta, so no fixed step";
  // Ten steps of 0.1 s make the real second, the first frame included. The scaled wait gains 0.05
  // s a frame and nothing in frame 1, so it ends 20 frames later, in frame 21.
  EXPECT_EQ(find("real"), "real@10");
  EXPECT_EQ(find("scaled"), "scaled@21");
}

TEST_F(RoutineTest, NextFrameAfterEndOfFrameResumesInTheRoutinePhase) {
  // A routine that waits for the next frame from the end of a frame runs after Update in that next frame,
  // and its following end-of-frame wait ends in that same frame.
  class Probe : public engine::ScriptBehaviour {
   public:
    std::vector<std::string>* trace = nullptr;
    void LateUpdate() override { trace->push_back("late@" + std::to_string(engine::Time::frameCount())); }
  };
  auto* probe = engine::GameObject::Create("probe")->AddComponent<Probe>();
  probe->trace = &trace;
  auto mover = [this]() -> engine::Routine {
    for (int k = 0; k < 3; ++k) {
      co_await engine::NextFrame{};
      Mark("frame");
      co_await engine::EndOfFrame{};
      Mark("eof");
    }
  };
  host->StartCoroutine(mover());
  Frames(3);
  EXPECT_EQ(trace, (std::vector<std::string>{"frame@1", "late@1", "eof@1", "frame@2", "late@2", "eof@2", "frame@3",
                                             "late@3", "eof@3"}));
}

TEST_F(RoutineTest, CustomWaitAsyncOperationAndInnerRoutine) {
  bool go = false;
  auto op = std::make_shared<engine::AsyncOperation>();
  auto inner = [this]() -> engine::Routine {
    Mark("inner-start");
    co_await engine::NextFrame{};
    co_await engine::NextFrame{};
    Mark("inner-end");
  };
  auto outer = [&, this]() -> engine::Routine {
    // The condition is asked again as frames pass; it turns true after frame 3, so the routine
    // goes on in frame 4.
    co_await engine::WaitUntil([&] { return go; });
    Mark("custom");
    co_await op;
    Mark("async");
    // The inner routine starts at once, in the same frame 7 in which the operation was seen to be
    // complete. Its two waits bring it to frame 9, and only then can the outer one go on.
    co_await inner();
    Mark("after-inner");
  };
  host->StartCoroutine(outer());
  Frames(3);
  EXPECT_TRUE(trace.empty());
  go = true;
  Frames(1);
  EXPECT_EQ(trace.back(), "custom@4");
  Frames(2);
  op->Complete();
  Frames(1);
  ASSERT_GE(trace.size(), 3u);
  EXPECT_EQ(trace[1], "async@7");
  EXPECT_EQ(trace[2], "inner-start@7");
  Frames(4);
  EXPECT_EQ(trace[3], "inner-end@9");
  // Only the label is compared, so the frame in which the outer routine resumes is left open.
  EXPECT_EQ(trace[4].substr(0, 12), "after-inner@");
}

TEST_F(RoutineTest, StopByHandleDestroyAndDeactivateEndRoutines) {
  int ticks[3] = {0, 0, 0};
  // The index is a parameter and is copied into the coroutine's frame, so three routines can share
  // one lambda and count apart.
  auto loop = [&](int i) -> engine::Routine {
    for (;;) {
      ++ticks[i];
      co_await engine::NextFrame{};
    }
  };
  engine::Coroutine h = host->StartCoroutine(loop(0));
  auto* other = engine::GameObject::Create("other")->AddComponent<Host>();
  other->StartCoroutine(loop(1));
  auto* third = engine::GameObject::Create("third")->AddComponent<Host>();
  third->StartCoroutine(loop(2));
  // Each routine has ticked once at its start and once in each of these two frames, which makes 3.
  // All three counts must stay there, whether the end comes by handle, by destruction or by
  // deactivation.
  Frames(2);
  EXPECT_TRUE(h.IsRunning());
  host->StopCoroutine(h);
  EXPECT_FALSE(h.IsRunning());
  engine::Object::DestroyImmediate(other->gameObject());
  third->gameObject()->SetActive(false);
  Frames(3);
  EXPECT_EQ(ticks[0], 3);
  EXPECT_EQ(ticks[1], 3);
  EXPECT_EQ(ticks[2], 3);
  third->gameObject()->SetActive(true);
  Frames(2);
  EXPECT_EQ(ticks[2], 3) << "a routine ended by deactivation does not come back";
  EXPECT_EQ(eng().runningRoutines(), 0u);
}

TEST_F(RoutineTest, RoutineStoppingItselfAndThrowing) {
  engine::Coroutine self;
  int after = 0;
  auto stopper = [&]() -> engine::Routine {
    // This first wait lets StartCoroutine return and fill in self; before that there is no handle
    // to stop.
    co_await engine::NextFrame{};
    host->StopCoroutine(self);
    // The stop takes effect at this suspension, so the line after it is never reached.
    co_await engine::NextFrame{};
    ++after;
  };
  self = host->StartCoroutine(stopper());
  auto thrower = [&]() -> engine::Routine {
    co_await engine::NextFrame{};
    // The exception is logged and ends this routine only; it does not leave the frame.
    throw std::runtime_error("routine failed");
  };
  host->StartCoroutine(thrower());
  Frames(4);
  EXPECT_EQ(after, 0);
  EXPECT_FALSE(self.IsRunning());
  EXPECT_TRUE(log_->Contains("routine failed"));
  EXPECT_EQ(eng().runningRoutines(), 0u);
}

TEST_F(RoutineTest, StopsAndStartsDuringAPassLeaveEveryOtherRoutineRunning) {
  // Enough routines to fill several frame slabs. One in the middle of the list stops others on both sides
  // of it while the pass runs (on frame 3 after the list was compacted), one starts new routines and one
  // has a frame too big for the slabs.
  constexpr int kN = 3000, kKiller = kN / 2;
  std::vector<int> ticks(kN, 0);
  std::vector<engine::Coroutine> handles(kN);
  auto loop = [&](int i) -> engine::Routine {
    for (;;) {
      ++ticks[i];
      co_await engine::NextFrame{};
    }
  };
  auto killer = [&]() -> engine::Routine {
    co_await engine::NextFrame{};
    co_await engine::NextFrame{};
    // Frame 2: stops the routines with an even index, on both sides of the killer's own place in
    // the list.
    for (int i = 0; i < kN; i += 2) host->StopCoroutine(handles[i]);
    co_await engine::NextFrame{};
    // Frame 3: stops those with an index of 1, 5, 9 and so on. What remains is every fourth one,
    // starting at 3, which makes 750.
    for (int i = 1; i < kN; i += 4) host->StopCoroutine(handles[i]);
    for (;;) co_await engine::NextFrame{};
  };
  int spawned = 0;
  auto spawnee = [&]() -> engine::Routine {
    for (;;) {
      ++spawned;
      co_await engine::NextFrame{};
    }
  };
  auto spawner = [&]() -> engine::Routine {
    co_await engine::NextFrame{};
    for (int k = 0; k < 10; ++k) host->StartCoroutine(spawnee());
  };
  int bigSum = 0;
  auto big = [&]() -> engine::Routine {
    // The array is used across the waits, so it has to live in the coroutine's frame and makes it
    // more than 1000 bytes long. Its values must survive four suspensions: 1 + 2 + 3 + 4 = 10.
    std::array<int, 256> local{};
    for (int k = 0; k < 4; ++k) {
      local[k] = k + 1;
      co_await engine::NextFrame{};
    }
    for (int v : local) bigSum += v;
  };
  for (int i = 0; i < kN; ++i) {
    // The killer enters the list just ahead of loop(kKiller). Routines with a smaller index have
    // had their turn in a pass when it acts; the others have not.
    if (i == kKiller) host->StartCoroutine(killer());
    handles[i] = host->StartCoroutine(loop(i));
  }
  host->StartCoroutine(spawner());
  host->StartCoroutine(big());
  Frames(5);

  // Started on frame 0; the killer runs before loop(kKiller) in each pass.
  int wrong = 0;
  for (int i = 0; i < kN; ++i) {
    // The extra tick is the one taken before the killer acts. Routine 0 runs in frames 0, 1 and 2,
    // so 3 times; routine 1500 is stopped in frame 2 before its turn, so 2 times. Likewise routine
    // 1 runs 4 times and routine 1501 runs 3. Routine 3 is never stopped and runs in frames 0 to
    // 5.
    int before = i < kKiller ? 1 : 0;
    int expected = i % 2 == 0 ? 2 + before : (i % 4 == 1 ? 3 + before : 6);
    // Only the first five mismatches are reported one by one; the total is checked below.
    if (ticks[i] != expected && ++wrong <= 5) ADD_FAILURE() << "routine " << i << " ran " << ticks[i] << " times";
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(spawned, 50) << "started on frame 1, then frames 2 to 5";
  EXPECT_EQ(bigSum, 10);
  // 750 loops, the killer and the ten spawned routines; the spawner and the big routine have
  // finished.
  EXPECT_EQ(eng().runningRoutines(), static_cast<size_t>(kN / 4 + 1 + 10));
}

TEST_F(RoutineTest, AStopWhileTheRoutineRunsEndsItOnceItSuspends) {
  // The outer routine is resumed by the frame pass; the routine it starts runs at once, inside the outer
  // one's resume, and stops it. A custom wait then stops the routine the pass resumed just before it.
  engine::Coroutine outer, looper;
  int outerAfterStart = 0, outerLater = 0, innerTicks = 0, looperTicks = 0;
  auto inner = [&]() -> engine::Routine {
    // The outer routine is still on the call stack here, in the middle of starting this one, so
    // its frame cannot be destroyed yet.
    host->StopCoroutine(outer);
    for (;;) {
      ++innerTicks;
      co_await engine::NextFrame{};
    }
  };
  auto outerBody = [&]() -> engine::Routine {
    co_await engine::NextFrame{};
    host->StartCoroutine(inner());
    ++outerAfterStart;  // its frame is still there: the stop waits for the suspension
    co_await engine::NextFrame{};
    ++outerLater;
  };
  auto loop = [&]() -> engine::Routine {
    for (;;) {
      ++looperTicks;
      co_await engine::NextFrame{};
    }
  };
  bool stopped = false;
  auto waiter = [&]() -> engine::Routine {
    co_await engine::WaitUntil([&] {
      // The looper was started before the waiter, so in frame 2 it has already ticked when the
      // condition stops it: frames 0, 1 and 2 make 3. The flag keeps the stop to a single call and
      // ends the wait.
      if (engine::Time::frameCount() >= 2 && !stopped) {
        host->StopCoroutine(looper);
        stopped = true;
      }
      return stopped;
    });
  };
  outer = host->StartCoroutine(outerBody());
  looper = host->StartCoroutine(loop());
  host->StartCoroutine(waiter());
  Frames(4);
  EXPECT_EQ(outerAfterStart, 1);
  // The outer routine's second wait became its end, so the line after that wait never ran.
  EXPECT_EQ(outerLater, 0);
  EXPECT_FALSE(outer.IsRunning());
  EXPECT_EQ(innerTicks, 4) << "frame 1, where it started, to frame 4";
  EXPECT_EQ(looperTicks, 3) << "frames 0 to 2, then stopped";
  EXPECT_FALSE(looper.IsRunning());
  const int ticksWhenStopped = looperTicks;
  Frames(2);
  EXPECT_EQ(looperTicks, ticksWhenStopped);
  EXPECT_EQ(eng().runningRoutines(), 1u) << "only the inner routine";
}

TEST_F(RoutineTest, InactiveObjectCannotStartARoutine) {
  host->gameObject()->SetActive(false);
  auto r = []() -> engine::Routine { co_return; };
  // The refused start gives back a handle that reads false, and the reason goes to the log.
  EXPECT_FALSE(host->StartCoroutine(r()));
  EXPECT_TRUE(log_->Contains("inactive"));
}

}  // namespace
