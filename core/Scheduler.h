#pragma once
// The framework's main-thread runner.
//
// Kestra::Scheduler runs, every frame in its Update and in this order: the frame event (timers, the asset
// manager's tick), the tasks posted from any thread (run while their list stays locked), then the tasks
// deferred to the next frame. A task posted or deferred by a running task runs on the next frame.
//
// Start-up: the host program calls Kestra::Scheduler::CreateAtStart() right after it creates the engine and
// before the boot scene's components start (the test fixture does the same); it makes the "Scheduler"
// object, kept across scene loads. Further calls do nothing while that object lives.
//
// Pellux::Scheduler is an instance-based twin made on first use, with a frame event that any thread may
// subscribe to.
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "core/Task.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace Kestra {

// A multicast parameterless callback for one thread. A raise calls the subscribers present when it began,
// in subscription order; one removed meanwhile is skipped, one added meanwhile waits for the next raise.
class MulticastAction {
 public:
  using Id = uint64_t;
  Id Add(std::function<void()> fn);
  bool Remove(Id id);
  bool Contains(Id id) const;
  bool Empty() const { return live_ == 0; }
  size_t Count() const { return live_; }
  void Clear();
  // onError(std::exception_ptr) receives each subscriber's exception; the raise goes on with the next one.
  template <class OnError>
  void Raise(OnError&& onError);

 private:
  struct Entry {
    Id id;
    std::function<void()> fn;
    bool removed = false;
  };
  void Compact();
  std::vector<std::unique_ptr<Entry>> entries_;  // entries stay put while a raise calls them
  size_t live_ = 0;
  int raising_ = 0;
  bool dirty_ = false;
  Id nextId_ = 1;
};

template <class OnError>
void MulticastAction::Raise(OnError&& onError) {
  ++raising_;
  size_t n = entries_.size();
  for (size_t i = 0; i < n && i < entries_.size(); ++i) {
    Entry* e = entries_[i].get();
    if (e->removed) continue;
    try {
      e->fn();
    } catch (...) {
      onError(std::current_exception());
    }
  }
  if (--raising_ == 0 && dirty_) Compact();
}

class Scheduler final : public engine::ScriptBehaviour {
 public:
  // Makes the scheduler's object when it does not exist (see the top of this file).
  static void CreateAtStart();
  static Scheduler* instance();

  // Starts a frame routine on the scheduler's object; an empty handle (logged) when there is none.
  static engine::Coroutine RunCoroutine(engine::Routine routine);
  // Stops it; nothing when the scheduler's object is gone.
  static void StopRunCoroutine(const engine::Coroutine& handle);
  // Any thread: runs the task on the main thread in the next scheduler step.
  static void PostTask(Task task);
  // Main thread only: runs the task in the next frame's step.
  static void Delay(Task task);
  // Main thread only.
  static MulticastAction& FrameEvent();

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
};

// A wait object turned into callbacks: update every frame while it waits, completion once it is over.
class CustomYieldAction {
 public:
  CustomYieldAction(std::shared_ptr<engine::CustomYieldInstruction> wait, std::function<void()> update,
                    std::function<void()> complete)
      : update_(std::move(update)), complete_(std::move(complete)), wait_(std::move(wait)) {}
  // Calls the update callback; true while the wait goes on.
  bool Update();
  void Complete();

 private:
  std::function<void()> update_;
  std::function<void()> complete_;
  std::shared_ptr<engine::CustomYieldInstruction> wait_;
};

class CustomYieldActionHandler {
 public:
  void Record(CustomYieldAction action) { actions_.push_back(std::move(action)); }
  void Clear() {
    actions_.clear();
    ++clears_;
  }
  size_t Count() const { return actions_.size(); }
  // One pass over the actions in recording order: finished ones complete and leave. An action whose update
  // or completion throws is logged and removed; the others go on.
  void Update();

 private:
  std::list<CustomYieldAction> actions_;
  uint64_t clears_ = 0;  // a callback that clears the list ends the pass
};

}  // namespace Kestra

namespace Pellux {

class Scheduler final : public engine::ScriptBehaviour {
 public:
  // Made on first read, on an object named "Scheduler" kept across scene loads; null with no engine.
  static Scheduler* Instance();
  // Empty when there is no instance.
  static engine::Coroutine RunCoroutine(engine::Routine routine);
  // Ignores an empty handle and a missing instance.
  static void StopRunCoroutine(const engine::Coroutine& handle);

  // Any thread.
  void PostTask(std::function<void()> task);
  // Main thread only.
  void Delay(std::function<void()> task);
  // Any thread; the event is raised on the main thread.
  uint64_t AddFrameEvent(std::function<void()> fn);
  void RemoveFrameEvent(uint64_t id);

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  using Subscribers = std::vector<std::pair<uint64_t, std::function<void()>>>;
  std::recursive_mutex postLock_;
  std::vector<std::function<void()>> postTasks_, postTasksExecuting_;
  std::vector<std::function<void()>> nextFrameTask_, nextFrameTaskExecuting_;
  std::mutex eventLock_;
  std::shared_ptr<const Subscribers> frameEvent_ = std::make_shared<Subscribers>();
  uint64_t nextEventId_ = 1;
};

}  // namespace Pellux
