#pragma once
// Spreads work over frames: a pass routine (written by the owner) walks its items and calls OnStepPerform
// for each, yielding a frame whenever that answers true; passes repeat after an interval. The loop runs on
// the Pellux scheduler from construction until Dispose (or destruction).
#include <cstdint>
#include <functional>
#include <optional>

#include "core/Format.h"
#include "core/Scheduler.h"
#include "engine/core/Debug.h"
#include "engine/core/Routine.h"

namespace Pellux {

template <class T>
class IntervalPerform {
 public:
  IntervalPerform(float interval, uint32_t performPerFrame, std::function<engine::Routine()> forAct,
                  std::function<void(T)> stepPerformAct)
      : interval_(interval),
        performPerFrame_(performPerFrame),
        forAct_(std::move(forAct)),
        stepPerformAct_(std::move(stepPerformAct)) {
    loop_ = Scheduler::RunCoroutine(Loop());
  }
  // The loop refers to this object: it stops with it.
  ~IntervalPerform() { Dispose(); }
  IntervalPerform(const IntervalPerform&) = delete;
  IntervalPerform& operator=(const IntervalPerform&) = delete;

  float Interval() const { return interval_; }
  // A new value takes effect at the next pass.
  void SetInterval(float value) {
    if (value == interval_) return;
    interval_ = value;
    if (intervalWait_) {
      engine::Debug::LogError("new wait====" + Kestra::ToText(value));
      intervalWait_ = engine::WaitForSeconds{value};
    }
  }
  uint32_t PerformPerFrame() const { return performPerFrame_; }
  void SetPerformPerFrame(uint32_t value) { performPerFrame_ = value; }

  // Handles one item; true when this frame's share is used up and the pass should yield a frame.
  bool OnStepPerform(T item) {
    ++performCount_;
    stepPerformAct_(item);
    if (performPerFrame_ != 0 && performCount_ >= static_cast<int>(performPerFrame_)) {
      performCount_ = 0;
      return true;
    }
    return false;
  }

  void Pause() { pause_ = true; }
  void Resume() { pause_ = false; }
  bool Paused() const { return pause_; }
  void Dispose() {
    if (!loop_) return;
    Scheduler::StopRunCoroutine(loop_);
    loop_ = {};
  }

 private:
  engine::Routine Loop() {
    co_await engine::NextFrame{};
    intervalWait_ = engine::WaitForSeconds{interval_};
    for (;;) {
      if (pause_) {
        co_await engine::NextFrame{};
        continue;
      }
      performCount_ = 0;
      co_await forAct_();
      co_await *intervalWait_;
    }
  }

  float interval_;
  uint32_t performPerFrame_;
  std::function<engine::Routine()> forAct_;
  std::function<void(T)> stepPerformAct_;
  engine::Coroutine loop_;
  std::optional<engine::WaitForSeconds> intervalWait_;
  int performCount_ = 0;
  bool pause_ = false;
};

}  // namespace Pellux
