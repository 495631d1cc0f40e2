/*
 * Keeps one playback state per clip and moves the time of the playing ones. The lookups and the
 * step first call SyncStates, which rebuilds the states when the public clip fields differ from
 * the copies taken last time. Play and Stop only change a state's flag and time; AnimatePass then
 * steps the components that OnEnable put in the shared list.
 */
#include "engine/anim/LegacyAnimation.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/SlotList.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

namespace {

// The enabled components. Stepping them runs no outside code (legacy clips raise no events), so the list
// changes only between passes and a component leaves it by swap-erase.
SlotList<Animation>& Enabled() {
  static auto* list = new SlotList<Animation>();  // outlives components freed at exit
  return *list;
}

}  // namespace

// Not wrapped: 3 seconds into a looping clip with a play length of 2 gives 1.5. Without a live
// clip the result is 0.
float AnimationState::normalizedTime() const {
  const AnimationClip* c = clip_.Get();
  return c ? time / c->playLength() : 0;
}

Animation::Animation() = default;

Animation::~Animation() {
  // Covers a component destroyed while still listed, which would leave a dangling pointer for the
  // next pass.
  Enabled().Leave(passSlot_);
}

// States follow the clip lists: a clip's state keeps its speed and time while the clip stays listed.
void Animation::SyncStates() {
  // clip and animations are public and written directly, so a change shows only by comparing them
  // with the last copies.
  if (synced_ && syncedClip_ == clip && syncedAnimations_ == animations) return;
  synced_ = true;
  syncedClip_ = clip;
  syncedAnimations_ = animations;
  std::vector<AnimationClip*> wanted;
  for (const Ref<AnimationClip>& c : animations)
    if (c) wanted.push_back(c.Get());
  if (clip && std::find(wanted.begin(), wanted.end(), clip.Get()) == wanted.end()) wanted.push_back(clip.Get());
  std::vector<std::unique_ptr<AnimationState>> kept;
  // States from AddClip outlive changes of the lists. Moving the unique_ptrs keeps each kept
  // state's address, so pointers from GetState stay valid for them.
  for (auto& s : states_)
    if (s->added_ || (s->clip_ && std::find(wanted.begin(), wanted.end(), s->clip_.Get()) != wanted.end()))
      kept.push_back(std::move(s));
  states_ = std::move(kept);
  for (AnimationClip* c : wanted) {
    const bool known = std::any_of(states_.begin(), states_.end(),
                                   [&](const auto& s) { return !s->added_ && s->clip_.Get() == c; });
    // The first holder of a name wins: of two listed clips both named "Run", the second gets no
    // state.
    if (known || std::any_of(states_.begin(), states_.end(), [&](const auto& s) { return s->name_ == c->name(); }))
      continue;
    auto s = std::make_unique<AnimationState>();
    s->name_ = c->name();
    s->clip_ = Ref<AnimationClip>(c);
    states_.push_back(std::move(s));
  }
}

AnimationState* Animation::GetState(const std::string& name) {
  SyncStates();
  // A state whose clip was destroyed is passed over, as in GetClipCount.
  for (auto& s : states_)
    if (s->name_ == name && s->clip_) return s.get();
  return nullptr;
}

int Animation::GetClipCount() {
  SyncStates();
  return static_cast<int>(std::count_if(states_.begin(), states_.end(), [](const auto& s) { return bool(s->clip_); }));
}

void Animation::AddClip(AnimationClip* c, const std::string& newName) {
  if (!c) return;
  SyncStates();
  for (auto& s : states_) {
    if (s->name_ == newName) {
      // Time, speed and the enabled flag carry over to the new clip. The listed clip that had this
      // name does not return on a later sync, because the name is taken.
      s->clip_ = Ref<AnimationClip>(c);
      s->added_ = true;
      return;
    }
  }
  auto s = std::make_unique<AnimationState>();
  s->name_ = newName;
  s->clip_ = Ref<AnimationClip>(c);
  s->added_ = true;
  states_.push_back(std::move(s));
}

void Animation::RemoveClip(const std::string& name) {
  // Syncing first matters: the copies then match the lists, so a removed clip that is still listed
  // stays away until the lists change.
  SyncStates();
  states_.erase(std::remove_if(states_.begin(), states_.end(), [&](const auto& s) { return s->name_ == name; }),
                states_.end());
}

bool Animation::Play() {
  AnimationClip* c = clip.Get();
  // Goes by name, so if AddClip replaced the clip under that name, the replacement plays.
  return c && Play(c->name());
}

bool Animation::Play(const std::string& name) {
  AnimationState* target = GetState(name);
  if (!target) return false;
  for (auto& s : states_)
    if (s.get() != target && s->enabled) s->Rewind();
  target->enabled = true;
  return true;
}

void Animation::Stop() {
  SyncStates();
  for (auto& s : states_) s->Rewind();
}

void Animation::Stop(const std::string& name) {
  if (AnimationState* s = GetState(name)) s->Rewind();
}

bool Animation::isPlaying() {
  SyncStates();
  return std::any_of(states_.begin(), states_.end(), [](const auto& s) { return s->enabled && s->clip_; });
}

bool Animation::IsPlaying(const std::string& name) {
  const AnimationState* s = GetState(name);
  return s && s->enabled;
}

void Animation::Step(float deltaTime) {
  SyncStates();
  for (auto& s : states_) {
    const AnimationClip* c = s->clip_.Get();
    if (!s->enabled || !c) continue;
    s->time += deltaTime * s->speed;
    // With a play length of 1, time 0.9 and a step of 0.2, 1.1 is past the end and the state
    // returns to 0, stopped. A negative speed ends it below 0.
    if (!c->isLooping && (s->time >= c->playLength() || s->time < 0)) s->Rewind();
  }
}

void Animation::AnimatePass() {
  const float dt = Time::deltaTime();
  Enabled().ForEach([dt](Animation* a) { a->Step(dt); });
}

void Animation::OnEnable() {
  Enabled().Join(this, passSlot_);
  if (playAutomatically) Play();
}

void Animation::OnDisable() {
  Enabled().Leave(passSlot_);
  // Rewinds too, so enabling again starts from the beginning.
  Stop();
}

// The frame pass joins the player loop with the type.
KESTRA_REGISTER_TYPE(Animation, "Animation", "Behaviour") {
  Engine::AddUpdateSystem(&Animation::AnimatePass);
  type.Field("clip", &Animation::clip);
  type.Field("animations", &Animation::animations);
  type.Field("playAutomatically", &Animation::playAutomatically);
  type.Methods({"Play", "Stop", "IsPlaying", "GetClipCount", "AddClip", "RemoveClip"});
  type.Members({"clip", "isPlaying", "playAutomatically"});
}

}  // namespace engine
