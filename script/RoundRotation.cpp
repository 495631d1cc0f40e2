#include "script/RoundRotation.h"

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"

namespace DorvFramework {

void RoundRotation::Update() {
  // No time for a turn would give an infinite angle, which no rotation can hold.
  if (during == 0) return;
  float angle = engine::Time::deltaTime() / during * 360.0f;
  if (invert) angle = -angle;
  engine::Vector3 euler{0, 0, 0};
  switch (axis) {
    case Axis::X: euler.x = angle; break;
    case Axis::Y: euler.y = angle; break;
    case Axis::Z: euler.z = angle; break;
    default: return;  // a number from a scene that names no axis
  }
  transform()->Rotate(euler);
}

KESTRA_REGISTER_TYPE(RoundRotation, "DorvFramework.RoundRotation", "ScriptBehaviour") {
  type.Field("during", &RoundRotation::during);
  type.Field("invert", &RoundRotation::invert);
  type.Field("axis", &RoundRotation::axis);
}

}  // namespace DorvFramework
