#include "core/Timer.h"

#include <deque>
#include <vector>

#include "core/Format.h"
#include "core/Scheduler.h"
#include "engine/core/Debug.h"
#include "engine/core/Time.h"

namespace Kestra {

namespace {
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

struct TickEntry {
  float left;
  float speed;
  int32_t slot;  // one-shot slot, kRepeated or kDead
  RepeatedTimer* repeated;
};
}  // namespace

struct TimerAccess {
  std::deque<OneShot> records;  // stable addresses while a task runs
  std::vector<uint32_t> freeList;
  std::vector<TickEntry> entries;
  bool dirty = false;
  int ticking = 0;
  uint64_t resets = 0;
  bool subscribed = false;
  MulticastAction::Id subscription = 0;

  static TimerAccess& Get() {
    static TimerAccess* t = new TimerAccess();
    return *t;
  }

  int64_t AddEntry(float left, float speed, int32_t slot, RepeatedTimer* r) {
    EnsureSubscribed();
    entries.push_back({left, speed, slot, r});
    return static_cast<int64_t>(entries.size() - 1);
  }
  void KillEntry(int64_t e) {
    if (e < 0 || e >= static_cast<int64_t>(entries.size())) return;
    entries[e].slot = kDead;
    entries[e].repeated = nullptr;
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
    for (auto& e : entries) {
      if (e.slot >= 0) {
        Release(static_cast<uint32_t>(e.slot));
      } else if (e.slot == kRepeated && e.repeated) {
        e.repeated->entry_ = -1;
        release.push_back(std::move(e.repeated->self_));
      }
    }
    entries.clear();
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
    for (size_t i = 0; i < entries.size(); ++i) {
      TickEntry& e = entries[i];
      if (e.slot == kDead) continue;
      if (e.slot >= 0)
        records[e.slot].entry = static_cast<int64_t>(w);
      else
        e.repeated->entry_ = static_cast<int64_t>(w);
      entries[w++] = e;
    }
    entries.resize(w);
  }

  void Tick(float dt) {
    ++ticking;
    const uint64_t resets0 = resets;
    const size_t n = entries.size();
    for (size_t i = 0; i < n; ++i) {
      TickEntry& e = entries[i];
      if (e.slot == kDead) continue;
      e.left -= dt * e.speed;
      if (e.left > 0) continue;
      if (e.slot == kRepeated) {
        RunRepeated(i);
      } else {
        RunOneShot(static_cast<uint32_t>(e.slot));
      }
      if (resets != resets0) break;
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
    RepeatedTimer* r = entries[i].repeated;
    std::shared_ptr<RepeatedTimer> hold = r->self_;
    try {
      if (r->task_) r->task_();
    } catch (...) {
      // Logged, and the countdown starts again: a failing task must not run (and fail) every frame.
      engine::Debug::LogError("RepeatedTimer::Exe task:" + ExceptionText(std::current_exception()));
    }
    if (i < entries.size() && entries[i].repeated == r) entries[i].left = r->interval_;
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
  if (entry_ >= 0 && entry_ < static_cast<int64_t>(t.entries.size())) t.entries[entry_].speed = speed;
}

void RepeatedTimer::Dispose() {
  if (entry_ < 0) return;
  TimerAccess::Get().KillEntry(entry_);
  entry_ = -1;
  std::shared_ptr<RepeatedTimer> last = std::move(self_);  // may be the last owner: released on return
}

}  // namespace Kestra
