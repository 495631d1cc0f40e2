/*
 * Checks camera conversions between world, screen and viewport space, frustum culling, the choice
 * and order of cameras, and a renderer's world box. Each test builds its own objects on the engine
 * fixture and compares results with values worked out by hand or reached by a second route.
 * Vectors are compared within a tolerance because rotation and projection round, while camera
 * lists are compared exactly.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "support/EngineFixture.h"
#include "support/ExpectNear.h"

namespace {

using engine::Bounds;
using engine::Camera;
using engine::GeometryUtility;
using engine::Vector3;
using kestra_test::ExpectNear;

class CameraTest : public kestra_test::EngineTest {
 protected:
  // The camera lives on a game object made here, so a test ends it by destroying that object, not
  // by deleting the returned pointer.
  Camera* MakeCamera(const std::string& name, Vector3 pos, Vector3 euler = {0, 0, 0}) {
    auto* go = engine::GameObject::Create(name);
    go->transform()->set_position(pos);
    go->transform()->set_eulerAngles(euler);
    return go->AddComponent<Camera>();
  }
};

TEST_F(CameraTest, ScreenWorldAndViewportConversionsAgree) {
  engine::Screen::Configure(800, 600, 160);
  for (bool ortho : {false, true}) {
    Camera* cam = MakeCamera("cam", {1, 2, -10}, {0, 30, 0});
    cam->orthographic = ortho;
    const std::string what = ortho ? "orthographic" : "perspective";
    // The centre of the screen looks along the camera's forward.
    const engine::Ray centre = cam->ScreenPointToRay({400, 300, 0});
    ExpectNear(glm::normalize(centre.direction), cam->transform()->forward(), what, 1e-4f);
    ExpectNear(centre.origin, cam->transform()->position() + cam->transform()->forward() * cam->nearClipPlane,
               what, 1e-3f);
    // A world point goes to the screen and back, its z the depth in front of the camera.
    const Vector3 world = cam->transform()->TransformPoint({2, -1, 7});
    // The object is unscaled, so local z 7 is also the depth, whatever the yaw. ScreenToWorldPoint
    // needs that depth to undo the projection.
    const Vector3 screen = cam->WorldToScreenPoint(world);
    EXPECT_NEAR(screen.z, 7, 1e-3f) << what;
    ExpectNear(cam->ScreenToWorldPoint(screen), world, what, 1e-3f);
    const Vector3 viewport = cam->WorldToViewportPoint(world);
    // Viewport fractions are scaled up by hundreds of pixels here, and their rounding error with
    // them, hence the looser tolerance.
    ExpectNear(cam->ViewportToScreenPoint(viewport), screen, what, 1e-2f);
    // The ray through the point's screen position passes through the point.
    const engine::Ray ray = cam->ScreenPointToRay(screen);
    const Vector3 toPoint = world - ray.origin;
    // The cross product's length grows with the sine of the angle between the two directions, so
    // near zero means they lie on one line.
    EXPECT_NEAR(glm::length(glm::cross(glm::normalize(toPoint), ray.direction)), 0, 1e-4f) << what;
    engine::Object::DestroyImmediate(cam->gameObject());
  }
}

TEST_F(CameraTest, FrustumPlanesKeepWhatTheCameraSees) {
  engine::Screen::Configure(800, 600, 160);
  Camera* cam = MakeCamera("cam", {0, 0, 0});
  const auto planes = cam->FrustumPlanes();
  struct Case {
    const char* what;
    // A centre and extents, which are half sizes: the box at x -8 with extent 3 spans -11 to -5.
    Bounds box;
    bool seen;
  } cases[] = {
      {"in front", {{0, 0, 10}, {1, 1, 1}}, true},
      {"behind", {{0, 0, -10}, {1, 1, 1}}, false},
      {"far beyond the far plane", {{0, 0, 2000}, {1, 1, 1}}, false},
      {"far to the left", {{-100, 0, 10}, {1, 1, 1}}, false},
      {"crossing the left plane", {{-8, 0, 10}, {3, 1, 1}}, true},
      {"around the camera", {{0, 0, 0}, {1, 1, 1}}, true},
      {"above the view", {{0, 50, 10}, {1, 1, 1}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(GeometryUtility::TestPlanesAABB(planes, c.box), c.seen) << c.what;
  // The in-place form writes the same planes as the one that returns a new array.
  const auto fresh = GeometryUtility::CalculateFrustumPlanes(cam->projectionMatrix() * cam->worldToCameraMatrix());
  // Compared index by index, so the order of the six planes must match as well as their values.
  for (int i = 0; i < 6; ++i) {
    ExpectNear(fresh[i].normal, planes[i].normal, "", 1e-6f);
    EXPECT_NEAR(fresh[i].distance, planes[i].distance, 1e-6f);
  }
}

TEST_F(CameraTest, MainIsTheFirstEnabledTaggedCameraAndAllAreInDepthOrder) {
  Camera* a = MakeCamera("a", {0, 0, 0});
  Camera* b = MakeCamera("b", {0, 0, 0});
  Camera* c = MakeCamera("c", {0, 0, 0});
  a->depth = 5;
  b->depth = -1;
  c->depth = 5;
  EXPECT_EQ(Camera::main(), nullptr);
  b->gameObject()->set_tag("MainCamera");
  c->gameObject()->set_tag("MainCamera");
  EXPECT_EQ(Camera::main(), b);
  b->set_enabled(false);
  EXPECT_EQ(Camera::main(), c);
  // a and c tie at depth 5 and come out in the order they were made. a has no tag, so it is listed
  // here but passed over by main().
  EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{a, c}));
  b->set_enabled(true);
  EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{b, a, c}));
  engine::Object::DestroyImmediate(b->gameObject());
  EXPECT_EQ(Camera::main(), c);
}

TEST_F(CameraTest, RendererBoundsFollowTheTransform) {
  auto* go = engine::GameObject::Create("r");
  auto* r = go->AddComponent<engine::MeshRenderer>();
  r->localBounds = {{0, 1, 0}, {1, 1, 2}};
  go->transform()->set_position({10, 0, 0});
  go->transform()->set_eulerAngles({0, 90, 0});
  go->transform()->set_localScale({2, 2, 2});
  // The local centre (0, 1, 0) doubles to (0, 2, 0), is unmoved by the yaw and shifts to (10, 2,
  // 0). The extents double to (2, 2, 4), and the 90 degree yaw swaps x and z, giving (4, 2, 2).
  const Bounds b = r->bounds();
  ExpectNear(b.center, {10, 2, 0}, "", 1e-4f);
  ExpectNear(b.extents, {4, 2, 2}, "", 1e-4f);
}

}  // namespace
