#pragma once
// Navigation meshes and their queries, on Detour. A mesh is built ahead of time (NavMeshBuilder.h, run by
// kestra-bundle) and stored as navigation data (NavMeshData.h); at run time every loaded scene that came
// with navigation data has its mesh, and meshes can also be added by hand (tests, tools). The queries ask
// every mesh present and take the nearest answer. All calls run on the main thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

// What a position sampled on a mesh gives.
struct NavMeshHit {
  Vector3 position{0, 0, 0};
  Vector3 normal{0, 0, 0};
  float distance = 0;  // from the source to position
  int mask = 0;        // the area bit of the polygon hit
  bool hit = false;
};

enum class NavMeshPathStatus { PathComplete = 0, PathPartial = 1, PathInvalid = 2 };

// The result of CalculatePath: its status and its corners, from the start to the end (or, for a partial
// path, to the reachable point nearest the target).
class NavMeshPath {
 public:
  NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;
  std::vector<Vector3> corners;
  void ClearCorners() {
    corners.clear();
    status = NavMeshPathStatus::PathInvalid;
  }
};

// The walkable surface of every mesh present as triangles: three indices per triangle, one area per triangle.
struct NavMeshTriangulation {
  std::vector<Vector3> vertices;
  std::vector<int> indices;
  std::vector<int> areas;
};

class NavMesh {
 public:
  // Area masks have one bit per area type; the builder makes area 0 ("Walkable").
  static constexpr int AllAreas = -1;
  static constexpr int kWalkableArea = 0;

  // The nearest point of any mesh within maxDistance of source, on a polygon whose area is in areaMask.
  // False (hit cleared) when there is none, or the source or distance is not a finite number.
  static bool SamplePosition(Vector3 source, NavMeshHit& hit, float maxDistance, int areaMask);
  // The path between two points on the meshes over the areas in areaMask. The start must lie on a
  // polygon (within the agent's radius across and its height up or down, as the mesh was built); else the
  // path is invalid and the result false. A target that no polygon near it holds, or that the start's
  // polygons do not reach, gives a partial path to the nearest reachable point. True for complete and
  // partial paths.
  static bool CalculatePath(Vector3 source, Vector3 target, int areaMask, NavMeshPath& path);

  // The surface the agents walk on, with the detail heights (for sampling it, or a collider made of it).
  static NavMeshTriangulation CalculateTriangulation();

  // Adds a mesh from navigation data (NavMeshData.h); 0 (the reason logged) when the data is refused.
  static int AddNavMeshData(const std::vector<uint8_t>& data);
  static void RemoveNavMeshData(int id);
  // Every mesh added by hand is removed (meshes of loaded scenes stay with their scenes).
  static void RemoveAllNavMeshData();
};

}  // namespace engine
