#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace Velk {

class ZipTool {
 public:
  // One standard bzip2 stream of data; level is the block size in units of 100,000 bytes (1 to 9). Absent
  // on absent input or a failure, with an error in the engine log.
  static std::optional<std::vector<uint8_t>> BZIP2Compress(const std::vector<uint8_t>* data, int level);
  // A few hundred bytes of bzip2 can stand for gigabytes: output beyond this is refused.
  static constexpr size_t kMaxDecompressedBytes = 256u * 1024u * 1024u;

  // The bytes of one bzip2 stream, decompressed; absent on absent input, a damaged stream or output longer
  // than maxBytes.
  static std::optional<std::vector<uint8_t>> BZIP2DeCompress(const std::vector<uint8_t>* data,
                                                             size_t maxBytes = kMaxDecompressedBytes);
};

}  // namespace Velk
