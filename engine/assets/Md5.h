#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace engine {

// The MD5 digest of the bytes as 32 lower-case hex digits (the content hash recorded for bundles).
std::string Md5Hex(const uint8_t* data, size_t size);

}  // namespace engine
