// Feeds arbitrary text to the reader of the package's path map ("StreamAssetsFile.txt"); a map that reads
// finds each of its logical paths, first entry first.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "assets/StreamingAssets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Kestra::StreamingAssets::Data map;
  std::string error;
  if (!Kestra::StreamingAssets::Data::Parse(std::string(reinterpret_cast<const char*>(data), size), map, error)) {
    if (error.empty() || !map.pathMap.empty()) std::abort();
    return 0;
  }
  for (auto& [key, value] : map.pathMap) {
    const std::string* found = map.Find(key);
    if (!found || *found != value) std::abort();
  }
  return 0;
}
