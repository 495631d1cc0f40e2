#include "script/TransformByTarget.h"

#include "engine/core/TypeRegistry.h"

namespace DorvFramework {

namespace {
using T = TransformByTarget;
const char* const kFindTypeTags[] = {"MainCamera"};
}  // namespace

void TransformByTarget::SetSyncPositionPrecision(float v) {
  syncPositionPrecision = v;
  sqrSyncPositionPrecision = v * v;
}

void TransformByTarget::Awake() {
  if (findType != FindType::None) {
    int i = static_cast<int>(findType);
    if (i >= 0 && i < static_cast<int>(std::size(kFindTypeTags)))
      if (engine::GameObject* go = engine::GameObject::FindWithTag(kFindTypeTags[i])) SetTarget(go->transform());
  }
  sqrSyncPositionPrecision = syncPositionPrecision * syncPositionPrecision;
}

void TransformByTarget::LateUpdate() {
  engine::Transform* from = target.Get();
  if (!from) return;
  engine::Transform* own = transform();
  if (syncPosition) {
    engine::Vector3 at = own->position();
    engine::Vector3 to = from->position() + posOffset;
    engine::Vector3 next{syncPositionX ? to.x : at.x, syncPositionY ? to.y : at.y, syncPositionZ ? to.z : at.z};
    engine::Vector3 d = next - at;
    if (!(syncPositionPrecision > 0 && glm::dot(d, d) < sqrSyncPositionPrecision)) own->set_position(next);
  }
  if (syncRotation) own->set_rotation(engine::math::Euler(from->eulerAngles() + rotOffset));
  if (syncScale) own->set_localScale(from->localScale());
}

// The switches as integers: a missing follower is left alone and reads as off.
template <bool TransformByTarget::*Switch>
void SetSwitch(TransformByTarget* t, int v) {
  if (t) t->*Switch = v != 0;
}
template <bool TransformByTarget::*Switch>
int GetSwitch(TransformByTarget* t) {
  return t && t->*Switch ? 1 : 0;
}

void TransformByTargetFunction::SetSyncPosition(TransformByTarget* t, int v) { SetSwitch<&T::syncPosition>(t, v); }
int TransformByTargetFunction::GetSyncPosition(TransformByTarget* t) { return GetSwitch<&T::syncPosition>(t); }
void TransformByTargetFunction::SetSyncPositionX(TransformByTarget* t, int v) { SetSwitch<&T::syncPositionX>(t, v); }
int TransformByTargetFunction::GetSyncPositionX(TransformByTarget* t) { return GetSwitch<&T::syncPositionX>(t); }
void TransformByTargetFunction::SetSyncPositionY(TransformByTarget* t, int v) { SetSwitch<&T::syncPositionY>(t, v); }
int TransformByTargetFunction::GetSyncPositionY(TransformByTarget* t) { return GetSwitch<&T::syncPositionY>(t); }
void TransformByTargetFunction::SetSyncPositionZ(TransformByTarget* t, int v) { SetSwitch<&T::syncPositionZ>(t, v); }
int TransformByTargetFunction::GetSyncPositionZ(TransformByTarget* t) { return GetSwitch<&T::syncPositionZ>(t); }
void TransformByTargetFunction::SetSyncRotation(TransformByTarget* t, int v) { SetSwitch<&T::syncRotation>(t, v); }
int TransformByTargetFunction::GetSyncRotation(TransformByTarget* t) { return GetSwitch<&T::syncRotation>(t); }
void TransformByTargetFunction::SetSyncScale(TransformByTarget* t, int v) { SetSwitch<&T::syncScale>(t, v); }
int TransformByTargetFunction::GetSyncScale(TransformByTarget* t) { return GetSwitch<&T::syncScale>(t); }
void TransformByTargetFunction::SetSyncPositionPrecision(TransformByTarget* t, float v) {
  if (t) t->SetSyncPositionPrecision(v);
}
float TransformByTargetFunction::GetSyncPositionPrecision(TransformByTarget* t) {
  return t ? t->SyncPositionPrecision() : 0;
}
void TransformByTargetFunction::SetTarget(TransformByTarget* t, engine::GameObject* obj) {
  if (t) t->SetTarget(engine::TransformOf(obj));
}
void TransformByTargetFunction::SetPositionOffset(TransformByTarget* t, engine::Vector3 v) {
  if (t) t->SetPositionOffset(v);
}
engine::Vector3 TransformByTargetFunction::SetPositionOffset(TransformByTarget* t) {
  return t ? t->PositionOffset() : engine::Vector3{0, 0, 0};
}

KESTRA_REGISTER_TYPE(TransformByTarget, "DorvFramework.TransformByTarget", "ScriptBehaviour") {
  type.Field("target", &TransformByTarget::target);
  type.Field("syncPosition", &TransformByTarget::syncPosition);
  type.Field("syncPositionX", &TransformByTarget::syncPositionX);
  type.Field("syncPositionY", &TransformByTarget::syncPositionY);
  type.Field("syncPositionZ", &TransformByTarget::syncPositionZ);
  type.Field("syncPositionPrecision", &TransformByTarget::syncPositionPrecision);
  type.Field("sqrSyncPositionPrecision", &TransformByTarget::sqrSyncPositionPrecision);
  type.Field("posOffset", &TransformByTarget::posOffset);
  type.Field("syncRotation", &TransformByTarget::syncRotation);
  type.Field("rotOffset", &TransformByTarget::rotOffset);
  type.Field("syncScale", &TransformByTarget::syncScale);
  type.Field("findType", &TransformByTarget::findType);
}

}  // namespace DorvFramework
