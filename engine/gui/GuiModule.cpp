// The GUI pass of the player loop, which the engine core runs through the hooks installed here.
#include "engine/core/Engine.h"
#include "engine/gui/Gui.h"

namespace engine {

KESTRA_REGISTRATION_STEP {
  EngineModule gui{"gui"};
  gui.engineStarted = [](const EngineOptions&) { GuiSystem::Reset(); };
  gui.guiBegin = &GuiSystem::BeginPass;
  gui.guiEnd = &GuiSystem::EndPass;
  Engine::AddModule(gui);
}

}  // namespace engine
