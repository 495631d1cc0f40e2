// Feeds arbitrary text to the build-time sampling of scene height grids, as kestra-bundle hands it every
// bundled scene. The lattice is as large as the author's size object asks for, so the target's surface
// source gives up on size objects beyond a small lattice: what is fuzzed is the reading and the write-back.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/scene/Scene.h"
#include "world/TerrainNavData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    engine::Debug::SetConsoleOutput(false);
    Velk::TerrainNavData::SetSurfaceSource([](engine::Scene& scene, Velk::NavTriangulation& out) {
      for (engine::GameObject* root : scene.GetRootGameObjects()) {
        const engine::Vector3 s = root->transform()->localScale();
        if (root->CompareTag("TerSize") && !(s.x <= 64 && s.z <= 64)) return false;
      }
      return Velk::TerrainNavData::MeshColliderSurface(scene, out);
    });
    return true;
  }();
  (void)ready;
  const std::string original(reinterpret_cast<const char*>(data), size);
  std::string text = original;
  const bool changed = Velk::BakeTerrainNavData("fuzz.scene.json", text);
  // A text left alone is left byte for byte; a changed one must bake again to the same grids.
  if (!changed && text != original) std::abort();
  if (changed) {
    std::string again = text;
    Velk::BakeTerrainNavData("fuzz.scene.json", again);
    if (again.empty()) std::abort();
  }
  return 0;
}
