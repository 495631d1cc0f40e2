#pragma once
// A character that moves on the navigation meshes: placed on the nearest polygon when it is enabled or
// warped, moved by offsets (Move) that slide along walls, or sent to a destination that it walks to along
// the path's corners on the player loop's clock, at `speed`, turning at `angularSpeed`.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "engine/nav/NavMesh.h"

namespace engine {

class NavMeshInstance;

class NavMeshAgent final : public ScriptBehaviour {
 public:
  float speed = 3.5f;           // units per second along a path
  float angularSpeed = 120.0f;  // degrees per second of turning towards the way ahead
  float stoppingDistance = 0;   // a path ends this far before its last corner
  int areaMask = NavMesh::AllAreas;
  bool updateRotation = true;   // whether walking a path turns the object

  // Places the agent on the polygon nearest to position (within its mesh's on-mesh reach) and drops its
  // path; false, the agent unchanged, when no mesh is there.
  bool Warp(Vector3 position);
  // Moves by offset along the surface (walls stop it); the path, if any, is kept. Not on a mesh: logged
  // and nothing.
  void Move(Vector3 offset);
  // Finds the path to target and walks it from the next frame; false when there is none (the agent is
  // not on a mesh, or the path is invalid). A partial path is walked to its end.
  bool SetDestination(Vector3 target);
  Vector3 destination() const;
  void set_destination(Vector3 target) { SetDestination(target); }
  void ResetPath();

  bool isOnNavMesh() const;
  bool hasPath() const { return hasPath_; }
  bool isStopped() const { return isStopped_; }
  void set_isStopped(bool s) { isStopped_ = s; }
  NavMeshPathStatus pathStatus() const { return pathStatus_; }
  // The corners still ahead, the agent's position first.
  std::vector<Vector3> pathCorners() const;
  float remainingDistance() const;
  Vector3 velocity() const { return velocity_; }
  // Where the agent stands on the mesh.
  Vector3 nextPosition() const { return position_; }

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  bool Place(Vector3 position);
  bool EnsureOnMesh();
  void NotOnMesh(const char* call);
  void Put(Vector3 p);

  std::weak_ptr<NavMeshInstance> mesh_;
  uint32_t ref_ = 0;
  Vector3 position_{0, 0, 0};
  bool reported_ = false;  // the not-on-a-mesh error was logged since the agent was last placed
  bool hasPath_ = false;
  bool isStopped_ = false;
  NavMeshPathStatus pathStatus_ = NavMeshPathStatus::PathInvalid;
  std::vector<Vector3> corners_;
  size_t next_ = 0;  // the corner walked to
  Vector3 destination_{0, 0, 0};
  Vector3 velocity_{0, 0, 0};
};

}  // namespace engine
