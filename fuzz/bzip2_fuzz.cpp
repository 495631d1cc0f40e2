// The bzip2 decompression over arbitrary bytes: it gives the bytes or nothing, and never more than the
// limit it was given, however much the stream claims to hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/core/Debug.h"
#include "net/ZipTool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    engine::Debug::SetConsoleOutput(false);
    return true;
  }();
  (void)quiet;
  constexpr size_t kLimit = 8u * 1024u * 1024u;  // small enough to keep the runs fast
  std::vector<uint8_t> in(data, data + size);
  auto out = Velk::ZipTool::BZIP2DeCompress(&in, kLimit);
  if (out && out->size() > kLimit) std::abort();
  // What comes out goes back in and out again unchanged.
  if (out && out->size() <= 64 * 1024) {
    auto packed = Velk::ZipTool::BZIP2Compress(&*out, 1);
    if (!packed) std::abort();
    auto back = Velk::ZipTool::BZIP2DeCompress(&*packed, kLimit);
    if (!back || *back != *out) std::abort();
  }
  return 0;
}
