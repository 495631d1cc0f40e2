// Input's part of the player loop, which the engine core runs through the hooks installed here.
#include "engine/core/Engine.h"
#include "engine/input/Input.h"

namespace engine {

KESTRA_REGISTRATION_STEP {
  EngineModule input{"input"};
  input.engineStarted = [](const EngineOptions& o) {
    Screen::Configure(o.screenWidth, o.screenHeight, o.screenDpi);
    Input::Reset();
  };
  input.beforeUpdate = &Input::BeginFrame;
  Engine::AddModule(input);
}

}  // namespace engine
