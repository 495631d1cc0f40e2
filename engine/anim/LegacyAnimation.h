#pragma once
// The legacy animation component: plays clips by name, one at a time, without a state machine. Each clip
// it holds has a state named like the clip, with its own speed and time. Time advances once a frame in
// the update systems' pass of the player loop (after Update, before LateUpdate) by the scaled frame time
// times the playing state's speed; a clip that does not loop stops at its end, a looping one goes on (its
// time counting the passes). When the component becomes enabled (its object active) with
// playAutomatically set, it plays its default clip; when it is disabled, it stops.
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animation.h"
#include "engine/core/Component.h"

namespace engine {

class AnimationState {
 public:
  const std::string& name() const { return name_; }
  AnimationClip* clip() const { return clip_.Get(); }
  float speed = 1;
  // Seconds played; a looping clip's keep growing past its length.
  float time = 0;
  // Whether it plays.
  bool enabled = false;
  float length() const { return clip_ ? clip_->length : 0; }
  float normalizedTime() const;

 private:
  friend class Animation;
  // Stopped, back at the start.
  void Rewind() {
    enabled = false;
    time = 0;
  }
  std::string name_;
  Ref<AnimationClip> clip_;
  bool added_ = false;  // by AddClip, not from the component's clip lists
};

class Animation : public ScriptBehaviour {
 public:
  Animation();
  ~Animation() override;

  // The default clip ("clip") and the clips it holds ("animations"); a default clip not among them gets its
  // state too. Scenes and templates set them; the states follow them at the next lookup or pass.
  Ref<AnimationClip> clip;
  std::vector<Ref<AnimationClip>> animations;
  bool playAutomatically = true;

  // The state of that name; null when it holds no such clip.
  AnimationState* GetState(const std::string& name);
  AnimationState* operator[](const std::string& name) { return GetState(name); }
  int GetClipCount();
  // Adds clip under newName (its state starts stopped, at speed 1); a name taken replaces that state's clip.
  void AddClip(AnimationClip* clip, const std::string& newName);
  void RemoveClip(const std::string& name);

  // Plays the default clip, or the named one, stopping the others. A state that already plays goes on
  // from where it is. False (nothing changes) without such a clip.
  bool Play();
  bool Play(const std::string& name);
  // Stops every state (or the named one) and puts its time back to 0.
  void Stop();
  void Stop(const std::string& name);
  bool isPlaying();
  bool IsPlaying(const std::string& name);

  // Advances the playing states by deltaTime seconds (times each one's speed), as the frame pass does.
  void Step(float deltaTime);
  static void AnimatePass();

  void OnEnable() override;
  void OnDisable() override;

 private:
  void SyncStates();
  std::vector<std::unique_ptr<AnimationState>> states_;
  // What the states were built from, so a template's clips set after construction still reach them.
  Ref<AnimationClip> syncedClip_;
  std::vector<Ref<AnimationClip>> syncedAnimations_;
  bool synced_ = false;
  int passSlot_ = -1;
};

}  // namespace engine
