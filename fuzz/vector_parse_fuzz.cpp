// Vector and quaternion texts from settings and scene data: any bytes either parse or throw
// std::invalid_argument, nothing else.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "core/Extensions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    Kestra::Vector2Extensions::Parse(text);
  } catch (const std::invalid_argument&) {
  }
  try {
    Kestra::Vector3Extensions::Parse(text);
  } catch (const std::invalid_argument&) {
  }
  try {
    Kestra::QuaternionExtensions::Parse(text);
  } catch (const std::invalid_argument&) {
  }
  return 0;
}
