/*
 * Builds audio clips from raw samples or WAV bytes and copies samples in and out of them. Both
 * Create overloads pass through Make, which checks the shape, while LoadWav relies on
 * ReadWavLayout to find the format and the sample bytes. Whatever the route, data_ ends up holding
 * samples_ * channels_ floats, frame after frame. GetData and data() run the before-read hook
 * first, so a clip that is still being recorded catches up with the clock; SetData does not.
 */
#include "engine/audio/AudioClip.h"

#include "engine/assets/Assets.h"
#include "engine/assets/BundleFile.h"
#include "engine/audio/WavFile.h"
#include "engine/core/Debug.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

namespace {
// Parses into a local clip, so a refused file gives null plus the reason from LoadWav, and no
// half-filled clip gets out.
std::unique_ptr<Object> LoadClip(const std::vector<uint8_t>& bytes, std::string& error) {
  auto clip = std::make_unique<AudioClip>();
  if (!clip->LoadWav(bytes.data(), bytes.size(), &error)) return nullptr;
  return clip;
}
}  // namespace

KESTRA_REGISTER_TYPE(AudioClip, "AudioClip", "") {
  RegisterBinaryAssetLoader(AssetKind::AudioClip, &LoadClip, "AudioClip");
  type.Methods({"GetData", "SetData", "Create"});
  type.Members({"samples", "channels", "frequency", "length"});
}

std::shared_ptr<AudioClip> AudioClip::Make(const std::string& name, int lengthSamples, int channels, int frequency) {
  if (lengthSamples <= 0 || channels <= 0 || frequency <= 0) {
    Debug::LogError("AudioClip.Create '" + name + "': length, channels and frequency must be positive (" +
                    std::to_string(lengthSamples) + ", " + std::to_string(channels) + ", " + std::to_string(frequency) +
                    ")");
    return nullptr;
  }
  // The product is widened before multiplying: 65536 frames of 32768 channels is 2^31, which an
  // int cannot hold.
  if (static_cast<long long>(lengthSamples) * channels > (1ll << 30)) {
    Debug::LogError("AudioClip.Create '" + name + "': " + std::to_string(lengthSamples) + " samples of " +
                    std::to_string(channels) + " channels is too large");
    return nullptr;
  }
  auto clip = std::make_shared<AudioClip>();
  clip->set_name(name);
  clip->samples_ = lengthSamples;
  clip->channels_ = channels;
  clip->frequency_ = frequency;
  return clip;
}

// The stream flag is ignored; the whole buffer is allocated at once, filled with silence.
std::shared_ptr<AudioClip> AudioClip::Create(const std::string& name, int lengthSamples, int channels, int frequency,
                                             bool /*stream*/) {
  auto clip = Make(name, lengthSamples, channels, frequency);
  if (clip) clip->data_.assign(static_cast<size_t>(lengthSamples) * static_cast<size_t>(channels), 0.0f);
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::Create(const std::string& name, std::vector<float> samples, int channels,
                                             int frequency) {
  const size_t perFrame = channels > 0 ? static_cast<size_t>(channels) : 1;
  // Only whole frames are accepted: 6 samples in 2 channels make 3 frames, 7 are refused. The
  // upper bound keeps the frame count within the int that Make takes.
  if (channels <= 0 || samples.empty() || samples.size() % perFrame != 0 || samples.size() / perFrame > (1u << 30)) {
    Debug::LogError("AudioClip.Create '" + name + "': " + std::to_string(samples.size()) + " samples do not make whole frames of " +
                    std::to_string(channels) + " channels");
    return nullptr;
  }
  auto clip = Make(name, static_cast<int>(samples.size() / perFrame), channels, frequency);
  if (clip) clip->data_ = std::move(samples);
  return clip;
}

void AudioClip::NoSamples(const char* call) const {
  Debug::LogError(std::string("AudioClip.") + call + " '" + name() + "': the clip holds no samples");
}

const std::vector<float>& AudioClip::data() const {
  BeforeRead();
  return data_;
}

// The hook has to run before Walk, which tests for an empty clip and takes its size at the start.
// With 4 stereo frames, offset 3 and count 4, the indices read are 6, 7, 0, 1.
bool AudioClip::GetData(float* out, size_t count, int offsetSamples) const {
  BeforeRead();
  return Walk("GetData", count, offsetSamples, [&](size_t i, size_t at) { out[i] = data_[at]; });
}

// Must not run the before-read hook: the microphone's hook writes through SetData, so it would
// call itself again.
bool AudioClip::SetData(const float* in, size_t count, int offsetSamples) {
  return Walk("SetData", count, offsetSamples, [&](size_t i, size_t at) { data_[at] = in[i]; });
}

bool AudioClip::LoadWav(const uint8_t* bytes, size_t size, std::string* error) {
  WavLayout w;
  std::string why;
  auto fail = [&](std::string reason) {
    if (error) *error = std::move(reason);
    return false;
  };
  if (!ReadWavLayout(bytes, size, w, why)) return fail(why);
  if (w.formatTag != 1 || w.bitsPerSample != 16) {
    return fail("only 16-bit PCM is read (format " + std::to_string(w.formatTag) + ", " +
                std::to_string(w.bitsPerSample) + " bits)");
  }
  if (w.channels <= 0 || w.sampleRate <= 0) {
    return fail("the format names " + std::to_string(w.channels) + " channels at " + std::to_string(w.sampleRate) +
                " samples per second");
  }
  // Two bytes per sample and channel. The division drops a trailing partial frame: 10 data bytes
  // in stereo give 2 frames, and the last 2 bytes are ignored.
  const size_t frameBytes = static_cast<size_t>(w.channels) * 2;
  const size_t frames = static_cast<size_t>(w.dataSize) / frameBytes;
  if (frames == 0) return fail("the \"data\" chunk holds no whole sample frame");
  std::vector<float> data(frames * static_cast<size_t>(w.channels));
  const uint8_t* p = bytes + w.dataOffset;
  for (size_t i = 0; i < data.size(); ++i, p += 2) {
    // Little-endian bytes, with the cast to int16_t restoring the sign: 00 80 is -32768 and gives
    // -1, FF 7F is 32767 and gives just under 1.
    data[i] = static_cast<float>(static_cast<int16_t>(p[0] | (p[1] << 8))) / 32768.0f;
  }
  // Members change only from here on, after the last check, which is what leaves the clip
  // unchanged on failure.
  data_ = std::move(data);
  samples_ = static_cast<int>(frames);
  channels_ = w.channels;
  frequency_ = w.sampleRate;
  return true;
}

}  // namespace engine
