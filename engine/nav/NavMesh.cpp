/*
 * Loads Detour navigation meshes and answers nearest-point, path, movement and triangulation
 * queries on them. Each NavMeshInstance owns one Detour mesh with its query object; a single
 * registry holds the meshes of loaded scenes and those added by hand, and refreshes itself when a
 * query asks for the list. The NavMesh functions pick a mesh from that list and hand the work to
 * it. A polygon reference has meaning only in the mesh that gave it, so the two must travel
 * together.
 */
#include "engine/nav/NavMesh.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/nav/NavMeshInstance.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"

namespace engine {

// References pass between the two types without casts, so a wider Detour type would lose bits
// silently.
static_assert(sizeof(dtPolyRef) == sizeof(NavPolyRef), "Detour is built with 32-bit polygon references");

namespace {

// The node pool of a path search; a search that uses it up ends at the best polygon reached and
// counts as partial.
constexpr int kMaxQueryNodes = 4096;
constexpr int kMaxPathPolys = 512;
constexpr int kMaxCorners = 512;
constexpr float kMaxMoveSteps = 64;
constexpr float kFarFromMesh = 1e6f;

// Comparisons with NaN are false, so a NaN coordinate would slip through the range checks that
// follow.
bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

dtQueryFilter FilterFor(int areaMask) {
  dtQueryFilter f;
  // A polygon's flags hold the bit of its area (the builder sets them so), so the mask selects areas.
  f.setIncludeFlags(static_cast<unsigned short>(areaMask & 0xffff));
  f.setExcludeFlags(0);
  return f;
}

// Keeps, of the polygons a box touches, the one whose nearest point is nearest to p.
class NearestQuery final : public dtPolyQuery {
 public:
  NearestQuery(const dtNavMeshQuery& q, const float* p) : q_(q), p_(p) {}
  // Detour may deliver the polygons in several batches, so the best one is kept in members across
  // calls. On equal distances the first stays, and a polygon whose query fails is passed over.
  void process(const dtMeshTile*, dtPoly**, dtPolyRef* refs, int count) override {
    for (int i = 0; i < count; ++i) {
      float closest[3];
      bool over = false;
      if (dtStatusFailed(q_.closestPointOnPoly(refs[i], p_, closest, &over))) continue;
      const float dx = closest[0] - p_[0], dy = closest[1] - p_[1], dz = closest[2] - p_[2];
      const float d = dx * dx + dy * dy + dz * dz;
      if (d < best) {
        best = d;
        ref = refs[i];
        std::memcpy(point, closest, sizeof point);
      }
    }
  }
  float best = std::numeric_limits<float>::infinity();
  dtPolyRef ref = 0;
  float point[3] = {0, 0, 0};

 private:
  const dtNavMeshQuery& q_;
  const float* p_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// One mesh

std::shared_ptr<NavMeshInstance> NavMeshInstance::Load(const uint8_t* data, size_t size, std::string& error) {
  // Builds in steps: parse, copy the tile, make the mesh, make the query. A failure returns null
  // with the reason in error, and dropping m runs the destructor on what it holds by then.
  NavMeshDataContent content;
  if (!ReadNavMeshData(data, size, content, error)) return nullptr;
  std::shared_ptr<NavMeshInstance> m(new NavMeshInstance());
  m->settings_ = content.settings;
  // Detour keeps pointers into the tile and frees it with the mesh, so it gets its own (aligned) copy.
  auto* tile = static_cast<unsigned char*>(dtAlloc(content.tile.size(), DT_ALLOC_PERM));
  if (!tile) {
    error = "out of memory for the navigation mesh";
    return nullptr;
  }
  std::memcpy(tile, content.tile.data(), content.tile.size());
  m->mesh_ = dtAllocNavMesh();
  if (!m->mesh_ || dtStatusFailed(m->mesh_->init(tile, static_cast<int>(content.tile.size()), DT_TILE_FREE_DATA))) {
    if (!m->mesh_) dtFree(tile);  // else the mesh frees it
    error = "Detour refused the navigation mesh";
    return nullptr;
  }
  m->query_ = dtAllocNavMeshQuery();
  if (!m->query_ || dtStatusFailed(m->query_->init(m->mesh_, kMaxQueryNodes))) {
    error = "Detour could not make a query for the navigation mesh";
    return nullptr;
  }
  // A mesh made from a single block of data has its one tile at index 0. The cast selects the
  // const getTile, the public overload.
  const dtMeshTile* t = static_cast<const dtNavMesh*>(m->mesh_)->getTile(0);
  m->bmin_ = {t->header->bmin[0], t->header->bmin[1], t->header->bmin[2]};
  m->bmax_ = {t->header->bmax[0], t->header->bmax[1], t->header->bmax[2]};
  return m;
}

NavMeshInstance::~NavMeshInstance() {
  // The query works on the mesh, so it goes first.
  dtFreeNavMeshQuery(query_);
  dtFreeNavMesh(mesh_);
}

// Half sizes of the box within which a point counts as being on the mesh. Two cells are the least,
// as the mesh is no more exact than its grid: radius 0.5 with cell size 0.3 gives 0.6 across.
Vector3 NavMeshInstance::onMeshExtents() const {
  const float across = std::max(settings_.agentRadius, 2 * settings_.cellSize);
  const float up = std::max(settings_.agentHeight, 2 * settings_.cellHeight);
  return {across, up, across};
}

// Finds the polygon nearest p within the box and the areas of the mask. On false, ref and point
// keep their old values.
bool NavMeshInstance::Nearest(Vector3 p, Vector3 halfExtents, int areaMask, NavPolyRef& ref, Vector3& point) const {
  if (!Finite(p) || !Finite(halfExtents)) return false;
  // The box is cut to the mesh's bounds first: Detour walks every grid cell a box covers, so a wide box far
  // from the mesh would cost a long walk for nothing.
  Vector3 lo = glm::max(p - halfExtents, bmin_), hi = glm::min(p + halfExtents, bmax_);
  if (lo.x > hi.x || lo.y > hi.y || lo.z > hi.z) return false;
  // Beyond this the squared distances to the polygons overflow, and Detour's search for the nearest edge
  // finds none; no point that far is near a mesh in any sense the engine uses.
  if (glm::distance(p, glm::clamp(p, bmin_, bmax_)) > kFarFromMesh) return false;
  // The small margin keeps a box that was cut down to a flat slice from having no thickness.
  // Distances are still measured from p itself, not from the centre of the cut box.
  const Vector3 center = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f + Vector3(1e-3f);
  const float c[3] = {center.x, center.y, center.z}, h[3] = {half.x, half.y, half.z};
  const float pos[3] = {p.x, p.y, p.z};
  const dtQueryFilter filter = FilterFor(areaMask);
  NearestQuery nearest(*query_, pos);
  query_->queryPolygons(c, h, &filter, &nearest);
  if (!nearest.ref) return false;
  const Vector3 found{nearest.point[0], nearest.point[1], nearest.point[2]};
  // Detour picks polygons by their bounds, so the nearest point of one may lie outside the box;
  // this holds the result to the extents asked for.
  const Vector3 d = glm::abs(found - p);
  if (d.x > halfExtents.x || d.y > halfExtents.y || d.z > halfExtents.z) return false;
  ref = nearest.ref;
  point = found;
  return true;
}

// startRef must come from this mesh, with start on it. The path is emptied and marked invalid
// first, so every early return leaves it that way.
void NavMeshInstance::Path(NavPolyRef startRef, Vector3 start, Vector3 target, int areaMask, NavMeshPath& path) const {
  path.corners.clear();
  path.status = NavMeshPathStatus::PathInvalid;
  const dtQueryFilter filter = FilterFor(areaMask);
  NavPolyRef endRef = 0;
  Vector3 end{0, 0, 0};
  // The fallback box spans the whole mesh from wherever the target is: for a mesh from 0 to 10 and
  // a target at 30, the half size is 25 + 10 = 35, reaching from -5 to 65.
  bool endNear = Nearest(target, onMeshExtents(), areaMask, endRef, end);
  // A target away from every polygon still gives a path towards the polygon nearest to it.
  if (!endNear && !Nearest(target, glm::abs(target - (bmin_ + bmax_) * 0.5f) + (bmax_ - bmin_), areaMask, endRef, end))
    return;
  dtPolyRef polys[kMaxPathPolys];
  int count = 0;
  const float s[3] = {start.x, start.y, start.z};
  float e[3] = {end.x, end.y, end.z};
  const dtStatus found = query_->findPath(startRef, endRef, s, e, &filter, polys, &count, kMaxPathPolys);
  if (dtStatusFailed(found) || count == 0) return;
  // Three ways to fall short: the target was off the mesh, the search gave up, or the corridor
  // ends in another polygon, as it does when it outgrows the buffer.
  bool partial = !endNear || dtStatusDetail(found, DT_PARTIAL_RESULT) || polys[count - 1] != endRef;
  if (polys[count - 1] != endRef) {
    // The search stopped short: the path ends at the point of its last polygon nearest the target.
    const float t[3] = {target.x, target.y, target.z};
    if (dtStatusFailed(query_->closestPointOnPoly(polys[count - 1], t, e, nullptr))) return;
  }
  float corners[kMaxCorners * 3];
  int cornerCount = 0;
  // Pulls the corridor of polygons tight into corner points, from s to e. The null arguments are
  // the flags and polygons of each corner, which aren't needed.
  const dtStatus straight =
      query_->findStraightPath(s, e, polys, count, corners, nullptr, nullptr, &cornerCount, kMaxCorners);
  if (dtStatusFailed(straight) || cornerCount == 0) return;
  // The corners that fitted are still a usable beginning, so they are kept and reported as
  // partial.
  if (dtStatusDetail(straight, DT_BUFFER_TOO_SMALL)) partial = true;
  path.corners.reserve(static_cast<size_t>(cornerCount));
  for (int i = 0; i < cornerCount; ++i) path.corners.push_back({corners[3 * i], corners[3 * i + 1], corners[3 * i + 2]});
  path.status = partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
}

// Slides from a point on polygon ref towards another, stopping at the mesh's edges. ref is updated
// on the way, so on false it may already have moved on, while out is written only on success.
bool NavMeshInstance::MoveAlong(NavPolyRef& ref, Vector3 from, Vector3 to, int areaMask, Vector3& out) const {
  if (!Finite(to) || !IsValid(ref)) return false;
  const dtQueryFilter filter = FilterFor(areaMask);
  // Detour's slide searches the polygons within half the move of its middle, so a long move could come out
  // beyond a wall through polygons that go round it. Steps no longer than the agent's radius cannot: the
  // mesh keeps that far from both sides of every wall.
  // No move on the mesh goes further than across it.
  const float across = glm::distance(bmin_, bmax_) + 1;
  if (glm::distance(from, to) > across) to = from + glm::normalize(to - from) * across;
  const float length = glm::distance(from, to);
  // With radius 0.5, cell size 0.2 and a move of 4, the step is 0.5 and the loop runs 8 times. The
  // last term keeps the divisor above zero, and a move of no length still runs one step, which
  // refreshes the height.
  const float stepLength = std::max({settings_.agentRadius, settings_.cellSize, length / kMaxMoveSteps, 1e-3f});
  const int steps = std::max(1, static_cast<int>(std::ceil(length / stepLength)));
  float at[3] = {from.x, from.y, from.z};
  for (int i = 1; i <= steps; ++i) {
    // Goals lie on the original line, not on a line from the last result, so after sliding along a
    // wall the agent still heads for the same target.
    const Vector3 goal = from + (to - from) * (static_cast<float>(i) / steps);
    const float e[3] = {goal.x, goal.y, goal.z};
    float result[3];
    dtPolyRef visited[16];
    int visitedCount = 0;
    if (dtStatusFailed(query_->moveAlongSurface(ref, at, e, &filter, result, visited, &visitedCount, 16)) ||
        visitedCount == 0)
      return false;
    // The last polygon visited is the one the result lies in, and the next step has to start from
    // it.
    ref = visited[visitedCount - 1];
    float h = result[1];
    // moveAlongSurface doesn't put the result on the detailed surface, so the height is looked up;
    // if that fails, the height it gave stays.
    if (dtStatusSucceed(query_->getPolyHeight(ref, result, &h))) result[1] = h;
    std::memcpy(at, result, sizeof at);
  }
  out = {at[0], at[1], at[2]};
  return true;
}

bool NavMeshInstance::IsValid(NavPolyRef ref) const { return ref && mesh_->isValidPolyRef(ref); }

// Gives the area as a mask bit, the form FilterFor takes: area 3 gives 8. An unknown reference
// gives 0.
int NavMeshInstance::AreaMask(NavPolyRef ref) const {
  const dtMeshTile* tile = nullptr;
  const dtPoly* poly = nullptr;
  if (dtStatusFailed(mesh_->getTileAndPolyByRef(ref, &tile, &poly))) return 0;
  return 1 << poly->getArea();
}

void NavMeshInstance::AppendTriangulation(NavMeshTriangulation& out) const {
  const dtMeshTile* tile = static_cast<const dtNavMesh*>(mesh_)->getTile(0);
  const dtMeshHeader& h = *tile->header;
  // Indices are shifted by what out already holds, so several meshes can be appended one after
  // another.
  const int base = static_cast<int>(out.vertices.size());
  for (int i = 0; i < h.vertCount; ++i) out.vertices.push_back({tile->verts[3 * i], tile->verts[3 * i + 1], tile->verts[3 * i + 2]});
  for (int i = 0; i < h.polyCount; ++i) {
    const dtPoly& poly = tile->polys[i];
    const dtPolyDetail& detail = tile->detailMeshes[i];
    // A detail triangle's corner is one of the polygon's own vertices, or one of its detail vertices.
    const int detailBase = static_cast<int>(out.vertices.size());
    for (int k = 0; k < detail.vertCount; ++k) {
      const float* v = &tile->detailVerts[3 * (detail.vertBase + static_cast<unsigned>(k))];
      out.vertices.push_back({v[0], v[1], v[2]});
    }
    for (int t = 0; t < detail.triCount; ++t) {
      // Four bytes a triangle: three corners and a flag byte. In a polygon of 4 vertices, corner 2
      // is its own third vertex, and corner 5 is detail vertex 1.
      const unsigned char* tri = &tile->detailTris[4 * (detail.triBase + static_cast<unsigned>(t))];
      for (int k = 0; k < 3; ++k)
        out.indices.push_back(tri[k] < poly.vertCount ? base + poly.verts[tri[k]] : detailBase + (tri[k] - poly.vertCount));
      // One area for each triangle, so areas stays a third as long as indices.
      out.areas.push_back(poly.getArea());
    }
  }
}

// ---------------------------------------------------------------------------------------------------------
// The meshes present: those added by hand, and those of the loaded scenes, looked at again whenever the
// scene manager's list of scenes changed.

namespace {

struct Registry {
  // Starts at 1 because AddNavMeshData returns 0 for refused data.
  int nextId = 1;
  std::vector<std::pair<int, std::shared_ptr<NavMeshInstance>>> added;
  struct SceneMesh {
    // Only compared, never followed. The handle is compared too, since a new scene could be placed
    // at the address of an old one.
    const Scene* scene;
    int handle;
    std::shared_ptr<NavMeshInstance> mesh;
  };
  std::vector<SceneMesh> scenes;
  const Engine* seenEngine = nullptr;
  uint64_t seenVersion = ~uint64_t{0};
  std::vector<std::shared_ptr<NavMeshInstance>> all;
  bool dirty = true;

  // Brings the list up to date and returns it. Scenes are looked at again only when the engine or
  // the list version differs from the last call; dirty alone just rebuilds the flat list. Without
  // an engine, only the meshes added by hand remain.
  const std::vector<std::shared_ptr<NavMeshInstance>>& Current() {
    const Engine* engine = Engine::Current();
    const uint64_t version = SceneManager::sceneListVersion();
    if (engine != seenEngine || version != seenVersion) {
      seenEngine = engine;
      seenVersion = version;
      std::vector<SceneMesh> next;
      if (engine)
        for (Scene* s : const_cast<Engine*>(engine)->scenes().loadedScenes()) {
          if (!s->navigationData()) continue;
          auto it = std::find_if(scenes.begin(), scenes.end(),
                                 [&](const SceneMesh& m) { return m.scene == s && m.handle == s->handle(); });
          if (it != scenes.end()) {
            // A scene that stays loaded keeps its instance, so shared pointers and polygon
            // references held elsewhere remain good.
            next.push_back(*it);
            continue;
          }
          std::string error;
          const auto& bytes = *s->navigationData();
          auto mesh = NavMeshInstance::Load(bytes.data(), bytes.size(), error);
          if (!mesh) Debug::LogError("The navigation data of scene " + s->name() + " is refused: " + error);
          // Stored even when loading failed: the null entry is found next time, so the data isn't
          // parsed and the error isn't logged again.
          next.push_back({s, s->handle(), std::move(mesh)});
        }
      scenes = std::move(next);
      dirty = true;
    }
    if (dirty) {
      all.clear();
      for (auto& s : scenes)
        if (s.mesh) all.push_back(s.mesh);
      for (auto& a : added) all.push_back(a.second);
      dirty = false;
    }
    return all;
  }
};

Registry& Meshes() {
  static Registry r;
  return r;
}

}  // namespace

// Picks, among all meshes, the one closest to p within its own on-mesh box. ref belongs to the
// returned mesh; both outputs are untouched when the result is null.
std::shared_ptr<NavMeshInstance> NavMeshUnder(Vector3 p, int areaMask, NavPolyRef& ref, Vector3& point) {
  std::shared_ptr<NavMeshInstance> best;
  float bestDistance = std::numeric_limits<float>::infinity();
  for (auto& m : Meshes().Current()) {
    NavPolyRef r = 0;
    Vector3 q;
    if (!m->Nearest(p, m->onMeshExtents(), areaMask, r, q)) continue;
    const float d = glm::distance(p, q);
    if (d < bestDistance) best = m, bestDistance = d, ref = r, point = q;
  }
  return best;
}

bool NavMesh::SamplePosition(Vector3 source, NavMeshHit& hit, float maxDistance, int areaMask) {
  hit = NavMeshHit{};
  hit.distance = std::numeric_limits<float>::infinity();
  if (!std::isfinite(maxDistance) || maxDistance < 0 || !Finite(source)) return false;
  for (auto& m : Meshes().Current()) {
    NavPolyRef ref = 0;
    Vector3 point;
    if (!m->Nearest(source, Vector3(maxDistance), areaMask, ref, point)) continue;
    const float d = glm::distance(source, point);
    // The search covers a box, but maxDistance is a radius: with a limit of 1, a point offset by
    // (0.9, 0.9, 0) is in the box yet 1.27 away, so it is refused.
    if (d > maxDistance || d >= hit.distance) continue;
    hit.position = point;
    hit.distance = d;
    // Plain up, whatever the slope of the polygon.
    hit.normal = {0, 1, 0};
    hit.mask = m->AreaMask(ref);
    hit.hit = true;
  }
  if (!hit.hit) hit.distance = std::numeric_limits<float>::infinity();
  return hit.hit;
}

bool NavMesh::CalculatePath(Vector3 source, Vector3 target, int areaMask, NavMeshPath& path) {
  path.ClearCorners();
  if (!Finite(target)) return false;
  NavPolyRef ref = 0;
  Vector3 start;
  // The source chooses the mesh and the target is then sought on that same one, so a path never
  // crosses from one mesh to another.
  const std::shared_ptr<NavMeshInstance> mesh = NavMeshUnder(source, areaMask, ref, start);
  if (!mesh) return false;
  mesh->Path(ref, start, target, areaMask, path);
  return path.status != NavMeshPathStatus::PathInvalid;
}

NavMeshTriangulation NavMesh::CalculateTriangulation() {
  NavMeshTriangulation out;
  for (auto& m : Meshes().Current()) m->AppendTriangulation(out);
  return out;
}

int NavMesh::AddNavMeshData(const std::vector<uint8_t>& data) {
  std::string error;
  auto mesh = NavMeshInstance::Load(data.data(), data.size(), error);
  if (!mesh) {
    Debug::LogError("The navigation data is refused: " + error);
    return 0;
  }
  Registry& r = Meshes();
  // Stored under the current id; the increment waits until the return, so the caller gets the id
  // just used.
  r.added.emplace_back(r.nextId, std::move(mesh));
  r.dirty = true;
  return r.nextId++;
}

void NavMesh::RemoveNavMeshData(int id) {
  Registry& r = Meshes();
  // An unknown id removes nothing. A mesh that someone still holds by shared pointer lives until
  // they let go.
  std::erase_if(r.added, [&](auto& a) { return a.first == id; });
  r.dirty = true;
}

void NavMesh::RemoveAllNavMeshData() {
  // Meshes of loaded scenes stay. nextId isn't reset, so an old id can't come to name a newer
  // mesh.
  Meshes().added.clear();
  Meshes().dirty = true;
}

}  // namespace engine
