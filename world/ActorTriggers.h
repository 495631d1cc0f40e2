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
#include <vector>

#include "assets/AssetID.h"
#include "engine/core/Object.h"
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

class ActorEventTrigger {
 public:
  std::string eventName;
  std::string eventParam;  // empty: any parameter
  float delay = 0;

  ActorEventTrigger() = default;
  ActorEventTrigger(const ActorEventTrigger& o) : eventName(o.eventName), eventParam(o.eventParam), delay(o.delay) {}
  ActorEventTrigger& operator=(const ActorEventTrigger& o);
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
  engine::Ref<engine::Animator> animator_;
  engine::Ref<engine::Transform> cacheTransform_;

 private:
  void Fire(const std::string& param);
  AnimatorEventHandle eventHandle_;
  // Read by delayed firings, so that one outliving the trigger does nothing.
  std::shared_ptr<ActorEventTrigger*> self_;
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

  ActorEffectTrigger() = default;
  ActorEffectTrigger(const ActorEffectTrigger& o);
  ActorEffectTrigger& operator=(const ActorEffectTrigger& o);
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

  int m_Handle = -1;
  bool m_FilterEffect = false;
  bool m_IgnoreEffectFilter = false;
  bool m_Enable = true;
  bool m_HasinstallRes = false;
  uint64_t m_EffectManagerListener = 0;
  FlyerEvent m_FlyerEve;
  std::list<engine::Ref<engine::GameObject>> effects;
  // What the callbacks handed out read the trigger through; each trigger (a copy too) has its own.
  std::shared_ptr<ActorEffectTrigger*> token_ = std::make_shared<ActorEffectTrigger*>(this);
};

class ActorSoundTrigger : public ActorEventTrigger {
 public:
  engine::Ref<engine::Object> audioItem;
  AssetID assetId;

  ActorSoundTrigger() = default;
  ActorSoundTrigger(const ActorSoundTrigger& o)
      : ActorEventTrigger(o), audioItem(o.audioItem), assetId(o.assetId) {}
  ActorSoundTrigger& operator=(const ActorSoundTrigger& o);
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
  std::vector<std::shared_ptr<ActorSound>> playingSounds;
  uint64_t m_EffectFlagEve = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class ActorMoveTrigger : public ActorEventTrigger {
 public:
  enum class MoveType { DirMove = 0, TargetMove = 1 };
  MoveType moveType = MoveType::DirMove;
  engine::Vector3 speed{0, 0, 0};
  float toTargetSpeed = 0;
  float time = 0;
  float stopDis = 0;
  float moveEndTime = -1;

  engine::Ref<engine::NavMeshAgent> moveAgent;
  std::function<engine::Vector3()> targetPosGet;
  std::function<void(const std::string&)> moveEndAction;

  ActorMoveTrigger() = default;
  ActorMoveTrigger(const ActorMoveTrigger& o)
      : ActorEventTrigger(o), moveType(o.moveType), speed(o.speed), toTargetSpeed(o.toTargetSpeed), time(o.time),
        stopDis(o.stopDis) {}
  ActorMoveTrigger& operator=(const ActorMoveTrigger& o);
  engine::Vector3 moveDir() const { return moveDir_; }

  void Update() override;
  void OnEventTriggered() override;
  void Reset() override;

 private:
  void Step(engine::Vector3 offset, bool local);
  void EndMove();
  engine::Vector3 moveDir_{0, 0, 0};
};

class ActorHaltTrigger : public ActorEventTrigger {
 public:
  float haltTime = 0;
  float slowDown = 0;
  float leftTime = -1;
  bool isMainRole = false;

  ActorHaltTrigger() = default;
  ActorHaltTrigger(const ActorHaltTrigger& o) : ActorEventTrigger(o), haltTime(o.haltTime), slowDown(o.slowDown) {}
  ActorHaltTrigger& operator=(const ActorHaltTrigger& o);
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
  bool isMainRole = false;

  ActorCameraShakeTrigger() = default;
  ActorCameraShakeTrigger(const ActorCameraShakeTrigger& o)
      : ActorEventTrigger(o), duration(o.duration), intensity(o.intensity), times(o.times), amplitude(o.amplitude) {}
  ActorCameraShakeTrigger& operator=(const ActorCameraShakeTrigger& o);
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

#define KESTRA_TRIGGER_TRAITS(T)                                           \
  template <>                                                              \
  struct engine::FieldTraits<T> {                                          \
    static bool Read(const Json& j, T& out, FieldReader& r);               \
    static Json Write(const T& v, FieldWriter& w);                         \
  };
KESTRA_TRIGGER_TRAITS(Kestra::ActorEffectTrigger)
KESTRA_TRIGGER_TRAITS(Kestra::ActorSoundTrigger)
KESTRA_TRIGGER_TRAITS(Kestra::ActorMoveTrigger)
KESTRA_TRIGGER_TRAITS(Kestra::ActorHaltTrigger)
KESTRA_TRIGGER_TRAITS(Kestra::ActorCameraShakeTrigger)
KESTRA_TRIGGER_TRAITS(Kestra::ActorFootstepTrigger)
#undef KESTRA_TRIGGER_TRAITS
