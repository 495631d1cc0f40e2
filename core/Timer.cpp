#include "core/Timer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <vector>

#include "core/Format.h"
#include "core/Scheduler.h"
#include "engine/core/Debug.h"
#include "engine/core/Time.h"

namespace Kestra {

namespace {
typedef float Lanes __attribute__((vector_size(16)));
typedef int32_t Mask __attribute__((vector_size(16)));
constexpr int32_t kRepeated = -1;
constexpr int32_t kDead = -2;

struct OneShot {
  float delay = 0;
  std::function<void()> task;
  bool executing = false;
  bool disposed = false;
  uint32_t generation = 0;
  int64_t entry = -1;
};

}  // namespace

struct TimerAccess {
  std::deque<OneShot> records;  // stable addresses while a task runs
  std::vector<uint32_t> freeList;
  // The tick list, one index per running timer in creation order. A dead entry waits +inf at speed 0, so
  // the hot loop needs no test of its own for it.
  std::vector<float> left;
  std::vector<float> speed;
  std::vector<int32_t> kind;  // one-shot slot, kRepeated or kDead
  std::vector<RepeatedTimer*> repeated;
  bool dirty = false;
  int ticking = 0;
  uint64_t resets = 0;
  bool subscribed = false;
  MulticastAction::Id subscription = 0;

  static TimerAccess& Get() {
    static TimerAccess* t = new TimerAccess();
    return *t;
  }

  size_t Size() const { return kind.size(); }
  int64_t AddEntry(float wait, float factor, int32_t slot, RepeatedTimer* r) {
    EnsureSubscribed();
    left.push_back(wait);
    speed.push_back(factor);
    kind.push_back(slot);
    repeated.push_back(r);
    return static_cast<int64_t>(kind.size() - 1);
  }
  void KillEntry(int64_t e) {
    if (e < 0 || e >= static_cast<int64_t>(Size())) return;
    // The newest timer cancelled before any tick (a countdown restarted at each use) leaves no dead entry:
    // otherwise thousands of restarts within one frame would grow the list until the next tick.
    if (e + 1 == static_cast<int64_t>(Size()) && ticking == 0) {
      left.pop_back();
      speed.pop_back();
      kind.pop_back();
      repeated.pop_back();
      return;
    }
    left[e] = INFINITY;
    speed[e] = 0;
    kind[e] = kDead;
    repeated[e] = nullptr;
    dirty = true;
  }

  // The scheduler drops its frame event when its object goes (a new engine); timers of the old one end.
  void EnsureSubscribed() {
    MulticastAction& ev = Scheduler::FrameEvent();
    if (subscribed && ev.Contains(subscription)) return;
    if (subscribed) DropAll();
    subscription = ev.Add([this] { Tick(engine::Time::deltaTime()); });
    subscribed = true;
  }

  void DropAll() {
    std::vector<std::shared_ptr<RepeatedTimer>> release;
    for (size_t i = 0; i < Size(); ++i) {
      if (kind[i] >= 0) {
        Release(static_cast<uint32_t>(kind[i]));
      } else if (kind[i] == kRepeated && repeated[i]) {
        repeated[i]->entry_ = -1;
        release.push_back(std::move(repeated[i]->self_));
      }
    }
    left.clear();
    speed.clear();
    kind.clear();
    repeated.clear();
    dirty = false;
    ++resets;
  }

  void Release(uint32_t slot) {
    OneShot& r = records[slot];
    r.disposed = true;
    r.task = nullptr;
    KillEntry(r.entry);
    r.entry = -1;
    ++r.generation;
    freeList.push_back(slot);
  }

  void Compact() {
    dirty = false;
    size_t w = 0;
    for (size_t i = 0; i < Size(); ++i) {
      if (kind[i] == kDead) continue;
      if (kind[i] >= 0)
        records[kind[i]].entry = static_cast<int64_t>(w);
      else
        repeated[i]->entry_ = static_cast<int64_t>(w);
      left[w] = left[i];
      speed[w] = speed[i];
      kind[w] = kind[i];
      repeated[w] = repeated[i];
      ++w;
    }
    left.resize(w);
    speed.resize(w);
    kind.resize(w);
    repeated.resize(w);
  }

  // Counts the timers down in blocks that the compiler can vectorise; a block with a due timer runs the due
  // ones in order. Tasks may add (appended, not counted this frame) or cancel (left = +inf) timers.
  void Tick(float dt) {
    ++ticking;
    const uint64_t resets0 = resets;
    const size_t n = Size();
    constexpr size_t kBlock = 8;
    bool stopped = false;
    for (size_t base = 0; base < n && !stopped; base += kBlock) {
      const size_t count = std::min(kBlock, n - base);
      float* l = left.data() + base;
      const float* f = speed.data() + base;
      bool due = false;
      if (count == kBlock) {
        // Two lanes of four: left -= dt * speed, and whether any lane is no longer above 0 (NaN included).
        Lanes d = {dt, dt, dt, dt};
        Lanes a, b, fa, fb;
        std::memcpy(&a, l, sizeof a);
        std::memcpy(&b, l + 4, sizeof b);
        std::memcpy(&fa, f, sizeof fa);
        std::memcpy(&fb, f + 4, sizeof fb);
        a -= d * fa;
        b -= d * fb;
        std::memcpy(l, &a, sizeof a);
        std::memcpy(l + 4, &b, sizeof b);
        Mask above = (a > 0) & (b > 0);
        due = (above[0] & above[1] & above[2] & above[3]) == 0;
      } else {
        for (size_t j = 0; j < count; ++j) {
          l[j] -= dt * f[j];
          due |= !(l[j] > 0);
        }
      }
      if (!due) continue;
      for (size_t i = base; i < base + count; ++i) {
        if (left[i] > 0) continue;
        if (kind[i] == kRepeated)
          RunRepeated(i);
        else if (kind[i] >= 0)
          RunOneShot(static_cast<uint32_t>(kind[i]));
        if (resets != resets0) {
          stopped = true;
          break;
        }
      }
    }
    if (--ticking == 0 && dirty) Compact();
  }

  void RunOneShot(uint32_t slot) {
    OneShot& r = records[slot];
    if (r.task) {
      r.executing = true;
      std::function<void()> task = std::move(r.task);
      try {
        task();
      } catch (...) {
        engine::Debug::LogError("Timer::Exe task:" + ExceptionText(std::current_exception()));
      }
      r.executing = false;
    }
    if (!r.disposed) Release(slot);
  }

  void RunRepeated(size_t i) {
    RepeatedTimer* r = repeated[i];
    std::shared_ptr<RepeatedTimer> hold = r->self_;
    try {
      if (r->task_) r->task_();
    } catch (...) {
      // Logged, and the countdown starts again: a failing task must not run (and fail) every frame.
      engine::Debug::LogError("RepeatedTimer::Exe task:" + ExceptionText(std::current_exception()));
    }
    if (i < Size() && repeated[i] == r) left[i] = r->interval_;
  }
};

Timer Timer::Delay(float delay, std::function<void()> task) {
  TimerAccess& t = TimerAccess::Get();
  t.EnsureSubscribed();
  uint32_t slot;
  if (!t.freeList.empty()) {
    slot = t.freeList.back();
    t.freeList.pop_back();
  } else {
    slot = static_cast<uint32_t>(t.records.size());
    t.records.emplace_back();
  }
  OneShot& r = t.records[slot];
  r.disposed = false;
  r.executing = false;
  r.delay = delay;
  r.task = std::move(task);
  r.entry = t.AddEntry(delay, 1.0f, static_cast<int32_t>(slot), nullptr);
  return Timer(slot, r.generation);
}

void Timer::Dispose() {
  TimerAccess& t = TimerAccess::Get();
  if (slot_ >= t.records.size()) return;
  OneShot& r = t.records[slot_];
  if (r.generation != generation_ || r.disposed || r.executing) return;
  t.Release(slot_);
}

size_t Timer::FreeCount() { return TimerAccess::Get().freeList.size(); }

std::shared_ptr<RepeatedTimer> RepeatedTimer::Repeat(float interval, std::function<void()> task) {
  return RepeatTime(interval, interval, std::move(task));
}

std::shared_ptr<RepeatedTimer> RepeatedTimer::RepeatTime(float delay, float interval, std::function<void()> task) {
  std::shared_ptr<RepeatedTimer> r(new RepeatedTimer());
  r->interval_ = interval;
  r->task_ = std::move(task);
  r->self_ = r;
  r->entry_ = TimerAccess::Get().AddEntry(delay, r->speed_, kRepeated, r.get());
  return r;
}

void RepeatedTimer::SetSpeed(float speed) {
  speed_ = speed;
  TimerAccess& t = TimerAccess::Get();
  if (entry_ >= 0 && entry_ < static_cast<int64_t>(t.Size())) t.speed[entry_] = speed;
}

void RepeatedTimer::Dispose() {
  if (entry_ < 0) return;
  TimerAccess::Get().KillEntry(entry_);
  entry_ = -1;
  std::shared_ptr<RepeatedTimer> last = std::move(self_);  // may be the last owner: released on return
}

}  // namespace Kestra
