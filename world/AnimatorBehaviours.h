#pragma once
// Behaviours for animator states, set on the states of a controller: timed events inside a state, events
// on entering and leaving it, parameters set and triggers reset on entering and leaving, and a component
// that copies parameters from one animator to another.
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/RecordFields.h"
#include "world/AnimatorEvents.h"

namespace Kestra {

// An event at a normalised time of a state; triggeredTime is the state time it last fired at (-1 after
// the state entered).
struct TimelineEvent {
  float normalizedTime = 0;
  AnimatorAction action;
  float triggeredTime = -1;
};

class AnimatorTimelineBehaviour : public engine::StateMachineBehaviour {
 public:
  std::vector<TimelineEvent> timelineEvents;

  void OnStateEnter(engine::Animator* animator, const engine::AnimatorStateInfo& info, int layer) override;
  void OnStateUpdate(engine::Animator* animator, const engine::AnimatorStateInfo& info, int layer) override;
};

class AnimatorStateBehaviour : public engine::StateMachineBehaviour {
 public:
  std::vector<AnimatorAction> enterActions;
  std::vector<AnimatorAction> exitActions;

  void OnStateEnter(engine::Animator* animator, const engine::AnimatorStateInfo& info, int layer) override;
  void OnStateExit(engine::Animator* animator, const engine::AnimatorStateInfo& info, int layer) override;
};

class AnimatorResetBehaviour : public engine::StateMachineBehaviour {
 public:
  std::vector<std::string> enterResets;
  std::vector<std::string> exitResets;

  void OnStateEnter(engine::Animator* animator, const engine::AnimatorStateInfo& info, int layer) override;
  void OnStateExit(engine::Animator* animator, const engine::AnimatorStateInfo& info, int layer) override;

 private:
  const std::vector<int>& Hashes(bool entering);  // the names hashed once, on first use
  std::vector<int> enterHashes_, exitHashes_;
  bool hashed_ = false;
};

// One parameter to set: its name (hashed once, on first use) and the value.
template <class V>
struct AnimatorParam {
  std::string name;
  int nameHash = 0;
  V data{};
};
struct AnimatorRandomIntParam {
  std::string name;
  int nameHash = 0;
  std::vector<int> ranNum;
};

// Sets its enter records' parameters on entering the state, its exit records' on leaving it.
template <class Record>
class AnimatorParamBehaviour : public engine::StateMachineBehaviour {
 public:
  std::vector<Record> enterSets;
  std::vector<Record> exitSets;
  bool enterSetsInited = false;
  bool exitSetsInited = false;

  void OnStateEnter(engine::Animator* animator, const engine::AnimatorStateInfo&, int) override {
    Run(animator, enterSets, enterSetsInited);
  }
  void OnStateExit(engine::Animator* animator, const engine::AnimatorStateInfo&, int) override {
    Run(animator, exitSets, exitSetsInited);
  }

 protected:
  virtual void Apply(engine::Animator* animator, const Record& record) = 0;

 private:
  void Run(engine::Animator* animator, std::vector<Record>& records, bool& inited) {
    if (!inited) {
      for (Record& r : records) r.nameHash = engine::Animator::StringToHash(r.name);
      inited = true;
    }
    for (const Record& r : records) Apply(animator, r);
  }
};

class AnimatorBoolBehaviour final : public AnimatorParamBehaviour<AnimatorParam<bool>> {
 protected:
  void Apply(engine::Animator* a, const AnimatorParam<bool>& r) override { a->SetBool(r.nameHash, r.data); }
};
class AnimatorFloatBehaviour final : public AnimatorParamBehaviour<AnimatorParam<float>> {
 protected:
  void Apply(engine::Animator* a, const AnimatorParam<float>& r) override { a->SetFloat(r.nameHash, r.data); }
};
class AnimatorIntBehaviour final : public AnimatorParamBehaviour<AnimatorParam<int>> {
 protected:
  void Apply(engine::Animator* a, const AnimatorParam<int>& r) override { a->SetInteger(r.nameHash, r.data); }
};
// Sets the integer to an element of ranNum chosen uniformly at random; an empty list sets nothing.
class AnimatorRandomIntBehaviour final : public AnimatorParamBehaviour<AnimatorRandomIntParam> {
 protected:
  void Apply(engine::Animator* a, const AnimatorRandomIntParam& r) override;
};
// true sets the trigger, false resets it.
class AnimatorTriggerBehaviour final : public AnimatorParamBehaviour<AnimatorParam<bool>> {
 protected:
  void Apply(engine::Animator* a, const AnimatorParam<bool>& r) override {
    if (r.data)
      a->SetTrigger(r.nameHash);
    else
      a->ResetTrigger(r.nameHash);
  }
};

// Copies the listed parameters from source to its own animator every frame, when both exist.
class AnimatorSynchronizer : public engine::ScriptBehaviour {
 public:
  engine::Ref<engine::Animator> source;
  std::vector<std::string> booleanParams;
  std::vector<std::string> integerParams;
  std::vector<std::string> floatParams;

  void Awake() override;
  void Update() override;

 private:
  engine::Ref<engine::Animator> own_;
  std::vector<int> boolHashes_, intHashes_, floatHashes_;
};

}  // namespace Kestra

// The records in scene, template and controller files: {"eventName": ..., "eventParam": ...} and so on.
namespace engine {
KESTRA_RECORD_TRAITS(Kestra::AnimatorAction)
KESTRA_RECORD_TRAITS(Kestra::TimelineEvent)
KESTRA_RECORD_TRAITS(Kestra::AnimatorRandomIntParam)
}  // namespace engine
template <class V>
struct engine::FieldTraits<Kestra::AnimatorParam<V>> {
  static bool Read(const Json& j, Kestra::AnimatorParam<V>& out, FieldReader& r);
  static Json Write(const Kestra::AnimatorParam<V>& v, FieldWriter& w);
};
