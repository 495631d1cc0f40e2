/*
 * Shake, StartChange and SetPos each arm a component, whose Update then steps a transform frame by
 * frame until it disarms itself. Both arc movers turn the present offset from a centre towards the
 * target's offset through SlerpVector. They start each step from where the object now is, so the
 * fraction of elapsed time applies to what is left of the way. CameraMove needs ChangeFieldOfView
 * before StartChange. FollowRoleCamera is not a component: its owner has to call update.
 */
#include "presentation/CameraMoves.h"

#include <cmath>

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"

KESTRA_REGISTER_TYPE(CameraShake, "CameraShake", "ScriptBehaviour") {}
KESTRA_REGISTER_TYPE(CameraMove, "CameraMove", "ScriptBehaviour") {
  type.Field("moveSpeed", &CameraMove::moveSpeed);
  type.Field("m_percent", &CameraMove::m_percent);
}
KESTRA_REGISTER_TYPE(CurverMove, "CurverMove", "ScriptBehaviour") {
  type.Field("journeyTime", &CurverMove::journeyTime);
  type.Field("RandX", &CurverMove::RandX);
  type.Field("RandY", &CurverMove::RandY);
}

// For a = (2, 0, 0), b = (0, 4, 0) and t = 0.5 the angle is 90 degrees and the length 3, which
// gives about (2.12, 2.12, 0).
engine::Vector3 SlerpVector(engine::Vector3 a, engine::Vector3 b, float t) {
  t = engine::math::Clamp01(t);
  const float la = glm::length(a), lb = glm::length(b);
  // A vector of almost no length has no direction to turn, so the two are mixed in a straight
  // line.
  if (la < 1e-6f || lb < 1e-6f) return glm::mix(a, b, t);
  const engine::Vector3 da = a / la, db = b / lb;
  // Rounding can push the dot product just past 1, where acos gives NaN.
  const float angle = std::acos(engine::math::Clamp(glm::dot(da, db), -1, 1));
  const float len = engine::math::Lerp(la, lb, t);
  // For nearly parallel directions the sine used as a divisor below is close to zero, so the
  // directions are mixed and normalised instead.
  if (angle < 1e-5f) return glm::normalize(glm::mix(da, db, t)) * len;
  engine::Vector3 dir;
  if (angle > 3.14159f) {
    // Opposite directions: turn about any axis at right angles.
    engine::Vector3 axis = glm::cross(da, engine::Vector3(0, 1, 0));
    // With da along the y axis the first cross product vanishes and could not be normalised.
    if (glm::dot(axis, axis) < 1e-8f) axis = glm::cross(da, engine::Vector3(1, 0, 0));
    dir = glm::angleAxis(angle * t, glm::normalize(axis)) * da;
  } else {
    const float s = std::sin(angle);
    dir = da * (std::sin((1 - t) * angle) / s) + db * (std::sin(t * angle) / s);
  }
  return dir * len;
}

// ---- shake ----

CameraShake* CameraShake::Get(engine::GameObject* go) {
  if (!go) return nullptr;
  if (auto* s = go->GetComponent<CameraShake>()) return s;
  return go->AddComponent<CameraShake>();
}

void CameraShake::Awake() { cacheTransform = engine::Ref<engine::Transform>(transform()); }

void CameraShake::Shake(float time, float intensity) {
  engine::Transform* t = transform();
  // A shake that begins during another keeps the first rest position: the object is displaced at
  // that moment, and storing that place would make the displacement permanent.
  if (leftShakeTime <= 0) startPosition = t->localPosition();
  shakeTime = leftShakeTime = time;
  shakeIntensity = intensity;
}

void CameraShake::Update() {
  if (leftShakeTime <= 0) return;
  engine::Transform* t = transform();
  // k stays at 0.25 until a quarter of the time is left. With time 2 and intensity 0.4 the
  // amplitude is 0.5 until 0.5 seconds remain, then sinks towards 0.4.
  const float k = engine::math::Clamp(shakeTime != 0 ? leftShakeTime / shakeTime : 0, 0, 0.25f);
  const float I = shakeIntensity + k * shakeIntensity;
  const float r1 = engine::Random::value(), r2 = engine::Random::value(), r3 = engine::Random::value(),
              r4 = engine::Random::value();
  const float x = (2 * r1 - 1) * I, y = (2 * r2 - 1) * I, z = (2 * r3 - 1) * I;
  const int s = static_cast<int>(std::ceil(8 * r4));
  // The three bits of b pick the signs of the axes. Steps add to the present position, so they
  // accumulate until the shake ends; a random value of exactly 0 gives s = 0 and no step.
  if (s >= 1 && s <= 8) {
    const int b = s - 1;
    t->set_localPosition(t->localPosition() + engine::Vector3(b & 4 ? -x : x, b & 2 ? -y : y, b & 1 ? -z : z));
  }
  leftShakeTime -= engine::Time::deltaTime();
  if (leftShakeTime <= 0) t->set_localPosition(startPosition);
}

// ---- camera move ----

void CameraMove::ChangeFieldOfView(engine::Transform* camera, float f1, float f2, bool lerp, engine::Vector3 to,
                                   engine::Vector3 offset) {
  if (!camera || !camera->parent()) return;
  m_Camera = engine::Ref<engine::Transform>(camera);
  cam = engine::Ref<engine::Camera>(camera->gameObject()->GetComponent<engine::Camera>());
  field1 = f1;
  field2 = f2;
  isLerp = lerp;
  m_TargetForm = camera->parent()->position();
  // The fields are only compared. With 40 and 60, an offset of (0, 10, 0) and m_percent at 0.8,
  // the destination is to + (0, 8, 0) and the time divisor 2 seconds; with 60 and 40 it is the
  // full offset and 1 second.
  if (f1 >= f2) {
    frameSpeed = 1;
    percent = 1;
  } else {
    frameSpeed = 2;
    percent = m_percent;
  }
  m_TargetTo = to + offset * percent;
  m_Offset = offset;
}

void CameraMove::StartChange() {
  isMove = true;
  startTime = engine::Time::time();
}

void CameraMove::Update() {
  if (!isMove) return;
  engine::Transform* camera = m_Camera.Get();
  engine::Transform* parent = camera ? camera->parent() : nullptr;
  if (!parent) {
    isMove = false;
    return;
  }
  if (field1 == field2 || !isLerp) isMove = false;
  const engine::Vector3 p = parent->position();
  if (glm::distance(p, m_TargetTo) < 0.001f) {
    isMove = false;
    if (func) {
      // The callback is taken out, and isMove is already false, before the call, so the script may
      // set another callback and start another move from inside it.
      engine::LuaFunctionRef f = std::move(func);
      func.Reset();
      f.Call();
    }
    return;
  }
  const engine::Vector3 mid = (m_TargetForm + m_TargetTo) * 0.5f;
  const engine::Vector3 dir = m_TargetForm - m_TargetTo;
  const float dd = glm::dot(dir, dir);
  // q - mid is at right angles to the chord, so a centre on that line is equally far from both
  // ends. From (0, 0, 10) to (10, 0, 0) mid is (5, 0, 5) and q the origin, which becomes the
  // centre if maxStep is at least 7.07.
  const engine::Vector3 q = dd > 0 ? dir * (glm::dot(mid, dir) / dd) : engine::Vector3(0, 0, 0);
  const float maxStep = engine::Time::deltaTime() * moveSpeed;
  const engine::Vector3 toQ = q - mid;
  const float lq = glm::length(toQ);
  const engine::Vector3 c = lq <= maxStep || lq == 0 ? q : mid + toQ / lq * maxStep;
  const float f = frameSpeed != 0 ? (engine::Time::time() - startTime) / frameSpeed : 1;
  parent->set_position(c + SlerpVector(p - c, m_TargetTo - c, f));
}

// ---- curve move ----

void CurverMove::Awake() { startTime = engine::Time::time(); }

void CurverMove::SetPos(engine::Transform* to, engine::LuaFunctionRef f) {
  sunset = engine::Ref<engine::Transform>(to);
  if (!to) return;
  center = (transform()->localPosition() + to->localPosition()) * 0.5f;
  centerPy = {engine::Random::Range(RandX.x, RandX.y), engine::Random::Range(RandY.x, RandY.y), 0};
  // The arc bows to the side centerPy points to: from (0, 0, 0) to (100, 0, 0) with (0, 20, 0) the
  // centre is (50, -20, 0) and the path rises above the straight line. A zero shift leaves the
  // ends opposite each other, which SlerpVector treats as a half turn.
  center -= centerPy;
  func = std::move(f);
  // The move's time runs from this call, however long after waking it comes.
  startTime = engine::Time::time();
  startMove = true;
}

void CurverMove::Update() {
  if (!startMove) return;
  engine::Transform* target = sunset.Get();
  if (!target) {
    // The target went away during the move: it stops where it is, unreported.
    startMove = false;
    return;
  }
  engine::Transform* t = transform();
  const float k = journeyTime > 0 ? (engine::Time::time() - startTime) / journeyTime : 1;
  // The target is read afresh each frame while the centre stays fixed. Both positions are local,
  // so object and target must share one parent frame.
  t->set_localPosition(center + SlerpVector(t->localPosition() - center, target->localPosition() - center, k));
  if (glm::distance(t->localPosition(), target->localPosition()) <= kFinishDistance) {
    startMove = false;
    if (func) {
      // startMove is already false and f is a copy, so the callback may call SetPos, which
      // replaces func, and begin a new move.
      engine::LuaFunctionRef f = func;
      f.Call();
    }
  }
}

// ---- follow controller ----

FollowRoleCamera::FollowRoleCamera(engine::Transform* camera, engine::Transform* followed, engine::Vector3 offset)
    : m_Offset(offset), m_FollowCh(followed) {
  m_CamTran = engine::Ref<engine::Transform>(camera);
}

void FollowRoleCamera::update() {
  if (engine::Transform* f = m_FollowCh.Get()) {
    const engine::Vector3 p = f->position();
    if (glm::distance(p, m_LastPos) >= 1e-5f) {
      m_TargetPos = p + m_Offset;
      m_NeedMove = true;
    }
    m_LastPos = p;
  }
  engine::Transform* cam = m_CamTran.Get();
  // Without a camera the request stays pending until an update finds one. The rotation is applied
  // only together with a move.
  if (m_NeedMove && cam) {
    cam->set_position(m_TargetPos);
    if (m_RorationNeed) cam->set_rotation(m_TargetRoration);
    m_NeedMove = false;
  }
}
