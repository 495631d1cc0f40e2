#pragma once
// The player loop. One Engine exists at a time (the host program or a test fixture creates it). Each Step()
// is one frame, in the engine's order:
//   web request polling, frame-start hooks, scene loads queued last frame, Start of new components, fixed steps (FixedUpdate, then routines waiting
//   for the fixed step), input, Update, frame routines, the update systems (animation), LateUpdate, after-update
//   hooks (the UI's rebuilds), render-pass hooks (engine/render installs the render pass there), OnGUI,
//   end-of-frame routines, deferred destroys.
// Per-frame callbacks are kept in flat lists per callback; a removed entry is nulled and the list compacted
// after the pass, so callbacks may add, remove and destroy freely.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneHost.h"
#include "engine/core/Time.h"

namespace engine {

class GameObject;
class SceneManager;

struct EngineOptions {
  ApplicationOptions app;
  std::shared_ptr<Clock> clock;  // a RealClock when empty
  float fixedDeltaTime = 0.02f;
  int screenWidth = 1280;
  int screenHeight = 720;
  float screenDpi = 160;
};

// The parts of the player loop that modules above core supply (input, the GUI pass, web request polling),
// installed from their registration calls; each may leave a hook empty.
struct EngineModule {
  const char* name;
  void (*engineStarted)(const EngineOptions& options) = nullptr;  // an engine was made: reset the module's state
  void (*frameStart)() = nullptr;     // first thing each frame, before the frame-start hooks
  void (*beforeUpdate)() = nullptr;   // after the fixed steps, before Update
  void (*guiBegin)() = nullptr;       // around the OnGUI pass
  void (*guiEnd)() = nullptr;
};

class Engine {
 public:
  explicit Engine(EngineOptions options);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine* Current() { return current_; }
  static Engine& Get();

  // One frame.
  void Step();
  void RunFrames(int n);
  // Calls OnApplicationQuit on every live behaviour (once).
  void NotifyQuit();

  // The scene manager (defined with it in engine/scene); core's own code uses the scene host.
  SceneManager& scenes();
  SceneHost& sceneHost() { return *scenes_; }
  // Adds a module's loop hooks, in the order added; a second add under the same name replaces the first.
  static void AddModule(const EngineModule& module);
  Clock& clock() { return *clock_; }
  long long frame() const { return Time::s.frameCount; }

  // Hooks run after LateUpdate, before the render pass, in the order of adding (the UI's per-frame rebuilds).
  int AddAfterUpdateHook(std::function<void()> hook);
  void RemoveAfterUpdateHook(int id);
  // Hooks run in the render pass, after the after-update hooks, in the order of adding.
  int AddRenderHook(std::function<void()> hook);
  void RemoveRenderHook(int id);
  // Hooks run first thing each frame (input feeders, pollers).
  int AddFrameStartHook(std::function<void()> hook);
  void RemoveFrameStartHook(int id);

  // A system of another engine module that every engine runs each frame after Update and the frame
  // routines, before LateUpdate (the animators' pass), in the order of adding. Added once per process.
  static void AddUpdateSystem(void (*system)());

  // Lifecycle plumbing used by GameObject and Component.
  void Awaken(GameObject* go);  // Awake and OnEnable down the tree, for objects that are active
  void WakeComponent(Component* c);
  void OnBecameActive(GameObject* go);
  void OnBecameInactive(GameObject* go);
  void EnableBehaviour(Behaviour* b);
  void DisableBehaviour(Behaviour* b);
  void DestroyLater(Object* obj, float delay);
  void DestroyComponentNow(Component* c);
  void DestroyGameObjectNow(GameObject* go);
  // Invokes a callback, logging any exception with its text.
  template <class F>
  void Guard(F&& f);

  // Frame routines.
  Coroutine StartRoutine(ScriptBehaviour* owner, Routine routine);
  void StopRoutine(const Coroutine& c);
  void StopRoutinesOf(ScriptBehaviour* owner);
  size_t runningRoutines() const;

  static void LogCurrentException(const char* where);

 private:
  enum Phase { kFixed = 0, kUpdate = 1, kLate = 2, kGui = 3 };
  void RunFrame();
  void RunList(Phase phase);
  void AddToLists(ScriptBehaviour* b);
  void RemoveFromLists(ScriptBehaviour* b);
  void RunStarts();
  void ResumeRoutines(WaitKind kind);
  std::vector<RoutineState*>& ListAt(uint8_t id) { return id < 3 ? waiting_[id] : newRoutines_; }
  void Put(uint8_t id, RoutineState* s);
  void Park(RoutineState* s);
  void Finish(RoutineState& s);
  void Stop(RoutineState& s);
  bool Resume(RoutineState& s);
  void EndAfterResume(RoutineState& s);
  bool WaitOver(RoutineState& s, WaitKind phase);
  void ProcessDestroys();
  void AdvanceTime();

  static Engine* current_;
  EngineOptions options_;
  std::shared_ptr<Clock> clock_;
  std::unique_ptr<SceneHost> scenes_;
  std::vector<ScriptBehaviour*> lists_[4];
  // Beside each list entry: 1 once its component has started. A pass reads these bytes instead of each
  // component's own flag, which lies on a cache line of the object that the call does not need.
  std::vector<std::uint8_t> listStarted_[4];
  bool listDirty_[4] = {false, false, false, false};
  std::vector<Ref<ScriptBehaviour>> startQueue_;
  // Frame waits, fixed-step waits, end-of-frame waits; then the routines parked during a pass (list 3).
  // Each routine knows its list and index, so a routine that ends leaves a null entry behind at once and
  // a pass never reads the state of a routine that is gone.
  std::vector<RoutineState*> waiting_[3];
  std::vector<RoutineState*> newRoutines_;
  // The routines inside a resume: the one the frame pass resumes, and those resumed one by one (a routine
  // may start another, which runs at once), innermost last. Kept here rather than as a flag in each
  // frame: stores into the frame around its resume cost more than the resume itself on some processors,
  // and the pass only stores its pointer, so no frame waits on the one before.
  RoutineState* passResuming_ = nullptr;
  std::vector<RoutineState*> resumingNow_;
  bool IsResuming(const RoutineState& s) const;
  struct Deferred {
    Ref<Object> obj;
    double at;
  };
  std::vector<Deferred> destroys_;
  // One list of hooks. A hook may add or remove hooks while the list runs: one added then runs from the
  // next pass on, one removed is skipped at once; the list allocates nothing per pass.
  struct HookList {
    std::vector<std::pair<int, std::shared_ptr<std::function<void()>>>> hooks;
    bool running = false;
    bool dirty = false;
    int Add(int id, std::function<void()> hook);
    void Remove(int id);
    void Run(Engine& e);
  };
  HookList frameStartHooks_, afterUpdateHooks_, renderHooks_;
  int nextHookId_ = 1;
  double lastClock_ = 0;
  double fixedAccumulator_ = 0;
  bool quitNotified_ = false;
  bool resuming_ = false;
  bool inStep_ = false;

  friend class SceneManager;
};

template <class F>
void Engine::Guard(F&& f) {
  try {
    f();
  } catch (...) {
    LogCurrentException("");
  }
}

}  // namespace engine
