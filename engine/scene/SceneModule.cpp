// The scene layer plugs its manager into the engine core, which knows it only as a SceneHost.
#include "engine/core/Engine.h"
#include "engine/scene/SceneManager.h"

namespace engine {

SceneManager& Engine::scenes() { return static_cast<SceneManager&>(*scenes_); }

KESTRA_REGISTRATION_STEP {
  SceneHost::Install([]() -> std::unique_ptr<SceneHost> { return std::make_unique<SceneManager>(); });
}

}  // namespace engine
