#pragma once
// The animator: plays a controller's state machine on its object. Time advances once a frame in the
// animation pass of the player loop (after Update and the frame routines, before LateUpdate), by the frame
// time times `speed`. Per layer and pass:
//   1. a layer without a state enters its default state (or the state a Play or CrossFade asked for);
//      a queued Play or CrossFade takes effect now;
//   2. the playing state (and, inside a cross-fade, the one faded to) advance, raising the clip events
//      whose time they pass, once per pass of the clip, loop wraps included;
//   3. the state behaviours of each state that did not just enter get OnStateUpdate;
//   4. a cross-fade that has run its duration ends (the source state exits); otherwise the first transition
//      whose conditions hold (and whose exit time has come) starts: its triggers are consumed, the
//      destination enters, and with no duration the source exits at once.
// A state enters when a transition into it starts and exits when the transition out of it ends, so the
// destination's OnStateEnter comes before the source's OnStateExit. Disabling the animator (or its object)
// resets it: the next pass starts again from the default states with the parameters' default values.
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animation.h"
#include "engine/core/Component.h"

namespace engine {

class Animator : public ScriptBehaviour {
 public:
  static constexpr float kKeepTime = -std::numeric_limits<float>::infinity();
  // The most passes of a looping clip whose events one update raises; a longer step (a huge speed) raises
  // the events of its last passes only.
  static constexpr int kMaxEventPasses = 16;

  Animator();
  ~Animator() override;

  static int StringToHash(const std::string& name) { return AnimatorStringToHash(name); }

  // The controller as scenes and templates set it ("runtimeAnimatorController"); the animator takes a new one
  // when it wakes or at its next pass, or at once through set_runtimeAnimatorController.
  Ref<RuntimeAnimatorController> controller;
  RuntimeAnimatorController* runtimeAnimatorController() const { return controller.Get(); }
  // Takes the controller's parameters, states and a copy of its behaviours; the next pass starts afresh.
  void set_runtimeAnimatorController(RuntimeAnimatorController* c);
  float speed() const { return speed_; }
  void set_speed(float s) { speed_ = s; }

  // Parameters by name or hash. A missing parameter or one of another kind is logged as a warning and
  // reads as 0 / false.
  void SetFloat(const std::string& name, float v) { SetFloat(StringToHash(name), v, &name); }
  void SetFloat(int hash, float v, const std::string* name = nullptr);
  void SetInteger(const std::string& name, int v) { SetInteger(StringToHash(name), v, &name); }
  void SetInteger(int hash, int v, const std::string* name = nullptr);
  void SetBool(const std::string& name, bool v) { SetBool(StringToHash(name), v, &name); }
  void SetBool(int hash, bool v, const std::string* name = nullptr);
  void SetTrigger(const std::string& name) { SetTriggerValue(StringToHash(name), true, &name); }
  void SetTrigger(int hash) { SetTriggerValue(hash, true, nullptr); }
  void ResetTrigger(const std::string& name) { SetTriggerValue(StringToHash(name), false, &name); }
  void ResetTrigger(int hash) { SetTriggerValue(hash, false, nullptr); }
  float GetFloat(const std::string& name) const { return GetFloat(StringToHash(name), &name); }
  float GetFloat(int hash, const std::string* name = nullptr) const;
  int GetInteger(const std::string& name) const { return GetInteger(StringToHash(name), &name); }
  int GetInteger(int hash, const std::string* name = nullptr) const;
  bool GetBool(const std::string& name) const { return GetBool(StringToHash(name), &name); }
  bool GetBool(int hash, const std::string* name = nullptr) const;
  int parameterCount() const { return static_cast<int>(params_.size()); }
  // The parameter's description; an index out of range gives an empty one.
  AnimatorControllerParameter GetParameter(int index) const;

  // Goes to the state at the next pass. layer -1: the first layer that has it. normalizedTime kKeepTime:
  // from the start, or nothing when the state already plays. An unknown state is logged as a warning.
  void Play(const std::string& stateName, int layer = -1, float normalizedTime = kKeepTime);
  void Play(int stateHash, int layer = -1, float normalizedTime = kKeepTime);
  // Fades to the state at the next pass over a fraction of the playing state's length (CrossFade) or over
  // seconds (CrossFadeInFixedTime), starting it at the offset (normalised; kKeepTime: 0).
  void CrossFade(const std::string& stateName, float normalizedDuration, int layer = -1,
                 float normalizedOffset = kKeepTime);
  void CrossFade(int stateHash, float normalizedDuration, int layer = -1, float normalizedOffset = kKeepTime);
  void CrossFadeInFixedTime(const std::string& stateName, float seconds, int layer = -1,
                            float normalizedOffset = kKeepTime);
  void CrossFadeInFixedTime(int stateHash, float seconds, int layer = -1, float normalizedOffset = kKeepTime);

  // The playing state of a layer; the state faded to (or an empty info outside a cross-fade).
  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
  AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
  bool IsInTransition(int layer) const;
  bool HasState(int layer, int stateHash) const;
  int layerCount() const { return static_cast<int>(layers_.size()); }
  int GetLayerIndex(const std::string& layerName) const;
  std::string GetLayerName(int layer) const;
  float GetLayerWeight(int layer) const;
  void SetLayerWeight(int layer, float weight);

  // This animator's copies of the state behaviours, in layer and state order.
  const std::vector<std::unique_ptr<StateMachineBehaviour>>& behaviours() const { return behaviours_; }
  template <class T>
  T* GetBehaviour() const {
    for (auto& b : behaviours_)
      if (auto* t = dynamic_cast<T*>(b.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetBehaviours() const {
    std::vector<T*> out;
    for (auto& b : behaviours_)
      if (auto* t = dynamic_cast<T*>(b.get())) out.push_back(t);
    return out;
  }

  // Advances by deltaTime seconds (times speed) now, as the animation pass does each frame.
  void Step(float deltaTime);
  // Back to the default states and parameter values at the next pass.
  void Rebind();

  // The animation pass of the player loop: every enabled animator of an active object, in the order they
  // were enabled. Registered with the player loop when the Animator type registers.
  static void AnimatePass();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  struct Param {
    int hash;
    AnimatorControllerParameterType type;
    float f;
    int i;
    bool b;
  };
  struct Slot {  // one playing state of a layer
    int state = -1;
    float time = 0;       // normalised, counting loops
    bool fresh = false;   // not advanced since it entered: its first advance includes its start time
    bool entered = false; // entered during this pass
  };
  struct Command {
    bool active = false;
    bool fade = false;
    bool fixedDuration = false;
    int state = -1;
    float duration = 0;
    float time = kKeepTime;
  };
  struct Layer {
    Slot current, next;
    bool inTransition = false;
    float elapsed = 0, duration = 0;  // seconds of the cross-fade
    float weight = 1;
    Command command;
    std::vector<std::vector<int>> stateBehaviours;  // per state: indices into behaviours_
    std::vector<Ref<AnimationClip>> clips;          // per state: the clip that plays
  };

  enum class Callback { Enter, Update, Exit };
  void Bind();
  void ResetState();
  void RefreshClips();
  Param* FindParam(int hash, AnimatorControllerParameterType type, const std::string* name, const char* op);
  const Param* FindParam(int hash, AnimatorControllerParameterType type, const std::string* name,
                         const char* op) const;
  void SetTriggerValue(int hash, bool v, const std::string* name);
  void Queue(int stateHash, const std::string* name, int layer, Command c, const char* op);
  // The steps of a pass return false once a callback destroyed, disabled, reset or rebound the animator:
  // the pass then stops without touching it again.
  bool Still(const Ref<Animator>& self, uint64_t generation) const;
  bool Notify(int index, int state, Callback which, const AnimatorStateInfo& info);
  bool UpdateLayer(int index, float dt);
  bool ApplyCommand(int index);
  bool Enter(int index, Slot& slot, int state, float time);
  bool Exit(int index, const Slot& slot);
  bool EndTransition(int index);
  bool BeginFade(int index, int state, float seconds, float offset);
  bool StartTransition(int index, const AnimatorStateTransition& t);
  void Advance(int index, Slot& slot, float dt, bool& alive);
  bool RaiseClipEvents(int index, const Slot& slot, float from, float to, bool withStart);
  bool ConditionsHold(const AnimatorStateTransition& t) const;
  bool ExitTimeCame(const AnimatorStateTransition& t, const Layer& layer, float from) const;
  const AnimatorStateTransition* PickTransition(const Layer& layer, float from) const;
  AnimatorStateInfo Info(int index, const Slot& slot) const;
  float StateLength(int index, int state) const;  // seconds of one pass at the state's speed
  const AnimatorState& StateAt(int index, int state) const;

  bool BindIfChanged();
  // What was bound last, held weakly: a controller destroyed and another made at its address is a change.
  Ref<RuntimeAnimatorController> bound_;
  Ref<AnimatorController> boundMachine_;
  const AnimatorController* machine_ = nullptr;  // boundMachine_'s, while it lives
  uint64_t clipsVersion_ = 0;
  float speed_ = 1;
  std::vector<Param> params_;
  std::vector<Layer> layers_;
  std::vector<std::unique_ptr<StateMachineBehaviour>> behaviours_;
  // Behaviours of a controller swapped during a pass, freed when the pass is over.
  std::vector<std::unique_ptr<StateMachineBehaviour>> retired_;
  uint64_t generation_ = 0;  // bumped by every bind
  int inStep_ = 0;
  bool needsReset_ = true;
  int passSlot_ = -1;  // index in the animation pass's list while enabled
};

}  // namespace engine
