#pragma once
// Cameras: projection and view matrices, screen, viewport and world conversions, the frustum, and the
// camera lists the render pass and scripts read.
#include <array>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Geometry.h"
#include "engine/math/Math.h"
#include "engine/render/Texture.h"

namespace engine {

class Camera final : public Behaviour {
 public:
  Camera();
  ~Camera() override;

  // Where the camera renders; empty for the screen.
  Ref<RenderTexture> targetTexture;
  bool orthographic = false;
  // Half the height of the view volume, in world units, for orthographic cameras.
  float orthographicSize = 5.0f;
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  // Cameras render in ascending depth.
  float depth = 0;
  int cullingMask = -1;
  // The part of the target the camera draws into, in viewport units.
  Rect rect{0, 0, 1, 1};
  Color backgroundColor{0.19f, 0.3f, 0.47f, 0};

  // Width over height of the camera's pixel rect, unless set.
  float aspect() const;
  void set_aspect(float a) { aspect_ = a; }
  void ResetAspect() { aspect_ = 0; }
  Rect pixelRect() const;
  int pixelWidth() const;
  int pixelHeight() const;

  // Camera space looks down -Z, as the engine's is; the world is +Z forward.
  Matrix4x4 worldToCameraMatrix() const;
  Matrix4x4 cameraToWorldMatrix() const { return glm::inverse(worldToCameraMatrix()); }
  Matrix4x4 projectionMatrix() const;
  void set_projectionMatrix(const Matrix4x4& m);
  void ResetProjectionMatrix() { customProjection_ = false; }

  // Screen points are pixels from the bottom left, z the distance in front of the camera.
  Vector3 WorldToScreenPoint(Vector3 world) const;
  Vector3 WorldToViewportPoint(Vector3 world) const;
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  Vector3 ViewportToWorldPoint(Vector3 viewport) const;
  Vector3 ScreenToViewportPoint(Vector3 screen) const;
  Vector3 ViewportToScreenPoint(Vector3 viewport) const;
  // A ray from the near plane through the point, in world space.
  Ray ScreenPointToRay(Vector3 screen) const;
  Ray ViewportPointToRay(Vector3 viewport) const;

  // The six frustum planes (left, right, bottom, top, near, far), normals inwards.
  std::array<Plane, 6> FrustumPlanes() const;

  // The first enabled camera of an active object tagged "MainCamera", or null.
  static Camera* main();
  // Enabled cameras of active objects, in ascending depth (creation order among equal depths).
  static std::vector<Camera*> allCameras();
  // The same into a caller's list, which keeps its memory from frame to frame.
  static void GetAllCameras(std::vector<Camera*>& out);
  // Enabled, on an active object: what the frame's pass renders.
  static bool IsLive(const Camera* c);
  // Renders this camera now, as the frame's pass would (engine/render/RenderPass.h): callbacks, culling,
  // draws and image effects, recorded as an on-demand render of the frame. Also for a disabled camera.
  void Render();
  static int allCamerasCount() { return static_cast<int>(allCameras().size()); }
  // The camera being rendered, during its render; null outside the render pass.
  static Camera* current() { return current_; }
  static void set_current(Camera* c) { current_ = c; }

 private:
  float aspect_ = 0;
  bool customProjection_ = false;
  Matrix4x4 projection_{1.0f};
  static Camera* current_;
};

}  // namespace engine
