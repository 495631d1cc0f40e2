/*
 * Steps the engine with Frames and records what the scheduler runs and when: frame event
 * subscribers first, then posted tasks, then deferred ones. Work queued by a running task waits
 * for the next frame, and an exception is logged without holding back the rest. Further tests
 * cover coroutines, the handler for custom yield actions, which moves only when its Update is
 * called, and the Pellux scheduler, which is made on first use. The last group posts and
 * subscribes from other threads while the test thread steps frames. Callbacks capture test locals
 * by reference, so subscribers are removed before those locals go away.
 */
#include "core/Scheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "support/EngineFixture.h"
#include "support/LogItemCapture.h"

namespace {

using kestra_test::EngineTest;
using Kestra::Scheduler;
using Strings = std::vector<std::string>;

class SchedulerTest : public EngineTest {
 protected:
  long long frame() { return eng().frame(); }
  // A member, so the capture is in place before the test body starts and also catches errors
  // logged during the first frame.
  kestra_test::ScopedLogItemCapture items_;
};

TEST_F(SchedulerTest, OneStepRunsFrameEventThenPostedThenDeferred) {
  Strings calls;
  auto id = Scheduler::FrameEvent().Add([&] { calls.push_back("event"); });
  // Queued before the posted task on purpose: the result shows that the order comes from the kind
  // of queue and not from the order of the calls.
  Scheduler::Delay([&] { calls.push_back("deferred"); });
  Scheduler::PostTask([&] { calls.push_back("posted"); });
  Frames(1);
  EXPECT_EQ(calls, (Strings{"event", "posted", "deferred"}));
  Scheduler::FrameEvent().Remove(id);
  // Nothing may be added in this frame: the subscriber is gone and the two tasks were good for one
  // run each.
  Frames(1);
  EXPECT_EQ(calls.size(), 3u);
}

TEST_F(SchedulerTest, TaskQueuedByARunningTaskRunsExactlyOneFrameLater) {
  std::vector<long long> postedAt, deferredAt;
  Scheduler::PostTask([&] {
    postedAt.push_back(frame());
    Scheduler::PostTask([&] { postedAt.push_back(frame()); });
  });
  Scheduler::Delay([&] {
    deferredAt.push_back(frame());
    Scheduler::Delay([&] { deferredAt.push_back(frame()); });
  });
  // Two frames are enough for the outer and inner tasks; the third would reveal one that ran
  // again.
  Frames(3);
  ASSERT_EQ(postedAt.size(), 2u);
  ASSERT_EQ(deferredAt.size(), 2u);
  // Running a queue until it is empty would put both in the same frame, and a task that keeps
  // posting itself would then never let the frame end.
  EXPECT_EQ(postedAt[1], postedAt[0] + 1);
  EXPECT_EQ(deferredAt[1], deferredAt[0] + 1);
}

TEST_F(SchedulerTest, ThrowingTaskIsLoggedAndTheNextRuns) {
  Strings calls;
  // The throwing tasks come first in their queues, so the ones behind them run only if the
  // exception is caught per task.
  Scheduler::PostTask([] { throw std::runtime_error("posted boom"); });
  Scheduler::PostTask([&] { calls.push_back("posted after"); });
  Scheduler::Delay([] { throw std::runtime_error("deferred boom"); });
  Scheduler::Delay([&] { calls.push_back("deferred after"); });
  Frames(1);
  EXPECT_EQ(calls, (Strings{"posted after", "deferred after"}));
  EXPECT_EQ(items_->Count("Scheduler", Kestra::LogSeverity::Error, "std::runtime_error: posted boom"), 1);
  EXPECT_EQ(items_->Count("Scheduler", Kestra::LogSeverity::Error, "deferred boom"), 1);
}

TEST_F(SchedulerTest, ThrowingFrameEventSubscriberHoldsBackNothing) {
  Strings calls;
  // Subscribed ahead of the good one, so its exception comes before everything the test expects to
  // run.
  auto bad = Scheduler::FrameEvent().Add([] { throw std::runtime_error("event boom"); });
  auto good = Scheduler::FrameEvent().Add([&] { calls.push_back("event"); });
  Scheduler::PostTask([&] { calls.push_back("posted"); });
  Scheduler::Delay([&] { calls.push_back("deferred"); });
  Frames(1);
  EXPECT_EQ(calls, (Strings{"event", "posted", "deferred"}));
  EXPECT_EQ(items_->Count("Scheduler", Kestra::LogSeverity::Error, "event boom"), 1);
  Scheduler::FrameEvent().Remove(bad);
  Scheduler::FrameEvent().Remove(good);
}

TEST_F(SchedulerTest, FrameEventChangesDuringARaise) {
  Strings calls;
  // Declared before the first subscriber because its callback needs the id of one that is added
  // later. Zero stands for no subscription yet.
  Kestra::MulticastAction::Id second = 0, added = 0;
  auto first = Scheduler::FrameEvent().Add([&] {
    calls.push_back("first");
    Scheduler::FrameEvent().Remove(second);
    // Without this guard each raise would add one more subscriber. On the second frame the Remove
    // above names an id that is already gone and has no further effect.
    if (!added) added = Scheduler::FrameEvent().Add([&] { calls.push_back("added"); });
  });
  second = Scheduler::FrameEvent().Add([&] { calls.push_back("second"); });
  Frames(1);
  EXPECT_EQ(calls, (Strings{"first"})) << "a removed subscriber is skipped, a new one waits for the next raise";
  Frames(1);
  EXPECT_EQ(calls, (Strings{"first", "first", "added"}));
  Scheduler::FrameEvent().Remove(first);
  Scheduler::FrameEvent().Remove(added);
  EXPECT_TRUE(Scheduler::FrameEvent().Empty());
}

TEST_F(SchedulerTest, CreateAtStartMakesOneSurvivingObject) {
  Scheduler::CreateAtStart();
  Scheduler::CreateAtStart();
  ASSERT_NE(Scheduler::instance(), nullptr);
  EXPECT_EQ(Scheduler::instance()->gameObject()->name(), "Scheduler");
  EXPECT_EQ(Scheduler::instance()->gameObject()->scene(), engine::SceneManager::DontDestroyOnLoadScene());
  int schedulers = 0;
  // Counts the objects themselves, since instance() returns a single pointer and would not reveal
  // a second scheduler.
  for (auto* root : engine::SceneManager::DontDestroyOnLoadScene()->GetRootGameObjects())
    schedulers += root->GetComponent<Scheduler>() != nullptr;
  EXPECT_EQ(schedulers, 1);
}

TEST_F(SchedulerTest, RunAndStopCoroutine) {
  int ticks = 0;
  // The coroutine reaches its captures through this lambda object, so the lambda must be a named
  // local that outlives the coroutine; a temporary would leave it with dangling references.
  auto routine = [&]() -> engine::Routine {
    for (;;) {
      ++ticks;
      co_await engine::NextFrame{};
    }
  };
  engine::Coroutine c = Scheduler::RunCoroutine(routine());
  EXPECT_EQ(ticks, 1) << "runs up to its first wait at once";
  Frames(2);
  // One tick came from the start and one from each of the two frames.
  EXPECT_EQ(ticks, 3);
  Scheduler::StopRunCoroutine(c);
  Frames(2);
  EXPECT_EQ(ticks, 3);
  EXPECT_FALSE(c.IsRunning());
}

TEST_F(SchedulerTest, WithoutTheSchedulerObjectCoroutinesAreRefusedAndStopDoesNothing) {
  int ticks = 0;
  auto routine = [&]() -> engine::Routine {
    for (;;) {
      ++ticks;
      co_await engine::NextFrame{};
    }
  };
  // Started while the scheduler still exists, so that the test holds a handle whose owner is then
  // destroyed.
  engine::Coroutine c = Scheduler::RunCoroutine(routine());
  engine::Object::DestroyImmediate(Scheduler::instance()->gameObject());
  EXPECT_EQ(Scheduler::instance(), nullptr);
  // There is no scheduler to ask any more, so the call has to return without touching the old
  // object.
  Scheduler::StopRunCoroutine(c);
  engine::Coroutine none = Scheduler::RunCoroutine(routine());
  EXPECT_FALSE(none);
  EXPECT_TRUE(log_->Contains("Scheduler::RunCoroutine error!"));
  // The destroyed object must not block a new one: after it is gone, the same call creates a
  // scheduler again.
  Scheduler::CreateAtStart();
  EXPECT_NE(Scheduler::instance(), nullptr);
}

// ---- CustomYieldActionHandler ----

struct Flag : engine::CustomYieldInstruction {
  // The tests flip this to end the wait; the handler reads it through keepWaiting.
  bool waiting = true;
  bool keepWaiting() override { return waiting; }
};

TEST_F(SchedulerTest, CustomYieldActionsCompleteOnceWhenTheirWaitEnds) {
  Kestra::CustomYieldActionHandler handler;
  auto done = std::make_shared<Flag>();
  auto never = std::make_shared<Flag>();
  int updatesDone = 0, completesDone = 0, updatesNever = 0, completesNever = 0;
  // The callbacks are the per-pass update and then the completion.
  handler.Record(Kestra::CustomYieldAction(done, [&] { ++updatesDone; }, [&] { ++completesDone; }));
  handler.Record(Kestra::CustomYieldAction(never, [&] { ++updatesNever; }, [&] { ++completesNever; }));
  handler.Update();
  EXPECT_EQ(handler.Count(), 2u);
  done->waiting = false;
  handler.Update();
  EXPECT_EQ(completesDone, 1);
  EXPECT_EQ(handler.Count(), 1u) << "removed on the frame its wait ended";
  handler.Update();
  handler.Update();
  // One update came from the pass while it waited and one from the pass in which the wait ended.
  // The other action is updated in all four passes.
  EXPECT_EQ(updatesDone, 2);
  EXPECT_EQ(completesDone, 1);
  EXPECT_EQ(updatesNever, 4);
  EXPECT_EQ(completesNever, 0);
  // Clearing drops the waiting action without running its completion.
  handler.Clear();
  EXPECT_EQ(handler.Count(), 0u);
  EXPECT_EQ(completesNever, 0);
}

TEST_F(SchedulerTest, ThrowingCustomYieldCompletionIsLoggedRemovedAndTheFrameGoesOn) {
  // Shared because the frame event subscriber below keeps its own copy, so the handler lives as
  // long as the subscription.
  auto handler = std::make_shared<Kestra::CustomYieldActionHandler>();
  auto over = std::make_shared<Flag>();
  over->waiting = false;
  int laterCompleted = 0;
  // All three waits are already over. The first throws on completion and the second in its update,
  // so the third completes only if both are caught. A null callback is allowed on either side.
  handler->Record(Kestra::CustomYieldAction(over, nullptr, [] { throw std::runtime_error("completion boom"); }));
  handler->Record(Kestra::CustomYieldAction(over, [] { throw std::runtime_error("update boom"); }, nullptr));
  handler->Record(Kestra::CustomYieldAction(over, nullptr, [&] { ++laterCompleted; }));
  // As the asset manager drives it: from the frame event.
  auto id = Scheduler::FrameEvent().Add([handler] { handler->Update(); });
  bool posted = false;
  Scheduler::PostTask([&] { posted = true; });
  Frames(1);
  EXPECT_EQ(laterCompleted, 1);
  // The actions that threw are gone too; if they stayed, they would throw again on each frame.
  EXPECT_EQ(handler->Count(), 0u);
  EXPECT_TRUE(posted);
  EXPECT_TRUE(log_->Contains("completion boom"));
  EXPECT_TRUE(log_->Contains("update boom"));
  Scheduler::FrameEvent().Remove(id);
}

TEST_F(SchedulerTest, CustomYieldCompletionMayRecordOrClear) {
  Kestra::CustomYieldActionHandler handler;
  auto over = std::make_shared<Flag>();
  over->waiting = false;
  int calls = 0;
  // Recording from inside a completion changes the handler's list in the middle of a pass, so
  // Update must cope with the list growing under it.
  handler.Record(Kestra::CustomYieldAction(over, nullptr, [&] {
    ++calls;
    handler.Record(Kestra::CustomYieldAction(over, nullptr, [&] { ++calls; }));
  }));
  handler.Record(Kestra::CustomYieldAction(over, nullptr, [&] {
    ++calls;
    handler.Clear();
  }));
  handler.Record(Kestra::CustomYieldAction(over, nullptr, [&] { ++calls; }));
  // The first completion makes calls 1 and records another action. The second makes it 2 and
  // clears everything, so neither the new action nor the third one completes.
  handler.Update();
  EXPECT_EQ(calls, 2) << "the clearing completion ends the pass";
  EXPECT_EQ(handler.Count(), 0u);
}

// ---- Pellux ----

TEST_F(SchedulerTest, PelluxSchedulerIsMadeOnFirstUseAndRunsTheSameSteps) {
  Pellux::Scheduler* p = Pellux::Scheduler::Instance();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Pellux::Scheduler::Instance(), p);
  EXPECT_EQ(p->gameObject()->name(), "Scheduler");
  EXPECT_EQ(p->gameObject()->scene(), engine::SceneManager::DontDestroyOnLoadScene());
  Strings calls;
  auto id = p->AddFrameEvent([&] { calls.push_back("event"); });
  p->Delay([&] { calls.push_back("deferred"); });
  // Posted ahead of the recording task, which therefore runs only if the exception is caught.
  p->PostTask([] { throw std::runtime_error("pellux boom"); });
  p->PostTask([&] { calls.push_back("posted"); });
  Frames(1);
  EXPECT_EQ(calls, (Strings{"event", "posted", "deferred"}));
  EXPECT_TRUE(log_->Contains("pellux boom"));
  p->RemoveFrameEvent(id);
  Frames(1);
  EXPECT_EQ(calls.size(), 3u);
  // An empty coroutine handle must be accepted, both here and again below once the scheduler
  // object is destroyed.
  Pellux::Scheduler::StopRunCoroutine({});
  engine::Object::DestroyImmediate(p->gameObject());
  Pellux::Scheduler::StopRunCoroutine({});
  EXPECT_NE(Pellux::Scheduler::Instance(), nullptr) << "made again on the next read";
}

// ---- threads ----

class SchedulerThreads : public SchedulerTest {
 protected:
  // Steps frames until done() or a bounded number of wall-clock seconds.
  template <class F>
  bool StepUntil(F done, double seconds = 20) {
    // The steady clock is not moved by changes to the system time. The limit turns a lost task
    // into a false result instead of an endless loop.
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      Frames(1);
    }
    return true;
  }
};

TEST_F(SchedulerThreads, TaskPostedFromAnotherThreadRunsInTheNextStep) {
  Frames(1);
  long long ranAt = -1;
  long long postedAfter = frame();
  std::thread t([&] { Scheduler::PostTask([&] { ranAt = frame(); }); });
  // Joining before the step makes sure the task is queued by then, so the frame it runs in is
  // exactly known.
  t.join();
  Frames(1);
  EXPECT_EQ(ranAt, postedAfter + 1);
}

TEST_F(SchedulerThreads, EightThreadsPostingWhileTheLoopRunsLoseNothing) {
  constexpr int kThreads = 8;
  constexpr int kPerThread = 12500;
  // One counter for each of the 100000 tasks tells a lost task (0) from one that ran twice (2),
  // which the total alone could hide when both happen.
  std::vector<std::atomic<int>> runs(kThreads * kPerThread);
  std::atomic<int> total{0};
  // Holds the threads back until all are created, so their posts overlap more.
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      for (int i = 0; i < kPerThread; ++i) {
        // Gives each thread its own block of slots: thread 1 starts at 12500, right after the last
        // slot of thread 0.
        int index = t * kPerThread + i;
        // The index is captured by value because the task runs after this loop variable is gone.
        Scheduler::PostTask([&, index] {
          runs[index].fetch_add(1, std::memory_order_relaxed);
          total.fetch_add(1, std::memory_order_relaxed);
        });
      }
    });
  }
  go = true;
  bool finished = StepUntil([&] { return total.load() >= kThreads * kPerThread; });
  for (auto& th : threads) th.join();
  // These extra frames give a task that was wrongly kept in the queue the chance to run again and
  // be counted.
  Frames(2);
  EXPECT_TRUE(finished);
  EXPECT_EQ(total.load(), kThreads * kPerThread);
  int wrong = 0;
  for (auto& r : runs) wrong += r.load() != 1;
  EXPECT_EQ(wrong, 0);
}

TEST_F(SchedulerThreads, PelluxFrameEventChangesFromOtherThreads) {
  Pellux::Scheduler* p = Pellux::Scheduler::Instance();
  std::atomic<int> calls{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      // The stop flag is checked only between rounds, so a thread that has added a subscriber also
      // removes it before leaving.
      for (int i = 0; i < 200 && !stop; ++i) {
        uint64_t id = p->AddFrameEvent([&] { calls.fetch_add(1); });
        std::this_thread::yield();
        p->RemoveFrameEvent(id);
      }
    });
  }
  // Raises the frame event over and over while four threads change its subscriber list.
  for (int i = 0; i < 200; ++i) Frames(1);
  stop = true;
  for (auto& th : threads) th.join();
  // Read only after the threads are joined; from here on the number can grow only if a subscriber
  // was left behind.
  int before = calls.load();
  Frames(3);
  EXPECT_EQ(calls.load(), before) << "every subscriber was removed";
}

}  // namespace
