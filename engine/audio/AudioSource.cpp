/*
 * Computes playback from the clock instead of advancing it. While playing, the position is offset_
 * plus the time since startAt_ multiplied by the pitch; while stopped or paused it is stoppedAt_.
 * Nothing signals the end of a clip, so queries call Settle first, which notices a finished play
 * and changes the state even in const methods. Setters that alter the speed or looping call Rebase
 * beforehand, so that time already played keeps its old meaning.
 */
#include "engine/audio/AudioSource.h"

#include <cmath>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

KESTRA_REGISTER_TYPE(AudioSource, "AudioSource", "ScriptBehaviour") {
  type.Field("playOnAwake", &AudioSource::playOnAwake);
  type.Methods({"Play", "PlayDelayed", "Stop", "Pause", "UnPause", "GetOutputData"});
  type.Members({"clip", "outputAudioMixerGroup", "volume", "pitch", "spatialBlend", "loop", "mute", "time",
                "timeSamples", "isPlaying", "playOnAwake"});
}
KESTRA_REGISTER_TYPE(AudioMixerGroup, "AudioMixerGroup", "ScriptableObject") { type.Field("mixer", &AudioMixerGroup::mixer); }

double AudioTimeNow() {
  // Without a clock audio time stands still at 0.
  if (!Time::s.clock) return 0;
  return Time::s.clock->Now() - Time::s.startClock;
}

void AudioSource::set_clip(AudioClip* c) {
  Stop();
  clip_ = c;
  // Only a clip owned by a shared_ptr yields a pointer here. For a clip owned otherwise lock()
  // gives null, and clip_ alone refers to it.
  keep_ = c ? c->weak_from_this().lock() : nullptr;
}

void AudioSource::set_pitch(float p) {
  const double now = AudioTimeNow();
  // The position so far is fixed at the old pitch first. After 2 seconds at pitch 1, a change to 2
  // would otherwise move the position from 2 to 4.
  Rebase(now);
  pitch_ = std::isfinite(p) ? math::Clamp(p, -3, 3) : 1;
}

void AudioSource::set_loop(bool l) {
  // Folds the loops already played into offset_. A 3 second clip looped for 7 seconds stands at 1;
  // turning loop off then plays on from 1 instead of ending at once because 7 is past the end.
  Rebase(AudioTimeNow());
  loop_ = l;
}

double AudioSource::RawPosition(double now) const {
  if (now <= startAt_) return offset_;
  return offset_ + (now - startAt_) * static_cast<double>(pitch_);
}

void AudioSource::Settle() const {
  if (state_ != State::Playing) return;
  AudioClip* c = clip_.Get();
  if (!c || c->samples() <= 0) {
    state_ = State::Stopped;
    stoppedAt_ = 0;
    return;
  }
  if (loop_) return;
  const double pos = RawPosition(AudioTimeNow());
  // A negative pitch plays backwards, so falling below 0 is an end as well.
  if (pos >= c->length() || pos < 0) {
    state_ = State::Stopped;
    stoppedAt_ = 0;
  }
}

void AudioSource::Rebase(double now) {
  Settle();
  // During a delay there is nothing to fold in, and moving startAt_ to now would cut the delay
  // short.
  if (state_ != State::Playing || now <= startAt_) return;
  offset_ = time();
  startAt_ = now;
}

float AudioSource::time() const {
  Settle();
  if (state_ != State::Playing) return static_cast<float>(stoppedAt_);
  double pos = RawPosition(AudioTimeNow());
  // The clip is there: Settle leaves the Playing state only with a clip that has samples.
  const double length = clip_->length();
  if (loop_) {
    // fmod keeps the sign of pos: in a 3 second clip, -1 stays -1 and becomes 2.
    pos = std::fmod(pos, length);
    if (pos < 0) pos += length;
  }
  return static_cast<float>(pos);
}

void AudioSource::set_time(float seconds) {
  AudioClip* c = clip_.Get();
  double t = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
  if (c && t > c->length()) t = c->length();
  Settle();
  if (state_ == State::Playing) {
    const double now = AudioTimeNow();
    offset_ = t;
    // A pending delay keeps its start time, so seeking during it does not start the sound early.
    if (now > startAt_) startAt_ = now;
  } else {
    stoppedAt_ = t;
  }
}

int AudioSource::timeSamples() const {
  AudioClip* c = clip_.Get();
  if (!c) return 0;
  const int at = static_cast<int>(static_cast<double>(time()) * c->frequency());
  // A position at the very end would name a frame one past the last.
  return at >= c->samples() ? c->samples() - 1 : at;
}

void AudioSource::set_timeSamples(int frames) {
  AudioClip* c = clip_.Get();
  if (!c) return;
  set_time(static_cast<float>(static_cast<double>(frames) / c->frequency()));
}

bool AudioSource::isPlaying() const {
  Settle();
  return state_ == State::Playing;
}

void AudioSource::Play() { PlayDelayed(0); }

void AudioSource::PlayDelayed(float delay) {
  if (!clip_.Get()) return;
  if (!isActiveAndEnabled()) {
    Debug::LogWarning("Can not play a disabled audio source");
    return;
  }
  Settle();
  // Restarts from 0 when already playing; otherwise begins where Pause or set_time left the
  // position.
  const double from = state_ == State::Playing ? 0 : stoppedAt_;
  state_ = State::Playing;
  offset_ = from;
  startAt_ = AudioTimeNow() + (std::isfinite(delay) && delay > 0 ? delay : 0);
}

void AudioSource::Stop() {
  state_ = State::Stopped;
  stoppedAt_ = 0;
}

void AudioSource::Pause() {
  Settle();
  if (state_ != State::Playing) return;
  // time() has to be read before the state changes, since in any other state it returns the old
  // stoppedAt_.
  stoppedAt_ = time();
  state_ = State::Paused;
}

void AudioSource::UnPause() {
  if (state_ != State::Paused) return;
  state_ = State::Playing;
  offset_ = stoppedAt_;
  startAt_ = AudioTimeNow();
}

void AudioSource::GetOutputData(float* samples, size_t count, int channel) const {
  for (size_t i = 0; i < count; ++i) samples[i] = 0;
  // isPlaying() also settles the state, so past this line the clip is not null.
  if (!isPlaying() || mute_ || count == 0) return;
  AudioClip* c = clip_.Get();
  if (channel < 0 || channel >= c->channels() || AudioTimeNow() < startAt_) return;
  const std::vector<float>& data = c->data();
  const long long frames = c->samples();
  const long long last = static_cast<long long>(static_cast<double>(time()) * c->frequency());
  for (size_t i = 0; i < count; ++i) {
    // Counts back from the play position. With last 1 and count 4 the frames are -2, -1, 0, 1:
    // without loop the first two stay zero, and in a looping clip of 10 frames they become 8 and
    // 9.
    long long frame = last - static_cast<long long>(count - 1 - i);
    if (frame >= frames) frame = frames - 1;
    if (frame < 0) {
      if (!loop_) continue;
      frame = ((frame % frames) + frames) % frames;
    }
    samples[i] = data[static_cast<size_t>(frame * c->channels() + channel)] * volume_;
  }
}

void AudioSource::OnEnable() {
  if (playOnAwake && clip_.Get()) Play();
}

void AudioSource::OnDisable() { Stop(); }

}  // namespace engine
