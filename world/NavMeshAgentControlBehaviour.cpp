/*
 * Works out the path lazily: GetConer compares both ends with the positions of the last attempt
 * and recalculates only after a move, then refreshes the leg lengths. Calculating also moves the
 * two transforms themselves onto the navigation mesh.
 */
#include "world/NavMeshAgentControlBehaviour.h"

#include <glm/geometric.hpp>

#include "engine/core/Transform.h"
#include "engine/nav/NavMesh.h"

namespace {

constexpr float kSnapDistance = 20;

// Moves the transform onto the nearest point of the navigation mesh within reach, when there is one.
void Snap(engine::Transform* t) {
  engine::NavMeshHit hit;
  if (engine::NavMesh::SamplePosition(t->position(), hit, kSnapDistance, engine::NavMesh::AllAreas))
    t->set_position(hit.position);
}

}  // namespace

const std::vector<engine::Vector3>& NavMeshAgentControlBehaviour::GetConer() {
  engine::Transform* s = start.Get();
  engine::Transform* d = destination.Get();
  bool work = false;
  if (!hasPath_) {
    work = s && d;
  } else if (s && d &&
             (!engine::math::Approximately(d->position(), endPos_) ||
              !engine::math::Approximately(s->position(), startPos_))) {
    work = true;
    hasPath_ = false;
    pathCorner_.clear();
  }
  if (work) {
    Snap(s);
    Snap(d);
    engine::NavMeshPath path;
    if (engine::NavMesh::CalculatePath(s->position(), d->position(), engine::NavMesh::AllAreas, path) &&
        path.status == engine::NavMeshPathStatus::PathComplete) {
      pathCorner_ = path.corners;
      hasPath_ = true;
      caculateCache();
    }
    // Stored after snapping; the positions from before it would look like a move on the next call.
    startPos_ = s->position();
    endPos_ = d->position();
  }
  if (!hasPath_) {
    pathCorner_.clear();
    // A failed attempt counts as made, with no corners, so it is not repeated on every call.
    hasPath_ = true;
    caculateCache();
  }
  return pathCorner_;
}

void NavMeshAgentControlBehaviour::caculateCache() {
  totalDis_ = 0;
  conorDis_.clear();
  // Corners (0,0,0), (3,0,0), (3,0,4) give legs 3 and 4, total 7.
  for (size_t i = 1; i < pathCorner_.size(); ++i) {
    const float leg = glm::distance(pathCorner_[i], pathCorner_[i - 1]);
    totalDis_ += leg;
    conorDis_.push_back(leg);
  }
}
