/*
 * Runs an effect's visuals on a clock. Play merely sets the state to Waiting; Update advances the
 * elapsed time and makes the timed transitions, starting the visuals, stopping them for the fade
 * and raising the two events. The component arrays are gathered lazily through the getters, which
 * give the playback speed to what they find, so the helpers should reach them that way and not
 * through the members. Event handlers may restart or destroy the control, and Update is ordered to
 * survive both. The static functions at the end forward to a live control.
 */
#include "render/EffectControl.h"

#include <utility>

#include "engine/anim/LegacyAnimation.h"
#include "engine/anim/Animator.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/fx/ParticleSystem.h"

namespace Kestra {

// These four are the registered settings; state, elapsed time and playback speed start from their
// defaults.
KESTRA_REGISTER_TYPE(EffectControl, "Kestra.EffectControl", "ScriptBehaviour") {
  type.Field("looping", &EffectControl::looping);
  type.Field("delay", &EffectControl::delay);
  type.Field("duration", &EffectControl::duration);
  type.Field("fadeout", &EffectControl::fadeout);
}

namespace {

// The false leaves out components on inactive objects, so what is found depends on when the search
// runs.
template <class T>
std::vector<engine::Ref<T>> Gather(engine::GameObject* root) {
  std::vector<engine::Ref<T>> out;
  for (T* c : root->GetComponentsInChildren<T>(false)) out.emplace_back(c);
  return out;
}

// The state of a legacy animation's default clip, when it has one of that name.
engine::AnimationState* DefaultState(engine::Animation& a) {
  // Without a default clip there is no state, and SetAnimationSpeed passes the animation over.
  engine::AnimationClip* clip = a.clip.Get();
  return clip ? a.GetState(clip->name()) : nullptr;
}

// The array, searched the first time, with the speed given to what the search found.
template <class T>
const std::vector<engine::Ref<T>>& GatherOnce(std::vector<engine::Ref<T>>& arr, bool& gathered,
                                              engine::GameObject* root, float speed,
                                              void (*apply)(const std::vector<engine::Ref<T>>&, float)) {
  // A flag and not a test for an empty array, so a hierarchy with no such component is searched
  // once and not at every call.
  if (!gathered) {
    arr = Gather<T>(root);
    gathered = true;
    apply(arr, speed);
  }
  return arr;
}

void SetParticleSpeed(const EffectControl::ParticleSystems& systems, float speed) {
  for (auto& r : systems)
    if (engine::ParticleSystem* p = r.Get()) p->main.simulationSpeed = speed;
}

void SetAnimatorSpeed(const EffectControl::Animators& animators, float speed) {
  for (auto& r : animators)
    if (engine::Animator* a = r.Get()) a->set_speed(speed);
}

void SetAnimationSpeed(const EffectControl::Animations& animations, float speed) {
  for (auto& r : animations)
    if (engine::Animation* a = r.Get())
      if (engine::AnimationState* s = DefaultState(*a)) s->speed = speed;
}

// Switching off first gives an active object a fresh enable; for one that StopVisuals already
// switched off, the first call changes nothing.
void Restart(engine::GameObject* go) {
  go->SetActive(false);
  go->SetActive(true);
}

}  // namespace

// Searches early, while the objects are still active: StopVisuals switches off animator objects,
// and a later search would miss particle systems beneath them. If a getter ran before this, the
// array is there and already has its speed.
void EffectControl::Awake() {
  if (particlesGathered) return;
  particleSystems = Gather<engine::ParticleSystem>(gameObject());
  particlesGathered = true;
}

const EffectControl::ParticleSystems& EffectControl::GetParticleSystems() {
  return GatherOnce(particleSystems, particlesGathered, gameObject(), playbackSpeed, &SetParticleSpeed);
}

const EffectControl::Animators& EffectControl::GetAnimators() {
  return GatherOnce(animators, animatorsGathered, gameObject(), playbackSpeed, &SetAnimatorSpeed);
}

const EffectControl::Animations& EffectControl::GetAnimations() {
  return GatherOnce(animations, animationsGathered, gameObject(), playbackSpeed, &SetAnimationSpeed);
}

// Pause and Resume pass false for the particles, because particle systems have their own pause and
// keep their simulation speed through it.
void EffectControl::ApplySpeed(float speed, bool particles) {
  if (particles) SetParticleSpeed(GetParticleSystems(), speed);
  SetAnimatorSpeed(GetAnimators(), speed);
  SetAnimationSpeed(GetAnimations(), speed);
}

// Particles already emitted live on through the fade, whereas animators vanish with their objects.
// A legacy animation that plays automatically is switched off with its object, which lets
// StartVisuals restart it by switching it on; others are stopped directly. The false arguments
// leave out child systems, which have their own entries in the array.
void EffectControl::StopVisuals() {
  for (auto& r : GetParticleSystems())
    if (engine::ParticleSystem* p = r.Get()) p->Stop(false, engine::ParticleSystemStopBehavior::StopEmitting);
  for (auto& r : GetAnimators())
    if (engine::Animator* a = r.Get()) a->gameObject()->SetActive(false);
  for (auto& r : GetAnimations()) {
    engine::Animation* a = r.Get();
    if (!a) continue;
    if (a->playAutomatically)
      a->gameObject()->SetActive(false);
    else
      a->Stop();
  }
}

void EffectControl::StartVisuals() {
  for (auto& r : GetParticleSystems())
    if (engine::ParticleSystem* p = r.Get()) p->Play(false);
  for (auto& r : GetAnimators())
    if (engine::Animator* a = r.Get()) Restart(a->gameObject());
  for (auto& r : GetAnimations()) {
    engine::Animation* a = r.Get();
    if (!a) continue;
    if (a->playAutomatically) {
      Restart(a->gameObject());
    } else {
      a->Stop();
      a->Play();
    }
  }
}

// Elapsed time carries over. Stopped at 3 of 5 seconds and played again, the effect starts at the
// next Update if the delay is no more than 3, and has 2 seconds left. After a finished run the
// time is already past the end, so a full replay needs Reset first.
void EffectControl::Play() {
  if (state == EffectState::Playing) Stop();
  // Pause set the animation speeds to 0; the run that follows plays at the playback speed again.
  if (state == EffectState::Paused) ApplySpeed(playbackSpeed, false);
  state = EffectState::Waiting;
}

void EffectControl::Stop() {
  state = EffectState::Stopped;
  StopVisuals();
}

void EffectControl::Pause() {
  if (state != EffectState::Playing) return;
  for (auto& r : GetParticleSystems())
    if (engine::ParticleSystem* p = r.Get()) p->Pause(false);
  // The 0 goes to the animations but not into playbackSpeed, which Resume and Play need to restore
  // them.
  ApplySpeed(0, false);
  state = EffectState::Paused;
}

void EffectControl::Resume() {
  if (state != EffectState::Paused) return;
  for (auto& r : GetParticleSystems())
    if (engine::ParticleSystem* p = r.Get()) p->Play(false);
  ApplySpeed(playbackSpeed, false);
  state = EffectState::Playing;
}

void EffectControl::Reset() {
  state = EffectState::Stopped;
  elapsedTime = 0;
}

void EffectControl::SetPlaybackSpeed(float value) {
  // Stored before it is applied, because a getter that gathers for the first time uses the member.
  playbackSpeed = value;
  ApplySpeed(value, true);
}

// A handler may destroy the control, and the event is a member of it, so the reference is tested
// before the event is touched again. An empty event counts as success.
bool EffectControl::RaiseOnce(EffectEvent& ev) {
  if (ev.Empty()) return true;
  engine::Ref<EffectControl> self(this);
  ev.Raise();
  if (!self) return false;
  ev.Clear();
  return true;
}

void EffectControl::Update() {
  if (state == EffectState::Stopped || state == EffectState::Paused) return;
  // The clock includes the wait: with delay 1 and duration 5 the visuals play for 4 seconds. At
  // playback speed 2 the duration of 5 is reached after 2.5 seconds of frame time.
  elapsedTime += engine::Time::deltaTime() * playbackSpeed;
  // The state tests follow one another without else, so one long frame can pass through several
  // phases. With the defaults of 0, 5 and 1, a first step of 6.2 seconds starts, fades and
  // finishes in a single call.
  if (state == EffectState::Waiting && elapsedTime >= delay) {
    StartVisuals();
    state = EffectState::Playing;
  }
  // A looping effect stays in Playing while its clock runs on; if looping is switched off after
  // the duration has passed, the next Update begins the fade.
  if (looping) return;
  if (state == EffectState::Playing && elapsedTime >= duration) {
    StopVisuals();
    state = EffectState::Fading;
    // Leaves if the handler destroyed the control or moved it to another state, for example by
    // Play or Reset; going on could finish a run that has just begun.
    if (!RaiseOnce(FadeoutEvent) || state != EffectState::Fading) return;
  }
  if (state == EffectState::Fading && elapsedTime >= duration + fadeout) {
    // Set before the raise, so that a handler which calls Reset and Play keeps its new state.
    // Nothing touches the control afterwards, so the result of RaiseOnce is not needed.
    state = EffectState::Stopped;
    RaiseOnce(FinishEvent);
  }
}

// ---- EffectControlFunction ----

namespace {
EffectControl* Live(EffectControl* eff) { return eff && eff->IsAlive() ? eff : nullptr; }
int Flag(bool b) { return b ? 1 : 0; }

// The member pointer picks the event, so both subscribe functions share one check. Without a live
// control the caller's own message is logged and the callback is dropped.
EffectHandler Subscribe(EffectControl* eff, EffectEvent EffectControl::*event, std::function<void()> func,
                        const char* missing) {
  if (!Live(eff)) {
    engine::Debug::LogError(missing);
    return nullptr;
  }
  return (eff->*event).Add(std::move(func));
}
}  // namespace

float EffectControlFunction::GetDuration(EffectControl* eff) { return Live(eff) ? eff->Duration() : 0.0f; }
float EffectControlFunction::GetFadeout(EffectControl* eff) { return Live(eff) ? eff->Fadeout() : 0.0f; }
float EffectControlFunction::GetPlaybackSpeed(EffectControl* eff) { return Live(eff) ? eff->PlaybackSpeed() : 0.0f; }
int EffectControlFunction::GetIsLooping(EffectControl* eff) { return Live(eff) ? Flag(eff->IsLooping()) : 0; }
int EffectControlFunction::GetIsPaused(EffectControl* eff) { return Live(eff) ? Flag(eff->IsPaused()) : 0; }
// A missing control gives 0 here too, so it does not read as stopped.
int EffectControlFunction::GetIsStopped(EffectControl* eff) { return Live(eff) ? Flag(eff->IsStopped()) : 0; }
void EffectControlFunction::SetIsLooping(EffectControl* eff, int flag) {
  if (Live(eff)) eff->SetIsLooping(flag != 0);
}
void EffectControlFunction::SetPlaybackSpeed(EffectControl* eff, float spped) {
  if (Live(eff)) eff->SetPlaybackSpeed(spped);
}
void EffectControlFunction::Play(EffectControl* eff) {
  if (Live(eff)) eff->Play();
}
void EffectControlFunction::Stop(EffectControl* eff) {
  if (Live(eff)) eff->Stop();
}
void EffectControlFunction::Pause(EffectControl* eff) {
  if (Live(eff)) eff->Pause();
}
void EffectControlFunction::Resume(EffectControl* eff) {
  if (Live(eff)) eff->Resume();
}
void EffectControlFunction::Reset(EffectControl* eff) {
  if (Live(eff)) eff->Reset();
}
EffectHandler EffectControlFunction::AddFadeoutEvent(EffectControl* eff, std::function<void()> func) {
  return Subscribe(eff, &EffectControl::FadeoutEvent, std::move(func), kNoControlFadeout);
}
EffectHandler EffectControlFunction::AddFinishEvent(EffectControl* eff, std::function<void()> func) {
  return Subscribe(eff, &EffectControl::FinishEvent, std::move(func), kNoControlFinish);
}
// The callback object returned by the matching add is the key for the removal.
void EffectControlFunction::RemoveFadeoutEvent(EffectControl* eff, EffectCallback* ac) {
  if (Live(eff)) eff->FadeoutEvent.Remove(ac);
}
void EffectControlFunction::RemoveFinishEvent(EffectControl* eff, EffectCallback* ac) {
  if (Live(eff)) eff->FinishEvent.Remove(ac);
}

}  // namespace Kestra
