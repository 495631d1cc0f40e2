#pragma once
// One loaded navigation mesh: Detour's mesh and a query object over it, and the lookups the queries and
// the agents share.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Math.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshData.h"

class dtNavMesh;
class dtNavMeshQuery;

namespace engine {

using NavPolyRef = uint32_t;  // Detour's polygon reference as this build of Detour has it

class NavMeshInstance {
 public:
  // Null (error set) when the data is refused.
  static std::shared_ptr<NavMeshInstance> Load(const uint8_t* data, size_t size, std::string& error);
  ~NavMeshInstance();
  NavMeshInstance(const NavMeshInstance&) = delete;
  NavMeshInstance& operator=(const NavMeshInstance&) = delete;

  const NavMeshDataSettings& settings() const { return settings_; }
  // How far from a polygon a point still counts as on it: the agent's radius across, its height up and down.
  Vector3 onMeshExtents() const;

  // The point of a polygon in areaMask nearest to p among those within halfExtents of it; false for none.
  bool Nearest(Vector3 p, Vector3 halfExtents, int areaMask, NavPolyRef& ref, Vector3& point) const;
  // The path from a start on polygon startRef (at start) towards target (see NavMesh::CalculatePath).
  void Path(NavPolyRef startRef, Vector3 start, Vector3 target, int areaMask, NavMeshPath& path) const;
  // Slides from `from` on polygon ref towards `to` along the surface, walls stopping it; ref and the result
  // follow the polygon reached, the height that of the surface there.
  bool MoveAlong(NavPolyRef& ref, Vector3 from, Vector3 to, int areaMask, Vector3& out) const;
  bool IsValid(NavPolyRef ref) const;
  // The area bit of a polygon.
  int AreaMask(NavPolyRef ref) const;
  void AppendTriangulation(NavMeshTriangulation& out) const;

 private:
  NavMeshInstance() = default;
  dtNavMesh* mesh_ = nullptr;
  dtNavMeshQuery* query_ = nullptr;
  NavMeshDataSettings settings_;
  Vector3 bmin_{0, 0, 0}, bmax_{0, 0, 0};
};

// The mesh present now whose polygons hold p (within its on-mesh reach), the nearest when several do, with
// the polygon and the point; null for none.
std::shared_ptr<NavMeshInstance> NavMeshUnder(Vector3 p, int areaMask, NavPolyRef& ref, Vector3& point);

}  // namespace engine
