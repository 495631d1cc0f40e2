#pragma once
// A sound in the scene: plays its clip on the player loop's clock (the real time since start, stepped in
// tests), so playback is deterministic. Nothing is sent to a device; GetOutputData reads the clip's samples
// at the play position as a device would hear them.
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixerGroup.h"
#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace engine {

class AudioSource final : public ScriptBehaviour {
 public:
  AudioClip* clip() const { return clip_.Get(); }
  // A clip made with AudioClip::Create is kept alive by the source while it is set. Changing the clip stops
  // the source.
  void set_clip(AudioClip* c);
  AudioMixerGroup* outputAudioMixerGroup() const { return group_.Get(); }
  void set_outputAudioMixerGroup(AudioMixerGroup* g) { group_ = g; }

  float volume() const { return volume_; }
  void set_volume(float v) { volume_ = math::Clamp01(v); }
  float pitch() const { return pitch_; }
  void set_pitch(float p);  // clamped to [-3, 3]
  float spatialBlend() const { return spatialBlend_; }
  void set_spatialBlend(float b) { spatialBlend_ = math::Clamp01(b); }
  bool loop() const { return loop_; }
  void set_loop(bool l);
  bool mute() const { return mute_; }
  void set_mute(bool m) { mute_ = m; }
  bool playOnAwake = true;  // plays its clip when enabled

  // The play position in seconds (within the clip). Set while stopped, it is where the next Play starts.
  float time() const;
  void set_time(float seconds);
  int timeSamples() const;
  void set_timeSamples(int frames);

  // Playing, or waiting out a PlayDelayed delay; false once a clip that does not loop has played to its end.
  bool isPlaying() const;

  // Starts the clip at the play position (restarts it when playing); without a clip nothing plays.
  void Play();
  // As Play, after delay seconds; isPlaying is true during the delay and time stays where it starts.
  void PlayDelayed(float delay);
  // Stops; the next Play starts at the clip's beginning.
  void Stop();
  void Pause();
  void UnPause();

  // The most recent samples of one channel that the source sent out, the last one at the play position,
  // scaled by the volume; zeros while it is silent (stopped, muted, delayed or before the clip's start).
  void GetOutputData(float* samples, size_t count, int channel) const;
  void GetOutputData(std::vector<float>& samples, int channel) const {
    GetOutputData(samples.data(), samples.size(), channel);
  }

  void OnEnable() override;
  void OnDisable() override;

 private:
  enum class State { Stopped, Playing, Paused };
  // The position in seconds at audio time now; may pass the clip's length (or fall below 0) for a clip that
  // does not loop.
  double RawPosition(double now) const;
  void Rebase(double now);
  void Settle() const;  // ends a finished play

  Ref<AudioClip> clip_;
  std::shared_ptr<AudioClip> keep_;
  Ref<AudioMixerGroup> group_;
  float volume_ = 1;
  float pitch_ = 1;
  float spatialBlend_ = 0;
  bool loop_ = false;
  bool mute_ = false;
  mutable State state_ = State::Stopped;
  double startAt_ = 0;    // audio time at which the position was offset_ (later than now during a delay)
  double offset_ = 0;     // seconds into the clip at startAt_
  mutable double stoppedAt_ = 0;  // the position while stopped or paused
};

// The clock audio runs on: seconds since the engine started, as the player loop reads them.
double AudioTimeNow();

}  // namespace engine
