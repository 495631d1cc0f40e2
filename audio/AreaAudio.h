#pragma once
// Sounds that scene authors give a place without a script. AmbienceAudio plays its item at the world origin
// while it is enabled. AreaAudio plays its item from the point of its object's collider boxes nearest to the
// listener, moved every frame, so that a sound spread over an area is heard from where the area is closest.
#include <memory>
#include <vector>

#include "audio/AudioItem.h"
#include "audio/AudioPlayer.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"

namespace Kestra {

class AmbienceAudio : public engine::ScriptBehaviour {
 public:
  engine::Ref<AudioItem> ambienceSFX;
  std::shared_ptr<IAudioPlayer> ambienceSound;

  void Start() override { StartSound(); }
  void OnEnable() override { StartSound(); }
  void OnDisable() override { StopSound(); }
  void OnDestroy() override { StopSound(); }

 private:
  void StartSound();
  void StopSound();
};

class AreaAudio : public engine::ScriptBehaviour {
 public:
  static constexpr const char* kAnchorName = "Audio Source";

  engine::Ref<AudioItem> audioItem;
  std::shared_ptr<IAudioPlayer> areaPlayer;
  engine::Ref<engine::Transform> sourceAnchor;
  engine::Ref<engine::AudioListener> listener;
  std::vector<engine::Ref<engine::Collider>> colliders;

  void Start() override { StartSound(); }
  void OnEnable() override { StartSound(); }
  void OnDisable() override;
  void Update() override;

 private:
  void StartSound();
};

}  // namespace Kestra
