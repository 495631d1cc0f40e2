// Feeds arbitrary bytes to the texture decoder: a refusal gives a reason and leaves the texture as it was;
// an image it takes stays within the pixel limit and round-trips through the PNG encoder.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/render/Texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (engine::Debug::SetConsoleOutput(false), true);
  (void)quiet;
  engine::Texture2D texture(2, 2);
  std::string error;
  if (!texture.LoadImage(std::vector<uint8_t>(data, data + size), &error)) {
    if (error.empty() || texture.width() != 2 || texture.pixels().size() != 4) std::abort();
    return 0;
  }
  const int64_t pixels = static_cast<int64_t>(texture.width()) * texture.height();
  if (pixels <= 0 || pixels > engine::kMaxTexturePixels || texture.pixels().size() != static_cast<size_t>(pixels))
    std::abort();
  engine::Texture2D again(2, 2);
  if (!again.LoadImage(texture.EncodeToPNG(), &error) || again.pixels().size() != texture.pixels().size())
    std::abort();
  return 0;
}
