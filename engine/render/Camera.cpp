#include "engine/render/Camera.h"

#include "engine/core/TypeRegistry.h"

namespace engine {

KESTRA_REGISTER_TYPE(Camera, "Camera", "Behaviour") {
  type.Field("targetTexture", &Camera::targetTexture);
  type.Field("orthographicSize", &Camera::orthographicSize);
}

}  // namespace engine
