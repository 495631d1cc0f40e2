#pragma once
// The scene's sampled ground heights: rays cast down onto the navigation surface on a one-unit lattice
// (CollectData, run where the scene is built: kestra-bundle, or a test) and answered at run time by lookup.
#include <functional>
#include <string>
#include <vector>

#include "core/SerializableDictionary.h"
#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace engine {
class Scene;
}

namespace Velk {

// The navigation surface as triangles: three indices into vertices per triangle, in world space.
struct NavTriangulation {
  std::vector<engine::Vector3> vertices;
  std::vector<int> indices;
};

class TerrainNavData : public engine::ScriptBehaviour {
 public:
  class YToHeight : public Kestra::SerializableDictionary<int, float> {};
  class XToY : public Kestra::SerializableDictionary<int, YToHeight> {};

  // Only columns with at least one sample are present.
  XToY heightData;

  // The stored height at the lattice point nearest (x, z), halves rounding to the even integer; 0 off the lattice.
  float GetHeight(float x, float z) const;
  // The same, false off the lattice (a missing column or row).
  bool TryGetHeight(float x, float z, float& height) const;
  int GetNavLength() const { return static_cast<int>(heightData.size()); }
  // Fills the table from the navigation surface of this object's scene. Refused while the game plays.
  // True when it ran to the end (false after one of its messages).
  bool CollectData();

  // Where CollectData takes the navigation surface of a scene; false when there is none. The default
  // takes the triangles of the scene's mesh colliders (other than those of TerrainNavData objects).
  using SurfaceSource = std::function<bool(engine::Scene& scene, NavTriangulation& out)>;
  static void SetSurfaceSource(SurfaceSource source);
  static bool MeshColliderSurface(engine::Scene& scene, NavTriangulation& out);
  // The loaded navigation meshes' triangulation; where none is loaded, the scene's mesh colliders.
  static bool NavigationSurface(engine::Scene& scene, NavTriangulation& out);

  void Awake() override;

 private:
  static SurfaceSource& Source();
};

// For scripts.
class TerrainNavDataFunction {
 public:
  // 0 for a null or destroyed navData.
  static float GetHeight(TerrainNavData* navData, float x, float z);
};

// Runs CollectData for every TerrainNavData of a scene document and writes what it produced (the height
// table, the mesh collider and the reset transform of its object) back into the document. A scene without
// one, or one that does not build cleanly, is left as it is (its faults are reported by the build's checks).
// Returns true when the text was changed; notes collects what the collection logged, for the build's output.
bool BakeTerrainNavData(const std::string& file, std::string& text, std::vector<std::string>* notes = nullptr);

}  // namespace Velk
