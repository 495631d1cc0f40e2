#pragma once
// Frame-driven timers for main-thread code, counted down by the engine's scaled frame time from the
// scheduler's frame event. One shared tick walks every running timer in creation order over a flat list
// (left, speed), so thousands of timers cost one pass a frame. One-shot timers are pooled: a Timer is a
// handle (slot, generation), and a handle whose timer fired, was disposed or now serves another Delay does
// nothing.
#include <cstdint>
#include <functional>
#include <memory>

namespace Kestra {

class Timer {
 public:
  Timer() = default;  // an empty handle
  // Runs task once after delay seconds of scaled time; Delay(0, t) runs t on the next scheduler step.
  static Timer Delay(float delay, std::function<void()> task);
  // Cancels the timer while it waits. Nothing when the handle is stale or from inside the timer's own task.
  void Dispose();
  // Released timers waiting for reuse.
  static size_t FreeCount();

 private:
  friend struct TimerAccess;
  Timer(uint32_t slot, uint32_t generation) : slot_(slot), generation_(generation) {}
  uint32_t slot_ = UINT32_MAX;
  uint32_t generation_ = 0;
};

class RepeatedTimer : public std::enable_shared_from_this<RepeatedTimer> {
 public:
  // The first run comes after one interval, later ones every interval.
  static std::shared_ptr<RepeatedTimer> Repeat(float interval, std::function<void()> task);
  // The first run comes after delay, later ones every interval.
  static std::shared_ptr<RepeatedTimer> RepeatTime(float delay, float interval, std::function<void()> task);
  float Speed() const { return speed_; }
  void SetSpeed(float speed);
  // Stops it for good; may be called more than once.
  void Dispose();

 private:
  friend struct TimerAccess;
  RepeatedTimer() = default;
  float interval_ = 0;
  float speed_ = 1;
  std::function<void()> task_;
  int64_t entry_ = -1;                  // place in the tick list while running
  std::shared_ptr<RepeatedTimer> self_;  // kept alive while subscribed, as an event keeps its handler
};

}  // namespace Kestra
