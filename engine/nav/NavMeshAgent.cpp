/*
 * Walks an object along a stored list of path corners while holding it to the surface of one
 * navigation mesh. SetDestination fills corners_ and next_, and Update then spends the frame's
 * walking distance on them through MoveAlong. The mesh is held weakly beside a polygon reference,
 * so calls that need it go through EnsureOnMesh first, which places the agent again when the mesh
 * has gone. position_ and the transform are written together; a difference between them is read as
 * a move by other code.
 */
#include "engine/nav/NavMeshAgent.h"

#include <cmath>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/nav/NavMeshInstance.h"

namespace engine {

KESTRA_REGISTER_TYPE(NavMeshAgent, "NavMeshAgent", "ScriptBehaviour") {
  type.Field("speed", &NavMeshAgent::speed);
  type.Field("angularSpeed", &NavMeshAgent::angularSpeed);
  type.Field("stoppingDistance", &NavMeshAgent::stoppingDistance);
  type.Field("areaMask", &NavMeshAgent::areaMask);
  type.Field("updateRotation", &NavMeshAgent::updateRotation);
  type.Methods({"Warp", "Move", "SetDestination", "ResetPath"});
  type.Members({"speed", "angularSpeed", "stoppingDistance", "areaMask", "updateRotation", "destination", "isOnNavMesh",
                "hasPath", "isStopped", "pathStatus", "remainingDistance", "velocity", "nextPosition"});
}

namespace {

// Turns from toward to by at most maxDegrees.
Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegrees) {
  // A quaternion and its negative are the same rotation, hence the absolute value; the cap at 1
  // keeps acos from returning NaN after rounding.
  const float dot = std::min(1.0f, std::abs(glm::dot(from, to)));
  const float angle = glm::degrees(2.0f * std::acos(dot));
  if (angle <= 1e-3f || maxDegrees >= angle) return to;
  if (maxDegrees <= 0) return from;
  return glm::slerp(from, to, maxDegrees / angle);
}

}  // namespace

bool NavMeshAgent::Place(Vector3 p) {
  NavPolyRef ref = 0;
  Vector3 point;
  std::shared_ptr<NavMeshInstance> mesh = NavMeshUnder(p, areaMask, ref, point);
  if (!mesh) return false;
  mesh_ = mesh;
  ref_ = ref;
  // Rearms NotOnMesh, so losing the mesh again later is logged once more.
  reported_ = false;
  Put(point);
  return true;
}

void NavMeshAgent::Put(Vector3 p) {
  position_ = p;
  transform()->set_position(p);
}

bool NavMeshAgent::isOnNavMesh() const {
  auto mesh = mesh_.lock();
  return isActiveAndEnabled() && mesh && mesh->IsValid(ref_);
}

bool NavMeshAgent::EnsureOnMesh() {
  if (!isActiveAndEnabled()) return false;
  // The path survives being placed again: corners_ and next_ are untouched, and walking goes on
  // from the new spot to the same corner.
  if (isOnNavMesh()) {
    // Moved by someone else since the last step: the agent stands where the object now is.
    if (transform()->position() != position_) return Place(transform()->position());
    return true;
  }
  return Place(transform()->position());
}

void NavMeshAgent::NotOnMesh(const char* call) {
  if (reported_) return;
  reported_ = true;
  Debug::LogError(std::string("\"") + call + "\" can only be called on an active agent that has been placed on a NavMesh. (" +
                  gameObject()->name() + ")");
}

bool NavMeshAgent::Warp(Vector3 position) {
  // Place comes first so that a failed warp keeps the old path.
  if (!isActiveAndEnabled() || !Place(position)) return false;
  ResetPath();
  return true;
}

void NavMeshAgent::Move(Vector3 offset) {
  if (!EnsureOnMesh()) return NotOnMesh("Move");
  auto mesh = mesh_.lock();
  Vector3 out;
  if (mesh->MoveAlong(ref_, position_, position_ + offset, areaMask, out)) Put(out);
}

// A failed call leaves the path being walked as it was.
bool NavMeshAgent::SetDestination(Vector3 target) {
  if (!EnsureOnMesh()) {
    NotOnMesh("SetDestination");
    return false;
  }
  NavMeshPath path;
  mesh_.lock()->Path(ref_, position_, target, areaMask, path);
  if (path.status == NavMeshPathStatus::PathInvalid) return false;
  corners_ = std::move(path.corners);
  // Corner 0 is the start, where the agent already stands. A path of one corner leaves nothing to
  // walk, so hasPath_ stays false though the call succeeds.
  next_ = 1;
  hasPath_ = corners_.size() > 1;
  pathStatus_ = path.status;
  destination_ = target;
  return true;
}

Vector3 NavMeshAgent::destination() const { return hasPath_ ? destination_ : position_; }

void NavMeshAgent::ResetPath() {
  corners_.clear();
  next_ = 0;
  hasPath_ = false;
  velocity_ = {0, 0, 0};
}

std::vector<Vector3> NavMeshAgent::pathCorners() const {
  std::vector<Vector3> out{position_};
  for (size_t i = next_; hasPath_ && i < corners_.size(); ++i) out.push_back(corners_[i]);
  return out;
}

// Measured along the corners, not straight to the end: 3 units to the next corner and 4 from there
// to the last give 7.
float NavMeshAgent::remainingDistance() const {
  if (!hasPath_) return 0;
  float d = 0;
  Vector3 at = position_;
  for (size_t i = next_; i < corners_.size(); ++i) d += glm::distance(at, corners_[i]), at = corners_[i];
  return d;
}

void NavMeshAgent::OnEnable() { Place(transform()->position()); }

void NavMeshAgent::OnDisable() {
  mesh_.reset();
  ref_ = 0;
  ResetPath();
}

void NavMeshAgent::Update() {
  // Cleared before the early returns, so a stopped, pathless or unplaced agent reports no motion.
  velocity_ = {0, 0, 0};
  if (!hasPath_ || isStopped_) return;
  if (!EnsureOnMesh()) {
    ResetPath();
    return;
  }
  const float dt = Time::deltaTime();
  if (dt <= 0) return;
  auto mesh = mesh_.lock();
  const Vector3 start = position_;
  float budget = std::max(0.0f, speed) * dt;
  // A pass uses up the budget, reaches a corner or breaks, so the loop ends. Distance left at a
  // corner goes into the next leg, so corners do not slow the agent.
  while (budget > 0 && next_ < corners_.size()) {
    if (remainingDistance() <= stoppingDistance) break;
    const Vector3 corner = corners_[next_];
    const float toCorner = glm::distance(position_, corner);
    // The last leg ends stoppingDistance short of the end.
    const float leg = next_ + 1 == corners_.size() ? std::max(0.0f, toCorner - stoppingDistance) : toCorner;
    // With the end 0.5 away, stoppingDistance 0.45 and a budget of 0.07, leg and step are both
    // 0.05.
    const float step = std::min(budget, leg);
    const Vector3 goal = toCorner > 0 ? position_ + (corner - position_) * (step / toCorner) : corner;
    Vector3 out;
    if (!mesh->MoveAlong(ref_, position_, goal, areaMask, out)) break;
    position_ = out;
    budget -= step;
    if (glm::distance(out, goal) > 1e-2f) break;  // a wall stopped it
    if (step >= toCorner - 1e-4f)
      ++next_;
    else if (step >= leg)
      break;  // stopped short of the end
  }
  // The loop changes position_ alone; without this write the next EnsureOnMesh would take the old
  // transform for an outside move and put the agent back.
  transform()->set_position(position_);
  velocity_ = (position_ - start) / dt;
  // Height is left out so that slopes do not tilt the object, and the length test keeps normalize
  // from dividing by zero.
  Vector3 flat(position_.x - start.x, 0, position_.z - start.z);
  if (updateRotation && glm::dot(flat, flat) > 1e-10f)
    transform()->set_rotation(
        RotateTowards(transform()->rotation(), math::LookRotation(glm::normalize(flat)), angularSpeed * dt));
  if (next_ >= corners_.size() || remainingDistance() <= stoppingDistance) {
    // ResetPath zeroes the velocity, but the agent did move in its arrival frame; the next Update
    // clears it.
    const Vector3 keep = velocity_;
    ResetPath();
    velocity_ = keep;
  }
}

}  // namespace engine
