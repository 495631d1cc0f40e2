#pragma once
// Effect objects that fly to a target transform: the projectile of a character's flyer effects, which tells
// its listeners when it stopped or arrived, and a coin that rises above its start, flies to its target and
// removes itself.
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/math/Math.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

class ActorFlyer : public engine::ScriptBehaviour {
 public:
  enum class Event { Enable = 0, Arrive = 1, Stop = 2 };
  using EventCallback = std::function<void(ActorFlyer* flyer, Event e)>;
  using FlyCallback = std::function<void(Event e)>;
  // One registration; UnRegisterEvent takes it back by identity.
  using EventHandle = std::shared_ptr<EventCallback>;

  float speed = 28;

  void SetTarget(engine::Transform* target) { m_Target = target; }
  engine::Transform* target() const { return m_Target.Get(); }
  bool flying() const { return m_Flying; }
  // False (logged) without a target.
  bool BeginFly(FlyCallback callback);
  void StopFly();
  EventHandle RegisterEvent(EventCallback callback);
  void UnRegisterEvent(const EventHandle& handle);

  void Start() override;
  void OnEnable() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void Fire(Event e);
  engine::Ref<engine::Transform> m_Target;
  bool m_Flying = false;
  engine::Ref<engine::Transform> cacheTransform;
  std::vector<EventHandle> m_EventDelegate;
  FlyCallback m_FlyEvent;
};

namespace DorvFramework {

class FlyCoin : public engine::ScriptBehaviour {
 public:
  engine::Ref<engine::Transform> target;
  float startSpeed = 0.1f;
  float speed = 15;
  float toTargetSpeed = 20;
  bool toTarget = false;
  int add_y = 5;
  engine::Vector3 top_pos{0, 0, 0};
  float start_wait_time = 0.1f;
  float start_pass_time = 0;

  void SetTarget(engine::Transform* t) { target = t; }
  void Start() override;
  void LateUpdate() override;
};

class FlyCoinFunction {
 public:
  static void SetTarget(FlyCoin* fc, engine::GameObject* target);
};

}  // namespace DorvFramework
