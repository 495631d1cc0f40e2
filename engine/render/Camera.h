#pragma once
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/render/Texture.h"

namespace engine {

class Camera final : public Behaviour {
 public:
  // Where the camera renders; empty for the screen.
  Ref<RenderTexture> targetTexture;
  // Half the height of the view volume, in world units, for orthographic cameras.
  float orthographicSize = 5.0f;
};

}  // namespace engine
