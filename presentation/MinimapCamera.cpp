/*
 * Converts between world positions and map pixels through the frame of a camera that Awake
 * switches off and measures. Awake has to run first: it publishes the instance, keeps the camera's
 * transform and copies its orthographic size, so later changes of that size are not picked up. The
 * script functions at the end go through that instance.
 */
#include "presentation/MinimapCamera.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"

KESTRA_REGISTER_TYPE(MinimapCamera, "MinimapCamera", "ScriptBehaviour") {
  type.Field("sceneCamera", &MinimapCamera::sceneCamera);
  type.Field("mapTexture", &MinimapCamera::mapTexture);
}

void MinimapCamera::Awake() {
  instance = engine::Ref<MinimapCamera>(this);
  if (engine::Camera* cam = GetComponent<engine::Camera>()) {
    mapCamera = engine::Ref<engine::Camera>(cam);
    cam->set_enabled(false);
    mapCameraTran = engine::Ref<engine::Transform>(cam->transform());
    cameraOrthPos = cam->transform()->position();
    cameraOrthSize = cam->orthographicSize;
  }
  if (!sceneCamera) sceneCamera = engine::Ref<engine::Camera>(engine::Camera::main());
}

void MinimapCamera::OnDestroy() {
  // Another camera may have taken over the instance in its own Awake, and its entry must then
  // stay.
  if (instance.Raw() == this) instance.Reset();
}

bool MinimapCamera::Scale(float& kx, float& ky) const {
  const engine::Texture2D* tex = mapTexture.Get();
  // A zero size would divide by zero: such a frame maps nothing.
  if (!tex || !mapCameraTran || cameraOrthSize == 0) return false;
  // A texture 1024 pixels wide and a size of 256 give 1024 / 512 = 2 pixels per unit.
  kx = static_cast<float>(tex->width()) / (2 * cameraOrthSize);
  ky = static_cast<float>(tex->height()) / (2 * cameraOrthSize);
  return true;
}

engine::Vector2 MinimapCamera::TransformWorldToUV(engine::Vector3 world) const {
  float kx, ky;
  if (!Scale(kx, ky)) return {0, 0};
  // The depth l.z is dropped: at 2 pixels per unit a local (10, -5, 80) becomes (20, -10).
  const engine::Vector3 l = mapCameraTran->InverseTransformPoint(world);
  return {l.x * kx, l.y * ky};
}

engine::Vector3 MinimapCamera::TransformUVToWorld(engine::Vector2 map) const {
  float kx, ky;
  if (!Scale(kx, ky)) return {0, 0, 0};
  // A map point carries no depth, so the result lies in the camera's own plane; a round trip does
  // not restore the original depth.
  return mapCameraTran->TransformPoint({map.x / kx, map.y / ky, 0});
}

engine::Vector2 MinimapCamera::TransformWorldDirToUV(engine::Vector3 dir) const {
  // Neither texture nor size is needed, as the length is divided out: a local (3, 4, 12) gives
  // (0.6, 0.8), and a direction along the view axis gives zero.
  if (!mapCameraTran) return {0, 0};
  const engine::Vector3 l = mapCameraTran->InverseTransformDirection(dir);
  const engine::Vector2 v{l.x, l.y};
  const float len = glm::length(v);
  return len < 1e-5f ? engine::Vector2(0, 0) : v / len;
}

engine::Texture2D* MiniMapCameraFunction::GetMapTexture() {
  MinimapCamera* m = MinimapCamera::Instance();
  return m ? m->MapTexture() : nullptr;
}
engine::Vector2 MiniMapCameraFunction::TransformWorldToUV(engine::Vector3 world) {
  MinimapCamera* m = MinimapCamera::Instance();
  // Zero is also the pixel position of the texture's centre, so the value alone does not tell a
  // script that the camera is absent.
  return m ? m->TransformWorldToUV(world) : engine::Vector2(0, 0);
}
engine::Vector2 MiniMapCameraFunction::TransformWorldDirToUV(engine::Vector3 dir) {
  MinimapCamera* m = MinimapCamera::Instance();
  return m ? m->TransformWorldDirToUV(dir) : engine::Vector2(0, 0);
}
engine::Vector3 MiniMapCameraFunction::TransformUVToWorld(engine::Vector2 map) {
  MinimapCamera* m = MinimapCamera::Instance();
  return m ? m->TransformUVToWorld(map) : engine::Vector3(0, 0, 0);
}
