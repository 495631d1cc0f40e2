#pragma once
// Kestra.EffectControl: the timed life of an effect object. After Reset and Play it waits for `delay`,
// starts its visuals, plays until `duration`, stops emitting and fades out for `fadeout` seconds, then
// reports that it finished. Time is the engine's scaled frame time times the playback speed.
//
//   Stopped --Play--> Waiting --delay--> Playing --duration--> Fading --duration+fadeout--> Stopped
//                                        Playing <--Pause/Resume--> Paused
//
// The particle systems, animators and legacy animations of the hierarchy are searched once (among the
// objects active then) and kept; the particle systems when the component wakes, the others at first use.
// FadeoutEvent and FinishEvent fire once and are cleared after their handlers ran.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "render/EffectEvent.h"

namespace engine {
class Animator;
class Animation;
class ParticleSystem;
}  // namespace engine

namespace Kestra {

enum class EffectState : int { Stopped = 0, Waiting = 1, Playing = 2, Paused = 3, Fading = 4 };

class EffectControl : public engine::ScriptBehaviour {
 public:
  using ParticleSystems = std::vector<engine::Ref<engine::ParticleSystem>>;
  using Animators = std::vector<engine::Ref<engine::Animator>>;
  using Animations = std::vector<engine::Ref<engine::Animation>>;

  // From Playing it stops the visuals first; the elapsed time is kept.
  void Play();
  // Stops the visuals; raises nothing.
  void Stop();
  // Only while Playing.
  void Pause();
  // Only while Paused.
  void Resume();
  // Stopped with elapsed time 0; visuals and subscriptions stay.
  void Reset();

  float PlaybackSpeed() const { return playbackSpeed; }
  void SetPlaybackSpeed(float value);
  bool IsLooping() const { return looping; }
  void SetIsLooping(bool value) { looping = value; }
  bool IsPaused() const { return state == EffectState::Paused; }
  bool IsStopped() const { return state == EffectState::Stopped; }
  float Duration() const { return duration; }
  float Fadeout() const { return fadeout; }
  EffectState State() const { return state; }
  float ElapsedTime() const { return elapsedTime; }

  // The cached arrays, gathered at first use with the playback speed applied to what they gather.
  const ParticleSystems& GetParticleSystems();
  const Animators& GetAnimators();
  const Animations& GetAnimations();

  void Awake() override;
  void Update() override;

  bool looping = false;
  float delay = 0;
  float duration = 5;
  float fadeout = 1;
  EffectState state = EffectState::Stopped;
  float elapsedTime = 0;
  float playbackSpeed = 1;
  EffectEvent FadeoutEvent;
  EffectEvent FinishEvent;

 private:
  void StopVisuals();
  void StartVisuals();
  void ApplySpeed(float speed, bool particles);
  // Raises the event and clears it; false when the control went away during the raise.
  bool RaiseOnce(EffectEvent& ev);

  ParticleSystems particleSystems;
  Animators animators;
  Animations animations;
  bool particlesGathered = false;
  bool animatorsGathered = false;
  bool animationsGathered = false;
};

// The scripts' face: the control first; a missing or destroyed control does nothing and getters give 0.
// Truth values cross as integers.
class EffectControlFunction {
 public:
  static float GetDuration(EffectControl* eff);
  static float GetFadeout(EffectControl* eff);
  static float GetPlaybackSpeed(EffectControl* eff);
  static int GetIsLooping(EffectControl* eff);
  static int GetIsPaused(EffectControl* eff);
  static int GetIsStopped(EffectControl* eff);
  static void SetIsLooping(EffectControl* eff, int flag);
  static void SetPlaybackSpeed(EffectControl* eff, float spped);
  static void Play(EffectControl* eff);
  static void Stop(EffectControl* eff);
  static void Pause(EffectControl* eff);
  static void Resume(EffectControl* eff);
  static void Reset(EffectControl* eff);
  // The script function wrapped in a callback that calls it without arguments, subscribed; the callback is
  // the handle for the remove. Without a control: logged, no handle.
  static EffectHandler AddFadeoutEvent(EffectControl* eff, std::function<void()> func);
  static EffectHandler AddFinishEvent(EffectControl* eff, std::function<void()> func);
  static void RemoveFadeoutEvent(EffectControl* eff, EffectCallback* ac);
  static void RemoveFinishEvent(EffectControl* eff, EffectCallback* ac);
  // Kept for the scripts that call them; they do nothing.
  static void EstimateDuration(EffectControl*) {}
  static void Simulate(EffectControl*, float) {}
  static void SimulateDelta(EffectControl*, float, float) {}
  static void SimulateInit(EffectControl*) {}
  static void SimulateStart(EffectControl*) {}

  static constexpr const char* kNoControlFadeout = "EffectControlFunction::AddFadeoutEvent error!eff is null!";
  static constexpr const char* kNoControlFinish = "EffectControlFunction::AddFinishEvent error!eff is null!";
};

}  // namespace Kestra
