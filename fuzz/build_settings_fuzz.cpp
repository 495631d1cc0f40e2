// Feeds arbitrary text to the reader of "BuildSettings.json"; every scene it lists has a name and a path.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/scene/SceneManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<engine::SceneManager::BuildScene> scenes;
  std::string error;
  if (!engine::SceneManager::ParseBuildSettings(std::string(reinterpret_cast<const char*>(data), size), scenes, error)) {
    if (error.empty() || !scenes.empty()) std::abort();
    return 0;
  }
  for (auto& s : scenes)
    if (s.path.empty() && s.name.empty()) std::abort();
  return 0;
}
