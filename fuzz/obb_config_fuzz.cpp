// Feeds arbitrary text to the reader of the expansion-file description ("ObbConfig.txt").
#include <cstdint>
#include <cstdlib>
#include <string>

#include "assets/ObbController.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Velk::ObbConfigs config;
  std::string error;
  if (!Velk::ObbConfigs::Parse(std::string(reinterpret_cast<const char*>(data), size), config, error)) {
    // A broken file leaves every value at its default.
    if (error.empty() || config.versionCode != 0 || !config.mainMd5.empty() || config.patchObbSize != 0) std::abort();
  }
  return 0;
}
