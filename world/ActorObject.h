/*
 * Declares two layers: a base that holds one actor's triggers in a vector per kind, and the actor,
 * which overrides the base's setters and play calls so that a caller holding only a base pointer
 * still reaches the actor's wider handling. The actor also remembers each setting in a field of
 * its own, since a set merged later has to receive it. A flat class of static functions closes the
 * file and offers the same operations to Lua with the actor as first argument.
 */
#pragma once
// The character that scripts drive: its trigger data (animation-event triggers, hurt effects, timeline event
// overrides), its anchor points, and other trigger sets merged in under a key (a weapon, a mount). Every
// setting made on the actor reaches its own data and every merged set, and is replayed onto a set merged later.
#include <functional>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "assets/AssetID.h"
#include "engine/core/Component.h"
#include "engine/core/RecordFields.h"
#include "engine/lua/LuaValue.h"
#include "world/ActorTriggers.h"

namespace engine {
class Animator;
class NavMeshAgent;
}  // namespace engine

namespace Kestra {
class AnimatorTimelineBehaviour;

struct TimelineEventOverride {
  std::string EventName;
  std::string EventParam;
  float NormalizedTime = 0;
};

// EffectId 0 doubles as "no record", because GetHurtEffect answers a failed search with an empty
// one; a usable entry needs another number.
struct HurtEffect {
  std::string SkillAction;
  AssetID AssetId;
  int EffectId = 0;
  bool FilterEfect = false;
  bool HasLoaded = false;
};

// Scripts pass these as plain ints through ActorObjectFunction::InitDataType, so the numbers are
// part of that interface: 3 selects the camera shakes. Their order matches that of ForEachTrigger.
enum class InitType { None = 0, Effect = 1, Halt = 2, CameraShake = 3, Sound = 4, Footstep = 5, Move = 6 };

class ActorObjectData : public engine::ScriptBehaviour {
 public:
  using FlyerEvent = ActorEffectTrigger::FlyerEvent;
  using TargetPosGet = std::function<engine::Vector3()>;
  using MoveEndAction = std::function<void(const std::string&)>;

  float height = 2;
  float radius = 0.5f;
  // Fill this and the vectors below before the triggers are initialised. Growing a vector copies
  // its elements, and a copied trigger starts with fresh run-time state, so triggers that were
  // listening would be destroyed and replaced by ones that hear nothing.
  std::vector<ActorEffectTrigger> effects;
  std::vector<ActorHaltTrigger> halts;
  std::vector<ActorCameraShakeTrigger> cameraShakes;
  std::vector<ActorSoundTrigger> sounds;
  std::vector<ActorFootstepTrigger> footsteps;
  std::vector<ActorMoveTrigger> moves;
  std::vector<TimelineEventOverride> timelineEventOverride;
  std::vector<HurtEffect> hurtEffects;
  std::vector<AnimatorTimelineBehaviour*> timelineBehaviours;

  // A trigger that already listens keeps its first animator; to move it to another one, destroy it
  // first.
  void InitData(engine::Animator* animator);
  virtual void InitDataType(InitType type, engine::Animator* animator);
  // Running halts and moves advance only in their triggers' Update. A halt that gets no more
  // updates keeps time slowed until it is reset or destroyed.
  void UpdateData();
  // A trigger's Reset drops script callbacks and flags but keeps its animator registration;
  // Destroy takes that back.
  void ResetData();
  // Unregisters the pools of the loaded hurt effects, then destroys every trigger.
  void DestroyData();
  // Halts and camera shakes ignore their events without this flag. Unlike its neighbours this is
  // not virtual: called on an actor it runs the base version, while the actor's own entry is
  // SetIsMainRole.
  void SetMainRole(bool v);
  virtual void ListenFlyerEvent(FlyerEvent callback);
  virtual void SetEffectShowEnable(bool v);
  virtual void SetIgnoreEffectFilter(bool v);
  virtual void SetMoveTargetPosGet(TargetPosGet f);
  virtual void SetMoveEndAction(MoveEndAction f);
  virtual void SetMoveAgent(engine::NavMeshAgent* agent);
  virtual bool PlayEffect(int handle, engine::Vector3 position);
  // The handle is the first argument a FlyerEvent callback received. Handles are unique across
  // triggers, so the number alone identifies one effect among the actor's own and merged sets.
  virtual bool LaunchFlyer(int handle, engine::Transform* target, std::function<void()> callback);
  // The first record of that skill action; an empty one (EffectId 0) when none.
  HurtEffect GetHurtEffect(const std::string& skillAction) const;
  void PreloadHurtEffect(bool ignoreEffectFilter);
  void RefreshHurtEffectFilter();
  void OnEnableChange(bool enable);

  // Every trigger, in the order effects, halts, camera shakes, sounds, footsteps, moves.
  template <class F>
  void ForEachTrigger(F&& f);

 private:
  ActorEffectTrigger* FindEffect(int handle);
};

class ActorObject : public ActorObjectData {
 public:
  bool autoInit = false;
  engine::Ref<engine::Transform> topPoint, centerPoint, bottomPoint;

  engine::Transform* TopPoint() const { return topPoint.Get(); }
  engine::Transform* CenterPoint() const { return centerPoint.Get(); }
  engine::Transform* BottomPoint() const { return bottomPoint.Get(); }
  float Radius() const { return radius; }
  bool IsMainRole() const { return isMainRole_; }
  void SetIsMainRole(bool v);
  bool effectEnable() const { return m_EffectEnable; }
  bool ignoreEffectFilter() const { return m_IgnoreEffectFilter; }
  engine::Animator* animator() const { return animator_.Get(); }
  size_t mergedCount() const { return m_DynamicDataList.size(); }
  ActorObjectData* merged(const std::string& key) const;
  size_t playedHurtCount() const { return playedHurtEffects.size(); }

  void Init();
  void CombineData(const std::string& key, ActorObjectData* data);
  void ClearData(const std::string& key = {});
  void ListenFlyerEvent(FlyerEvent callback) override;
  void SetEffectShowEnable(bool v) override;
  void SetIgnoreEffectFilter(bool v) override;
  void SetMoveTargetPosGet(TargetPosGet f) override;
  void SetMoveEndAction(MoveEndAction f) override;
  void SetMoveAgent(engine::NavMeshAgent* agent) override;
  bool PlayEffect(int handle, engine::Vector3 position) override;
  bool LaunchFlyer(int handle, engine::Transform* target, std::function<void()> callback) override;
  void InitDataType(InitType type, engine::Animator* animator) override;
  void PlayHurt(const std::string& skillAction, engine::Transform* hurtPoint);
  void PlayHurt(const std::string& skillAction, engine::Vector3 position);
  void Reset();

  static void SetDefaultHurtEff(int effId, bool filterEff);
  // One mutable record shared by all actors: a change made through this reference affects every
  // one of them.
  static HurtEffect& DefaultHurtEff();

  void Awake() override;
  void Update() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  template <class F>
  void ForAllData(F&& f);
  void RefreshFilters();
  void PrepareHurtEffects();

  engine::Ref<engine::Animator> animator_;
  engine::Ref<engine::Transform> cacheTransform_;
  bool isMainRole_ = false;
  // This default and the next equal those of a new effect trigger, so replaying untouched settings
  // onto a new set changes nothing.
  bool m_EffectEnable = true;
  bool m_IgnoreEffectFilter = false;
  bool m_HasInited = false;
  FlyerEvent m_FlyerEvent;
  TargetPosGet m_MoveTargetFunc;
  MoveEndAction m_MoveEndAction;
  engine::Ref<engine::NavMeshAgent> m_MoveAgent;
  uint64_t m_EffectManagerListener = 0;
  std::list<engine::Ref<engine::GameObject>> playedHurtEffects;
  // Change the map and the list together: mergedCount reads the list alone and would be wrong
  // after an edit to the map only.
  std::map<std::string, engine::Ref<ActorObjectData>> m_DynamicData;
  std::list<engine::Ref<ActorObjectData>> m_DynamicDataList;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Kestra

namespace Velk {

// Flags arrive as ints, callbacks as Lua function references, and the anchor points leave as game
// objects instead of transforms.
class ActorObjectFunction {
 public:
  using Actor = Kestra::ActorObject;
  static void SetDefaultHurtEff(int effId, int isFilter);
  static void PlayHurt(Actor* actor, const std::string& actionName, engine::Vector3 position);
  static void ListenFlyerEvent(Actor* actor, engine::LuaFunctionRef function);
  static void LaunchFlyer(Actor* actor, int flyerHandle, engine::GameObject* target, engine::LuaFunctionRef function);
  static void SetMoveTargetPosGet(Actor* actor, engine::LuaFunctionRef function);
  static void SetMoveEndAction(Actor* actor, engine::LuaFunctionRef function);
  static void SetMoveAgent(Actor* actor, engine::NavMeshAgent* agent);
  static void PlayEffect(Actor* actor, int handle, engine::Vector3 position);
  static void Init(Actor* actor);
  static void CombineData(Actor* actor, const std::string& key, engine::GameObject* obj);
  static void ClearData(Actor* actor, const std::string& key);
  static void SetEffectShowEnable(Actor* actor, int v);
  static void SetIgnoreEffectFilter(Actor* actor, int v);
  static void SetMainRole(Actor* actor, int v);
  static void Reset(Actor* actor);
  // Takes the base type, so the virtual call serves an actor and a merged set alike.
  static void InitDataType(Kestra::ActorObjectData* data, int type);
  static engine::GameObject* GetCenterPoint(Actor* actor);
  static engine::GameObject* GetTopPoint(Actor* actor);
  static engine::GameObject* GetBottomPoint(Actor* actor);
  static float GetRadius(Actor* actor);
  static void ChangeAction(Actor* actor, int state);
};

}  // namespace Velk

namespace engine {
KESTRA_RECORD_TRAITS(Kestra::TimelineEventOverride)
KESTRA_RECORD_TRAITS(Kestra::HurtEffect)
}  // namespace engine
