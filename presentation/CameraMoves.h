#pragma once
// Small movers that act on a transform directly, outside the virtual cameras: a random shake that puts the
// object back afterwards, an arc of a camera's parent to a destination, an arc of an object to a target
// object, and a plain controller that keeps a camera at an offset from what it follows.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/lua/LuaValue.h"
#include "engine/math/Math.h"

namespace engine {
class Camera;
}

// The spherical interpolation of two vectors: the direction turns, the length changes linearly.
engine::Vector3 SlerpVector(engine::Vector3 a, engine::Vector3 b, float t);

class CameraShake : public engine::ScriptBehaviour {
 public:
  engine::Vector3 startPosition{0, 0, 0};
  float shakeTime = 0;
  float leftShakeTime = -1;
  float shakeIntensity = 0;
  engine::Ref<engine::Transform> cacheTransform;

  // The object's shake component, added when it has none.
  static CameraShake* Get(engine::GameObject* go);
  void Shake(float time, float intensity);

  void Awake() override;
  void Update() override;
};

class CameraMove : public engine::ScriptBehaviour {
 public:
  enum class Dirction { LeftUp = 0, LeftDown = 1, RightUp = 2, RightDown = 3, Up = 4, Down = 5, Middle = 6 };

  engine::Ref<engine::Transform> m_Camera;
  float field1 = 0;
  float field2 = 0;
  engine::Ref<engine::Camera> cam;
  bool isMove = false;
  float speed = 10;
  bool isLerp = false;
  engine::Vector3 m_TargetForm{0, 0, 0};
  engine::Vector3 m_TargetTo{0, 0, 0};
  engine::Vector3 m_Offset{0, 0, 0};
  float moveSpeed = 9999;
  float frameSpeed = 1;
  float startTime = 0;
  float m_percent = 0.8f;
  float percent = 0;
  engine::Vector3 m_dirction{0, 1, 0};
  engine::LuaFunctionRef func;
  Dirction m_Dir = Dirction::Down;

  // A camera without a parent (or none) sets nothing up.
  void ChangeFieldOfView(engine::Transform* camera, float f1, float f2, bool lerp, engine::Vector3 to,
                         engine::Vector3 offset);
  void StartChange();
  void SetMoveFinishCallback(engine::LuaFunctionRef f) { func = std::move(f); }

  void Update() override;
};

class CurverMove : public engine::ScriptBehaviour {
 public:
  // Within this distance of its target the move is done.
  static constexpr float kFinishDistance = 10;

  engine::Ref<engine::Transform> sunset;
  engine::Vector3 centerPy{0, 0, 0};
  engine::Vector3 center{0, 0, 0};
  float journeyTime = 4;
  float startTime = 0;
  bool startMove = false;
  engine::Vector2 RandX{0, 0};
  engine::Vector2 RandY{0, 0};
  engine::LuaFunctionRef func;

  void set_randX(engine::Vector2 v) { RandX = v; }
  void set_randY(engine::Vector2 v) { RandY = v; }
  void set_time(float t) { journeyTime = t; }
  void SetPos(engine::Transform* to, engine::LuaFunctionRef f);

  void Awake() override;
  void Update() override;
};

class CameraControlBase {
 public:
  virtual ~CameraControlBase() = default;
  virtual void update() {}
  virtual void destroy() {}

  engine::Ref<engine::Transform> m_CamTran;
};

class FollowRoleCamera : public CameraControlBase {
 public:
  FollowRoleCamera(engine::Transform* camera, engine::Transform* followed, engine::Vector3 offset);
  void update() override;
  void destroy() override {}
  engine::Vector3 offset() const { return m_Offset; }

  engine::Vector3 m_Offset{0, 0, 0};
  engine::Vector3 m_TargetPos{0, 0, 0};
  bool m_NeedMove = false;
  bool m_RorationNeed = false;
  engine::Quaternion m_TargetRoration = engine::math::Identity();
  float m_Precision = 0.05f;
  engine::Vector3 m_LastPos{0, 0, 0};
  engine::Ref<engine::Transform> m_FollowCh;
};
