// WAV files over arbitrary bytes: the framework's reader and the engine's clip loader give the data chunk or
// refuse the file, and what they give lies inside the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "audio/WavReader.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Debug.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    engine::Debug::SetConsoleOutput(false);
    return true;
  }();
  (void)quiet;
  Kestra::WavReader reader;
  auto bytes = reader.ReadWAVBytes(std::vector<uint8_t>(data, data + size), "fuzz");
  if (bytes && (bytes->size() > size || static_cast<int64_t>(bytes->size()) != reader.dataSize)) std::abort();
  engine::AudioClip clip;
  if (clip.LoadWav(data, size, nullptr)) {
    if (clip.samples() <= 0 || clip.channels() <= 0 || clip.frequency() <= 0) std::abort();
    if (static_cast<size_t>(clip.samples()) * static_cast<size_t>(clip.channels()) * 2 > size) std::abort();
    if (!bytes) std::abort();  // both read the same chunks
  }
  return 0;
}
