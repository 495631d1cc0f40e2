#pragma once
// Holds an object to fixed values every frame: its position and its Euler angles, each in world or local
// space (or not at all), and its local scale.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/math/Math.h"

namespace DorvFramework {

class TransformLocker : public engine::ScriptBehaviour {
 public:
  enum class Type { None = 0, Local = 1, World = 2 };

  Type lockPosition = Type::None;
  Type lockEulerAngles = Type::None;
  engine::Vector3 position{0, 0, 0};
  engine::Vector3 eulerAngles{0, 0, 0};
  bool lockScale = false;
  engine::Vector3 scale{0, 0, 0};

  void Update() override;
};

class TransformLockerFunction {
 public:
  // Sets the locked Euler angles; a missing locker does nothing.
  static void SetEulerAngles(TransformLocker* locker, engine::Vector3 angles);
};

}  // namespace DorvFramework
