#pragma once
#include <cstdint>
#include <optional>
#include <vector>

namespace Velk {

class ZipTool {
 public:
  // One standard bzip2 stream of data; level is the block size in units of 100,000 bytes (1 to 9). Absent
  // on absent input or a failure, with an error in the engine log.
  static std::optional<std::vector<uint8_t>> BZIP2Compress(const std::vector<uint8_t>* data, int level);
  // The bytes of one bzip2 stream, decompressed; absent on absent input or a damaged stream.
  static std::optional<std::vector<uint8_t>> BZIP2DeCompress(const std::vector<uint8_t>* data);
};

}  // namespace Velk
