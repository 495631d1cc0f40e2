/*
 * Runs the game as one object: it wakes, enables and destroys components, keeps the waiting
 * routines and drives the frame. Step guards RunFrame, which advances time, runs the starts, fixed
 * steps, updates, routines, hooks and GUI, and destroys last. Callbacks may add, disable or
 * destroy objects in the middle of a pass. Removed list entries are therefore nulled and closed up
 * later, objects are held through Ref, and routines started during a routine pass wait in a side
 * list.
 */
#include "engine/core/Engine.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/Scene.h"

namespace engine {

Engine* Engine::current_ = nullptr;

namespace {
std::vector<EngineModule>& Modules() {
  static std::vector<EngineModule> modules;
  return modules;
}
SceneHost::Factory& SceneHostFactory() {
  static SceneHost::Factory factory = nullptr;
  return factory;
}
}  // namespace

void SceneHost::Install(Factory factory) { SceneHostFactory() = factory; }
SceneHost::Factory SceneHost::Installed() { return SceneHostFactory(); }

// A module whose name is already present replaces the old entry in place, so registering twice
// neither doubles its callbacks nor changes the order.
void Engine::AddModule(const EngineModule& module) {
  auto& modules = Modules();
  auto same = std::find_if(modules.begin(), modules.end(),
                           [&](const EngineModule& m) { return std::string_view(m.name) == module.name; });
  if (same != modules.end())
    *same = module;
  else
    modules.push_back(module);
}

Engine& Engine::Get() {
  if (!current_) throw std::logic_error("no engine is running");
  return *current_;
}

Engine::Engine(EngineOptions options) : options_(std::move(options)) {
  if (current_) throw std::logic_error("an engine is already running");
  if (!SceneHost::Installed())
    throw std::logic_error("no scene layer is registered: call engine::scene::RegisterModule() or kestra::RegisterAll() first");
  // Set before the modules and start functions run, so that they can call Get.
  current_ = this;
  clock_ = options_.clock ? options_.clock : std::make_shared<RealClock>();
  Application::Configure(options_.app);
  Application::playing_ = true;
  Time::s = Time::State{};
  Time::s.clock = clock_.get();
  Time::s.fixedDeltaTime = options_.fixedDeltaTime;
  Time::s.startClock = clock_->Now();
  lastClock_ = Time::s.startClock;
  for (const EngineModule& m : Modules())
    if (m.engineStarted) m.engineStarted(options_);
  scenes_ = SceneHost::Installed()();
  RuntimeInitializeOnLoad::RunAll();
}

// Quit callbacks run while the objects still exist, then the scenes go, then the routines that are
// left, such as those without an owner. current_ is cleared last because callbacks on the way down
// may look the engine up through Current.
Engine::~Engine() {
  NotifyQuit();
  scenes_->DestroyAllScenes();
  for (uint8_t id = 0; id < 4; ++id) {
    auto& list = ListAt(id);
    for (size_t i = 0; i < list.size(); ++i)
      if (RoutineState* s = list[i]) Finish(*s);
    list.clear();
  }
  scenes_.reset();
  Application::playing_ = false;
  Time::s.clock = nullptr;
  current_ = nullptr;
}

// Call only from inside a catch block: the bare throw rethrows the exception in flight to sort it
// by type, and with none it would end the program.
void Engine::LogCurrentException(const char* where) {
  std::string prefix = where && *where ? std::string(where) + ": " : std::string();
  try {
    throw;
  } catch (const std::exception& e) {
    Debug::Write(LogType::Exception, prefix + "Exception: " + e.what());
  } catch (...) {
    Debug::Write(LogType::Exception, prefix + "unknown exception");
  }
}

// ---- lifecycle ----

void Engine::WakeComponent(Component* c) {
  if (!c->IsAlive() || c->destroying_) return;
  auto* mb = dynamic_cast<ScriptBehaviour*>(c);
  // Awake runs once, whatever the enabled flag says. awoken_ is set first, so waking the component
  // again from inside its own Awake does not repeat it.
  if (!c->awoken_) {
    c->awoken_ = true;
    if (mb) Guard([&] { mb->Awake(); });
  }
  // Awake may have destroyed the component or deactivated its object, so both are checked again
  // before OnEnable.
  if (!c->IsAlive() || !c->gameObject()->activeInHierarchy()) return;
  if (auto* b = dynamic_cast<Behaviour*>(c); b && b->enabled()) EnableBehaviour(b);
}

void Engine::Awaken(GameObject* go) {
  if (!go->activeSelf() || go->destroying_) return;
  Ref<GameObject> keep(go);
  for (size_t i = 0; i < go->components_.size() && keep; ++i) WakeComponent(go->components_[i].get());
  if (!keep) return;
  // Children may be re-parented by callbacks: walk a snapshot and skip those that left.
  std::vector<Ref<GameObject>> kids;
  kids.reserve(go->transform()->children_.size());
  for (auto& c : go->transform()->childObjects()) kids.emplace_back(c.get());
  for (auto& k : kids)
    if (k && k->Parent() == go && go->activeInHierarchy()) Awaken(k.Get());
}

void Engine::OnBecameActive(GameObject* go) { Awaken(go); }

void Engine::OnBecameInactive(GameObject* go) {
  if (!go->activeSelf()) {
    // Already inactive by itself: its subtree was disabled before; only the caller's object changes.
  }
  Ref<GameObject> keep(go);
  for (size_t i = 0; i < go->components_.size() && keep; ++i) {
    Component* c = go->components_[i].get();
    if (auto* mb = dynamic_cast<ScriptBehaviour*>(c)) {
      // Routines stop even on a disabled script, while OnDisable goes only to one whose OnEnable
      // was called.
      StopRoutinesOf(mb);
      if (mb->enabledCalled_) DisableBehaviour(mb);
    } else if (auto* b = dynamic_cast<Behaviour*>(c); b && b->enabledCalled_) {
      DisableBehaviour(b);
    }
  }
  if (!keep) return;
  std::vector<Ref<GameObject>> kids;
  kids.reserve(go->transform()->children_.size());
  for (auto& c : go->transform()->childObjects()) kids.emplace_back(c.get());
  for (auto& k : kids)
    if (k && k->activeSelf()) OnBecameInactive(k.Get());
}

// enabledCalled_ is set before the callback, so a repeated call returns at once. The script enters
// the loop lists before OnEnable, but RunList skips it until RunStarts has marked it started.
// startQueued_ keeps a script toggled several times before its Start from being queued twice.
void Engine::EnableBehaviour(Behaviour* b) {
  if (b->enabledCalled_) return;
  b->enabledCalled_ = true;
  if (auto* mb = dynamic_cast<ScriptBehaviour*>(b)) {
    AddToLists(mb);
    Guard([&] { mb->OnEnable(); });
    if (mb->IsAlive() && !mb->started_ && !mb->startQueued_) {
      mb->startQueued_ = true;
      startQueue_.emplace_back(mb);
    }
  }
}

void Engine::DisableBehaviour(Behaviour* b) {
  if (!b->enabledCalled_) return;
  b->enabledCalled_ = false;
  if (auto* mb = dynamic_cast<ScriptBehaviour*>(b)) {
    RemoveFromLists(mb);
    Guard([&] { mb->OnDisable(); });
  }
}

// Bit p of the mask belongs to list p, so kCallLateUpdate (1 << 2) goes to list 2; the render
// callbacks have no list here. loopSlot_ holds the position, or -1 when not listed, and lists_ and
// listStarted_ must grow together.
void Engine::AddToLists(ScriptBehaviour* b) {
  for (int p = 0; p < 4; ++p) {
    if (!(b->callbackMask_ & (1u << p)) || b->loopSlot_[p] >= 0) continue;
    b->loopSlot_[p] = static_cast<int>(lists_[p].size());
    lists_[p].push_back(b);
    listStarted_[p].push_back(b->started_ ? 1 : 0);
  }
}

// Nulls the entry and leaves the others in place, since RunList may be walking this list by index.
// listDirty_ asks it to close the holes after its pass.
void Engine::RemoveFromLists(ScriptBehaviour* b) {
  for (int p = 0; p < 4; ++p) {
    int slot = b->loopSlot_[p];
    if (slot < 0) continue;
    lists_[p][slot] = nullptr;
    listStarted_[p][slot] = 0;
    b->loopSlot_[p] = -1;
    listDirty_[p] = true;
  }
}

// A negative delay counts as zero, which falls due at the next ProcessDestroys. The Ref lets an
// object that is gone by then be passed over.
void Engine::DestroyLater(Object* obj, float delay) {
  destroys_.push_back({Ref<Object>(obj), Time::s.time + std::max(0.0f, delay)});
}

void Engine::DestroyComponentNow(Component* c) {
  if (c->destroying_ || !c->IsAlive()) return;
  GameObject* go = c->gameObject();
  if (dynamic_cast<Transform*>(c)) {
    Debug::LogError("Can't destroy Transform component of '" + go->name() +
                    "'. If you want to destroy the game object, please call 'Destroy' on the game object instead.");
    return;
  }
  // Set before the callbacks, so a destroy call made from OnDisable or OnDestroy returns at the
  // top.
  c->destroying_ = true;
  if (auto* mb = dynamic_cast<ScriptBehaviour*>(c)) {
    StopRoutinesOf(mb);
    if (mb->enabledCalled_) DisableBehaviour(mb);
    RemoveFromLists(mb);
    if (mb->awoken_) Guard([&] { mb->OnDestroy(); });
  } else if (auto* b = dynamic_cast<Behaviour*>(c)) {
    b->enabledCalled_ = false;
  }
  c->Kill();
  auto& comps = go->components_;
  // Searched for only now, as the callbacks may have changed the list. The erase frees the
  // component, so c must not be used after it.
  auto it = std::find_if(comps.begin(), comps.end(), [&](auto& p) { return p.get() == c; });
  if (it != comps.end()) comps.erase(it);
}

namespace {
void CollectTree(GameObject* go, std::vector<GameObject*>& out) {
  out.push_back(go);
  for (auto& c : go->transform()->childObjects()) CollectTree(c.get(), out);
}
}  // namespace

void Engine::DestroyGameObjectNow(GameObject* go) {
  if (go->destroying_ || !go->IsAlive()) return;
  std::vector<GameObject*> tree;
  CollectTree(go, tree);
  // The whole tree is marked before any callback runs, so a nested call for one of its objects
  // returns at once and does not free what tree still points to.
  for (GameObject* g : tree) g->destroying_ = true;
  // Held by Ref because a callback may destroy some of them; those give null below and are
  // skipped.
  std::vector<Ref<Component>> comps;
  for (GameObject* g : tree)
    for (auto& c : g->components_) comps.emplace_back(c.get());
  // Every OnDisable first, then every OnDestroy, parents before children.
  for (auto& c : comps) {
    auto* b = dynamic_cast<Behaviour*>(c.Get());
    if (!b) continue;
    if (auto* mb = dynamic_cast<ScriptBehaviour*>(b)) StopRoutinesOf(mb);
    if (b->enabledCalled_) DisableBehaviour(b);
  }
  for (auto& c : comps) {
    auto* mb = dynamic_cast<ScriptBehaviour*>(c.Get());
    if (!mb) continue;
    RemoveFromLists(mb);
    mb->destroying_ = true;
    if (mb->awoken_) Guard([&] { mb->OnDestroy(); });
  }
  for (auto& c : comps)
    if (c) c->Kill();
  for (GameObject* g : tree) g->Kill();
  // Free the tree: take it out of its parent or scene.
  std::unique_ptr<GameObject> owned;
  if (Transform* p = go->transform()->parent()) {
    owned = p->TakeChild(go);
  } else if (Scene* s = go->scene()) {
    owned = s->ReleaseRoot(go);
  }
  owned.reset();
}

// ---- routines ----
// A routine's hot state lives at the start of its coroutine frame, its wait data in its token; the wait lists
// hold state pointers. A routine that ended has its frame freed at once and its list entry nulled.

Coroutine Engine::StartRoutine(ScriptBehaviour* owner, Routine routine) {
  Routine::Handle h = routine.Release();
  if (!h) return {};
  RoutineState& s = h.promise();
  std::shared_ptr<RoutineToken> token = std::make_shared<RoutineToken>();
  RoutineToken& t = *token;
  // The token owns itself while the routine lives, so it outlasts a caller that drops its handle.
  // Finish breaks the cycle.
  t.self = token;
  t.state = &s;
  s.token = &t;
  t.ownerRaw = owner;
  if (owner) {
    t.owner = Ref<ScriptBehaviour>(owner);
    owner->routineCount_++;
  }
  // Runs at once up to its first wait, as the engine does.
  if (Resume(s)) Park(&s);
  // A routine that ended without waiting still gives a handle, already marked finished.
  return Coroutine(token);
}

// Ends a routine that is not running: its list entry, its owner's count, its token, its frame.
void Engine::Finish(RoutineState& s) {
  // s lives in the coroutine frame, so the list entry is cleared and the token taken out before
  // destroy frees it. The local token then keeps the wait data valid for the resets below.
  if (s.list != RoutineState::kNoList) ListAt(s.list)[s.slot] = nullptr;
  std::shared_ptr<RoutineToken> token = std::move(s.token->self);
  if (token->ownerRaw && token->owner) token->ownerRaw->routineCount_--;
  token->finished = true;
  token->state = nullptr;
  HandleOf(s).destroy();  // frees s
  // What the wait data kept alive goes with the routine, as it did with the frame.
  token->custom = nullptr;
  token->inner.reset();
  token->op.reset();
  token->customKeep.reset();
  token->owner.Reset();
  token->ownerRaw = nullptr;
}

// Resumes the routine; false once it has ended (its frame is then gone).
bool Engine::Resume(RoutineState& s) {
  // Drops what the finished wait held before resuming, because the next wait may fill the same
  // token fields.
  switch (s.wait) {
    case WaitKind::Custom:
      s.token->custom = nullptr;
      s.token->customKeep.reset();
      break;
    case WaitKind::Async:
      s.token->op.reset();
      break;
    case WaitKind::Routine:
      s.token->inner.reset();
      break;
    default:
      break;
  }
  // The wait is left as it was: the routine either awaits again, which sets it, or ends.
  resumingNow_.push_back(&s);
  // resumingNow_ is a stack, since a routine may start another from within its own resume. Stop
  // looks there and only marks a running routine, whose frame must not be destroyed under it.
  HandleOf(s).resume();
  resumingNow_.pop_back();
  if (!HandleOf(s).done() && !s.ending) [[likely]]
    return true;
  EndAfterResume(s);
  return false;
}

void Engine::EndAfterResume(RoutineState& s) {
  RoutineToken& t = *s.token;
  if (t.error) {
    try {
      // Rethrown because LogCurrentException reads the exception in flight.
      std::rethrow_exception(t.error);
    } catch (...) {
      LogCurrentException("Coroutine");
    }
    t.error = nullptr;
  }
  Finish(s);
}

bool Engine::IsResuming(const RoutineState& s) const {
  return passResuming_ == &s || std::find(resumingNow_.begin(), resumingNow_.end(), &s) != resumingNow_.end();
}

void Engine::Stop(RoutineState& s) {
  // Inside its resume: ended once it suspends.
  if (IsResuming(s))
    s.ending = true;
  else
    Finish(s);
}

void Engine::StopRoutine(const Coroutine& c) {
  RoutineToken* t = c.token().get();
  if (!t || t->finished || !t->state) return;
  Stop(*t->state);
}

void Engine::StopRoutinesOf(ScriptBehaviour* owner) {
  // The count spares scripts without routines a walk over all four lists.
  if (!owner || owner->routineCount_ <= 0) return;
  for (uint8_t id = 0; id < 4; ++id) {
    auto& list = ListAt(id);
    for (size_t i = 0; i < list.size(); ++i)
      if (RoutineState* s = list[i]; s && s->token->ownerRaw == owner) Stop(*s);
  }
}

size_t Engine::runningRoutines() const {
  size_t n = 0;
  for (auto& list : waiting_)
    for (RoutineState* s : list) n += s != nullptr;
  for (RoutineState* s : newRoutines_) n += s != nullptr;
  return n;
}

// phase is the pass now running. Fixed-step and end-of-frame waits end in their own pass, the
// others only in the next-frame pass. Those also need a later frame, so a wait stamped with frame
// 10 lasts at least until frame 11. The exception is a wait on another routine, which can end in
// the same frame as the inner one.
bool Engine::WaitOver(RoutineState& s, WaitKind phase) {
  long long frame = Time::s.frameCount;
  switch (s.wait) {
    case WaitKind::FixedStep:
      return phase == WaitKind::FixedStep;
    case WaitKind::EndOfFrame:
      return phase == WaitKind::EndOfFrame;
    case WaitKind::None:
      return false;
    default:
      break;
  }
  if (phase != WaitKind::NextFrame) return false;
  RoutineToken& t = *s.token;
  switch (s.wait) {
    case WaitKind::NextFrame:
      return frame > s.frame;
    case WaitKind::Seconds:
      return frame > s.frame && Time::s.time >= t.until;
    case WaitKind::RealSeconds:
      return frame > s.frame && Time::realtimeSinceStartup() >= t.until;
    case WaitKind::Custom: {
      if (frame <= s.frame) return false;
      bool keep = true;
      try {
        keep = t.custom->keepWaiting();
      } catch (...) {
        LogCurrentException("CustomYieldInstruction");
        // A condition that throws counts as met, so the routine goes on and the same error is not
        // logged every frame.
        keep = false;
      }
      return !keep;
    }
    case WaitKind::Async:
      return frame > s.frame && (!t.op || t.op->isDone());
    case WaitKind::Routine:
      return !t.inner || t.inner->finished;
    default:
      return false;
  }
}

// The list a suspended routine waits in: fixed-step and end-of-frame waits apart from the rest, so each
// pass touches only the routines it may resume.
static uint8_t ListOf(WaitKind k) { return k == WaitKind::FixedStep ? 1 : (k == WaitKind::EndOfFrame ? 2 : 0); }

void Engine::Put(uint8_t id, RoutineState* s) {
  auto& list = ListAt(id);
  s->list = id;
  s->slot = static_cast<uint32_t>(list.size());
  list.push_back(s);
}

// During a pass the routine goes to list 3, which ResumeRoutines sorts into the others afterwards;
// at other times it goes straight to the list of its wait.
void Engine::Park(RoutineState* s) { Put(resuming_ ? 3 : ListOf(s->wait), s); }

// Walks one list once and compacts it on the way: i reads and w writes. With entries A, null, B
// that both go on waiting here, A stays at 0, B moves from 2 to 1 and the list shrinks to 2. An
// ended routine is not copied, and one whose new wait belongs to another list gets there through
// list 3.
void Engine::ResumeRoutines(WaitKind phase) {
  const uint8_t li = ListOf(phase);
  const bool frameList = li == 0;
  auto& list = waiting_[li];
  if (list.empty()) return;
  resuming_ = true;
  const long long frame = Time::s.frameCount;
  size_t w = 0;
  const size_t n = list.size();
  RoutineState** const data = list.data();
  for (size_t i = 0; i < n; ++i) {
    RoutineState* s = data[i];
    if (!s) continue;  // ended since it was listed
    // The common wait first, resumed inline (only the frame list holds it); routines of destroyed or
    // deactivated owners were stopped when that happened, so no owner test is needed here.
    if (s->wait == WaitKind::NextFrame) {
      if (frame > s->frame) {
        // The short form of Resume: a next-frame wait has no token data to drop, and passResuming_
        // takes the place of the stack so that Stop still sees the routine as running.
        passResuming_ = s;
        HandleOf(*s).resume();
        passResuming_ = nullptr;
        if (HandleOf(*s).done() || s->ending) [[unlikely]] {
          EndAfterResume(*s);
          continue;
        }
      }
    } else if (WaitOver(*s, phase) && !Resume(*s)) {
      continue;
    }
    // Next-frame waits live in the frame list only: one resumed at the end of a frame moves there too.
    if (!(s->wait == WaitKind::NextFrame && frameList) && ListOf(s->wait) != li) {
      Put(3, s);
      continue;
    }
    // Entries left behind (ended or moved) are below i and past w; the resize below drops them.
    if (w != i) {
      data[w] = s;
      s->slot = static_cast<uint32_t>(w);
    }
    ++w;
  }
  // Nothing is added to the list during the pass (routines parked meanwhile go to list 3, and no frame
  // runs inside a frame), so its storage stayed where it was.
  list.resize(w);
  resuming_ = false;
  if (!newRoutines_.empty()) {
    // Null entries are routines that were finished after being put aside.
    auto fresh = std::move(newRoutines_);
    newRoutines_.clear();
    for (RoutineState* s : fresh)
      if (s) Put(ListOf(s->wait), s);
  }
}

// ---- the frame ----

void Engine::RunList(Phase phase) {
  auto& list = lists_[phase];
  auto& started = listStarted_[phase];
  // Taken before the loop, so scripts listed during this pass wait for the next one.
  size_t n = list.size();
  for (size_t i = 0; i < n; ++i) {
    if (!started[i]) continue;
    ScriptBehaviour* b = list[i];
    if (!b) continue;
    try {
      switch (phase) {
        case kFixed: b->FixedUpdate(); break;
        case kUpdate: b->Update(); break;
        case kLate: b->LateUpdate(); break;
        case kGui: b->OnGUI(); break;
      }
    } catch (...) {
      LogCurrentException("");
    }
  }
  // Closes the holes once the walk is over. Each kept script's slot and started flag move with it:
  // if they disagreed, RemoveFromLists would null another script's entry.
  if (listDirty_[phase]) {
    listDirty_[phase] = false;
    size_t w = 0;
    for (size_t r = 0; r < list.size(); ++r) {
      if (!list[r]) continue;
      list[r]->loopSlot_[phase] = static_cast<int>(w);
      started[w] = started[r];
      list[w++] = list[r];
    }
    list.resize(w);
    started.resize(w);
  }
}

void Engine::RunStarts() {
  if (startQueue_.empty()) return;
  std::vector<Ref<ScriptBehaviour>> queue;
  // Swapped out first, so a script enabled by a Start below is queued for the next call and does
  // not disturb this loop.
  queue.swap(startQueue_);
  for (auto& r : queue) {
    ScriptBehaviour* b = r.Get();
    if (!b) continue;
    b->startQueued_ = false;
    // A script disabled again before its Start is dropped here. startQueued_ is already cleared,
    // so the next enable queues it anew.
    if (b->started_ || !b->enabledCalled_) continue;
    b->started_ = true;
    for (int p = 0; p < 4; ++p)
      if (b->loopSlot_[p] >= 0) listStarted_[p][static_cast<size_t>(b->loopSlot_[p])] = 1;
    Guard([&] { b->Start(); });
  }
}

void Engine::ProcessDestroys() {
  if (destroys_.empty()) return;
  double now = Time::s.time;
  std::vector<Deferred> due;
  std::vector<Deferred> later;
  // Split before anything is destroyed, because a callback may call DestroyLater; what it adds
  // waits for the next call.
  for (auto& d : destroys_) (d.at <= now ? due : later).push_back(std::move(d));
  destroys_ = std::move(later);
  for (auto& d : due)
    if (Object* o = d.obj.Get()) Guard([&] { o->DestroyNow(); });
}

void Engine::AdvanceTime() {
  if (auto* stepped = dynamic_cast<SteppedClock*>(clock_.get()); stepped && stepped->autoAdvance)
    stepped->Advance(stepped->step());
  double now = clock_->Now();
  // The first frame has a delta of zero, and a clock that went backwards counts as zero too. The
  // clamp comes before the scale: with a maximum of 0.1 and a scale of 2, a gap of 0.5 gives a
  // deltaTime of 0.2, while unscaledDeltaTime stays 0.5.
  double raw = Time::s.frameCount == 0 ? 0.0 : now - lastClock_;
  if (Time::s.frameCount == 0) raw = 0;
  lastClock_ = now;
  if (raw < 0) raw = 0;
  Time::s.unscaledDeltaTime = static_cast<float>(raw);
  double clamped = std::min(raw, static_cast<double>(Time::s.maximumDeltaTime));
  Time::s.deltaTime = static_cast<float>(clamped * Time::s.timeScale);
  Time::s.time += Time::s.deltaTime;
  Time::s.unscaledTime += raw;
  Time::s.frameCount++;
}

void Engine::Step() {
  // The passes below keep positions in their lists, which a frame run inside them would reorder.
  if (inStep_) {
    Debug::LogError("Engine::Step was called inside a frame and is ignored");
    return;
  }
  inStep_ = true;
  try {
    RunFrame();
  } catch (...) {
    // Cleared on this path too, or every later Step would be refused.
    inStep_ = false;
    throw;
  }
  inStep_ = false;
}

namespace {
std::vector<void (*)()>& UpdateSystems() {
  static std::vector<void (*)()> systems;
  return systems;
}
}  // namespace

void Engine::AddUpdateSystem(void (*system)()) { UpdateSystems().push_back(system); }

// Scripts depend on this order: Start comes before a script's first update, next-frame routines
// run between Update and LateUpdate, and render hooks follow LateUpdate. An object given to
// DestroyLater with no delay stays through the rest of the frame.
void Engine::RunFrame() {
  AdvanceTime();
  for (const EngineModule& m : Modules())
    if (m.frameStart) Guard(m.frameStart);
  frameStartHooks_.Run(*this);
  scenes_->ProcessLoads();
  RunStarts();

  fixedAccumulator_ += Time::s.deltaTime;
  float fdt = Time::s.fixedDeltaTime;
  // A step of zero or less would keep the loop below from ending, so no fixed steps run then.
  if (fdt > 0) {
    // Runs as many whole steps as the time covers and carries the rest over: with a step of 0.02,
    // a first frame of 0.05 runs 2 and leaves 0.01. The 1e-9 lets a sum that rounding left just
    // short of a step still count.
    while (fixedAccumulator_ >= fdt - 1e-9) {
      fixedAccumulator_ -= fdt;
      Time::s.fixedTime += fdt;
      Time::s.inFixedStep = true;
      RunList(kFixed);
      ResumeRoutines(WaitKind::FixedStep);
      Time::s.inFixedStep = false;
    }
  }
  for (const EngineModule& m : Modules())
    if (m.beforeUpdate) m.beforeUpdate();
  RunList(kUpdate);
  ResumeRoutines(WaitKind::NextFrame);
  for (auto* system : UpdateSystems()) Guard(system);
  RunList(kLate);
  afterUpdateHooks_.Run(*this);
  renderHooks_.Run(*this);
  for (const EngineModule& m : Modules())
    if (m.guiBegin) m.guiBegin();
  RunList(kGui);
  for (const EngineModule& m : Modules())
    if (m.guiEnd) m.guiEnd();
  ResumeRoutines(WaitKind::EndOfFrame);
  ProcessDestroys();
}

void Engine::RunFrames(int n) {
  for (int i = 0; i < n && !Application::quitRequested(); ++i) Step();
}

// Runs once. The scripts, inactive ones included, are gathered as Refs before the first callback,
// since a callback may destroy others; those that never woke are skipped.
void Engine::NotifyQuit() {
  if (quitNotified_) return;
  quitNotified_ = true;
  std::vector<Ref<ScriptBehaviour>> all;
  for (Scene* s : scenes_->loadedScenes())
    for (GameObject* root : s->GetRootGameObjects())
      for (auto* mb : root->GetComponentsInChildren<ScriptBehaviour>(true)) all.emplace_back(mb);
  if (Scene* d = scenes_->KeptScene())
    for (GameObject* root : d->GetRootGameObjects())
      for (auto* mb : root->GetComponentsInChildren<ScriptBehaviour>(true)) all.emplace_back(mb);
  for (auto& r : all)
    if (ScriptBehaviour* mb = r.Get(); mb && mb->awoken_) Guard([&] { mb->OnApplicationQuit(); });
}

int Engine::HookList::Add(int id, std::function<void()> hook) {
  hooks.emplace_back(id, std::make_shared<std::function<void()>>(std::move(hook)));
  return id;
}
// During a run entries are only emptied, as erasing would shift the hooks still to be visited.
void Engine::HookList::Remove(int id) {
  if (!running) {
    std::erase_if(hooks, [&](auto& p) { return p.first == id; });
    return;
  }
  for (auto& p : hooks)
    if (p.first == id) p.second.reset();
  dirty = true;
}
// Hooks added during the run wait for the next one, because n is taken first. A nested run leaves
// running set and the emptied entries in place for the outermost one to clear.
void Engine::HookList::Run(Engine& e) {
  if (hooks.empty()) return;
  const bool outer = !running;
  running = true;
  const size_t n = hooks.size();
  for (size_t i = 0; i < n && i < hooks.size(); ++i) {
    // Held for the call: the hook may remove itself.
    std::shared_ptr<std::function<void()>> h = hooks[i].second;
    if (h && *h) e.Guard(*h);
  }
  if (!outer) return;
  running = false;
  if (dirty) std::erase_if(hooks, [](auto& p) { return !p.second; });
  dirty = false;
}

// The three hook lists share one id counter, so an id given to the wrong Remove matches nothing.
int Engine::AddAfterUpdateHook(std::function<void()> hook) { return afterUpdateHooks_.Add(nextHookId_++, std::move(hook)); }
void Engine::RemoveAfterUpdateHook(int id) { afterUpdateHooks_.Remove(id); }
int Engine::AddRenderHook(std::function<void()> hook) { return renderHooks_.Add(nextHookId_++, std::move(hook)); }
void Engine::RemoveRenderHook(int id) { renderHooks_.Remove(id); }
int Engine::AddFrameStartHook(std::function<void()> hook) { return frameStartHooks_.Add(nextHookId_++, std::move(hook)); }
void Engine::RemoveFrameStartHook(int id) { frameStartHooks_.Remove(id); }

}  // namespace engine
