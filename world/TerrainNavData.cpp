/*
 * Samples ground heights into a table keyed by whole x, then whole z, and answers height queries
 * from that table alone. CollectData takes triangles from the shared surface source, puts them
 * into this object's MeshCollider, and casts rays down onto it, one per lattice point. Lookups
 * never touch physics, so they give nothing until the table has been filled or loaded. The surface
 * source is static, shared by all instances.
 */
#include "world/TerrainNavData.h"

#include <climits>
#include <cmath>

#include "core/AppSettings.h"
#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMesh.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Scene.h"
#include "world/SceneDataHolder.h"

namespace Velk {

namespace {

// The lattice index of a coordinate: nearest integer, halves to even. False for what no int holds.
bool LatticeIndex(float v, int& out) {
  // With the default rounding mode 2.5 gives 2 and 3.5 gives 4.
  const double r = std::nearbyint(static_cast<double>(v));
  // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
  if (!(r >= static_cast<double>(INT_MIN) && r <= static_cast<double>(INT_MAX))) return false;
  out = static_cast<int>(r);
  return true;
}

// Truncation toward zero into an int, saturating (NaN gives 0).
int TruncateToInt(float v) {
  if (!(v == v)) return 0;
  const double t = std::trunc(static_cast<double>(v));
  if (t <= static_cast<double>(INT_MIN)) return INT_MIN;
  if (t >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(t);
}

// Rays start at y = 1000 and end at y = 0, so a surface outside that span gives no sample.
constexpr float kRayTop = 1000.0f;
constexpr float kRayLength = 1000.0f;

}  // namespace

bool TerrainNavData::TryGetHeight(float x, float z, float& height) const {
  int kx = 0, kz = 0;
  if (!LatticeIndex(x, kx) || !LatticeIndex(z, kz)) return false;
  auto col = heightData.find(kx);
  if (col == heightData.end()) return false;
  auto cell = col->second.find(kz);
  if (cell == col->second.end()) return false;
  height = cell->second;
  return true;
}

// A result of 0 may be real ground or a missing sample; TryGetHeight tells them apart.
float TerrainNavData::GetHeight(float x, float z) const {
  float h = 0;
  return TryGetHeight(x, z, h) ? h : 0.0f;
}

TerrainNavData::SurfaceSource& TerrainNavData::Source() {
  static SurfaceSource source = &TerrainNavData::NavigationSurface;
  return source;
}

// An empty function is accepted here and makes CollectData log an error and return false.
void TerrainNavData::SetSurfaceSource(SurfaceSource source) { Source() = std::move(source); }

bool TerrainNavData::NavigationSurface(engine::Scene& scene, NavTriangulation& out) {
  engine::NavMeshTriangulation nav = engine::NavMesh::CalculateTriangulation();
  if (nav.vertices.empty()) return MeshColliderSurface(scene, out);
  out.vertices = std::move(nav.vertices);
  out.indices = std::move(nav.indices);
  return true;
}

bool TerrainNavData::MeshColliderSurface(engine::Scene& scene, NavTriangulation& out) {
  out = {};
  for (engine::GameObject* root : scene.GetRootGameObjects()) {
    for (engine::MeshCollider* mc : root->GetComponentsInChildren<engine::MeshCollider>()) {
      // The collider on a TerrainNavData object holds collected output, so taking it as input
      // would feed an earlier result back in.
      if (!mc->enabled() || mc->GetComponent<TerrainNavData>()) continue;
      // Triangle indices are local to their collider. If earlier colliders gave 4 vertices, index
      // 1 becomes 5.
      const int base = static_cast<int>(out.vertices.size());
      const int count = static_cast<int>(mc->vertices().size());
      for (const engine::Vector3& v : mc->vertices()) out.vertices.push_back(mc->transform()->TransformPoint(v));
      const auto& tri = mc->triangles();
      for (std::size_t i = 0; i + 2 < tri.size(); i += 3) {
        if (tri[i] < 0 || tri[i + 1] < 0 || tri[i + 2] < 0 || tri[i] >= count || tri[i + 1] >= count ||
            tri[i + 2] >= count)
          continue;
        out.indices.insert(out.indices.end(), {base + tri[i], base + tri[i + 1], base + tri[i + 2]});
      }
    }
  }
  return !out.vertices.empty();
}

bool TerrainNavData::CollectData() {
  if (engine::Application::isPlaying()) {
    engine::Debug::LogWarning("TerrainNavData  CollectData can only be called in Editor mode");
    return false;
  }
  engine::Scene* scene = gameObject()->scene();
  NavTriangulation surface;
  // The order matters: the scene is dereferenced and the source called only after both are known
  // to be set.
  if (!scene || !Source() || !Source()(*scene, surface) || surface.vertices.empty()) {
    engine::Debug::LogError("Can't get nav mesh data!");
    return false;
  }
  engine::MeshCollider* collider = GetComponent<engine::MeshCollider>();
  if (!collider) collider = gameObject()->AddComponent<engine::MeshCollider>();
  collider->SetTriangles(std::move(surface.vertices), std::move(surface.indices));
  // The vertices are already in world space, so any offset, rotation or scale here would move them
  // a second time.
  transform()->set_position({0, 0, 0});
  transform()->set_rotation(engine::math::Identity());
  transform()->set_localScale({1, 1, 1});

  engine::GameObject* size = nullptr;
  for (engine::GameObject* root : scene->GetRootGameObjects())
    if (root->CompareTag(SceneObjRootName(SceneObjRoot::TerSize))) {
      size = root;
      break;
    }
  if (!size) {
    engine::Debug::LogError("Can't get ter size data!");
    return false;
  }
  // The size object's scale is the extent in units: 12.9 becomes 12, which samples x from 0 to 12,
  // 13 columns. A negative extent samples nothing.
  const long long sx = TruncateToInt(size->transform()->localScale().x);
  const long long sz = TruncateToInt(size->transform()->localScale().z);

  XToY table;
  const int mask = 1 << gameObject()->layer();
  engine::RaycastHit hit;
  // The 64-bit counter can step past INT_MAX, where a saturated extent would overflow an int.
  for (long long x = 0; x <= sx; ++x) {
    YToHeight column;
    for (long long z = 0; z <= sz; ++z) {
      const engine::Ray ray{{static_cast<float>(x), kRayTop, static_cast<float>(z)}, {0, -1, 0}};
      if (engine::Physics::Raycast(ray, hit, kRayLength, mask)) column[static_cast<int>(z)] = hit.point.y;
    }
    if (!column.empty()) table.emplace(static_cast<int>(x), std::move(column));
  }
  // Replaced only at the end, so an earlier return leaves the previous heights in place.
  heightData = std::move(table);
  return true;
}

// The scene touch rays look for the collider that CollectData built on this object's layer.
void TerrainNavData::Awake() { gameObject()->set_layer(Layers::ColliderScene); }

float TerrainNavDataFunction::GetHeight(TerrainNavData* navData, float x, float z) {
  return navData ? navData->GetHeight(x, z) : 0.0f;
}

// BakeTerrainNavData finds components by this type name and writes the heightData key, so both
// strings must stay in step with it.
KESTRA_REGISTER_TYPE(TerrainNavData, "Velk.TerrainNavData", "ScriptBehaviour") {
  type.Field("heightData", &TerrainNavData::heightData);
  type.Methods({"GetHeight", "GetNavLength", "CollectData"});
}

}  // namespace Velk
