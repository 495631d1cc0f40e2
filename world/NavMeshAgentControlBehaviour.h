#pragma once
// The behaviour of a navigation path clip: the path on the navigation mesh between the clip's start and
// destination transforms, its corners and the length of each leg, worked out again only when an end moves.
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Math.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

class NavMeshAgentControlBehaviour {
 public:
  engine::Ref<engine::Transform> destination;
  engine::Ref<engine::Transform> start;
  float navSpeed = 0;
  float rotSpeed = 0;
  engine::Ref<engine::GameObject> owner;
  engine::Vector3 previewStartPos{0, 0, 0};
  bool destinationSet = false;

  void OnPlayableCreate() { destinationSet = false; }
  // The corners from start to destination; empty (never none) when there is no complete path.
  const std::vector<engine::Vector3>& GetConer();
  void caculateCache();

  const std::vector<engine::Vector3>& pathCorner() const { return pathCorner_; }
  void set_pathCorner(std::vector<engine::Vector3> v) {
    pathCorner_ = std::move(v);
    hasPath_ = true;
  }
  const std::vector<float>& conorDis() const { return conorDis_; }
  void set_conorDis(std::vector<float> v) { conorDis_ = std::move(v); }
  float totalDis() const { return totalDis_; }
  void set_totalDis(float v) { totalDis_ = v; }

 private:
  engine::Vector3 startPos_{0, 0, 0}, endPos_{0, 0, 0};
  std::vector<engine::Vector3> pathCorner_;
  bool hasPath_ = false;  // pathCorner has been made (it is never none again)
  std::vector<float> conorDis_;
  float totalDis_ = 0;
};
