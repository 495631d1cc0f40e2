#pragma once
// A sound of the game as a data asset: its variants (AudioSubItem), how one is chosen on each start, and the
// gates on starting it (least interval between starts, most players alive at once). The pick position, the
// shuffled copy, the last start time and the count of living players are kept on the asset itself, so every
// user of the one loaded asset shares them.
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixerGroup.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Object.h"

namespace Kestra {

class AudioSourcePool;
class IAudioPlayerControl;

enum class AudioPlayMode : int32_t {
  SequencePick = 0,
  ShufflePick = 1,
  RandomPick = 2,
  SequenceLoop = 3,
  ShuffleLoop = 4,
};

// One variant of a sound; a plain value, copied wherever it goes.
struct AudioSubItem {
  engine::Ref<engine::AudioClip> audioClip;
  engine::Ref<engine::AudioMixerGroup> outputAudioMixerGroup;  // none: the item's group
  float weight = 0;
  float volume = 1;
  float randomVolume = 0;
  float pitch = 1;
  float randomPitch = 0;
  float delay = 0;
  float randomDelay = 0;
  float startAt = 0;
  float randomStartAt = 0;
  float fadeInTime = 0;
  float fadeOutTime = 0;

  engine::AudioClip* Clip() const { return audioClip.Get(); }
  engine::AudioMixerGroup* MixerGroup() const { return outputAudioMixerGroup.Get(); }
  float Weight() const { return weight; }
  // The base value plus its spread times a fresh random number in [-1, 1].
  float GetVolume() const;
  float GetPitch() const;
  float GetDelay() const;
  float GetStartAt() const;
  float GetFadeInTime() const { return fadeInTime; }
  float GetFadeOutTime() const { return fadeOutTime; }
  void Reset() { *this = AudioSubItem(); }
};

class AudioItem : public engine::ScriptableObject {
 public:
  // The clock value before any start: so far back that an item with an interval may sound at start-up.
  static constexpr float kNeverPlayed = -std::numeric_limits<float>::infinity();

  AudioPlayMode playMode = AudioPlayMode::SequencePick;
  std::vector<AudioSubItem> subItems;
  engine::Ref<engine::AudioMixerGroup> outputAudioMixerGroup;
  float volume = 1;
  float delay = 0;
  float interval = 0;
  int32_t maxCount = 0;  // 0 or less: no limit
  float spatialBlend = 0;

  // Run-time state shared by every user of the asset.
  std::vector<AudioSubItem> shuffledSubItems;
  int32_t pickIndex = 0;
  float lastPlayTime = kNeverPlayed;
  int32_t playingCount = 0;  // players of this item that play and are not yet released

  float Delay() const { return delay; }
  // A copy of variant index; the default variant (logged) for an index outside the list.
  AudioSubItem GetSubItem(int index) const;
  // Puts the source at the world origin and gives it the variant's clip, group, volume, pitch, start
  // position and the item's spatial blend.
  void SetupAudioSource(engine::AudioSource* source, const AudioSubItem& subItem) const;
  void Reset();

  // A player for the next start, or the do-nothing player when the item has no variants, is refused by
  // its gates or picks nothing. Only a player that really plays counts in playingCount.
  std::shared_ptr<IAudioPlayerControl> CreatePlayer(AudioSourcePool& pool);

 private:
  // The variant to play by the pick modes; null when a weighted pick passes the last variant.
  const AudioSubItem* PickSubItem();
};

}  // namespace Kestra
