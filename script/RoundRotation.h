#pragma once
// Spins the object about one of its own axes, a full turn every `during` seconds of frame time.
#include "engine/core/Component.h"

namespace DorvFramework {

class RoundRotation : public engine::ScriptBehaviour {
 public:
  enum class Axis { X = 0, Y = 1, Z = 2 };

  float during = 3;
  bool invert = false;
  Axis axis = Axis::Y;

  void Update() override;
};

}  // namespace DorvFramework
