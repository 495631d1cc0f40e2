/*
 * Runs an actor's triggers (effects, halts, camera shakes, sounds, footsteps, moves) and its hurt
 * effects. The actor is itself one data set and can merge more under string keys; settings and
 * updates go to its own set first, then to the merged ones. Init binds the triggers to the
 * animator, works out which hurt effects are filtered by weight and registers pools for the rest;
 * PlayHurt later draws from those pools. CombineData hands the actor's current settings to a new
 * set, while ClearData and OnDestroy give pools back. The functions near the end adapt all this to
 * scripts.
 */
#include "world/ActorObject.h"

#include <glm/geometric.hpp>

#include "assets/AssetIDField.h"
#include "assets/GameObjectPool.h"
#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/RecordFields.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/nav/NavMeshAgent.h"
#include "world/AnimatorBehaviours.h"

namespace Kestra {
namespace {
// The hooks in here may be unset, so each is tested before it is called.
ActorServices& S() { return ActorServices::Get(); }
}  // namespace

// ---- The data ----

template <class F>
void ActorObjectData::ForEachTrigger(F&& f) {
  // Init, Update, Reset and Destroy reach the triggers through this list alone; a new kind of
  // trigger has to be added here and in InitDataType.
  for (auto& t : effects) f(t);
  for (auto& t : halts) f(t);
  for (auto& t : cameraShakes) f(t);
  for (auto& t : sounds) f(t);
  for (auto& t : footsteps) f(t);
  for (auto& t : moves) f(t);
}

void ActorObjectData::InitData(engine::Animator* animator) {
  ForEachTrigger([animator](ActorEventTrigger& t) { t.Init(animator); });
  // Looked up only while the list is empty, so a repeated InitData keeps the behaviours found
  // first.
  if (timelineBehaviours.empty() && animator) timelineBehaviours = animator->GetBehaviours<AnimatorTimelineBehaviour>();
  for (AnimatorTimelineBehaviour* b : timelineBehaviours) {
    if (!b) continue;
    for (TimelineEvent& e : b->timelineEvents) {
      for (const TimelineEventOverride& o : timelineEventOverride) {
        // Name and parameter must both match, and the first match wins: of two overrides for the
        // same event with times 0.4 and 0.6, the event gets 0.4.
        if (o.EventName == e.action.eventName && o.EventParam == e.action.eventParam) {
          e.normalizedTime = o.NormalizedTime;
          break;
        }
      }
    }
  }
}

// Inits the triggers of one kind only; timeline overrides are applied by InitData, not here.
void ActorObjectData::InitDataType(InitType type, engine::Animator* animator) {
  auto init = [animator](auto& list) {
    for (auto& t : list) t.Init(animator);
  };
  switch (type) {
    case InitType::Effect: init(effects); break;
    case InitType::Halt: init(halts); break;
    case InitType::CameraShake: init(cameraShakes); break;
    case InitType::Sound: init(sounds); break;
    case InitType::Footstep: init(footsteps); break;
    case InitType::Move: init(moves); break;
    // Scripts pass the type as a plain integer, so values outside the enum can arrive; they do
    // nothing.
    default: break;
  }
}

void ActorObjectData::UpdateData() {
  ForEachTrigger([](ActorEventTrigger& t) { t.Update(); });
}

void ActorObjectData::ResetData() {
  ForEachTrigger([](ActorEventTrigger& t) { t.Reset(); });
}

void ActorObjectData::DestroyData() {
  Velk::GameObjectPool* pool = Velk::GameObjectPool::Singleton();
  for (HurtEffect& h : hurtEffects) {
    // Only records that were marked as loaded are unregistered, and the flag is cleared, so a
    // second DestroyData doesn't unregister the same pool again.
    if (h.HasLoaded && pool) pool->UnregisterPool(h.AssetId);
    h.HasLoaded = false;
  }
  ForEachTrigger([](ActorEventTrigger& t) { t.Destroy(); });
}

// Of the trigger kinds, only halts and camera shakes carry this flag.
void ActorObjectData::SetMainRole(bool v) {
  for (auto& t : halts) t.isMainRole = v;
  for (auto& t : cameraShakes) t.isMainRole = v;
}

void ActorObjectData::ListenFlyerEvent(FlyerEvent callback) {
  for (auto& t : effects) t.ListenFlyerEvent(callback);
}

void ActorObjectData::SetEffectShowEnable(bool v) {
  for (auto& t : effects) t.SetEnable(v);
}

void ActorObjectData::SetIgnoreEffectFilter(bool v) {
  for (auto& t : effects) t.SetIgnoreFilter(v);
}

void ActorObjectData::SetMoveTargetPosGet(TargetPosGet f) {
  for (auto& t : moves) t.targetPosGet = f;
}

void ActorObjectData::SetMoveEndAction(MoveEndAction f) {
  for (auto& t : moves) t.moveEndAction = f;
}

void ActorObjectData::SetMoveAgent(engine::NavMeshAgent* agent) {
  for (auto& t : moves) t.moveAgent = agent;
}

// The first match wins. The result points into effects, so use it at once and don't keep it across
// a change of that list.
ActorEffectTrigger* ActorObjectData::FindEffect(int handle) {
  for (auto& t : effects)
    if (t.handle() == handle) return &t;
  return nullptr;
}

bool ActorObjectData::PlayEffect(int handle, engine::Vector3 position) {
  ActorEffectTrigger* t = FindEffect(handle);
  if (t) t->PlayEffect(position);
  // True means that the handle was found here, not that an effect became visible.
  return t != nullptr;
}

bool ActorObjectData::LaunchFlyer(int handle, engine::Transform* target, std::function<void()> callback) {
  ActorEffectTrigger* t = FindEffect(handle);
  if (t) t->LaunchFlyer(target, std::move(callback));
  return t != nullptr;
}

HurtEffect ActorObjectData::GetHurtEffect(const std::string& skillAction) const {
  for (const HurtEffect& h : hurtEffects)
    if (h.SkillAction == skillAction) return h;
  // An empty record stands for "not found"; PlayHurt tells it by EffectId 0.
  return {};
}

void ActorObjectData::PreloadHurtEffect(bool ignoreEffectFilter) {
  Velk::GameObjectPool* pool = Velk::GameObjectPool::Singleton();
  for (HurtEffect& h : hurtEffects) {
    // Loaded records are skipped so that repeated calls don't register a pool twice, and filtered
    // ones unless the filter is ignored.
    if (h.HasLoaded || (!ignoreEffectFilter && h.FilterEfect)) continue;
    h.HasLoaded = true;
    if (pool) pool->RegisterPool(h.AssetId, true, nullptr);
  }
}

void ActorObjectData::RefreshHurtEffectFilter() {
  const int current = S().currentEffectWeight ? S().currentEffectWeight() : 0;
  for (HurtEffect& h : hurtEffects) {
    const int w = S().effectWeight ? S().effectWeight(h.EffectId) : 0;
    // Weight 0 is never filtered. With a current weight of 3, an effect of weight 2 is filtered
    // and one of weight 3 is not. Without the hooks both weights are 0 and nothing is filtered.
    h.FilterEfect = w != 0 && w < current;
  }
}

void ActorObjectData::OnEnableChange(bool enable) {
  // Only disabling has an effect: it stops the sounds, and enabling doesn't start them again.
  if (enable) return;
  for (auto& t : sounds) t.StopAll();
}

// ---- The actor ----

template <class F>
void ActorObject::ForAllData(F&& f) {
  // The actor's own set comes first, then the merged sets in the order they were added. PlayEffect
  // and LaunchFlyer rely on this order to settle which set wins. Merged data that no longer exists
  // is skipped.
  f(static_cast<ActorObjectData&>(*this));
  for (auto& d : m_DynamicDataList)
    if (ActorObjectData* data = d.Get()) f(*data);
}

ActorObjectData* ActorObject::merged(const std::string& key) const {
  auto it = m_DynamicData.find(key);
  // Null both for an unknown key and for data that has since been destroyed.
  return it == m_DynamicData.end() ? nullptr : it->second.Get();
}

HurtEffect& ActorObject::DefaultHurtEff() {
  // One record for the whole program, so SetDefaultHurtEff changes the fallback of every actor.
  static HurtEffect h;
  return h;
}

void ActorObject::SetDefaultHurtEff(int effId, bool filterEff) {
  HurtEffect& h = DefaultHurtEff();
  h.EffectId = effId;
  h.AssetId = S().effectAssetId ? S().effectAssetId(effId) : AssetID();
  h.FilterEfect = filterEff;
  // No pool is registered here; the flag only lets the record pass the HasLoaded test in PlayHurt.
  // RefreshHurtEffectFilter doesn't reach this record either, so its filter flag stays as given.
  h.HasLoaded = true;
}

void ActorObject::Awake() {
  // With autoInit off, Init has to be called from outside, for instance by a script.
  if (autoInit) Init();
}

void ActorObject::Init() {
  // Runs once, as a second pass would add a second weight listener and lose the handle of the
  // first.
  if (m_HasInited) return;
  m_HasInited = true;
  cacheTransform_ = transform();
  animator_ = GetComponentInChildren<engine::Animator>();
  InitData(animator_.Get());
  RefreshFilters();
  if (S().addEffectWeightChanged) {
    // The listener holds a bare this, so it checks the alive flag first: after OnDestroy the flag
    // is false, and once the actor is freed the weak pointer no longer locks.
    std::weak_ptr<bool> alive = alive_;
    m_EffectManagerListener = S().addEffectWeightChanged([this, alive] {
      if (auto a = alive.lock(); a && *a) RefreshFilters();
    });
  }
}

void ActorObject::RefreshFilters() {
  // Filters have to be settled before preloading, which skips records by their FilterEfect. A
  // record that becomes filtered later keeps its pool, and PlayHurt holds it back instead.
  ForAllData([](ActorObjectData& d) { d.RefreshHurtEffectFilter(); });
  PrepareHurtEffects();
}

void ActorObject::PrepareHurtEffects() {
  // Nothing is loaded while effects are off; SetEffectShowEnable calls this again when they are
  // turned on.
  if (!m_EffectEnable) return;
  const bool ignore = m_IgnoreEffectFilter;
  ForAllData([ignore](ActorObjectData& d) { d.PreloadHurtEffect(ignore); });
}

void ActorObject::CombineData(const std::string& key, ActorObjectData* data) {
  // Removes the set that held this key, so a null data simply clears it. An empty key means all
  // sets to ClearData, so merging under one replaces them all.
  ClearData(key);
  if (!data) return;
  // The setters only reach sets that are already merged, so a newcomer gets the current values
  // here. A new setting on the actor needs a line here too.
  data->SetMainRole(isMainRole_);
  data->ListenFlyerEvent(m_FlyerEvent);
  data->SetEffectShowEnable(m_EffectEnable);
  data->SetIgnoreEffectFilter(m_IgnoreEffectFilter);
  data->SetMoveAgent(m_MoveAgent.Get());
  data->SetMoveTargetPosGet(m_MoveTargetFunc);
  data->SetMoveEndAction(m_MoveEndAction);
  data->InitData(animator_.Get());
  if (m_EffectEnable) data->PreloadHurtEffect(m_IgnoreEffectFilter);
  // The list keeps the order of merging, which decides lookups, and the map finds a set by key;
  // both must change together.
  m_DynamicDataList.emplace_back(data);
  m_DynamicData[key] = data;
}

void ActorObject::ClearData(const std::string& key) {
  if (!key.empty()) {
    auto it = m_DynamicData.find(key);
    if (it == m_DynamicData.end()) return;
    // Copied before the erase, which would leave a reference into the map dangling; the list
    // removal below still needs the value.
    engine::Ref<ActorObjectData> data = it->second;
    m_DynamicData.erase(it);
    m_DynamicDataList.remove(data);
    // The component isn't destroyed, only its triggers and pool registrations are given up.
    if (ActorObjectData* d = data.Get()) d->DestroyData();
    return;
  }
  std::list<engine::Ref<ActorObjectData>> all;
  // Swapped out first, so the actor already has no merged sets while DestroyData runs on the old
  // ones.
  all.swap(m_DynamicDataList);
  m_DynamicData.clear();
  for (auto& d : all)
    if (ActorObjectData* data = d.Get()) data->DestroyData();
}

void ActorObject::SetIsMainRole(bool v) {
  if (isMainRole_ == v) return;
  isMainRole_ = v;
  ForAllData([v](ActorObjectData& d) { d.SetMainRole(v); });
}

void ActorObject::ListenFlyerEvent(FlyerEvent callback) {
  // Kept as well as passed on, so that CombineData can give it to sets merged later.
  m_FlyerEvent = callback;
  // The qualified name calls the data's own version directly. The first set visited is this actor,
  // where a virtual call could come back to this method without end.
  ForAllData([&](ActorObjectData& d) { d.ActorObjectData::ListenFlyerEvent(callback); });
}

void ActorObject::SetEffectShowEnable(bool v) {
  if (m_EffectEnable == v) return;
  m_EffectEnable = v;
  ForAllData([v](ActorObjectData& d) { d.ActorObjectData::SetEffectShowEnable(v); });
  // Picks up the records that were passed over while effects were off.
  PrepareHurtEffects();
}

void ActorObject::SetIgnoreEffectFilter(bool v) {
  m_IgnoreEffectFilter = v;
  ForAllData([v](ActorObjectData& d) { d.ActorObjectData::SetIgnoreEffectFilter(v); });
  // With the filter now ignored, records it had kept from loading get their pools.
  PrepareHurtEffects();
}

void ActorObject::SetMoveTargetPosGet(TargetPosGet f) {
  m_MoveTargetFunc = f;
  ForAllData([&](ActorObjectData& d) { d.ActorObjectData::SetMoveTargetPosGet(f); });
}

void ActorObject::SetMoveEndAction(MoveEndAction f) {
  m_MoveEndAction = f;
  ForAllData([&](ActorObjectData& d) { d.ActorObjectData::SetMoveEndAction(f); });
}

void ActorObject::SetMoveAgent(engine::NavMeshAgent* agent) {
  m_MoveAgent = agent;
  ForAllData([agent](ActorObjectData& d) { d.ActorObjectData::SetMoveAgent(agent); });
}

bool ActorObject::PlayEffect(int handle, engine::Vector3 position) {
  bool done = false;
  ForAllData([&](ActorObjectData& d) {
    // The first set that knows the handle plays it; the same handle in later sets is not reached.
    if (!done) done = d.ActorObjectData::PlayEffect(handle, position);
  });
  return done;
}

bool ActorObject::LaunchFlyer(int handle, engine::Transform* target, std::function<void()> callback) {
  bool done = false;
  ForAllData([&](ActorObjectData& d) {
    // The callback is copied, not moved, since a set without this handle would otherwise use it up
    // before the next one is asked.
    if (!done) done = d.ActorObjectData::LaunchFlyer(handle, target, callback);
  });
  return done;
}

void ActorObject::InitDataType(InitType type, engine::Animator*) {
  // The animator passed in is ignored; the one among the children is looked up afresh and kept,
  // which suits a model that was swapped.
  animator_ = GetComponentInChildren<engine::Animator>();
  ActorObjectData::InitDataType(type, animator_.Get());
}

void ActorObject::PlayHurt(const std::string& skillAction, engine::Transform* hurtPoint) {
  if (hurtPoint) PlayHurt(skillAction, hurtPoint->position());
}

void ActorObject::PlayHurt(const std::string& skillAction, engine::Vector3 position) {
  HurtEffect rec = GetHurtEffect(skillAction);
  // The actor's own record goes first, then the merged sets in order, and last the shared default.
  if (rec.EffectId == 0) {
    for (auto& d : m_DynamicDataList) {
      ActorObjectData* data = d.Get();
      if (!data) continue;
      rec = data->GetHurtEffect(skillAction);
      if (rec.EffectId > 0) break;
    }
  }
  if (rec.EffectId == 0) {
    if (DefaultHurtEff().EffectId == 0) return;
    rec = DefaultHurtEff();
  }
  // Checked on each hit because the switches and weights may have changed since the pool was
  // registered.
  if (!m_EffectEnable || !rec.HasLoaded || (rec.FilterEfect && !m_IgnoreEffectFilter)) return;
  Velk::GameObjectPool* pool = Velk::GameObjectPool::Singleton();
  engine::GameObject* obj = pool ? pool->Get(rec.AssetId, nullptr) : nullptr;
  if (!obj) return;
  if (!S().hasEffectControl || !S().hasEffectControl(obj)) return;
  if (S().resetEffect) S().resetEffect(obj);
  obj->transform()->set_position(position);
  engine::Vector3 dir = position - transform()->position();
  // Flattened so the effect turns but doesn't tilt: from an actor at (0, 0, 0) to a hit at (3, 2,
  // 4) this gives (3, 0, 4), normalized to (0.6, 0, 0.8).
  dir.y = 0;
  // A hit straight above or below leaves length 0, which can't be normalized, so the effect keeps
  // its rotation.
  if (glm::length(dir) > 0) obj->transform()->set_forward(glm::normalize(dir));
  engine::Ref<engine::GameObject> ref(obj);
  // Remembered so that OnDestroy can hand back effects that are still playing.
  playedHurtEffects.push_back(ref);
  if (S().addEffectFinish) {
    std::weak_ptr<bool> alive = alive_;
    S().addEffectFinish(obj, [this, alive, ref] {
      // The list belongs to the actor and is touched only while the alive flag holds; returning
      // the object to the pool doesn't need the actor.
      if (auto a = alive.lock(); a && *a) playedHurtEffects.remove(ref);
      if (engine::GameObject* go = ref.Get()) {
        if (Velk::GameObjectPool* p = Velk::GameObjectPool::Singleton()) p->Release(go);
      }
    });
  }
  // Played only after the finish listener is in place, so even an effect that ends at once is
  // noticed.
  if (S().playEffect) S().playEffect(obj);
}

// Drops the merged sets and callbacks but doesn't undo Init: m_HasInited, the animator, the weight
// listener and the pools of the actor's own hurt effects remain, so a later Init does nothing.
void ActorObject::Reset() {
  ClearData();
  ResetData();
  isMainRole_ = false;
  m_FlyerEvent = nullptr;
  m_MoveTargetFunc = nullptr;
  m_MoveEndAction = nullptr;
  m_MoveAgent.Reset();
  m_EffectEnable = true;
  m_IgnoreEffectFilter = false;
}

void ActorObject::Update() {
  ForAllData([](ActorObjectData& d) { d.UpdateData(); });
}

void ActorObject::OnEnable() {}

void ActorObject::OnDisable() {
  ForAllData([](ActorObjectData& d) { d.OnEnableChange(false); });
}

void ActorObject::OnDestroy() {
  *alive_ = false;
  // Handle 0 means that no listener was added.
  if (m_EffectManagerListener && S().removeEffectWeightChanged) S().removeEffectWeightChanged(m_EffectManagerListener);
  m_EffectManagerListener = 0;
  // Playing effects go back before ClearData and DestroyData below unregister the pools.
  if (Velk::GameObjectPool* pool = Velk::GameObjectPool::Singleton()) {
    std::list<engine::Ref<engine::GameObject>> played;
    played.swap(playedHurtEffects);
    for (auto& r : played)
      if (engine::GameObject* go = r.Get()) pool->Release(go);
  }
  ClearData();
  DestroyData();
}

namespace {
// The data's fields, for the data and for the actor (member pointers of the base, typed for the builder).
#define KESTRA_DATA_FIELD(name) \
  type.template Field<decltype(ActorObjectData::name)>(#name, &ActorObjectData::name)
// One list for both types, so the actor and plain data register the same field names.
// timelineBehaviours isn't in it, as InitData can fill it from the animator.
template <class T>
void DataFields(engine::TypeBuilder<T>& type) {
  KESTRA_DATA_FIELD(height);
  KESTRA_DATA_FIELD(radius);
  KESTRA_DATA_FIELD(effects);
  KESTRA_DATA_FIELD(halts);
  KESTRA_DATA_FIELD(cameraShakes);
  KESTRA_DATA_FIELD(sounds);
  KESTRA_DATA_FIELD(footsteps);
  KESTRA_DATA_FIELD(moves);
  KESTRA_DATA_FIELD(timelineEventOverride);
  KESTRA_DATA_FIELD(hurtEffects);
}
#undef KESTRA_DATA_FIELD
}  // namespace

KESTRA_REGISTER_TYPE(ActorObjectData, "ActorObjectData", "ScriptBehaviour") { DataFields(type); }
KESTRA_REGISTER_TYPE(ActorObject, "ActorObject", "ActorObjectData") {
  DataFields(type);
  type.Field("autoInit", &ActorObject::autoInit);
  type.Field("topPoint", &ActorObject::topPoint);
  type.Field("centerPoint", &ActorObject::centerPoint);
  type.Field("bottomPoint", &ActorObject::bottomPoint);
}

}  // namespace Kestra

// ---- The scripts' face ----

namespace Velk {

void ActorObjectFunction::SetDefaultHurtEff(int effId, int isFilter) { Actor::SetDefaultHurtEff(effId, isFilter != 0); }
void ActorObjectFunction::PlayHurt(Actor* actor, const std::string& actionName, engine::Vector3 position) {
  if (actor) actor->PlayHurt(actionName, position);
}
void ActorObjectFunction::ListenFlyerEvent(Actor* actor, engine::LuaFunctionRef function) {
  if (!actor) return;
  // No function means that the listener is removed, not that an empty one is called.
  if (!function) {
    actor->ListenFlyerEvent(nullptr);
    return;
  }
  actor->ListenFlyerEvent([function](int handle, const std::string& param, int kind) { function.Call(handle, param, kind); });
}
void ActorObjectFunction::LaunchFlyer(Actor* actor, int flyerHandle, engine::GameObject* target,
                                      engine::LuaFunctionRef function) {
  if (!actor || !target || !target->IsAlive()) {
    // Without an actor or a live target there is no flight, yet the function is still called at
    // once, so a script waiting for it can go on.
    if (function) function.Call();
    return;
  }
  std::function<void()> done;
  if (function) done = [function] { function.Call(); };
  actor->LaunchFlyer(flyerHandle, target->transform(), done);
}
void ActorObjectFunction::SetMoveTargetPosGet(Actor* actor, engine::LuaFunctionRef function) {
  if (!actor) return;
  // The actor gets a callable even when the script gave no function; the position is then (0, 0,
  // 0), as it is when the call yields no value.
  actor->SetMoveTargetPosGet([function]() -> engine::Vector3 {
    if (!function) return engine::Vector3(0);
    return function.Invoke<engine::Vector3>().value_or(engine::Vector3(0));
  });
}
void ActorObjectFunction::SetMoveEndAction(Actor* actor, engine::LuaFunctionRef function) {
  if (!actor) return;
  actor->SetMoveEndAction([function](const std::string& param) {
    if (function) function.Call(param);
  });
}
void ActorObjectFunction::SetMoveAgent(Actor* actor, engine::NavMeshAgent* agent) {
  if (actor) actor->SetMoveAgent(agent);
}
void ActorObjectFunction::PlayEffect(Actor* actor, int handle, engine::Vector3 position) {
  if (actor) actor->PlayEffect(handle, position);
}
void ActorObjectFunction::Init(Actor* actor) {
  if (actor) actor->Init();
}
void ActorObjectFunction::CombineData(Actor* actor, const std::string& key, engine::GameObject* obj) {
  if (!actor || !obj || !obj->IsAlive()) return;
  // The data must sit on the object itself. If it has none, the set already under this key stays,
  // unlike a CombineData call with null data.
  if (auto* data = obj->GetComponent<Kestra::ActorObjectData>()) actor->CombineData(key, data);
}
void ActorObjectFunction::ClearData(Actor* actor, const std::string& key) {
  if (actor) actor->ClearData(key);
}
void ActorObjectFunction::SetEffectShowEnable(Actor* actor, int v) {
  if (actor) actor->SetEffectShowEnable(v != 0);
}
void ActorObjectFunction::SetIgnoreEffectFilter(Actor* actor, int v) {
  if (actor) actor->SetIgnoreEffectFilter(v != 0);
}
void ActorObjectFunction::SetMainRole(Actor* actor, int v) {
  if (actor) actor->SetIsMainRole(v != 0);
}
void ActorObjectFunction::Reset(Actor* actor) {
  if (actor) actor->Reset();
}
void ActorObjectFunction::InitDataType(Kestra::ActorObjectData* data, int type) {
  // The cast isn't checked; InitDataType ignores values it doesn't know.
  if (data) data->InitDataType(static_cast<Kestra::InitType>(type), nullptr);
}
engine::GameObject* ActorObjectFunction::GetCenterPoint(Actor* actor) {
  return actor && actor->CenterPoint() ? actor->CenterPoint()->gameObject() : nullptr;
}
engine::GameObject* ActorObjectFunction::GetTopPoint(Actor* actor) {
  return actor && actor->TopPoint() ? actor->TopPoint()->gameObject() : nullptr;
}
engine::GameObject* ActorObjectFunction::GetBottomPoint(Actor* actor) {
  return actor && actor->BottomPoint() ? actor->BottomPoint()->gameObject() : nullptr;
}
float ActorObjectFunction::GetRadius(Actor* actor) { return actor ? actor->Radius() : 0; }
void ActorObjectFunction::ChangeAction(Actor* actor, int state) {
  if (!actor) return;
  engine::Animator* a = actor->animator();
  // The actor's animator is set by Init, so before that it is looked up here, without being
  // stored.
  if (!a) a = actor->GetComponentInChildren<engine::Animator>();
  if (!a) return;
  // 5 and 4 fire triggers and leave the "state" integer as it was; another value, such as 2, is
  // written to it.
  if (state == 5) {
    a->SetTrigger("idle_sp1");
  } else if (state == 4) {
    a->SetTrigger("show");
  } else {
    a->SetInteger("state", state);
  }
}

}  // namespace Velk

namespace engine {
// HurtEffect's HasLoaded and FilterEfect are left out of its record below, since they are worked
// out at run time.
KESTRA_RECORD_IO(Kestra::TimelineEventOverride, Key("EventName", v.EventName), Key("EventParam", v.EventParam),
                 Key("NormalizedTime", v.NormalizedTime))
KESTRA_RECORD_IO(Kestra::HurtEffect, Key("SkillAction", v.SkillAction), Key("AssetId", v.AssetId),
                 Key("EffectId", v.EffectId))
}  // namespace engine
