/*
 * Turns the object by a camera that is looked up once and then held. Update asks FindCamera first,
 * which answers from the held camera or else searches the list shared by all instances, rescanning
 * the scene when that list is stale. Without a match the rotation stays as it was.
 */
#include "script/FaceToCamera.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"

namespace DorvFramework {

int FaceToCamera::CameraScanCount() { return scans_; }

engine::Transform* FaceToCamera::FindCamera() {
  // The held camera is not tested against the layer again, so it stays after a layer change.
  if (engine::Transform* held = cameraTransform_.Get()) return held;
  float now = engine::Time::realtimeSinceStartup();
  // A clock that went back (a new engine in the same process) rescans too.
  if (now - lastCameraFreshTime_ > freshCameraInterval || now < lastCameraFreshTime_) {
    // After a scan at 10.0, a query at 10.8 reuses the list and one at 11.2 scans again.
    cameras_.clear();
    for (engine::Camera* c : engine::Camera::allCameras()) cameras_.emplace_back(c);
    lastCameraFreshTime_ = now;
    ++scans_;
  }
  // Layer 5 gives the bit 32.
  const int layerBit = 1 << gameObject()->layer();
  for (auto& held : cameras_) {
    engine::Camera* c = held.Get();
    if (c && (c->cullingMask & layerBit) != 0) {
      cameraTransform_ = engine::Ref<engine::Transform>(c->transform());
      return c->transform();
    }
  }
  return nullptr;
}

void FaceToCamera::Update() {
  engine::Transform* cam = FindCamera();
  if (!cam) return;
  engine::Transform* own = transform();
  engine::Vector3 dir = faceToFace ? cam->position() - own->position() : -cam->forward();
  // The camera standing on the object gives no direction: the object keeps its turn.
  if (glm::length(dir) < engine::math::kEpsilon) return;
  dir = glm::normalize(dir);
  switch (axis) {
    case Axis::X: own->set_rotation(glm::rotation(engine::math::Right(), dir)); break;
    case Axis::Y: own->set_rotation(glm::rotation(engine::math::Up(), dir)); break;
    case Axis::Z: own->set_forward(dir); break;
  }
}

KESTRA_REGISTER_TYPE(FaceToCamera, "DorvFramework.FaceToCamera", "ScriptBehaviour") {
  type.Field("axis", &FaceToCamera::axis);
  type.Field("faceToFace", &FaceToCamera::faceToFace);
}

}  // namespace DorvFramework
