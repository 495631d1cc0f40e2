#pragma once
// Spreads work over frames: a pass routine (written by the owner) walks its items and calls OnStepPerform
// for each, yielding a frame whenever that answers true; passes repeat after an interval. The loop runs on
// the Pellux scheduler from construction until Dispose (or destruction).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/Format.h"
#include "core/Scheduler.h"
#include "engine/core/Debug.h"
#include "engine/core/Routine.h"

namespace Pellux {

template <class T>
class IntervalPerform {
 public:
  // The name (the owner's, say "MeshUI") goes with the error of a step that throws.
  IntervalPerform(float interval, uint32_t performPerFrame, std::function<engine::Routine()> forAct,
                  std::function<void(T)> stepPerformAct, std::string name = "IntervalPerform")
      : name_(std::move(name)),
        interval_(interval),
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

  const std::string& Name() const { return name_; }

  // Handles one item; true when this frame's share is used up and the pass should yield a frame. A step
  // that throws is logged with the performer's name; the exception then ends the pass and the loop.
  bool OnStepPerform(T item) {
    ++performCount_;
    try {
      stepPerformAct_(item);
    } catch (...) {
      engine::Debug::LogError(name_ + " error!step failed, the loop ends: " +
                              Kestra::ExceptionText(std::current_exception()));
      stepFailed_ = true;
      throw;
    }
    if (performPerFrame_ != 0 && performCount_ >= static_cast<int>(performPerFrame_)) {
      performCount_ = 0;
      return true;
    }
    return false;
  }

  void Pause() { pause_ = true; }
  void Resume() { pause_ = false; }
  bool Paused() const { return pause_; }
  // Stops the loop and a pass under way: the pass refers to its owner, who may be going away.
  void Dispose() {
    if (!loop_) return;
    Scheduler::StopRunCoroutine(pass_);
    Scheduler::StopRunCoroutine(loop_);
    pass_ = {};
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
      // Run apart from the loop so that Dispose can stop it too: a nested routine outlives a stopped parent.
      pass_ = Scheduler::RunCoroutine(forAct_());
      co_await pass_;
      pass_ = {};
      // A nested routine's exception stays in it: the failed step tells that the pass ended by one.
      if (stepFailed_) co_return;
      co_await *intervalWait_;
    }
  }

  std::string name_;
  float interval_;
  uint32_t performPerFrame_;
  std::function<engine::Routine()> forAct_;
  std::function<void(T)> stepPerformAct_;
  engine::Coroutine loop_;
  engine::Coroutine pass_;
  std::optional<engine::WaitForSeconds> intervalWait_;
  int performCount_ = 0;
  bool pause_ = false;
  bool stepFailed_ = false;
};

}  // namespace Pellux
