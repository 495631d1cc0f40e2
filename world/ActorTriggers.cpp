/*
 * Carries an animation event from the animator to its action: Init registers a handler, Fire
 * checks the parameter and waits out the delay, and the concrete kind's OnEventTriggered acts.
 * Flyer effects take a detour, as their event only reports a handle and a later LaunchFlyer call
 * spawns the object. Callbacks given to services, loaders and coroutines hold a weak token instead
 * of the trigger, so they find null once it is gone. Moves, halts and sounds also need Update
 * every frame, and all halts share one global time scale.
 */
#include "world/ActorTriggers.h"

#include <atomic>

#include <glm/geometric.hpp>

#include "assets/AssetIDField.h"
#include "assets/GameObjectPool.h"
#include "assets/ResourceManager.h"
#include "core/AppSettings.h"
#include "core/Logging.h"
#include "core/Scheduler.h"
#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/RecordFields.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/scene/SceneData.h"
#include "world/ActorFlyer.h"

namespace Kestra {
namespace {

Kestra::Logger& effectLogger() { return Kestra::LogSystem::GetLogger("ActorEffectTrigger"); }

// Any function in this table may be empty, and calling an empty std::function throws, so test each
// one before use.
ActorServices& S() { return ActorServices::Get(); }

// Trigger handles are numbers handed out once each, so two triggers never share one.
std::atomic<int> g_nextHandle{1};

// The halts of all actors: the time scale before the first, restored when the last ends.
int g_haltsRunning = 0;
// Meaningful only while g_haltsRunning is above zero. A time scale set elsewhere during a halt is
// overwritten when the last halt ends.
float g_scaleBeforeHalts = 1;

void SetLayerBelow(engine::Transform* t, int layer) {
  t->gameObject()->set_layer(layer);
  for (int i = 0; i < t->childCount(); ++i) SetLayerBelow(t->GetChild(i), layer);
}

}  // namespace

// ---- The base ----

ActorEventTrigger::~ActorEventTrigger() {
  // Covers the kinds that do not call Disown in a destructor of their own. For the others it is
  // too late here, since their members are already destroyed.
  Disown();
  if (engine::Animator* a = animator_.Get(); a && eventHandle_) AnimatorExtensions::UnlistenEvent(a, listenedName_, eventHandle_);
}

void ActorEventTrigger::Init(engine::Animator* animator) {
  if (eventHandle_) return;
  animator_ = animator;
  cacheTransform_ = animator ? animator->transform() : nullptr;
  // Nothing is registered and eventHandle_ stays empty, so a later Init with a real animator still
  // takes effect.
  if (!animator) return;
  // The trigger takes its handler back when it goes (a copy registers its own), so the handler may hold it.
  listenedName_ = eventName;
  eventHandle_ = AnimatorExtensions::ListenEvent(
      animator, eventName, [this](const std::string& param, const engine::AnimatorStateInfo&) { Fire(param); });
}

void ActorEventTrigger::Destroy() {
  if (engine::Animator* a = animator_.Get()) {
    if (eventHandle_) AnimatorExtensions::UnlistenEvent(a, listenedName_, eventHandle_);
  }
  eventHandle_.reset();
  // This also cancels delayed firings: Fire's coroutine checks animator_ after its wait and drops
  // the event when it is empty, unless Init has set it again by then.
  animator_.Reset();
}

// The token is a shared pointer to a pointer. Disown can blank the inner pointer as destruction
// begins, whereas the weak side expires only when self_ itself is destroyed, after the derived
// members.
std::weak_ptr<ActorEventTrigger*> ActorEventTrigger::Self() {
  if (!self_) self_ = std::make_shared<ActorEventTrigger*>(this);
  return self_;
}

void ActorEventTrigger::Fire(const std::string& param) {
  if (!eventParam.empty() && eventParam != param) return;
  // Without a delay the action runs inside the animator's own callback. With one, each firing
  // waits in its own coroutine, so several can be pending at once.
  if (delay <= 0) {
    OnEventTriggered();
    return;
  }
  const float wait = delay;
  // The lambda captures nothing on purpose: its parameters are copied into the coroutine's frame,
  // while captures would live in the temporary lambda object, which is gone before the wait ends.
  Kestra::Scheduler::RunCoroutine([](std::weak_ptr<ActorEventTrigger*> self, float wait) -> engine::Routine {
    co_await engine::WaitForSeconds{wait};
    ActorEventTrigger* t = Live<ActorEventTrigger>(self);
    if (t && t->animator_) t->OnEventTriggered();
  }(Self(), wait));
}

// ---- Effects ----

ActorEffectTrigger::~ActorEffectTrigger() {
  // Only the weight listener is removed here. Effects still out and the pool registration are
  // given back by Destroy, which must run first if resources were installed.
  Disown();
  if (m_EffectManagerListener && S().removeEffectWeightChanged) S().removeEffectWeightChanged(m_EffectManagerListener);
}

// -1 means not yet assigned. A copied trigger starts at -1 again and so draws its own number.
int ActorEffectTrigger::handle() {
  if (m_Handle == -1) m_Handle = g_nextHandle++;
  return m_Handle;
}

// Switching off unloads nothing; GetEffect simply refuses to spawn. Switching on must retry
// InstallRes, because it was skipped if the trigger was disabled when first initialised.
// SetIgnoreFilter follows the same pattern.
void ActorEffectTrigger::SetEnable(bool v) {
  if (m_Enable == v) return;
  m_Enable = v;
  if (v) InstallRes();
}

void ActorEffectTrigger::SetIgnoreFilter(bool v) {
  if (m_IgnoreEffectFilter == v) return;
  m_IgnoreEffectFilter = v;
  if (v) InstallRes();
}

// An Attach effect ignores the callback, since its event plays the effect directly.
void ActorEffectTrigger::ListenFlyerEvent(FlyerEvent callback) {
  if (effectType == EffectType::Flyer || effectType == EffectType::TargetFlyer) m_FlyerEve = std::move(callback);
}

void ActorEffectTrigger::RefreshFilter() {
  const int w = S().effectWeight ? S().effectWeight(effectId) : 0;
  const int current = S().currentEffectWeight ? S().currentEffectWeight() : 0;
  // Weight 0 is never filtered. With a current weight of 3, an effect of weight 2 is filtered and
  // one of weight 3 is shown. Missing services count as 0, so nothing is filtered then.
  m_FilterEffect = w != 0 && w < current;
  InstallRes();
}

void ActorEffectTrigger::Init(engine::Animator* animator) {
  // The weight listener, not the animator registration, marks an effect as initialised. Even with
  // a null animator the filter is computed, resources are installed and the listener is added.
  const bool first = !m_EffectManagerListener;
  ActorEventTrigger::Init(animator);
  if (!first) return;
  RefreshFilter();
  if (S().addEffectWeightChanged) {
    m_EffectManagerListener = S().addEffectWeightChanged([w = Self()] {
      if (auto* self = Live<ActorEffectTrigger>(w)) self->RefreshFilter();
    });
  }
}

// Called again wherever one of these conditions may have changed. The flag keeps the pool from
// being registered twice, so the single unregistration in UninstallRes balances it. With syncLoad
// nothing is registered, but the flag is still set because GetEffect requires it.
void ActorEffectTrigger::InstallRes() {
  if (m_HasinstallRes || !m_Enable || isFilter()) return;
  if (!syncLoad) {
    if (Velk::GameObjectPool* pool = Velk::GameObjectPool::Singleton()) pool->RegisterPool(assetId, true, nullptr);
  }
  m_HasinstallRes = true;
}

void ActorEffectTrigger::UninstallRes() {
  if (!m_HasinstallRes) return;
  std::list<engine::Ref<engine::GameObject>> out;
  // Emptied first, so that a finish callback set off by a release cannot alter the list being
  // walked. The objects go back before their pool is unregistered.
  out.swap(effects);
  for (auto& e : out)
    if (engine::GameObject* go = e.Get()) ReleaseEffect(go);
  if (!syncLoad) {
    if (Velk::GameObjectPool* pool = Velk::GameObjectPool::Singleton()) pool->UnregisterPool(assetId);
  }
  m_HasinstallRes = false;
}

// Objects return the way they came: instantiated ones are destroyed, pooled ones released. One
// that died in the meantime is skipped.
void ActorEffectTrigger::ReleaseEffect(engine::GameObject* obj) {
  if (!obj || !obj->IsAlive()) return;
  if (syncLoad) {
    engine::Object::Destroy(obj);
  } else if (Velk::GameObjectPool* pool = Velk::GameObjectPool::Singleton()) {
    pool->Release(obj);
  }
}

engine::GameObject* ActorEffectTrigger::GetEffect() {
  if (!m_HasinstallRes || !m_Enable || isFilter()) return nullptr;
  engine::GameObject* obj = nullptr;
  if (syncLoad) {
    if (engine::GameObject* prefab = effectPrefab.Get()) obj = engine::Instantiate(prefab);
  } else if (Velk::GameObjectPool* pool = Velk::GameObjectPool::Singleton()) {
    obj = pool->Get(assetId, nullptr);
  }
  if (!obj) return nullptr;
  // -2 leaves the object's layer alone; -1 takes the actor's layer, or keeps the object's own if
  // there is no actor transform; any other value, such as 8, is applied to the object and all its
  // descendants.
  int wanted = layer;
  if (layer == static_cast<int>(LayerType::FromParent)) wanted = cacheTransform_ ? cacheTransform_->gameObject()->layer() : obj->layer();
  if (layer != static_cast<int>(LayerType::DontCare) && wanted != obj->layer()) SetLayerBelow(obj->transform(), wanted);
  // Without an effect control the object could neither be played nor report its end, so it is
  // dropped before it enters the list.
  if (!S().hasEffectControl || !S().hasEffectControl(obj)) {
    engine::Object::Destroy(obj);
    return nullptr;
  }
  effects.emplace_back(obj);
  // Flyers are left out because LaunchFlyer returns them on their Stop event; a finish callback
  // could take one back in mid-flight.
  if (effectType != EffectType::Flyer && S().addEffectFinish) {
    engine::Ref<engine::GameObject> ref(obj);
    S().addEffectFinish(obj, [w = Self(), ref] {
      auto* self = Live<ActorEffectTrigger>(w);
      if (!self) return;
      self->effects.remove(ref);
      if (engine::GameObject* go = ref.Get()) self->ReleaseEffect(go);
    });
  }
  // Playing is left to the caller, which still has to place the object.
  if (S().resetEffect) S().resetEffect(obj);
  return obj;
}

// The lookup by path runs once and is stored, falling back to the actor's own transform when the
// path is empty or not found. If the stored node dies, the next call searches again. Null only
// when the actor has no transform.
engine::Transform* ActorEffectTrigger::ReferenceNode() {
  if (engine::Transform* t = referenceNode.Get()) return t;
  engine::Transform* own = cacheTransform_.Get();
  if (!own) return nullptr;
  engine::Transform* found = referenceNodePath.empty() ? nullptr : own->Find(referenceNodePath);
  referenceNode = found ? found : own;
  return referenceNode.Get();
}

void ActorEffectTrigger::OnEventTriggered() {
  if (effectType == EffectType::Attach) {
    engine::GameObject* obj = GetEffect();
    engine::Transform* node = ReferenceNode();
    if (!obj || !node) return;
    engine::Transform* t = obj->transform();
    // Attached, the effect follows the node; otherwise it takes the node's pose at this moment and
    // stays there.
    if (isAttach) {
      t->SetParent(node, false);
      t->set_localPosition({0, 0, 0});
      t->set_localRotation(engine::math::Identity());
    } else {
      t->SetParent(nullptr, true);
      t->set_position(node->position());
      t->set_rotation(node->rotation());
    }
    if (engine::Transform* own = cacheTransform_.Get()) t->set_localScale(own->localScale());
    if (S().playEffect) S().playEffect(obj);
    return;
  }
  // Nothing is spawned yet: the listener gets the handle to pass to LaunchFlyer, with 1 for Flyer
  // or 2 for TargetFlyer as the last argument.
  if (m_FlyerEve) m_FlyerEve(handle(), eventParam, static_cast<int>(effectType));
}

void ActorEffectTrigger::PlayEffect(engine::Vector3 position) {
  // A flyer gets no finish callback from GetEffect, so one played without a flight would never be
  // returned.
  if (effectType == EffectType::Flyer) return;
  engine::GameObject* obj = GetEffect();
  if (!obj) return;
  obj->transform()->set_position(position);
  if (S().playEffect) S().playEffect(obj);
}

void ActorEffectTrigger::LaunchFlyer(engine::Transform* target, std::function<void()> callback) {
  engine::GameObject* obj = GetEffect();
  if (!obj) {
    // A script waiting for the arrival must go on even when the effect is filtered, disabled or
    // not loaded, so the callback runs at once.
    if (effectType == EffectType::Flyer && callback) callback();
    return;
  }
  // A TargetFlyer does not fly: it appears at the target and plays there. A Flyer starts from the
  // reference node.
  engine::Transform* from = effectType == EffectType::TargetFlyer ? target : ReferenceNode();
  if (from) {
    obj->transform()->set_position(from->position());
    obj->transform()->set_rotation(from->rotation());
  }
  if (effectType == EffectType::Flyer) {
    ActorFlyer* flyer = obj->GetComponent<ActorFlyer>();
    if (!flyer) {
      if (callback) callback();
      effectLogger().LogError("发射法球失败!特效上没有挂载法球ActorFlyer组件！！");
      effects.remove(engine::Ref<engine::GameObject>(obj));
      ReleaseEffect(obj);
      return;
    }
    flyer->SetTarget(target);
    engine::Ref<engine::GameObject> ref(obj);
    const bool started = flyer->BeginFly([w = Self(), ref, callback](ActorFlyer::Event e) {
      auto* self = Live<ActorEffectTrigger>(w);
      if (!self) return;
      if (e == ActorFlyer::Event::Stop) {
        // Released before the arrival's callback, so that the effect is back when the script hears of it.
        bool out = std::find(self->effects.begin(), self->effects.end(), ref) != self->effects.end();
        // UninstallRes may already have taken the object back; the check keeps it from being
        // released twice.
        if (out) {
          self->effects.remove(ref);
          if (engine::GameObject* go = ref.Get()) self->ReleaseEffect(go);
        }
      } else if (e == ActorFlyer::Event::Arrive) {
        if (callback) callback();
      }
    });
    // A refused start returns the effect and does not invoke the callback from here.
    if (!started) {
      effects.remove(ref);
      ReleaseEffect(obj);
      return;
    }
  }
  if (S().playEffect) S().playEffect(obj);
}

void ActorEffectTrigger::Destroy() {
  // The listener goes before the resources, so that no weight change can install them again. Its
  // zero makes the next Init count as the first.
  if (m_EffectManagerListener && S().removeEffectWeightChanged) S().removeEffectWeightChanged(m_EffectManagerListener);
  m_EffectManagerListener = 0;
  UninstallRes();
  ActorEventTrigger::Destroy();
}

void ActorEffectTrigger::Reset() {
  // The fields are written directly, not through the setters, so nothing is loaded here. Installed
  // resources and effects in play stay as they are.
  m_IgnoreEffectFilter = false;
  m_Enable = true;
  m_FlyerEve = nullptr;
}

// ---- Sounds ----

ActorSoundTrigger::~ActorSoundTrigger() {
  Disown();
  if (m_EffectFlagEve && S().removeEffectSoundListener) S().removeEffectSoundListener(m_EffectFlagEve);
}

// The callback may run after the trigger is gone, hence the token. A loaded object that is not an
// audio item is ignored and the trigger stays silent.
void ActorSoundTrigger::Load() {
  if (assetId.IsEmpty()) return;
  Velk::ResourceManager* rm = Velk::ResourceManager::Singleton();
  if (!rm) return;
  rm->LoadObject(assetId, [w = Self()](engine::Object* o) {
    auto* self = Live<ActorSoundTrigger>(w);
    if (self && o && S().isAudioItem && S().isAudioItem(o)) self->audioItem = o;
  }, true);
}

void ActorSoundTrigger::Init(engine::Animator* animator) {
  ActorEventTrigger::Init(animator);
  const bool on = S().effectSoundOn && S().effectSoundOn();
  // While effect sounds are off nothing is loaded; the listener loads the item when they are
  // switched on. A missing effectSoundOn service counts as off.
  if (!on) {
    if (!m_EffectFlagEve && S().addEffectSoundListener) {
      m_EffectFlagEve = S().addEffectSoundListener([w = Self()](bool flag) {
        auto* self = Live<ActorSoundTrigger>(w);
        if (self && flag && !self->audioItem) self->Load();
      });
    }
  } else if (!audioItem) {
    Load();
  }
}

void ActorSoundTrigger::OnEventTriggered() {
  engine::Object* item = audioItem.Get();
  if (!item || !S().playEffectSound) return;
  // The player is kept so that StopAll can end it.
  if (auto player = S().playEffectSound(item, cacheTransform_.Get())) playingSounds.push_back(std::move(player));
}

void ActorSoundTrigger::Update() {
  // Without this pruning the list would grow with each sound, and playing() would count ended
  // ones.
  std::erase_if(playingSounds, [](const std::shared_ptr<ActorSound>& p) { return !p || !p->IsPlaying(); });
}

void ActorSoundTrigger::StopAll() {
  std::vector<std::shared_ptr<ActorSound>> all;
  all.swap(playingSounds);
  for (auto& p : all)
    if (p) p->Stop();
}

void ActorSoundTrigger::OnDisable() { StopAll(); }

void ActorSoundTrigger::Destroy() {
  StopAll();
  if (m_EffectFlagEve && S().removeEffectSoundListener) S().removeEffectSoundListener(m_EffectFlagEve);
  m_EffectFlagEve = 0;
  ActorEventTrigger::Destroy();
}

// ---- Moves ----

void ActorMoveTrigger::OnEventTriggered() {
  engine::Transform* own = cacheTransform_.Get();
  // A model on the UIModelShow layer plays its animation on the spot.
  if (!own || own->gameObject()->layer() == Layers::UIModelShow) return;
  // An agent set from outside wins. Otherwise the one found on the object or its parents is kept
  // until Reset.
  if (!moveAgent) {
    engine::NavMeshAgent* agent = own->gameObject()->GetComponent<engine::NavMeshAgent>();
    if (!agent) agent = own->GetComponentInParent<engine::NavMeshAgent>();
    moveAgent = agent;
  }
  if (moveType == MoveType::TargetMove) {
    engine::Vector3 target = targetPosGet ? targetPosGet() : engine::Vector3(0);
    // The zero vector stands for "no target", which is also the result when no getter is set.
    if (target == engine::Vector3(0)) return;
    const engine::Vector3 from = own->position();
    float distance = glm::distance(from, target);
    // Shortens the path to end stopDis before the target: at distance 10 with stopDis 2 the ratio
    // is 0.8 and 8 remain. At 1.5 the ratio is negative and the event is dropped without an end
    // action; at exactly 2 the distance becomes 0 and the move ends at once.
    if (stopDis > 0 && distance > 0) {
      const float ratio = (distance - stopDis) / distance;
      if (ratio < 0) return;
      target = from + (target - from) * ratio;
      distance = glm::distance(from, target);
    }
    // Nothing to cover, or no speed to cover it with: the move is over at once (no division by zero).
    if (distance <= 0 || toTargetSpeed <= 0) {
      moveDir_ = engine::Vector3(0);
      EndMove();
      return;
    }
    moveDir_ = (target - from) / distance;
    // For a TargetMove the time setting is overwritten here: 8 units at speed 4 give 2 seconds. A
    // DirMove uses the configured time.
    time = distance / toTargetSpeed;
  }
  moveEndTime = engine::Time::time() + time;
}

void ActorMoveTrigger::Step(engine::Vector3 offset, bool local) {
  engine::Transform* own = cacheTransform_.Get();
  if (!own) return;
  if (engine::NavMeshAgent* agent = moveAgent.Get()) {
    // The agent is given a world offset, so a local one is turned first.
    agent->Move(local ? own->TransformDirection(offset) : offset);
  } else if (local) {
    own->Translate(offset, true);
  } else {
    own->set_position(own->position() + offset);
  }
}

void ActorMoveTrigger::Update() {
  if (moveEndTime <= 0) return;
  // The frame that reaches the end time takes no step; it only ends the move.
  if (engine::Time::time() < moveEndTime) {
    const float dt = engine::Time::deltaTime();
    if (moveType == MoveType::TargetMove) {
      Step(moveDir_ * toTargetSpeed * dt, false);
    } else {
      Step(speed * dt, true);
    }
    return;
  }
  EndMove();
}

void ActorMoveTrigger::EndMove() {
  // Cleared before the action runs, so that a move started by the action keeps its own end time.
  moveEndTime = -1;
  if (moveEndAction) moveEndAction(eventParam);
}

void ActorMoveTrigger::Reset() {
  moveAgent.Reset();
  targetPosGet = nullptr;
  moveEndAction = nullptr;
  moveDir_ = engine::Vector3(0);
  // A running move stops here without its end action, which was dropped above.
  moveEndTime = -1;
}

// ---- Halts ----

ActorHaltTrigger::~ActorHaltTrigger() {
  // leftTime is above zero exactly while this halt is counted in g_haltsRunning. Going away
  // without End would leave time slowed for the whole game.
  if (leftTime > 0) End();
}

int ActorHaltTrigger::Running() { return g_haltsRunning; }

void ActorHaltTrigger::OnEventTriggered() {
  if (!isMainRole) return;
  // Overlapping halts share one saved time scale: it comes back when the last one ends.
  if (leftTime <= 0) {
    if (g_haltsRunning++ == 0) g_scaleBeforeHalts = engine::Time::timeScale();
  }
  leftTime = haltTime;
  engine::Time::set_timeScale(slowDown);
  // A haltTime of zero was counted above, so it must end at once to keep the count balanced.
  if (leftTime <= 0) End();
}

void ActorHaltTrigger::Update() {
  if (leftTime <= 0) return;
  // Unscaled time is essential: scaled time would stretch the halt by its own slowdown, and with
  // slowDown 0 it would never end.
  leftTime -= engine::Time::unscaledDeltaTime();
  if (leftTime <= 0) End();
}

void ActorHaltTrigger::End() {
  leftTime = -1;
  if (g_haltsRunning > 0 && --g_haltsRunning == 0) engine::Time::set_timeScale(g_scaleBeforeHalts);
}

void ActorHaltTrigger::Destroy() {
  if (leftTime > 0) End();
  ActorEventTrigger::Destroy();
}

void ActorHaltTrigger::Reset() {
  if (leftTime > 0) End();
  leftTime = -1;
  // The owner must set the main role again after a reset, or later halts are ignored.
  isMainRole = false;
}

// ---- Camera shakes and footsteps ----

void ActorCameraShakeTrigger::OnEventTriggered() {
  if (!isMainRole || !S().shakeCamera) return;
  // All four arguments are floats, so the compiler would not notice a swap; the order must match
  // the service's: time, amplitude, intensity, times.
  S().shakeCamera(duration, amplitude, intensity, times);
}

void ActorFootstepTrigger::OnEventTriggered() {
  engine::Object* item = audioItem.Get();
  if (item && S().playFootstep) S().playFootstep(item, cacheTransform_.Get());
}

}  // namespace Kestra

// ---- Template records ----

namespace engine {

// Each kind's record, read and written through one list of its keys after the base's; v is the trigger.
#define KESTRA_TRIGGER_BASE_KEYS Key("eventName", v.eventName), Key("eventParam", v.eventParam), Key("delay", v.delay)

// The strings name the values in stored records, so a C++ field can be renamed without touching
// its key. Run-time state is not listed and is therefore never written. The base macro relies on
// the trigger being called v.
KESTRA_RECORD_IO(Kestra::ActorEffectTrigger, KESTRA_TRIGGER_BASE_KEYS, Key("referenceNode", v.referenceNode),
                 Key("referenceNodePath", v.referenceNodePath), Key("isAttach", v.isAttach),
                 Key("effectType", v.effectType), Key("scaleType", v.scaleType), Key("assetId", v.assetId),
                 Key("effectId", v.effectId), Key("syncLoad", v.syncLoad), Key("layer", v.layer),
                 Key("effectPrefab", v.effectPrefab))
KESTRA_RECORD_IO(Kestra::ActorSoundTrigger, KESTRA_TRIGGER_BASE_KEYS, Key("audioItem", v.audioItem),
                 Key("assetId", v.assetId))
KESTRA_RECORD_IO(Kestra::ActorMoveTrigger, KESTRA_TRIGGER_BASE_KEYS, Key("moveType", v.moveType),
                 Key("speed", v.speed), Key("toTargetSpeed", v.toTargetSpeed), Key("time", v.time),
                 Key("stopDis", v.stopDis))
KESTRA_RECORD_IO(Kestra::ActorHaltTrigger, KESTRA_TRIGGER_BASE_KEYS, Key("haltTime", v.haltTime),
                 Key("slowDown", v.slowDown))
KESTRA_RECORD_IO(Kestra::ActorCameraShakeTrigger, KESTRA_TRIGGER_BASE_KEYS, Key("duration", v.duration),
                 Key("intensity", v.intensity), Key("times", v.times), Key("amplitude", v.amplitude))
KESTRA_RECORD_IO(Kestra::ActorFootstepTrigger, KESTRA_TRIGGER_BASE_KEYS, Key("footNode", v.footNode),
                 Key("footprintSize", v.footprintSize), Key("footprintIndex", v.footprintIndex),
                 Key("footprintMirror", v.footprintMirror), Key("footprintDuration", v.footprintDuration),
                 Key("footprintFadeout", v.footprintFadeout), Key("audioItem", v.audioItem))
#undef KESTRA_TRIGGER_BASE_KEYS

}  // namespace engine
