#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "support/EngineFixture.h"

namespace {

using kestra_test::EngineTest;

class Host : public engine::MonoBehaviour {};

class RoutineTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    clock().set_step(0.1);
    host = engine::GameObject::Create("host")->AddComponent<Host>();
  }
  Host* host = nullptr;
  std::vector<std::string> trace;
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
  EXPECT_EQ(trace, (std::vector<std::string>{"a@0"}));
  Frames(3);
  EXPECT_EQ(trace, (std::vector<std::string>{"a@0", "b@1", "c@2"}));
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
    Mark(engine::Time::inFixedTimeStep() ? "fixed-in-step" : "fixed-outside");
  };
  engine::Time::set_timeScale(0.5f);
  host->StartCoroutine(secs());
  host->StartCoroutine(real());
  host->StartCoroutine(eof());
  host->StartCoroutine(fixed());
  Frames(25);
  auto find = [&](const std::string& prefix) {
    for (auto& s : trace)
      if (s.rfind(prefix + "@", 0) == 0) return s;
    return std::string("missing " + prefix);
  };
  EXPECT_EQ(find("eof"), "eof@1") << "the end of the first frame after the start";
  EXPECT_EQ(find("eof2"), "eof2@2");
  EXPECT_EQ(find("fixed-in-step"), "fixed-in-step@2") << "frame 1 has no delta, so no fixed step";
  EXPECT_EQ(find("real"), "real@10");
  EXPECT_EQ(find("scaled"), "scaled@21");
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
    co_await engine::WaitUntil([&] { return go; });
    Mark("custom");
    co_await op;
    Mark("async");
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
  EXPECT_EQ(trace[4].substr(0, 12), "after-inner@");
}

TEST_F(RoutineTest, StopByHandleDestroyAndDeactivateEndRoutines) {
  int ticks[3] = {0, 0, 0};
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
    co_await engine::NextFrame{};
    host->StopCoroutine(self);
    co_await engine::NextFrame{};
    ++after;
  };
  self = host->StartCoroutine(stopper());
  auto thrower = [&]() -> engine::Routine {
    co_await engine::NextFrame{};
    throw std::runtime_error("routine failed");
  };
  host->StartCoroutine(thrower());
  Frames(4);
  EXPECT_EQ(after, 0);
  EXPECT_FALSE(self.IsRunning());
  EXPECT_TRUE(log_->Contains("routine failed"));
  EXPECT_EQ(eng().runningRoutines(), 0u);
}

TEST_F(RoutineTest, InactiveObjectCannotStartARoutine) {
  host->gameObject()->SetActive(false);
  auto r = []() -> engine::Routine { co_return; };
  EXPECT_FALSE(host->StartCoroutine(r()));
  EXPECT_TRUE(log_->Contains("inactive"));
}

}  // namespace
