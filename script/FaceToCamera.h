#pragma once
// Turns one axis of the object towards the camera that draws it, every frame: towards the camera's position
// (faceToFace) or against the camera's forward direction. Each instance keeps its camera until that camera's
// object is destroyed; then it picks the first known camera whose culling mask holds the object's layer.
// The known cameras are shared by all instances and rescanned from the scene at most once a second.
#include <vector>

#include "core/Singleton.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"

namespace DorvFramework {

class FaceToCamera : public engine::ScriptBehaviour {
 public:
  enum class Axis { X = 0, Y = 1, Z = 2 };

  // Seconds of real time between two scans of the scene's cameras.
  static constexpr float freshCameraInterval = 1.0f;

  Axis axis = Axis::Z;
  bool faceToFace = false;

  void Update() override;

  // How many times the known cameras were scanned from the scene.
  static int CameraScanCount();

 private:
  engine::Transform* FindCamera();

  engine::Ref<engine::Transform> cameraTransform_;

  static inline std::vector<Pellux::AutoFreeComponent<engine::Camera>> cameras_;
  // Minus the interval, so that the first query scans.
  static inline float lastCameraFreshTime_ = -freshCameraInterval;
  static inline int scans_ = 0;
};

}  // namespace DorvFramework
