/*
 * Turns a scene's colliders into one tile of navigation data. The scene text is parsed into a
 * scratch scene, whose colliders are gathered as world-space triangles in a NavMeshGeometry;
 * Recast then voxelises these and reduces them to polygons, and Detour packs the polygons into a
 * tile. Geometry gathering and mesh building are separate entry points that share just that
 * triangle list. Failures come back as false with a reason in error, and out is assigned once a
 * tile has been made.
 */
#include "engine/nav/NavMeshBuilder.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <memory>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshData.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneData.h"

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;
// Keep this even: AddShell takes ring kRings / 2 as the equator, and with 8 that is ring 4, at
// latitude 0.
constexpr int kRings = 8;      // of a sphere or capsule shell, pole to pole
constexpr int kSegments = 12;  // around it
// One tile's grid; past it the build asks for a coarser cell size rather than running out of memory.
constexpr long long kMaxGridCells = 4096LL * 4096LL;

// Adds a triangle of a closed convex shell so that its normal, as Recast reckons it, points away from centre.
void AddOutward(NavMeshGeometry& g, Vector3 a, Vector3 b, Vector3 c, Vector3 centre) {
  const Vector3 n = glm::cross(b - a, c - a);
  if (glm::dot(n, n) < 1e-12f) return;  // a pole's degenerate triangle
  const int base = static_cast<int>(g.vertices.size());
  // Testing against the centre lets callers pass corners in either winding. Swapping b and c
  // reverses the normal.
  const bool outward = glm::dot(n, (a + b + c) / 3.0f - centre) >= 0;
  g.vertices.push_back(a);
  g.vertices.push_back(outward ? b : c);
  g.vertices.push_back(outward ? c : b);
  g.triangles.insert(g.triangles.end(), {base, base + 1, base + 2});
}

// A sphere (halfLength 0) or capsule around centre along axis, as rings of quads.
void AddShell(NavMeshGeometry& g, Vector3 centre, Vector3 axis, float radius, float halfLength) {
  axis = glm::normalize(axis);
  // The cross product needs a helper that is not parallel to the axis; for a nearly vertical axis,
  // x serves instead of y.
  const Vector3 helper = std::abs(axis.y) < 0.9f ? Vector3(0, 1, 0) : Vector3(1, 0, 0);
  const Vector3 u = glm::normalize(glm::cross(axis, helper)), w = glm::cross(axis, u);
  // Rings from the bottom pole to the top; the equator comes twice for a capsule, once per end.
  std::vector<std::vector<Vector3>> rings;
  for (int i = 0; i <= kRings; ++i) {
    const float lat = -kPi / 2 + kPi * static_cast<float>(i) / kRings;
    const int copies = (i == kRings / 2 && halfLength > 0) ? 2 : 1;
    for (int k = 0; k < copies; ++k) {
      // The lower half moves down the axis and the upper half up. With halfLength 0.5 the equator
      // appears at -0.5 and at +0.5, 10 rings in all, and the quads between those two form the
      // cylinder.
      const float offset = (i < kRings / 2 || (i == kRings / 2 && k == 0)) ? -halfLength : halfLength;
      std::vector<Vector3> ring;
      for (int s = 0; s < kSegments; ++s) {
        const float lon = 2 * kPi * static_cast<float>(s) / kSegments;
        // The sine of the latitude goes along the axis and its cosine around it, so dir has length
        // 1 and the first and last rings shrink to the poles.
        const Vector3 dir = axis * std::sin(lat) + (u * std::cos(lon) + w * std::sin(lon)) * std::cos(lat);
        ring.push_back(centre + axis * offset + dir * radius);
      }
      rings.push_back(std::move(ring));
    }
  }
  for (size_t r = 0; r + 1 < rings.size(); ++r)
    for (int s = 0; s < kSegments; ++s) {
      // Wraps from the last segment to the first, closing the ring.
      const int t = (s + 1) % kSegments;
      AddOutward(g, rings[r][s], rings[r][t], rings[r + 1][t], centre);
      AddOutward(g, rings[r][s], rings[r + 1][t], rings[r + 1][s], centre);
    }
}

void AddBox(NavMeshGeometry& g, const Transform& t, Vector3 center, Vector3 size) {
  Vector3 corners[8];
  for (int i = 0; i < 8; ++i) {
    // Bits 0, 1 and 2 of i choose the x, y and z side: corner 5 (binary 101) is at +x, -y, +z.
    const Vector3 sign((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f);
    corners[i] = t.TransformPoint(center + size * sign);
  }
  // The centre goes through the same transform as the corners, so AddOutward orients the faces
  // rightly for rotated and mirrored boxes too.
  const Vector3 mid = t.TransformPoint(center);
  // Each face as two triangles over its four corners (indices by the bits x, y, z).
  static const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
  for (auto& f : faces) {
    AddOutward(g, corners[f[0]], corners[f[1]], corners[f[2]], mid);
    AddOutward(g, corners[f[0]], corners[f[2]], corners[f[3]], mid);
  }
}

void AddCollider(NavMeshGeometry& g, const Collider& c) {
  const Transform& t = *c.transform();
  // Absolute values, as a mirroring scale must not make a radius or length negative.
  const Vector3 scale = glm::abs(t.lossyScale());
  if (auto* box = dynamic_cast<const BoxCollider*>(&c)) {
    AddBox(g, t, box->center(), box->size());
  } else if (auto* sphere = dynamic_cast<const SphereCollider*>(&c)) {
    // A sphere stays a sphere under uneven scale, with the largest axis deciding: radius 0.5 at
    // scale (1, 3, 2) gives 1.5.
    const float r = sphere->radius() * std::max({scale.x, scale.y, scale.z});
    if (r > 0) AddShell(g, t.TransformPoint(sphere->center()), {0, 1, 0}, r, 0);
  } else if (auto* capsule = dynamic_cast<const CapsuleCollider*>(&c)) {
    const int d = std::clamp(capsule->direction(), 0, 2);
    Vector3 local(0, 0, 0);
    local[d] = 1;
    // The two axes other than d: for d = 1 these are z and x.
    const float across = std::max(scale[(d + 1) % 3], scale[(d + 2) % 3]);
    const float r = capsule->radius() * across;
    // The height includes both caps. Height 2 and radius 0.5 at scale 1 leave 2 / 2 - 0.5 = 0.5 on
    // either side of the centre; a capsule shorter than its caps becomes a sphere.
    const float halfLength = std::max(0.0f, capsule->height() * scale[d] / 2 - r);
    if (r > 0) AddShell(g, t.TransformPoint(capsule->center()), t.TransformDirection(local), r, halfLength);
  } else if (auto* mesh = dynamic_cast<const MeshCollider*>(&c)) {
    const auto& v = mesh->vertices();
    const auto& tris = mesh->triangles();
    const Matrix4x4 m = t.localToWorldMatrix();
    // A mirroring scale turns every triangle over; swapping two corners turns it back.
    const bool mirrored = glm::determinant(Matrix4x4(m)) < 0;
    // Taken before the vertices are appended: the colliders share one vertex array, and this
    // mesh's indices start from here.
    const int base = static_cast<int>(g.vertices.size());
    for (const Vector3& p : v) g.vertices.push_back(Vector3(m * glm::vec4(p, 1)));
    const int n = static_cast<int>(v.size());
    for (size_t i = 0; i + 2 < tris.size(); i += 3) {
      int a = tris[i], b = tris[i + 1], k = tris[i + 2];
      // Checked against this mesh's own count, since once base is added a bad index could land on
      // another collider's vertices.
      if (a < 0 || b < 0 || k < 0 || a >= n || b >= n || k >= n) continue;
      if (mirrored) std::swap(b, k);
      // Clockwise seen from the top in the engine's left-handed frame is what Recast's normal takes as up.
      g.triangles.insert(g.triangles.end(), {base + a, base + b, base + k});
    }
  }
}

// An inactive object hides its whole subtree, while an object on a layer outside the mask loses
// just its own colliders and its children are still visited.
void CollectFrom(const GameObject& go, int layerMask, NavMeshGeometry& g) {
  if (!go.activeSelf()) return;
  if (layerMask & (1 << go.layer()))
    for (auto* c : go.GetComponents<Collider>())
      if (c->enabled() && !c->isTrigger()) AddCollider(g, *c);
  const Transform* t = go.transform();
  for (int i = 0; i < t->childCount(); ++i) CollectFrom(*t->GetChild(i)->gameObject(), layerMask, g);
}

// Recast's messages, the last error kept for the caller.
class BuildContext final : public rcContext {
 public:
  // Logging must be on for doLog to be called; the timers are not needed.
  BuildContext() : rcContext(true) { enableTimer(false); }
  std::string lastError;

 protected:
  void doLog(const rcLogCategory category, const char* msg, const int len) override {
    if (category == RC_LOG_ERROR) lastError.assign(msg, static_cast<size_t>(std::max(0, len)));
  }
};

// Frees a Recast object on whichever return leaves the build. Copying is deleted because two
// owners would free the same pointer. The operators do not check p, so test it for null before the
// first use.
template <class T, void (*Free)(T*)>
struct Owned {
  T* p;
  explicit Owned(T* t) : p(t) {}
  ~Owned() { Free(p); }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  T& operator*() const { return *p; }
  T* operator->() const { return p; }
};

// Keeps the later arithmetic defined: cell sizes are divided by, so they have a lower bound above
// zero, and NaN or infinity is refused.
bool SettingsUsable(const NavMeshBuildSettings& s, std::string& error) {
  auto in = [](float v, float lo, float hi) { return std::isfinite(v) && v >= lo && v <= hi; };
  if (!in(s.agentRadius, 0, 100) || !in(s.agentHeight, 0.01f, 100) || !in(s.agentClimb, 0, 100) ||
      !in(s.agentSlope, 0, 90) || !in(s.cellSize, 0.01f, 100) || !in(s.cellHeight, 0.01f, 100) ||
      !in(s.minRegionArea, 0, 1e6f)) {
    error = "navigation build settings out of range (sizes 0 to 100 units, cell sizes at least 0.01, slope 0 to 90)";
    return false;
  }
  return true;
}

}  // namespace

// Appends to geometry without clearing it, so several calls can add up. Null roots are skipped.
void CollectNavMeshGeometry(const std::vector<GameObject*>& roots, int layerMask, NavMeshGeometry& geometry) {
  for (GameObject* go : roots)
    if (go) CollectFrom(*go, layerMask, geometry);
}

// Input is checked in full before Recast sees it. The stages then feed one another: height field,
// compact field, regions, contours, polygons, detail mesh, tile. Their order is fixed, as each
// works on what earlier ones left.
bool BuildNavMeshData(const NavMeshGeometry& geometry, const NavMeshBuildSettings& s, std::vector<uint8_t>& out,
                      std::string& error) {
  if (!SettingsUsable(s, error)) return false;
  const int nv = static_cast<int>(geometry.vertices.size()), nt = static_cast<int>(geometry.triangles.size() / 3);
  if (nt == 0) {
    error = "no collider geometry to build a navigation mesh from";
    return false;
  }
  std::vector<float> verts;
  verts.reserve(geometry.vertices.size() * 3);
  for (const Vector3& v : geometry.vertices) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
      error = "collider geometry with a coordinate that is not a finite number";
      return false;
    }
    verts.insert(verts.end(), {v.x, v.y, v.z});
  }
  const int* tris = geometry.triangles.data();
  // Recast indexes the vertex array without checking. Passing this test also means there is at
  // least one vertex, which rcCalcBounds needs.
  for (int i = 0; i < nt * 3; ++i)
    if (tris[i] < 0 || tris[i] >= nv) {
      error = "collider geometry with a triangle index out of range";
      return false;
    }

  rcConfig cfg{};
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.agentSlope;
  // Agent sizes become whole cells, rounded to the cautious side: height and radius up, climb
  // down. With cells of 0.25, height 1.9 gives 8, climb 0.4 gives 1 and radius 0.6 gives 3.
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(s.agentClimb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
  cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  // Areas are in square units, so they are divided by the area of a cell: 2 square units at a cell
  // size of 0.25 are 32 cells.
  cfg.minRegionArea = static_cast<int>(s.minRegionArea / (cfg.cs * cfg.cs));
  cfg.mergeRegionArea = static_cast<int>(20.0f / (cfg.cs * cfg.cs));
  cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
  cfg.detailSampleDist = cfg.cs * 6;
  cfg.detailSampleMaxError = cfg.ch;
  rcCalcBounds(verts.data(), nv, cfg.bmin, cfg.bmax);
  // Worked out in double and tested before the sizes become ints, so a huge scene cannot overflow
  // them. At a cell size of 0.25, 1000 by 1000 units is 16,000,000 cells and passes; at 0.2 it is
  // 25,000,000 and is refused. The limits per side catch long thin scenes whose product is small.
  const double cellsX = (cfg.bmax[0] - cfg.bmin[0]) / cfg.cs, cellsZ = (cfg.bmax[2] - cfg.bmin[2]) / cfg.cs;
  if (cellsX * cellsZ > static_cast<double>(kMaxGridCells) || cellsX > 1e6 || cellsZ > 1e6) {
    error = "the scene is too large for one navigation tile at a cell size of " + std::to_string(s.cellSize) +
            "; raise \"cellSize\"";
    return false;
  }
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  // Geometry thinner than half a cell, such as a lone upright wall, rounds to zero cells across.
  cfg.width = std::max(cfg.width, 1);
  cfg.height = std::max(cfg.height, 1);

  BuildContext ctx;
  // Returns false so that a stage can report and leave in one statement; step completes the
  // sentence "Recast failed to".
  auto failed = [&](const char* step) {
    error = std::string("Recast failed to ") + step + (ctx.lastError.empty() ? "" : ": " + ctx.lastError);
    return false;
  };
  Owned<rcHeightfield, rcFreeHeightField> solid(rcAllocHeightfield());
  if (!solid.p || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return failed("make the height field");
  // Zero means not walkable. The marking call sets the triangles that are flat enough and leaves
  // the others alone, so the array must start at zero.
  std::vector<unsigned char> areas(static_cast<size_t>(nt), 0);
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), nv, tris, nt, areas.data());
  if (!rcRasterizeTriangles(&ctx, verts.data(), nv, tris, areas.data(), nt, *solid, cfg.walkableClimb))
    return failed("rasterise the geometry");
  // This filter makes low steps walkable again, so it runs before the ledge filter, whose removals
  // it could otherwise undo.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);
  Owned<rcCompactHeightfield, rcFreeCompactHeightfield> chf(rcAllocCompactHeightfield());
  if (!chf.p || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
    return failed("compact the height field");
  // Shrinks the walkable area by the agent's radius, so that paths can later treat the agent as a
  // point.
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return failed("keep the agent's radius from walls");
  // The regions are grown from this distance field, so it has to be built first. The 0 passed to
  // rcBuildRegions is the border size: a lone tile has no neighbours to overlap.
  if (!rcBuildDistanceField(&ctx, *chf)) return failed("build the distance field");
  if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return failed("build regions");
  Owned<rcContourSet, rcFreeContourSet> contours(rcAllocContourSet());
  if (!contours.p || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours))
    return failed("trace contours");
  Owned<rcPolyMesh, rcFreePolyMesh> pmesh(rcAllocPolyMesh());
  if (!pmesh.p || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *pmesh)) return failed("build polygons");
  Owned<rcPolyMeshDetail, rcFreePolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
  if (!dmesh.p || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
    return failed("build the detail mesh");
  // Recast counts an empty result as success, so it is turned into an error here.
  if (pmesh->npolys == 0) {
    error = "nothing in the scene is walkable for an agent of these settings";
    return false;
  }
  // Detour stores vertex indices in 16 bits.
  if (pmesh->nverts >= 0xffff) {
    error = "the navigation mesh has too many vertices for one tile; raise \"cellSize\"";
    return false;
  }
  // Every walkable polygon is of area 0; its flags carry its area's bit, which the queries' masks test.
  for (int i = 0; i < pmesh->npolys; ++i) {
    pmesh->areas[i] = static_cast<unsigned char>(NavMesh::kWalkableArea);
    // For area 0 this is 1 << 0 = 1. A polygon left with flags 0 would match no mask and never be
    // found.
    pmesh->flags[i] = static_cast<unsigned short>(1u << NavMesh::kWalkableArea);
  }
  // Zeroed, so the inputs not set below, such as off-mesh connections, count as absent.
  dtNavMeshCreateParams params{};
  params.verts = pmesh->verts;
  params.vertCount = pmesh->nverts;
  params.polys = pmesh->polys;
  params.polyAreas = pmesh->areas;
  params.polyFlags = pmesh->flags;
  params.polyCount = pmesh->npolys;
  params.nvp = pmesh->nvp;
  params.detailMeshes = dmesh->meshes;
  params.detailVerts = dmesh->verts;
  params.detailVertsCount = dmesh->nverts;
  params.detailTris = dmesh->tris;
  params.detailTriCount = dmesh->ntris;
  // Detour takes the agent's sizes in world units, so these are the settings themselves and not
  // the cell counts in cfg.
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.agentClimb;
  rcVcopy(params.bmin, pmesh->bmin);
  rcVcopy(params.bmax, pmesh->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  unsigned char* tile = nullptr;
  int tileSize = 0;
  if (!dtCreateNavMeshData(&params, &tile, &tileSize)) {
    error = "Detour could not make a mesh tile of the polygons";
    return false;
  }
  // Filled by position, so the order must follow the fields of NavMeshDataSettings.
  NavMeshDataSettings recorded{s.agentRadius, s.agentHeight, s.agentClimb, s.agentSlope, s.cellSize, s.cellHeight};
  out = WriteNavMeshData(recorded, tile, static_cast<size_t>(tileSize));
  // Detour allocated the tile, so its own dtFree releases it, after the data has been written to
  // out.
  dtFree(tile);
  return true;
}

// Starts from the defaults, so true gives exactly those and an object overrides just the settings
// it names. On failure out may be partly filled.
bool ReadNavMeshBuildSettings(const nlohmann::json& value, NavMeshBuildSettings& out, std::string& error) {
  out = NavMeshBuildSettings{};
  if (value.is_boolean() && value.get<bool>()) return true;
  if (!value.is_object()) {
    error = "\"navigation\" is neither true nor an object of build settings";
    return false;
  }
  // One table serves both the check for unknown names and the reading, so a new float setting
  // needs one entry here.
  const std::pair<const char*, float*> floats[] = {
      {"agentRadius", &out.agentRadius}, {"agentHeight", &out.agentHeight}, {"agentClimb", &out.agentClimb},
      {"agentSlope", &out.agentSlope},   {"cellSize", &out.cellSize},       {"cellHeight", &out.cellHeight},
      {"minRegionArea", &out.minRegionArea}};
  // Unknown names are errors, so that a misspelt setting does not quietly leave its default in
  // force.
  for (auto& [key, _] : value.items()) {
    bool known = key == "layerMask";
    for (auto& f : floats) known = known || key == f.first;
    if (!known) {
      error = "\"navigation\" has the unknown setting \"" + key + "\"";
      return false;
    }
  }
  for (auto& [key, field] : floats) {
    if (!value.contains(key)) continue;
    if (!value[key].is_number()) {
      error = std::string("the navigation setting \"") + key + "\" is not a number";
      return false;
    }
    *field = value[key].get<float>();
  }
  if (value.contains("layerMask")) {
    // Signed and unsigned spellings are both accepted: -1 and 4294967295 each set all 32 bits.
    if (!value["layerMask"].is_number_integer() || value["layerMask"].get<int64_t>() < INT32_MIN ||
        value["layerMask"].get<int64_t>() > UINT32_MAX) {
      error = "the navigation setting \"layerMask\" is not a 32-bit integer";
      return false;
    }
    out.layerMask = static_cast<int>(static_cast<uint32_t>(value["layerMask"].get<int64_t>()));
  }
  // Ranges are checked last, on defaults and overrides together.
  return SettingsUsable(out, error);
}

// The scene is built into a temporary Scene just to give the colliders their transforms. The
// geometry holds its own copies of the points.
bool BuildSceneNavMeshData(const std::string& sceneText, const std::string& file, const NavMeshBuildSettings& settings,
                           std::vector<uint8_t>& out, std::string& error) {
  SceneDocument doc;
  if (!ParseSceneDocument(sceneText, file, doc, error)) return false;
  Scene scratch(0, "navigation build", "", -1);
  // The object builder's complaints about the scene are the content check's to report; assets stay empty,
  // they hold no colliders.
  BuildObjects(doc, &scratch, nullptr, false,
               [](const std::string&, const std::string&, const TypeInfo*) -> Object* { return nullptr; });
  NavMeshGeometry geometry;
  CollectNavMeshGeometry(scratch.GetRootGameObjects(), settings.layerMask, geometry);
  if (!BuildNavMeshData(geometry, settings, out, error)) {
    error = file + ": " + error;
    return false;
  }
  return true;
}

bool BuildSceneNavigation(const std::string& file, const std::vector<uint8_t>& scene, const nlohmann::json& value,
                          std::vector<uint8_t>& out, std::string& error) {
  NavMeshBuildSettings settings;
  // The && stops at the first failure, so error keeps the settings message and no scene is built
  // with bad settings.
  return ReadNavMeshBuildSettings(value, settings, error) &&
         BuildSceneNavMeshData(std::string(scene.begin(), scene.end()), file, settings, out, error);
}

}  // namespace engine
