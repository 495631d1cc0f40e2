#pragma once
// The microphone, simulated: a device fed by a generator (a test's) or by a WAV file (`kestra --microphone
// FILE.wav`) records into a clip that fills as the player loop's clock runs. Without an input there is no
// device.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine {

class Microphone {
 public:
  // Writes count samples of the input, from sample index first (counted from the recording's start) at the
  // given frequency.
  using Generator = std::function<void(long long first, int frequency, float* out, int count)>;

  // Makes the device name the one input (replacing any); an empty generator removes it.
  static void SetInput(const std::string& device, Generator generator);
  // The samples of a 16-bit PCM WAV file as the input (its first channel, at its own rate, resampled to the
  // recording's; silence after its end); false with the reason when the file cannot be read.
  static bool SetInputFile(const std::string& path, std::string* error);
  static void ClearInput();

  static std::vector<std::string> devices();

  // A clip of seconds × frequency samples, one channel, that fills as time passes; with loop, writing wraps
  // round to its start. An empty device name is the default one. Null (logged) for an unknown device or a
  // bad length or rate. A recording already running on the device is ended first.
  static std::shared_ptr<AudioClip> Start(const std::string& device, bool loop, int lengthSec, int frequency);
  static void End(const std::string& device);
  // A recording without loop ends by itself once its clip is full.
  static bool IsRecording(const std::string& device);
  // The sample the recording writes next (the clip's length once a recording without loop has filled it);
  // 0 when the device does not record.
  static int GetPosition(const std::string& device);
  static void GetDeviceCaps(const std::string& device, int& minFreq, int& maxFreq);
};

}  // namespace engine
