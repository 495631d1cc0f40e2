/*
 * Moves flyers and coins a step per frame, scaled by the frame time. A flyer needs SetTarget
 * before BeginFly; Update then steers it until it is within 1 unit or the target is gone, and Fire
 * reports each event to the listeners and the flight's callback. A coin needs no start call: once
 * it has a target it waits, rises to top_pos, then homes in and destroys its object.
 */
#include "world/ActorFlyer.h"

#include <algorithm>
#include <exception>

#include <glm/geometric.hpp>

#include "core/Logging.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"

namespace {
Kestra::Logger& logger() { return Kestra::LogSystem::GetLogger("ActorFlyer"); }
}  // namespace

bool ActorFlyer::BeginFly(FlyCallback callback) {
  if (!m_Target) {
    logger().LogError("BeginFlyer error!target is null");
    return false;
  }
  // The callback isn't cleared when the flight ends, so it goes on receiving events, Enable
  // included, until the next BeginFly replaces it.
  m_FlyEvent = std::move(callback);
  m_Flying = true;
  return true;
}

void ActorFlyer::StopFly() {
  if (!m_Flying) return;
  // Cleared before Fire, so a listener that calls StopFly again returns at once, and one that
  // calls BeginFly keeps its new flight.
  m_Flying = false;
  Fire(Event::Stop);
}

ActorFlyer::EventHandle ActorFlyer::RegisterEvent(EventCallback callback) {
  // std::function can't be compared, so the shared pointer serves as the registration's identity.
  auto handle = std::make_shared<EventCallback>(std::move(callback));
  m_EventDelegate.push_back(handle);
  return handle;
}

void ActorFlyer::UnRegisterEvent(const EventHandle& handle) {
  auto it = std::find(m_EventDelegate.rbegin(), m_EventDelegate.rend(), handle);
  // A reverse iterator's base() is one element further on, hence the std::next: for a match at
  // index 2 of three, next(it).base() is begin() + 2.
  if (it != m_EventDelegate.rend()) m_EventDelegate.erase(std::next(it).base());
}

// Listeners first, then the flight's own callback; each may stop, restart or destroy the flyer.
void ActorFlyer::Fire(Event e) {
  // A copy, so listeners may register or unregister during the loop; one removed meanwhile still
  // gets this event.
  const std::vector<EventHandle> listeners = m_EventDelegate;
  for (const EventHandle& h : listeners) {
    if (!h || !*h) continue;
    try {
      (*h)(this, e);
    } catch (...) {
      engine::Engine::LogCurrentException("ActorFlyer");
    }
  }
  if (m_FlyEvent) {
    // Copied because the callback may call BeginFly, which would replace the function while it
    // runs.
    FlyCallback f = m_FlyEvent;
    try {
      f(e);
    } catch (...) {
      engine::Engine::LogCurrentException("ActorFlyer");
    }
  }
}

void ActorFlyer::Start() { cacheTransform = transform(); }

void ActorFlyer::OnEnable() { Fire(Event::Enable); }

void ActorFlyer::OnDestroy() { StopFly(); }

void ActorFlyer::Update() {
  if (!m_Flying) return;
  engine::Transform* goal = m_Target.Get();
  if (!goal) {
    // A lost target gives Stop without Arrive.
    StopFly();
    return;
  }
  engine::Transform* own = transform();
  const engine::Vector3 d = goal->position() - own->position();
  const float sqr = glm::dot(d, d);
  // Squared distance against 1 squared, which saves the root. At speed 28 and a frame of 0.02 s
  // the step is 0.56 units.
  if (sqr > 1) {
    own->set_forward(d);
    own->set_position(own->position() + glm::normalize(d) * speed * engine::Time::deltaTime());
    return;
  }
  // An arrival sends Stop first and then Arrive, so Stop alone doesn't tell a listener that the
  // flight failed.
  StopFly();
  Fire(Event::Arrive);
}

KESTRA_REGISTER_TYPE(ActorFlyer, "ActorFlyer", "ScriptBehaviour") { type.Field("speed", &ActorFlyer::speed); }

namespace DorvFramework {

void FlyCoin::Start() { top_pos = transform()->position() + engine::Vector3(0, static_cast<float>(add_y), 0); }

void FlyCoin::LateUpdate() {
  engine::Transform* goal = target.Get();
  if (!goal) return;
  engine::Transform* own = transform();
  const float dt = engine::Time::deltaTime();
  if (toTarget) {
    const engine::Vector3 d = goal->position() - own->position();
    if (glm::length(d) > 0) own->set_position(own->position() + glm::normalize(d) * toTargetSpeed * dt);
    if (glm::distance(own->position(), goal->position()) < 1) engine::Object::Destroy(gameObject());
    return;
  }
  // Tested before the wait, so a coin with add_y 0 skips the wait. It also keeps the normalize
  // below away from a zero vector.
  if (glm::distance(own->position(), top_pos) < 1) {
    toTarget = true;
    return;
  }
  // With a wait of 0.1 and frames of 0.04 s the sum goes 0.04, 0.08, 0.12, and the coin first
  // moves in the fourth frame.
  if (start_pass_time <= start_wait_time) {
    start_pass_time += dt;
    return;
  }
  own->set_position(own->position() + glm::normalize(top_pos - own->position()) * speed * dt);
}

void FlyCoinFunction::SetTarget(FlyCoin* fc, engine::GameObject* target) {
  if (!fc) return;
  fc->target = target && target->IsAlive() ? target->transform() : nullptr;
}

// toTarget, top_pos and start_pass_time are progress of the running flight and aren't registered.
KESTRA_REGISTER_TYPE(FlyCoin, "DorvFramework.FlyCoin", "ScriptBehaviour") {
  type.Field("target", &FlyCoin::target);
  type.Field("startSpeed", &FlyCoin::startSpeed);
  type.Field("speed", &FlyCoin::speed);
  type.Field("toTargetSpeed", &FlyCoin::toTargetSpeed);
  type.Field("add_y", &FlyCoin::add_y);
  type.Field("start_wait_time", &FlyCoin::start_wait_time);
}

}  // namespace DorvFramework
