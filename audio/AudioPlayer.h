#pragma once
// What plays an audio item: the handle its starter gets (IAudioPlayer), the frame-by-frame control the
// framework audio manager drives (IAudioPlayerControl), the three players, the fader that drives one source's
// delay and fades on the real-time clock, and the pool of engine audio sources that the players borrow.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/AudioItem.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/Transform.h"
#include "engine/math/Math.h"

namespace Kestra {

class IAudioPlayer : public std::enable_shared_from_this<IAudioPlayer> {
 public:
  virtual ~IAudioPlayer() = default;
  virtual bool IsPlaying() const = 0;
  // A wait that ends once the player no longer plays; null for the do-nothing player (a routine waiting on
  // it goes on next frame).
  virtual std::shared_ptr<engine::CustomYieldInstruction> WaitFinish() = 0;
  virtual void Stop() = 0;
  // The item's name.
  virtual std::string ToString() const = 0;
};

class IAudioPlayerControl : public IAudioPlayer {
 public:
  virtual void SetPosition(engine::Vector3 position) = 0;
  virtual void SetFollowTarget(engine::Transform* target) = 0;
  virtual void Play() = 0;
  virtual void Tick() = 0;
  // Gives the item's count and the source back; a second call does nothing.
  virtual void Release() = 0;
};

// The owner of the engine audio sources: those in use hang under playingRoot, free ones under freeRoot,
// deactivated, on a last-in-first-out stack. It never destroys a source.
class AudioSourcePool {
 public:
  static constexpr const char* kFreeName = "Free Audio Source";

  AudioSourcePool(engine::Transform* playingRoot, engine::Transform* freeRoot)
      : m_playingRoot(playingRoot), m_freeRoot(freeRoot) {}
  // The most recently freed source renamed, or a new one; active, under playingRoot.
  engine::AudioSource* Take(const std::string& name);
  // Back on the stack, without clip or group; nothing for a source already gone, or once closed.
  void Return(engine::AudioSource* source);
  size_t FreeCount() const { return m_free.size(); }
  // The owner is going away with every source under it: returns no longer move them.
  void Close() { m_closed = true; }

 private:
  bool m_closed = false;
  engine::Ref<engine::Transform> m_playingRoot;
  engine::Ref<engine::Transform> m_freeRoot;
  std::vector<engine::Ref<engine::AudioSource>> m_free;
};

// The delay and the fades of one source, on the real-time clock. A fade runs from its start time; the
// fade-in clock starts with the sound, so a delay longer than the fade-in is heard at full volume.
class AudioSourceFader {
 public:
  AudioSourceFader() = default;
  AudioSourceFader(engine::AudioSource* source, float delay, float fadeInTime, float fadeOutTime)
      : source(source), delay(delay), fadeInTime(fadeInTime), fadeOutTime(fadeOutTime) {}
  void Start();
  void Stop();
  void Tick();
  bool FadingOut() const { return fadeOutRunning; }

  engine::Ref<engine::AudioSource> source;
  float delay = 0;
  float fadeInTime = 0;
  float fadeOutTime = 0;
  float fadeInStart = -1;
  float fadeOutStart = -1;
  float baseVolume = 1;

 private:
  // Kept apart from the start times, so that a fade started when the clock reads 0 still runs.
  bool fadeInRunning = false;
  bool fadeOutRunning = false;
};

// The player of a sound that does not play: one shared instance.
class NullAudioPlayer final : public IAudioPlayerControl {
 public:
  static const std::shared_ptr<NullAudioPlayer>& Instance();
  bool IsPlaying() const override { return false; }
  std::shared_ptr<engine::CustomYieldInstruction> WaitFinish() override { return nullptr; }
  void Stop() override {}
  std::string ToString() const override { return "NullAudioPlayer"; }
  void SetPosition(engine::Vector3) override {}
  void SetFollowTarget(engine::Transform*) override {}
  void Play() override {}
  void Tick() override {}
  void Release() override {}
};

// What the two real players share: the item, the borrowed source and its fader, the follow target.
class PooledAudioPlayer : public IAudioPlayerControl {
 public:
  PooledAudioPlayer(AudioItem* item, AudioSourcePool& pool, engine::AudioSource* source)
      : item(item), pool(&pool), source(source) {}
  std::shared_ptr<engine::CustomYieldInstruction> WaitFinish() override;
  std::string ToString() const override;
  void SetPosition(engine::Vector3 position) override;
  void SetFollowTarget(engine::Transform* target) override { followTarget = target; }
  void Release() override;

  engine::Ref<AudioItem> item;
  AudioSourcePool* pool;
  engine::Ref<engine::AudioSource> source;
  AudioSourceFader fader;
  engine::Ref<engine::Transform> followTarget;

 protected:
  bool SourcePlaying() const;
  // Copies the follow target's world pose while it lives.
  void Follow();

 private:
  bool released_ = false;
};

class SingleAudioPlayer final : public PooledAudioPlayer {
 public:
  SingleAudioPlayer(AudioItem* item, AudioSourcePool& pool, const AudioSubItem& subItem, bool loop);
  bool IsPlaying() const override { return SourcePlaying(); }
  void Stop() override { fader.Stop(); }
  void Play() override { fader.Start(); }
  void Tick() override;
};

// Plays the variants of a looping item one after another until stopped; each fades out over its last
// fadeOutTime seconds.
class SequenceAudioPlayer final : public PooledAudioPlayer {
 public:
  SequenceAudioPlayer(AudioItem* item, AudioSourcePool& pool, engine::AudioSource* source);
  bool IsPlaying() const override { return !stopped || SourcePlaying(); }
  void Stop() override;
  void Play() override;
  void Tick() override;
  void SetPosition(engine::Vector3 p) override;

  bool stopped = false;
  int32_t index = 0;

 private:
  void StartVariant();
  engine::Vector3 position_{0, 0, 0};
};

}  // namespace Kestra
