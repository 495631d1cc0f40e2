// Voice message files (packets of Speex frames; other players' messages, so outside input) over arbitrary
// bytes: decoded into the 30-second clip or refused, never past the clip or the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/AudioRecorder.h"
#include "engine/core/Debug.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    engine::Debug::SetConsoleOutput(false);
    return true;
  }();
  (void)quiet;
  static std::vector<float> clip(240000);
  std::string error;
  const long long n = Kestra::RecordData::DecodePackets(std::vector<uint8_t>(data, data + size), clip, error);
  if (n > static_cast<long long>(clip.size())) std::abort();
  if (n < 0 && error.empty()) std::abort();
  return 0;
}
