// Feeds arbitrary bytes to the reader of the cache's version file ("version.txt").
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "assets/BundleCacheStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  std::string text = Kestra::BundleCacheStore::VersionText(bytes);
  if (text.size() > size) std::abort();
  if (text.size() + 3 == size) {
    if (text != std::string(reinterpret_cast<const char*>(data) + 3, size - 3)) std::abort();
  } else if (text != std::string(reinterpret_cast<const char*>(data), size)) {
    std::abort();
  }
  return 0;
}
