#pragma once
// The triggers of an actor's data: each names an animation event and acts when the actor's animator raises
// it (with a matching parameter, after its delay): plays an effect or starts a flyer, plays a sound or a
// footstep, moves the character, slows time or shakes the camera. Plain records of the object template; a
// copy takes the settings only, never the registration or what is running.
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "assets/AssetID.h"
#include "engine/core/Object.h"
#include "engine/core/RecordFields.h"
#include "engine/core/Transform.h"
#include "engine/core/Serialization.h"
#include "engine/math/Math.h"
#include "world/ActorServices.h"
#include "world/AnimatorEvents.h"

namespace engine {
class Animator;
class GameObject;
class NavMeshAgent;
class Transform;
}  // namespace engine

namespace Kestra {

// A trigger's state at run time, as opposed to its settings: a copy of the trigger starts it afresh and an
// assignment to the trigger keeps the target's own, so that the triggers' default copies take the settings
// only. A scalar converts to its value and has its initial value in the type (an integer: not every
// compiler takes a float there); a class is the base.
template <class T, auto... Initial>
class RunState {
 public:
  RunState() = default;
  RunState(const RunState&) noexcept {}
  RunState& operator=(const RunState&) noexcept { return *this; }
  RunState& operator=(T v) noexcept {
    value_ = v;
    return *this;
  }
  RunState& operator-=(T v) noexcept {
    value_ -= v;
    return *this;
  }
  operator T() const noexcept { return value_; }

 private:
  T value_{Initial...};
};

// No constructors are taken from T: an assignment of anything that converts to T must reach T's.
template <class T>
  requires std::is_class_v<T>
class RunState<T> : public T {
 public:
  using T::operator=;
  RunState() = default;
  RunState(const RunState&) noexcept(std::is_nothrow_default_constructible_v<T>) : T() {}
  RunState& operator=(const RunState&) noexcept { return *this; }
};

class ActorEventTrigger {
 public:
  std::string eventName;
  std::string eventParam;  // empty: any parameter
  float delay = 0;

  ActorEventTrigger() = default;
  ActorEventTrigger(const ActorEventTrigger&) = default;
  ActorEventTrigger& operator=(const ActorEventTrigger&) = default;
  virtual ~ActorEventTrigger();

  // Once: a trigger already listening ignores later calls.
  virtual void Init(engine::Animator* animator);
  virtual void Destroy();
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void Update() {}
  virtual void OnEventTriggered() = 0;
  virtual void Reset() {}

  engine::Animator* animator() const { return animator_.Get(); }
  engine::Transform* cacheTransform() const { return cacheTransform_.Get(); }

 protected:
  // What the callbacks handed out (delayed firings among them) read the trigger through, as T: they may
  // outlive it, and then read null. Each trigger (a copy too) has its own.
  std::weak_ptr<ActorEventTrigger*> Self();
  template <class T>
  static T* Live(const std::weak_ptr<ActorEventTrigger*>& self) {
    auto p = self.lock();
    return p ? static_cast<T*>(*p) : nullptr;
  }
  // First in the destructor of a kind whose callbacks read its own members.
  void Disown() {
    if (self_) *self_ = nullptr;
  }

  RunState<engine::Ref<engine::Animator>> animator_;
  RunState<engine::Ref<engine::Transform>> cacheTransform_;

 private:
  void Fire(const std::string& param);
  RunState<AnimatorEventHandle> eventHandle_;
  // The name the handle is registered under: an assignment may change eventName meanwhile.
  RunState<std::string> listenedName_;
  RunState<std::shared_ptr<ActorEventTrigger*>> self_;
};

class ActorEffectTrigger : public ActorEventTrigger {
 public:
  enum class EffectType { Attach = 0, Flyer = 1, TargetFlyer = 2 };
  enum class ScaleType { WithParent = 0, One = 1 };
  enum class LayerType { DontCare = -2, FromParent = -1 };
  // (effect handle, event parameter, effect kind)
  using FlyerEvent = std::function<void(int, const std::string&, int)>;

  engine::Ref<engine::Transform> referenceNode;
  std::string referenceNodePath;
  bool isAttach = true;
  EffectType effectType = EffectType::Attach;
  ScaleType scaleType = ScaleType::WithParent;
  AssetID assetId;
  int effectId = 0;
  bool syncLoad = false;
  int layer = -2;
  engine::Ref<engine::GameObject> effectPrefab;

  ~ActorEffectTrigger() override;

  // Fixed on first read to a number no other trigger has.
  int handle();
  bool enabled() const { return m_Enable; }
  void SetEnable(bool v);
  void SetIgnoreFilter(bool v);
  bool ignoreFilter() const { return m_IgnoreEffectFilter; }
  bool isFilter() const { return m_FilterEffect && !m_IgnoreEffectFilter; }
  bool installed() const { return m_HasinstallRes; }
  size_t effectsOut() const { return effects.size(); }
  void PlayEffect(engine::Vector3 position);
  void LaunchFlyer(engine::Transform* target, std::function<void()> callback);
  void ListenFlyerEvent(FlyerEvent callback);
  void RefreshFilter();

  void Init(engine::Animator* animator) override;
  void Destroy() override;
  void OnEventTriggered() override;
  void Reset() override;

 private:
  void InstallRes();
  void UninstallRes();
  engine::GameObject* GetEffect();
  void ReleaseEffect(engine::GameObject* obj);
  engine::Transform* ReferenceNode();

  RunState<int, -1> m_Handle;
  RunState<bool> m_FilterEffect;
  RunState<bool> m_IgnoreEffectFilter;
  RunState<bool, true> m_Enable;
  RunState<bool> m_HasinstallRes;
  RunState<uint64_t> m_EffectManagerListener;
  RunState<FlyerEvent> m_FlyerEve;
  RunState<std::list<engine::Ref<engine::GameObject>>> effects;
};

class ActorSoundTrigger : public ActorEventTrigger {
 public:
  engine::Ref<engine::Object> audioItem;
  AssetID assetId;

  ~ActorSoundTrigger() override;
  size_t playing() const { return playingSounds.size(); }
  void StopAll();

  void Init(engine::Animator* animator) override;
  void Destroy() override;
  void OnDisable() override;
  void Update() override;
  void OnEventTriggered() override;

 private:
  void Load();
  RunState<std::vector<std::shared_ptr<ActorSound>>> playingSounds;
  RunState<uint64_t> m_EffectFlagEve;
};

class ActorMoveTrigger : public ActorEventTrigger {
 public:
  enum class MoveType { DirMove = 0, TargetMove = 1 };
  MoveType moveType = MoveType::DirMove;
  engine::Vector3 speed{0, 0, 0};
  float toTargetSpeed = 0;
  float time = 0;
  float stopDis = 0;
  RunState<float, -1> moveEndTime;

  RunState<engine::Ref<engine::NavMeshAgent>> moveAgent;
  RunState<std::function<engine::Vector3()>> targetPosGet;
  RunState<std::function<void(const std::string&)>> moveEndAction;

  engine::Vector3 moveDir() const { return moveDir_; }

  void Update() override;
  void OnEventTriggered() override;
  void Reset() override;

 private:
  void Step(engine::Vector3 offset, bool local);
  void EndMove();
  RunState<engine::Vector3> moveDir_;  // zero
};

class ActorHaltTrigger : public ActorEventTrigger {
 public:
  float haltTime = 0;
  float slowDown = 0;
  RunState<float, -1> leftTime;
  RunState<bool> isMainRole;

  ~ActorHaltTrigger() override;
  // How many halts of all actors are running now.
  static int Running();

  void Update() override;
  void OnEventTriggered() override;
  void Destroy() override;
  void Reset() override;

 private:
  void End();
};

class ActorCameraShakeTrigger : public ActorEventTrigger {
 public:
  float duration = 0.25f;
  float intensity = 0.05f;
  float times = 1;
  float amplitude = 1;
  RunState<bool> isMainRole;

  void OnEventTriggered() override;
  void Reset() override { isMainRole = false; }
};

class ActorFootstepTrigger : public ActorEventTrigger {
 public:
  engine::Ref<engine::Transform> footNode;
  engine::Vector2 footprintSize{0, 0};
  int footprintIndex = 0;
  bool footprintMirror = false;
  float footprintDuration = 0;
  float footprintFadeout = 0;
  engine::Ref<engine::Object> audioItem;

  void OnEventTriggered() override;
};

}  // namespace Kestra

namespace engine {
KESTRA_RECORD_TRAITS(Kestra::ActorEffectTrigger)
KESTRA_RECORD_TRAITS(Kestra::ActorSoundTrigger)
KESTRA_RECORD_TRAITS(Kestra::ActorMoveTrigger)
KESTRA_RECORD_TRAITS(Kestra::ActorHaltTrigger)
KESTRA_RECORD_TRAITS(Kestra::ActorCameraShakeTrigger)
KESTRA_RECORD_TRAITS(Kestra::ActorFootstepTrigger)
}  // namespace engine
