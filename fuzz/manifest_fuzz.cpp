// Feeds arbitrary text to the manifest reader; what it accepts must answer dependency queries and survive
// a write and re-read.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/assets/Assets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  engine::AssetBundleManifest m;
  std::string error;
  if (!m.Read(std::string(reinterpret_cast<const char*>(data), size), error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  for (auto& name : m.GetAllAssetBundles()) {
    auto all = m.GetAllDependencies(name);
    for (auto& d : all)
      if (d == name) std::abort();
  }
  engine::AssetBundleManifest again;
  if (!again.Read(m.Write(), error) || again.GetAllAssetBundles() != m.GetAllAssetBundles() ||
      again.GetAllAssetBundlesWithVariant() != m.GetAllAssetBundlesWithVariant())
    std::abort();
  for (auto& name : m.GetAllAssetBundles())
    if (again.GetDirectDependencies(name) != m.GetDirectDependencies(name) ||
        again.GetAssetBundleHash(name) != m.GetAssetBundleHash(name))
      std::abort();
  return 0;
}
