#pragma once
// What the actors call of the effects, the camera and the audio: those live in layers above this one, which
// install their parts here from their registration steps. A part not installed does nothing (no weight, no
// effect control, no sound).
#include <cstdint>
#include <functional>
#include <memory>

#include "assets/AssetID.h"

namespace engine {
class GameObject;
class Object;
class Transform;
}  // namespace engine

namespace Kestra {

// A started sound as the actors hold it.
class ActorSound {
 public:
  virtual ~ActorSound() = default;
  virtual bool IsPlaying() const = 0;
  virtual void Stop() = 0;
};

struct ActorServices {
  // Effects: the effect manager's weights and asset identities by effect number, its weight-change
  // notification, and the effect control of an effect object.
  std::function<int(int effectId)> effectWeight;
  std::function<int()> currentEffectWeight;
  std::function<AssetID(int effectId)> effectAssetId;
  std::function<uint64_t(std::function<void()>)> addEffectWeightChanged;
  std::function<void(uint64_t)> removeEffectWeightChanged;
  std::function<bool(engine::GameObject*)> hasEffectControl;
  std::function<void(engine::GameObject*)> resetEffect;
  std::function<void(engine::GameObject*)> playEffect;
  std::function<void(engine::GameObject*, std::function<void()>)> addEffectFinish;
  // The camera manager's shake: time, amplitude, intensity, times.
  std::function<void(float, float, float, float)> shakeCamera;
  // The game audio manager's effect sounds and its effect-sound switch; the framework audio manager's play.
  std::function<std::shared_ptr<ActorSound>(engine::Object* audioItem, engine::Transform*)> playEffectSound;
  std::function<bool()> effectSoundOn;
  std::function<uint64_t(std::function<void(bool)>)> addEffectSoundListener;
  std::function<void(uint64_t)> removeEffectSoundListener;
  std::function<bool(engine::Object*)> isAudioItem;
  std::function<void(engine::Object* audioItem, engine::Transform*)> playFootstep;

  static ActorServices& Get();
};

}  // namespace Kestra
