/*
 * Runs queued callbacks from Update in each frame: frame event subscribers, then posted tasks,
 * then delayed ones. Each task queue has a second list; Update swaps the two and runs the full
 * one, so a running task adds to the other. The Kestra scheduler keeps its queues in process-wide
 * state beside the component, whereas the Pellux one holds them as members that go with the
 * instance.
 */
#include "core/Scheduler.h"

#include "core/Format.h"
#include "core/Logging.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/scene/SceneManager.h"

namespace Kestra {

// ---- MulticastAction ----

MulticastAction::Id MulticastAction::Add(std::function<void()> fn) {
  // Ids rise from 1 and are not reused, so a stale one cannot remove a later subscriber. The entry
  // is on the heap to keep its address when the vector grows during a raise.
  auto e = std::make_unique<Entry>();
  e->id = nextId_++;
  e->fn = std::move(fn);
  Id id = e->id;
  entries_.push_back(std::move(e));
  ++live_;
  return id;
}

bool MulticastAction::Remove(Id id) {
  for (size_t i = 0; i < entries_.size(); ++i) {
    Entry& e = *entries_[i];
    if (e.id != id || e.removed) continue;
    --live_;
    // During a raise this entry may be the very function that is running, and Raise walks by
    // index, so it is just marked; live_ already leaves it out.
    if (raising_) {
      e.removed = true;
      dirty_ = true;
    } else {
      entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return true;
  }
  return false;
}

bool MulticastAction::Contains(Id id) const {
  for (auto& e : entries_)
    if (e->id == id && !e->removed) return true;
  return false;
}

void MulticastAction::Clear() {
  live_ = 0;
  if (raising_) {
    for (auto& e : entries_) e->removed = true;
    dirty_ = true;
  } else {
    entries_.clear();
  }
}

// Raise calls this when the outermost raise ends: with one raise nested in another, raising_ goes
// 2, 1, 0 and the erase waits for 0.
void MulticastAction::Compact() {
  dirty_ = false;
  std::erase_if(entries_, [](const std::unique_ptr<Entry>& e) { return e->removed; });
}

// ---- Kestra::Scheduler ----

namespace {
struct SchedulerState {
  engine::Ref<Scheduler> instance;
  std::recursive_mutex postLock;  // re-entrant: a posted task may post again on the main thread
  TaskList postTasks, postTasksExecuting;
  TaskList nextFrameTask, nextFrameTaskExecuting;
  MulticastAction frameEvent;
};
SchedulerState& S() {
  static SchedulerState* s = new SchedulerState();  // lives until the process ends, like the class itself
  return *s;
}
Logger& Log() {
  static Logger& l = LogSystem::GetLogger("Scheduler");
  return l;
}
}  // namespace

void Scheduler::CreateAtStart() {
  SchedulerState& s = S();
  if (s.instance || !engine::Engine::Current()) return;
  engine::GameObject* go =
      engine::GameObject::CreateIn(engine::SceneManager::DontDestroyOnLoadScene(), "Scheduler");
  s.instance = engine::Ref<Scheduler>(go->AddComponent<Scheduler>());
}

Scheduler* Scheduler::instance() { return S().instance.Get(); }

engine::Coroutine Scheduler::RunCoroutine(engine::Routine routine) {
  Scheduler* self = S().instance.Get();
  if (!self) {
    engine::Debug::LogError("Scheduler::RunCoroutine error!the scheduler does not exist");
    return {};
  }
  return self->StartCoroutine(std::move(routine));
}

void Scheduler::StopRunCoroutine(const engine::Coroutine& handle) {
  if (Scheduler* self = S().instance.Get()) self->StopCoroutine(handle);
}

void Scheduler::PostTask(Task task) {
  if (!task) return;
  SchedulerState& s = S();
  // Update holds this lock while the posted tasks run, so another thread posting then blocks until
  // they are done; a posted task must not wait for such a thread.
  std::lock_guard lock(s.postLock);
  s.postTasks.push_back(std::move(task));
}

void Scheduler::Delay(Task task) {
  if (task) S().nextFrameTask.push_back(std::move(task));
}

MulticastAction& Scheduler::FrameEvent() { return S().frameEvent; }

void Scheduler::Awake() { engine::Object::DontDestroyOnLoad(gameObject()); }

namespace {
void RunAll(TaskList& tasks) {
  // The callback has to be called while a catch block is active, where std::current_exception() is
  // set. Update swaps this list back in, so a task left in it would run again.
  tasks.RunAndForget([] { Log().LogError(std::current_exception()); });
}
}  // namespace

void Scheduler::Update() {
  SchedulerState& s = S();
  // A failing subscriber is logged and the step goes on, so the posted tasks (socket messages among them)
  // are never held back by it.
  if (!s.frameEvent.Empty()) s.frameEvent.Raise([](const std::exception_ptr& e) { Log().LogError(e); });
  {
    std::lock_guard lock(s.postLock);
    if (!s.postTasks.empty()) {
      // A task that posts while the list runs adds to the emptied one: with A posting B, A runs
      // now and B in the next frame.
      s.postTasksExecuting.swap(s.postTasks);
      RunAll(s.postTasksExecuting);
    }
  }
  if (!s.nextFrameTask.empty()) {
    s.nextFrameTaskExecuting.swap(s.nextFrameTask);
    RunAll(s.nextFrameTaskExecuting);
  }
}

void Scheduler::OnDestroy() {
  SchedulerState& s = S();
  if (s.instance.Raw() != this) return;
  s.instance.Reset();
  // The queues go with the runner: nothing would run them, and a later engine in the same process starts
  // clean. The lists being run right now are left to their loops.
  std::lock_guard lock(s.postLock);
  s.postTasks.clear();
  s.nextFrameTask.clear();
  s.frameEvent.Clear();
}

// ---- CustomYieldAction ----

bool CustomYieldAction::Update() {
  // The callback runs before the wait is asked, so it is called at least once even when the wait
  // is already over. A null wait counts as over.
  if (update_) update_();
  return wait_ && wait_->keepWaiting();
}

void CustomYieldAction::Complete() {
  if (complete_) complete_();
}

void CustomYieldActionHandler::Update() {
  // Clear frees the nodes that it and next point to, so the pass compares this count after the
  // callbacks and returns if it has changed.
  const uint64_t clears = clears_;
  auto it = actions_.begin();
  while (it != actions_.end()) {
    // Fixed before the callback: an action recorded by the last one waits for the next pass, while
    // one recorded by an earlier action is still reached in this pass.
    auto next = std::next(it);
    bool finished = false;
    try {
      finished = !it->Update();
    } catch (...) {
      engine::Debug::LogError("CustomYieldActionHandler::Update error!" + ExceptionText(std::current_exception()));
      if (clears_ != clears) return;
      // An action that throws leaves without its completion being called.
      actions_.erase(it);
      it = next;
      continue;
    }
    if (clears_ != clears) return;
    if (finished) {
      // Out of the list before the completion runs, so a completion that records or clears is safe.
      CustomYieldAction done = std::move(*it);
      actions_.erase(it);
      try {
        done.Complete();
      } catch (...) {
        engine::Debug::LogError("CustomYieldActionHandler::Update error!" +
                                ExceptionText(std::current_exception()));
      }
      if (clears_ != clears) return;
    }
    it = next;
  }
}

}  // namespace Kestra

KESTRA_REGISTER_TYPE(Kestra::Scheduler, "Kestra.Scheduler", "ScriptBehaviour") {}
KESTRA_REGISTER_TYPE(Pellux::Scheduler, "Pellux.Scheduler", "ScriptBehaviour") {}

// ---- Pellux::Scheduler ----

namespace Pellux {

namespace {
engine::Ref<Scheduler>& Stored() {
  static engine::Ref<Scheduler>* r = new engine::Ref<Scheduler>();
  return *r;
}
void RunAllToEngineLog(std::vector<std::function<void()>>& tasks) {
  for (auto& t : tasks) {
    try {
      // PostTask and Delay accept empty functions here, unlike the Kestra ones, so they are
      // skipped at this point.
      if (t) t();
    } catch (...) {
      engine::Debug::LogError(Kestra::ExceptionText(std::current_exception()));
    }
  }
  tasks.clear();
}
}  // namespace

Scheduler* Scheduler::Instance() {
  engine::Ref<Scheduler>& r = Stored();
  // After OnDestroy has reset the reference, the next call makes a new instance, with empty queues
  // and event ids starting at 1 again.
  if (!r && engine::Engine::Current()) {
    engine::GameObject* go =
        engine::GameObject::CreateIn(engine::SceneManager::DontDestroyOnLoadScene(), "Scheduler");
    r = engine::Ref<Scheduler>(go->AddComponent<Scheduler>());
  }
  return r.Get();
}

engine::Coroutine Scheduler::RunCoroutine(engine::Routine routine) {
  Scheduler* self = Instance();
  if (!self) return {};
  return self->StartCoroutine(std::move(routine));
}

void Scheduler::StopRunCoroutine(const engine::Coroutine& handle) {
  if (!handle) return;
  // Reads Stored() rather than Instance(), so that a stop request does not create a scheduler.
  if (Scheduler* self = Stored().Get()) self->StopCoroutine(handle);
}

void Scheduler::PostTask(std::function<void()> task) {
  std::lock_guard lock(postLock_);
  postTasks_.push_back(std::move(task));
}

void Scheduler::Delay(std::function<void()> task) { nextFrameTask_.push_back(std::move(task)); }

uint64_t Scheduler::AddFrameEvent(std::function<void()> fn) {
  std::lock_guard lock(eventLock_);
  // Replaces the list instead of changing it, because Update walks its snapshot without the lock.
  // A subscriber may therefore add another, which is first called in the next Update.
  auto next = std::make_shared<Subscribers>(*frameEvent_);
  uint64_t id = nextEventId_++;
  next->emplace_back(id, std::move(fn));
  frameEvent_ = std::move(next);
  return id;
}

void Scheduler::RemoveFrameEvent(uint64_t id) {
  std::lock_guard lock(eventLock_);
  // Update's snapshot is unaffected: with 1, 2 and 3 subscribed and 1 removing 3, 3 is still
  // called this frame. An unknown id yields an equal list.
  auto next = std::make_shared<Subscribers>();
  for (auto& p : *frameEvent_)
    if (p.first != id) next->push_back(p);
  frameEvent_ = std::move(next);
}

void Scheduler::Awake() { engine::Object::DontDestroyOnLoad(gameObject()); }

void Scheduler::Update() {
  std::shared_ptr<const Subscribers> subscribers;
  {
    std::lock_guard lock(eventLock_);
    subscribers = frameEvent_;
  }
  for (auto& [id, fn] : *subscribers) {
    try {
      fn();
    } catch (...) {
      engine::Debug::LogError(Kestra::ExceptionText(std::current_exception()));
    }
  }
  {
    std::lock_guard lock(postLock_);
    if (!postTasks_.empty()) {
      postTasksExecuting_.swap(postTasks_);
      RunAllToEngineLog(postTasksExecuting_);
    }
  }
  if (!nextFrameTask_.empty()) {
    nextFrameTaskExecuting_.swap(nextFrameTask_);
    RunAllToEngineLog(nextFrameTaskExecuting_);
  }
}

void Scheduler::OnDestroy() {
  if (Stored().Raw() == this) Stored().Reset();
}

}  // namespace Pellux
