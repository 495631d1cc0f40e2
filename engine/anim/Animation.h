#pragma once
// The animation assets: clips (a length, a loop flag and named events; no curves, since nothing is drawn),
// animator controllers (parameters, then layers of states with clips, speeds, behaviours and transitions
// driven by the parameters) and override controllers (a controller with some of its clips swapped). They
// come from bundles as JSON documents (docs/animation-format.md) or are built in code; the Animator
// (Animator.h) plays them.
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/core/Object.h"

namespace engine {

class Animator;
class AnimationClip;

// The engine's name hash of states, parameters, layers and tags.
int AnimatorStringToHash(const std::string& name);

// What the animator reports of one playing state.
struct AnimatorStateInfo {
  int fullPathHash = 0;   // hash of "Layer.State"
  int shortNameHash = 0;  // hash of "State"
  int tagHash = 0;
  // Time in the state in lengths of its clip: the integer part counts the loops played. It goes on growing
  // past 1 in a state that does not loop.
  float normalizedTime = 0;
  float length = 0;  // seconds one pass of the state takes at its own speed
  float speed = 1;   // the state's speed
  float speedMultiplier = 1;  // the animator's speed
  bool loop = false;

  int nameHash() const { return fullPathHash; }
  // Whether name is the state's name or its full path ("Base Layer.Run").
  bool IsName(const std::string& name) const;
  bool IsTag(const std::string& tag) const;
};

// One event of a clip. The animator raises it when the clip's time passes `time` (seconds); the fields
// after intParameter are filled in then.
struct AnimationEvent {
  float time = 0;
  std::string functionName;
  std::string stringParameter;
  float floatParameter = 0;
  int intParameter = 0;

  AnimatorStateInfo animatorStateInfo;
  const AnimationClip* animationClip = nullptr;
  Animator* animator = nullptr;
};

// Components on an animator's object that take its clip events by name.
class AnimationEventReceiver {
 public:
  virtual ~AnimationEventReceiver() = default;
  virtual void OnAnimationEvent(const AnimationEvent& e) = 0;
};

class AnimationClip : public Object {
 public:
  // Seconds of one pass; a clip shorter than kMinClipLength plays as that long.
  float length = 1;
  bool isLooping = false;
  // Sorted by time (AddEvent keeps them so).
  const std::vector<AnimationEvent>& events() const { return events_; }
  void AddEvent(AnimationEvent e);

  static constexpr float kMinClipLength = 1e-3f;
  float playLength() const { return length < kMinClipLength ? kMinClipLength : length; }

 private:
  std::vector<AnimationEvent> events_;
};

// Placed on states; the animator of each object gets copies of its own, made through the type registry
// (so a behaviour type registers itself and its serialised fields with KESTRA_REGISTER_TYPE).
class StateMachineBehaviour : public ScriptableObject {
 public:
  virtual void OnStateEnter(Animator* animator, const AnimatorStateInfo& stateInfo, int layerIndex);
  virtual void OnStateUpdate(Animator* animator, const AnimatorStateInfo& stateInfo, int layerIndex);
  virtual void OnStateExit(Animator* animator, const AnimatorStateInfo& stateInfo, int layerIndex);

  // A copy of this behaviour's registered fields in a new instance of its type; null (logged) for a type
  // the registry cannot make.
  std::unique_ptr<StateMachineBehaviour> Clone() const;
};

enum class AnimatorControllerParameterType { Float = 1, Int = 3, Bool = 4, Trigger = 9 };
enum class AnimatorConditionMode { If = 1, IfNot = 2, Greater = 3, Less = 4, Equals = 6, NotEqual = 7 };

struct AnimatorControllerParameter {
  std::string name;
  int nameHash = 0;
  AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
  float defaultFloat = 0;
  int defaultInt = 0;
  bool defaultBool = false;
};

struct AnimatorCondition {
  AnimatorConditionMode mode = AnimatorConditionMode::If;
  int parameter = 0;  // index into the controller's parameters
  float threshold = 0;
};

struct AnimatorStateTransition {
  int destination = 0;  // index of a state of the same layer
  std::vector<AnimatorCondition> conditions;
  bool hasExitTime = false;
  float exitTime = 0.75f;     // normalised time of the source state
  float duration = 0.25f;     // seconds, or a fraction of the source state's length without hasFixedDuration
  bool hasFixedDuration = true;
  float offset = 0;           // normalised start time in the destination
  bool canTransitionToSelf = true;  // for transitions from any state
};

struct AnimatorState {
  std::string name;
  int nameHash = 0;
  int fullPathHash = 0;
  std::string tag;
  int tagHash = 0;
  Ref<AnimationClip> motion;  // none: the state lasts one second and does not loop
  float speed = 1;
  std::vector<AnimatorStateTransition> transitions;
  std::vector<std::unique_ptr<StateMachineBehaviour>> behaviours;  // the prototypes
};

struct AnimatorControllerLayer {
  std::string name;
  float defaultWeight = 1;
  int defaultState = 0;
  std::vector<AnimatorState> states;
  std::vector<AnimatorStateTransition> anyStateTransitions;
};

class AnimatorController;

// What an animator plays: a controller, or an override controller over one.
class RuntimeAnimatorController : public Object {
 public:
  // The controller whose state machine plays (itself, or the one an override controller is over).
  virtual const AnimatorController* stateMachine() const = 0;
  // The clip that plays where the state machine names original.
  virtual AnimationClip* Effective(AnimationClip* original) const { return original; }
  // Bumped whenever the clips that play change, so that animators refresh what they cached.
  virtual uint64_t clipsVersion() const { return 0; }
  // Every clip the controller plays, each once, in state order.
  std::vector<AnimationClip*> animationClips() const;
};

class AnimatorController final : public RuntimeAnimatorController {
 public:
  std::vector<AnimatorControllerParameter> parameters;
  std::vector<AnimatorControllerLayer> layers;

  const AnimatorController* stateMachine() const override { return this; }
  int FindParameter(int nameHash) const;
  // The state of a layer by name hash or full path hash; -1 when none.
  int FindState(int layer, int hash) const;
};

class AnimatorOverrideController final : public RuntimeAnimatorController {
 public:
  AnimatorOverrideController() = default;
  explicit AnimatorOverrideController(AnimatorController* base) : base_(base) {}

  AnimatorController* runtimeAnimatorController() const { return base_.Get(); }
  void set_runtimeAnimatorController(AnimatorController* c);
  const AnimatorController* stateMachine() const override { return base_.Get(); }
  AnimationClip* Effective(AnimationClip* original) const override;
  uint64_t clipsVersion() const override { return version_; }

  // The clip that plays for the base controller's clip of that name (its override, else the clip itself);
  // null when the base controller has no clip of that name.
  AnimationClip* GetClip(const std::string& originalName) const;
  // Plays clip wherever the base controller's clip of that name plays (null takes the override away);
  // false when the base controller has no clip of that name.
  bool SetClip(const std::string& originalName, AnimationClip* clip);
  int overridesCount() const { return static_cast<int>(overrides_.size()); }

 private:
  AnimationClip* FindOriginal(const std::string& name) const;
  Ref<AnimatorController> base_;
  std::vector<std::pair<Ref<AnimationClip>, Ref<AnimationClip>>> overrides_;  // original, override
  uint64_t version_ = 1;
};

}  // namespace engine
