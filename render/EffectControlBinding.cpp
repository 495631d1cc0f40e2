// The scripts' face of the effect control: the function class (the control first, truth values as
// integers, event handles to pass back to the removes) and the control itself with the same operations,
// properties and events.
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"
#include "render/EffectControl.h"

namespace Kestra {
namespace {
using F = EffectControlFunction;
// Gives the state as its number, 0 for Stopped to 4 for Fading, the same numbers that the enum
// registered below carries.
int State(EffectControl* c) { return static_cast<int>(c->State()); }
}  // namespace

// Registers the state enum, the callback type, the control and the static function class. Scripts
// can thus work on the object itself or go through functions that tolerate a missing control.
KESTRA_LUA_BINDING(engine::LuaBinder::kFramework + 43) {
  engine::LuaEnum<EffectState>(L, "Kestra.EffectState")
      .Value("Stopped", EffectState::Stopped)
      .Value("Waiting", EffectState::Waiting)
      .Value("Playing", EffectState::Playing)
      .Value("Paused", EffectState::Paused)
      .Value("Fading", EffectState::Fading);
  // Has no methods for scripts: the callback is a handle to keep and pass back to a remove.
  engine::LuaClass<EffectCallback>(L, "Kestra.EffectCallback");
  // Play and its neighbours bind straight to the members, while the four event methods reuse the
  // static functions, whose first parameter is the control. Subscribing through the object
  // therefore logs and returns handles in the same way. Properties given just a getter are
  // read-only to scripts, and the flags are booleans here, not integers.
  engine::LuaClass<EffectControl>(L, "Kestra.EffectControl")
      .Base<engine::ScriptBehaviour>()
      .Method("Play", &EffectControl::Play)
      .Method("Stop", &EffectControl::Stop)
      .Method("Pause", &EffectControl::Pause)
      .Method("Resume", &EffectControl::Resume)
      .Method("Reset", &EffectControl::Reset)
      .Property("PlaybackSpeed", &EffectControl::PlaybackSpeed, &EffectControl::SetPlaybackSpeed)
      .Property("IsLooping", &EffectControl::IsLooping, &EffectControl::SetIsLooping)
      .Property("IsPaused", &EffectControl::IsPaused)
      .Property("IsStopped", &EffectControl::IsStopped)
      .Property("Duration", &EffectControl::Duration)
      .Property("Fadeout", &EffectControl::Fadeout)
      .Property("State", &State)
      .Method("AddFadeoutEvent", &F::AddFadeoutEvent)
      .Method("RemoveFadeoutEvent", &F::RemoveFadeoutEvent)
      .Method("AddFinishEvent", &F::AddFinishEvent)
      .Method("RemoveFinishEvent", &F::RemoveFinishEvent);
  // Here the flags come back as 1 or 0. The state and the control's properties are reached through
  // the getters and setters, but the state number itself is offered on the control alone.
  // EstimateDuration and the Simulate functions are bound to empty bodies, so scripts can call
  // them without effect.
  engine::LuaClass<F>(L, "Kestra.EffectControlFunction")
      .StaticMethod("GetDuration", &F::GetDuration)
      .StaticMethod("GetFadeout", &F::GetFadeout)
      .StaticMethod("GetPlaybackSpeed", &F::GetPlaybackSpeed)
      .StaticMethod("GetIsLooping", &F::GetIsLooping)
      .StaticMethod("GetIsPaused", &F::GetIsPaused)
      .StaticMethod("GetIsStopped", &F::GetIsStopped)
      .StaticMethod("SetIsLooping", &F::SetIsLooping)
      .StaticMethod("SetPlaybackSpeed", &F::SetPlaybackSpeed)
      .StaticMethod("Play", &F::Play)
      .StaticMethod("Stop", &F::Stop)
      .StaticMethod("Pause", &F::Pause)
      .StaticMethod("Resume", &F::Resume)
      .StaticMethod("Reset", &F::Reset)
      .StaticMethod("AddFadeoutEvent", &F::AddFadeoutEvent)
      .StaticMethod("AddFinishEvent", &F::AddFinishEvent)
      .StaticMethod("RemoveFadeoutEvent", &F::RemoveFadeoutEvent)
      .StaticMethod("RemoveFinishEvent", &F::RemoveFinishEvent)
      .StaticMethod("EstimateDuration", &F::EstimateDuration)
      .StaticMethod("Simulate", &F::Simulate)
      .StaticMethod("SimulateDelta", &F::SimulateDelta)
      .StaticMethod("SimulateInit", &F::SimulateInit)
      .StaticMethod("SimulateStart", &F::SimulateStart);
}

}  // namespace Kestra
