// Feeds arbitrary text to the reader of noise profiles and samples what reads over a stretch of time: every
// sample of an accepted profile is finite.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/core/Debug.h"
#include "engine/vcam/NoiseProfileAsset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    engine::Debug::SetConsoleOutput(false);
    return true;
  }();
  (void)quiet;
  std::string error;
  auto profile = engine::ParseNoiseProfile(std::string_view(reinterpret_cast<const char*>(data), size), error);
  if (!profile) {
    if (error.empty()) std::abort();
    return 0;
  }
  for (int i = 0; i < 16; ++i) {
    engine::Vector3 pos, euler;
    profile->Sample(static_cast<float>(i) * 0.37f, 2, 3, pos, euler);
    for (int a = 0; a < 3; ++a)
      if (!std::isfinite(pos[a]) || !std::isfinite(euler[a])) std::abort();
  }
  return 0;
}
