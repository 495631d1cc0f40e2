/*
 * Keeps the list of cameras and converts points between world, viewport and screen space.
 * Constructors and destructors maintain the list; main and the camera lists filter it by liveness
 * on each call. The conversions build on two matrices, worldToCameraMatrix and projectionMatrix,
 * computed anew at each call, so a moved transform or a changed field counts at once. Pixel sizes
 * come from pixelRect, which follows the target texture or, without one, the screen.
 */
#include "engine/render/Camera.h"

#include <algorithm>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/render/RenderPass.h"

namespace engine {

namespace {
// Every live camera in creation order: the lists and Camera.main read it.
std::vector<Camera*>& Cameras() {
  // Built on first use, so it exists before the first camera adds itself, whatever the order of
  // static initialisation.
  static std::vector<Camera*> cameras;
  return cameras;
}

bool Live(const Camera* c) { return c->enabled() && c->gameObject() && c->gameObject()->activeInHierarchy(); }
}  // namespace

// Checks for null and for a destroyed object before Live reads the camera, so a list kept across
// callbacks can be tested with it.
bool Camera::IsLive(const Camera* c) { return c && c->IsAlive() && Live(c); }

void Camera::Render() { render_pass::RenderCamera(*this, true); }

Camera* Camera::current_ = nullptr;

Camera::Camera() { Cameras().push_back(this); }

Camera::~Camera() {
  auto& all = Cameras();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
  // A camera destroyed during its own render must not stay behind as current().
  if (current_ == this) current_ = nullptr;
}

Rect Camera::pixelRect() const {
  float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
  if (const RenderTexture* t = targetTexture.Get()) {
    w = static_cast<float>(t->width());
    h = static_cast<float>(t->height());
  }
  // Clamps the edges, not the size, so a rect that hangs over the target is cut. With x = -0.25
  // and width 1 on 800 pixels the edges are 0 and 0.75, giving 600 pixels.
  const float x0 = std::clamp(rect.x, 0.0f, 1.0f), y0 = std::clamp(rect.y, 0.0f, 1.0f);
  const float x1 = std::clamp(rect.x + rect.width, 0.0f, 1.0f), y1 = std::clamp(rect.y + rect.height, 0.0f, 1.0f);
  return {x0 * w, y0 * h, (x1 - x0) * w, (y1 - y0) * h};
}

int Camera::pixelWidth() const { return static_cast<int>(pixelRect().width); }
int Camera::pixelHeight() const { return static_cast<int>(pixelRect().height); }

float Camera::aspect() const {
  // Zero or less means not set, which is how ResetAspect goes back to the pixel rect.
  if (aspect_ > 0) return aspect_;
  const Rect r = pixelRect();
  return r.height > 0 ? r.width / r.height : 1.0f;
}

Matrix4x4 Camera::worldToCameraMatrix() const {
  const Transform* t = transform();
  // Built from position and rotation only, so the object's scale does not distort the view.
  Matrix4x4 world = t ? glm::translate(Matrix4x4(1.0f), t->position()) * glm::mat4_cast(t->rotation()) : Matrix4x4(1.0f);
  // The z flip turns the world's +Z forward into the -Z that the projection expects.
  return glm::scale(Matrix4x4(1.0f), Vector3(1, 1, -1)) * glm::inverse(world);
}

Matrix4x4 Camera::projectionMatrix() const {
  // A custom matrix wins over every lens field, and stays as it is when the aspect changes, until
  // ResetProjectionMatrix.
  if (customProjection_) return projection_;
  if (orthographic) {
    const float h = orthographicSize, w = orthographicSize * aspect();
    return glm::ortho(-w, w, -h, h, nearClipPlane, farClipPlane);
  }
  return glm::perspective(fieldOfView * math::kDeg2Rad, aspect(), nearClipPlane, farClipPlane);
}

void Camera::set_projectionMatrix(const Matrix4x4& m) {
  projection_ = m;
  customProjection_ = true;
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
  const Vector4 view = worldToCameraMatrix() * Vector4(world, 1.0f);
  const Vector4 clip = projectionMatrix() * view;
  const float w = clip.w != 0 ? clip.w : 1e-20f;
  return {(clip.x / w + 1) * 0.5f, (clip.y / w + 1) * 0.5f, -view.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 v) const {
  const Rect r = pixelRect();
  return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

// The inverse of ViewportToScreenPoint; a rect with no width or height gives 0 on that axis
// instead of a division by zero.
Vector3 Camera::ScreenToViewportPoint(Vector3 s) const {
  const Rect r = pixelRect();
  return {r.width != 0 ? (s.x - r.x) / r.width : 0, r.height != 0 ? (s.y - r.y) / r.height : 0, s.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }

Vector3 Camera::ViewportToWorldPoint(Vector3 v) const {
  // The point at view depth v.z on the line through the viewport point.
  const Ray ray = ViewportPointToRay(v);
  const Vector3 forward = transform() ? transform()->forward() : math::Forward();
  const Vector3 origin = transform() ? transform()->position() : Vector3(0);
  // Depth is measured along forward, not along the ray, so the step is divided by their cosine.
  // For a camera at the origin with near 0.3, the centre point at z = 10 starts at depth 0.3 and
  // moves 9.7.
  const float along = glm::dot(glm::normalize(ray.direction), forward);
  if (along <= 0) return ray.origin;
  const float originDepth = glm::dot(ray.origin - origin, forward);
  return ray.origin + glm::normalize(ray.direction) * ((v.z - originDepth) / along);
}

Vector3 Camera::ScreenToWorldPoint(Vector3 s) const { return ViewportToWorldPoint(ScreenToViewportPoint(s)); }

// Takes the viewport point back through the inverse matrices at clip depths -1 and 1, the near and
// far planes; v.z is not used. The division by w undoes the perspective.
Ray Camera::ViewportPointToRay(Vector3 v) const {
  const Matrix4x4 inv = glm::inverse(projectionMatrix() * worldToCameraMatrix());
  const float x = v.x * 2 - 1, y = v.y * 2 - 1;
  const Vector4 n = inv * Vector4(x, y, -1, 1), f = inv * Vector4(x, y, 1, 1);
  const Vector3 nearPoint = Vector3(n) / n.w, farPoint = Vector3(f) / f.w;
  return {nearPoint, glm::normalize(farPoint - nearPoint)};
}

Ray Camera::ScreenPointToRay(Vector3 s) const { return ViewportPointToRay(ScreenToViewportPoint(s)); }

std::array<Plane, 6> Camera::FrustumPlanes() const {
  std::array<Plane, 6> planes;
  GeometryUtility::ExtractPlanes(planes, projectionMatrix() * worldToCameraMatrix());
  return planes;
}

Camera* Camera::main() {
  for (Camera* c : Cameras()) {
    if (Live(c) && c->CompareTag("MainCamera")) return c;
  }
  return nullptr;
}

std::vector<Camera*> Camera::allCameras() {
  std::vector<Camera*> out;
  GetAllCameras(out);
  return out;
}

// Clears the list without giving up its memory, which lets a caller reuse one vector each frame.
void Camera::GetAllCameras(std::vector<Camera*>& out) {
  out.clear();
  for (Camera* c : Cameras()) {
    if (Live(c)) out.push_back(c);
  }
  // Creation order among equal depths; an insertion sort, since the list is short and this allocates nothing.
  for (size_t i = 1; i < out.size(); ++i) {
    Camera* c = out[i];
    size_t j = i;
    // The strict comparison stops at an equal depth, which keeps creation order: depths 1, 0, 1
    // come out as 0, then the two 1s as they were.
    for (; j > 0 && out[j - 1]->depth > c->depth; --j) out[j] = out[j - 1];
    out[j] = c;
  }
}

// The local static adds the hook once, however often this body runs.
KESTRA_REGISTER_TYPE(Camera, "Camera", "Behaviour") {
  // The render module's types come with its pass: each engine that starts gets it as a render hook.
  static const bool installAdded = (RuntimeInitializeOnLoad::Add(&render_pass::Install), true);
  (void)installAdded;
  type.Field("targetTexture", &Camera::targetTexture);
  type.Field("orthographic", &Camera::orthographic);
  type.Field("orthographicSize", &Camera::orthographicSize);
  type.Field("fieldOfView", &Camera::fieldOfView);
  type.Field("nearClipPlane", &Camera::nearClipPlane);
  type.Field("farClipPlane", &Camera::farClipPlane);
  type.Field("depth", &Camera::depth);
  type.Field("cullingMask", &Camera::cullingMask);
  type.Field("rect", &Camera::rect);
  type.Field("backgroundColor", &Camera::backgroundColor);
}

}  // namespace engine
