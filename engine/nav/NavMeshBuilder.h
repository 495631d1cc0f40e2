#pragma once
// Builds navigation data from scene geometry with Recast (at bundle build time: kestra-bundle runs it for
// every scene whose build-file entry asks for it). The geometry is the colliders of the scene's objects:
// enabled, not triggers, on active objects whose layer is in the settings' layer mask. Boxes, spheres and
// capsules become closed triangle shells; a mesh collider gives its triangles, whose top is the side from
// which their corners run clockwise.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

class GameObject;

// Sizes in world units, the slope in degrees. The defaults suit a human-sized agent.
struct NavMeshBuildSettings {
  float agentRadius = 0.5f;   // how far the mesh keeps from walls and edges
  float agentHeight = 2.0f;   // the clearance it needs under ceilings
  float agentClimb = 0.4f;    // the highest step it walks up
  float agentSlope = 45.0f;   // the steepest slope it walks on
  float cellSize = 0.1667f;   // the sampling grid across (a third of the radius)
  float cellHeight = 0.1f;    // the sampling grid up
  float minRegionArea = 2.0f; // islands of walkable surface smaller than this (square units) are dropped
  int layerMask = -1;         // the layers whose colliders count
};

// Triangles in world space, three indices per triangle.
struct NavMeshGeometry {
  std::vector<Vector3> vertices;
  std::vector<int> triangles;
};

// Adds the colliders of the objects and their children, as the settings select them, to geometry.
void CollectNavMeshGeometry(const std::vector<GameObject*>& roots, int layerMask, NavMeshGeometry& geometry);

// Builds navigation data (NavMeshData.h) from the geometry; false with the reason in error when the
// settings are out of range, nothing is walkable, or the mesh is too large for one tile.
bool BuildNavMeshData(const NavMeshGeometry& geometry, const NavMeshBuildSettings& settings,
                      std::vector<uint8_t>& out, std::string& error);

// Reads the build file's "navigation" value of a scene: true for the defaults, or an object of settings
// ("agentRadius", "agentHeight", "agentClimb", "agentSlope", "cellSize", "cellHeight", "minRegionArea",
// "layerMask"). False with the reason in error for anything else.
bool ReadNavMeshBuildSettings(const nlohmann::json& value, NavMeshBuildSettings& out, std::string& error);

// The whole build of one scene document's text: its objects are built without waking them, their
// colliders collected, and the mesh built. file is for messages.
bool BuildSceneNavMeshData(const std::string& sceneText, const std::string& file, const NavMeshBuildSettings& settings,
                           std::vector<uint8_t>& out, std::string& error);

// kestra-bundle's navigation step: the scene entry's "navigation" value read as settings, then the scene built
// as above (the shape of BundleBuildOptions::sceneNavigation).
bool BuildSceneNavigation(const std::string& file, const std::vector<uint8_t>& scene, const nlohmann::json& value,
                          std::vector<uint8_t>& out, std::string& error);

}  // namespace engine
