/*
 * Finds, swaps and copies the parts of an animator controller at run time. Names are turned into
 * CRC hashes, and states and parameters are then found by hash through linear scans that return an
 * index or -1. An override controller keeps pairs of original and replacement clips over a base
 * controller; lookups go from a clip name to the base's clip, then through the pairs, and changes
 * to the pairs raise a version number. State behaviours are cloned through the type registry,
 * field by field.
 */
#include "engine/anim/Animation.h"

#include <algorithm>

#include "engine/assets/BundleFile.h"
#include "engine/core/Debug.h"
#include "engine/core/Serialization.h"

namespace engine {

int AnimatorStringToHash(const std::string& name) {
  // A CRC above 0x7FFFFFFF comes out negative, so a negative hash is an ordinary value and must
  // not be read as "none".
  return static_cast<int>(Crc32(reinterpret_cast<const uint8_t*>(name.data()), name.size()));
}

bool AnimatorStateInfo::IsName(const std::string& name) const {
  const int h = AnimatorStringToHash(name);
  return h == fullPathHash || h == shortNameHash;
}

bool AnimatorStateInfo::IsTag(const std::string& tag) const { return AnimatorStringToHash(tag) == tagHash; }

void AnimationClip::AddEvent(AnimationEvent e) {
  // upper_bound places the new event after those of equal time, so events at the same moment keep
  // the order they were added in.
  auto at = std::upper_bound(events_.begin(), events_.end(), e.time,
                             [](float t, const AnimationEvent& x) { return t < x.time; });
  events_.insert(at, std::move(e));
}

void StateMachineBehaviour::OnStateEnter(Animator*, const AnimatorStateInfo&, int) {}
void StateMachineBehaviour::OnStateUpdate(Animator*, const AnimatorStateInfo&, int) {}
void StateMachineBehaviour::OnStateExit(Animator*, const AnimatorStateInfo&, int) {}

std::unique_ptr<StateMachineBehaviour> StateMachineBehaviour::Clone() const {
  const TypeInfo* type = GetType();
  std::unique_ptr<Object> made = type && type->factory ? type->factory() : nullptr;
  auto* copy = dynamic_cast<StateMachineBehaviour*>(made.get());
  if (!copy) {
    Debug::LogError(std::string("StateMachineBehaviour: the type ") + TypeName() +
                    " is not a registered behaviour type; the animator leaves it out");
    return nullptr;
  }
  // Ownership moves to the typed pointer only after the cast has succeeded; on the error path
  // above, made still frees the object.
  made.release();
  std::unique_ptr<StateMachineBehaviour> out(copy);
  // Through the fields' own JSON form: every registered field kind copies, without a copy function per type.
  FieldWriter writer;
  FieldReader reader;
  for (const FieldInfo* f : type->AllFields()) {
    Json value;
    f->write(*this, value, writer);
    f->read(*out, value, reader);
  }
  out->set_name(name());
  return out;
}

std::vector<AnimationClip*> RuntimeAnimatorController::animationClips() const {
  std::vector<AnimationClip*> out;
  // Null for an override controller without a base, which then plays no clips.
  const AnimatorController* sm = stateMachine();
  if (!sm) return out;
  for (const auto& layer : sm->layers)
    for (const auto& state : layer.states)
      if (AnimationClip* c = Effective(state.motion.Get()); c && std::find(out.begin(), out.end(), c) == out.end())
        out.push_back(c);
  return out;
}

int AnimatorController::FindParameter(int nameHash) const {
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].nameHash == nameHash) return static_cast<int>(i);
  return -1;
}

int AnimatorController::FindState(int layer, int hash) const {
  if (layer < 0 || layer >= static_cast<int>(layers.size())) return -1;
  const auto& states = layers[static_cast<size_t>(layer)].states;
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].nameHash == hash || states[i].fullPathHash == hash) return static_cast<int>(i);
  return -1;
}

void AnimatorOverrideController::set_runtimeAnimatorController(AnimatorController* c) {
  base_ = Ref<AnimatorController>(c);
  // The pairs are keyed by clips of the previous base, so they go when the base changes.
  overrides_.clear();
  ++version_;
}

// Matches the clip's own name, not the state's. When several clips share the name, the first in
// layer and state order wins.
AnimationClip* AnimatorOverrideController::FindOriginal(const std::string& name) const {
  const AnimatorController* base = base_.Get();
  if (!base) return nullptr;
  for (const auto& layer : base->layers)
    for (const auto& state : layer.states)
      if (AnimationClip* c = state.motion.Get(); c && c->name() == name) return c;
  return nullptr;
}

AnimationClip* AnimatorOverrideController::Effective(AnimationClip* original) const {
  if (!original) return nullptr;
  // Originals are compared by identity. A pair whose replacement no longer resolves falls back to
  // the original instead of silencing the state.
  for (const auto& [from, to] : overrides_)
    if (from.Get() == original) return to.Get() ? to.Get() : original;
  return original;
}

AnimationClip* AnimatorOverrideController::GetClip(const std::string& originalName) const {
  return Effective(FindOriginal(originalName));
}

bool AnimatorOverrideController::SetClip(const std::string& originalName, AnimationClip* clip) {
  AnimationClip* original = FindOriginal(originalName);
  if (!original) return false;
  auto it = std::find_if(overrides_.begin(), overrides_.end(), [&](auto& p) { return p.first.Get() == original; });
  if (it != overrides_.end()) {
    if (clip)
      it->second = Ref<AnimationClip>(clip);
    else
      overrides_.erase(it);
  } else if (clip) {
    overrides_.emplace_back(Ref<AnimationClip>(original), Ref<AnimationClip>(clip));
  }
  // Reached even when null was given and there was no override to remove, so the version can rise
  // without a change in clips.
  ++version_;
  return true;
}

}  // namespace engine
