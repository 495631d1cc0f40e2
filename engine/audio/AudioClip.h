#pragma once
// Audio clips: interleaved float samples in [-1, 1] with a channel count and a frequency. Clips come from WAV
// assets in bundles (owned by their bundle) or are made at run time with Create (shared: whoever holds the
// pointer keeps it, and an audio source playing it holds it too).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class AudioClip : public Object, public std::enable_shared_from_this<AudioClip> {
 public:
  AudioClip() = default;
  // A silent clip of lengthSamples frames; null (logged) when a count is not positive.
  static std::shared_ptr<AudioClip> Create(const std::string& name, int lengthSamples, int channels, int frequency,
                                           bool stream = false);
  // A clip holding samples (interleaved, moved in): samples.size() / channels frames; null (logged) when
  // that is not a positive whole number or the frequency is not positive.
  static std::shared_ptr<AudioClip> Create(const std::string& name, std::vector<float> samples, int channels,
                                           int frequency);

  int samples() const { return samples_; }  // frames: samples of one channel
  int channels() const { return channels_; }
  int frequency() const { return frequency_; }
  float length() const { return frequency_ > 0 ? static_cast<float>(samples_) / static_cast<float>(frequency_) : 0; }

  // Copies interleaved samples from frame offsetSamples into data, as many as data holds, wrapping round
  // the clip's end as a looping clip would; false (logged) when the clip holds no samples.
  bool GetData(float* data, size_t count, int offsetSamples) const;
  bool GetData(std::vector<float>& data, int offsetSamples) const { return GetData(data.data(), data.size(), offsetSamples); }
  // Writes interleaved samples from frame offsetSamples on, wrapping round the end; false (logged) when the
  // clip holds no samples.
  bool SetData(const float* data, size_t count, int offsetSamples);
  bool SetData(const std::vector<float>& data, int offsetSamples) { return SetData(data.data(), data.size(), offsetSamples); }

  // Fills the clip from 16-bit PCM WAV bytes (the chunks are walked; other sample sizes are refused);
  // false with the reason, the clip unchanged.
  bool LoadWav(const uint8_t* bytes, size_t size, std::string* error);

  // The samples as stored, without copying (the microphone fills its clip before reads).
  const std::vector<float>& data() const;

  // Called before every read: the microphone fills the clip up to the present with it.
  void SetBeforeRead(std::function<void()> fill) { beforeRead_ = std::move(fill); }

 private:
  // Calls step(i, sample index) for count samples from frame offsetSamples on, wrapping round the end.
  template <class Step>
  bool Walk(const char* call, size_t count, int offsetSamples, Step step) const {
    if (data_.empty()) {
      NoSamples(call);
      return false;
    }
    const size_t total = data_.size();
    size_t at = (static_cast<size_t>(offsetSamples < 0 ? 0 : offsetSamples) * static_cast<size_t>(channels_)) % total;
    for (size_t i = 0; i < count; ++i) {
      step(i, at);
      if (++at == total) at = 0;
    }
    return true;
  }
  void NoSamples(const char* call) const;
  // A clip of that shape without its samples; null (logged) for a bad shape.
  static std::shared_ptr<AudioClip> Make(const std::string& name, int lengthSamples, int channels, int frequency);
  void BeforeRead() const {
    if (beforeRead_) beforeRead_();
  }
  std::vector<float> data_;
  int samples_ = 0;
  int channels_ = 0;
  int frequency_ = 0;
  std::function<void()> beforeRead_;
};

}  // namespace engine
