// Feeds arbitrary bytes to the bundle container reader, and (first byte odd) builds a sound container
// around them so that the asset readers behind it see the bytes too.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleFile.h"
#include "engine/core/Debug.h"

namespace {
constexpr size_t kMaxEntries = 8;

std::vector<engine::BundleEntryData> Split(const uint8_t* data, size_t size) {
  // Entries are separated by the byte 0xFF; each starts with its kind byte.
  std::vector<engine::BundleEntryData> out;
  size_t start = 0;
  for (size_t i = 0; i <= size && out.size() < kMaxEntries; ++i) {
    if (i < size && data[i] != 0xFF) continue;
    if (i > start) {
      auto kind = static_cast<engine::AssetKind>(data[start] % 9 + 1);
      out.push_back({kind, "e" + std::to_string(out.size()), {data + start + 1, data + i}});
    }
    start = i + 1;
  }
  return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (engine::Debug::SetConsoleOutput(false), true);
  (void)quiet;
  if (size == 0) return 0;
  std::vector<uint8_t> bytes;
  if (data[0] & 1) {
    bytes = engine::WriteBundle("fuzz", Split(data + 1, size - 1));
  } else {
    bytes.assign(data + 1, data + size);
  }
  engine::BundleToc toc;
  std::string error;
  bool ok = engine::ReadBundleToc(bytes.data(), bytes.size(), toc, error);
  if (!ok && error.empty()) std::abort();
  if ((data[0] & 1) && !ok) std::abort();  // the writer's output must always read back
  engine::AssetBundle* b = engine::AssetBundle::LoadFromMemory(bytes);
  if (ok != (b != nullptr)) std::abort();
  if (b) {
    b->LoadAllAssets();
    for (auto& name : b->GetAllScenePaths()) b->FindScene(name);
    b->Unload(true);
  }
  return 0;
}
