// Feeds arbitrary text to the reader of "PlayerPrefs.json".
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "engine/core/Application.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::map<std::string, engine::PlayerPrefs::Value> values;
  if (!engine::PlayerPrefs::Parse(std::string(reinterpret_cast<const char*>(data), size), values) && !values.empty())
    std::abort();
  return 0;
}
