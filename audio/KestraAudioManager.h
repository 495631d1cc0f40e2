#pragma once
// The framework audio manager: plays audio items on pooled engine audio sources and drives their players
// frame by frame, in start order; a player found not playing is released (its source goes back to the pool)
// and dropped. It makes its own scene object on first use and keeps it across scene loads.
#include <list>
#include <memory>
#include <optional>

#include "assets/AssetID.h"
#include "audio/AudioItem.h"
#include "audio/AudioPlayer.h"
#include "core/Singleton.h"
#include "engine/core/Routine.h"
#include "engine/core/Transform.h"
#include "engine/math/Math.h"

namespace Kestra {

class AudioManager : public ComponentSingleton<AudioManager> {
 public:
  static constexpr const char* kPoolName = "Audio Source Pool";

  static std::shared_ptr<IAudioPlayer> Play(AudioItem* item);
  static std::shared_ptr<IAudioPlayer> Play(AudioItem* item, engine::Vector3 position);
  static std::shared_ptr<IAudioPlayer> Play(AudioItem* item, engine::Transform* trans);
  static void PlayAndForget(AudioItem* item);
  static void PlayAndForget(AudioItem* item, engine::Vector3 position);
  static void PlayAndForget(AudioItem* item, engine::Transform* trans);
  // Loads the item through the scriptable pool, plays it once loaded, then frees the identity.
  static void PlayAndForget(const AssetID& assetID);
  static void PlayAndForget(const AssetID& assetID, engine::Vector3 position);
  static void PlayAndForget(const AssetID& assetID, engine::Transform* trans);

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  // For tests and diagnostics.
  size_t ActivePlayerCount() const { return activePlayers.size(); }
  AudioSourcePool* SourcePool() { return sourcePool.get(); }

  std::unique_ptr<AudioSourcePool> sourcePool;
  std::list<std::shared_ptr<IAudioPlayerControl>> activePlayers;

 private:
  // Where a sound plays: a world position, or attached to a transform (that may be gone by then).
  struct Place {
    engine::Vector3 position{0, 0, 0};
    engine::Ref<engine::Transform> trans;
    bool attached = false;
  };
  static std::shared_ptr<IAudioPlayer> PlayAt(AudioItem* item, const Place& place);
  static void LoadAndPlay(const AssetID& assetID, Place place);
  static engine::Routine LoadAndPlayRoutine(AssetID assetID, Place place);
};

}  // namespace Kestra
