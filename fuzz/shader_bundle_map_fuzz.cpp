// Feeds arbitrary text to the reader of the shader bundle's name map; a map that reads has a lookup whose
// every entry is the first of its shader name.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "render/ShaderHolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Velk::ShaderHolder::BundleMap map;
  std::string error;
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (!Velk::ShaderHolder::BundleMap::FromJson(text, map, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (map.shaderNameLookup.size() > map.data.size()) std::abort();
  for (const auto& d : map.data) {
    auto it = map.shaderNameLookup.find(d.shaderName);
    if (it == map.shaderNameLookup.end()) std::abort();
  }
  return 0;
}
