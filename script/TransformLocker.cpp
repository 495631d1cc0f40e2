#include "script/TransformLocker.h"

#include "engine/core/TypeRegistry.h"

namespace DorvFramework {

void TransformLocker::Update() {
  engine::Transform* t = transform();
  if (lockPosition == Type::World)
    t->set_position(position);
  else if (lockPosition == Type::Local)
    t->set_localPosition(position);
  if (lockEulerAngles == Type::World)
    t->set_eulerAngles(eulerAngles);
  else if (lockEulerAngles == Type::Local)
    t->set_localEulerAngles(eulerAngles);
  if (lockScale) t->set_localScale(scale);
}

void TransformLockerFunction::SetEulerAngles(TransformLocker* locker, engine::Vector3 angles) {
  if (locker) locker->eulerAngles = angles;
}

KESTRA_REGISTER_TYPE(TransformLocker, "DorvFramework.TransformLocker", "ScriptBehaviour") {
  type.Field("lockPosition", &TransformLocker::lockPosition);
  type.Field("lockEulerAngles", &TransformLocker::lockEulerAngles);
  type.Field("position", &TransformLocker::position);
  type.Field("eulerAngles", &TransformLocker::eulerAngles);
  type.Field("lockScale", &TransformLocker::lockScale);
  type.Field("scale", &TransformLocker::scale);
}

}  // namespace DorvFramework
