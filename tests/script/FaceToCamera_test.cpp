/*
 * Checks that a facer turns its chosen axis towards a camera that draws its layer, and how often
 * cameras are searched for. Each test puts facers at the origin, steps frames and compares the
 * world direction of the axis with the expected one. Scans are counted as differences of
 * CameraScanCount, so counts left by earlier tests do not matter.
 */
#include "script/FaceToCamera.h"

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/math/Math.h"
#include "NearVector.h"
#include "support/EngineFixture.h"

namespace {

using kestra_test::ExpectNear;
using DorvFramework::FaceToCamera;
using engine::GameObject;
using engine::Vector3;
using Axis = FaceToCamera::Axis;


// A camera above and behind the origin, looking along +Z; frames of 0.25 s. The known cameras are shared by
// the whole process: each test starts its clock 1000 s after the last one's, so it begins with a scan.
class FaceToCameraTest : public kestra_test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    static double start = 0;
    clock().Advance(start += 1000);
    clock().set_step(0.25);
    eye = Camera("Eye", {0, 3, -4}, -1);
  }
  // Bit n of cullingMask stands for layer n, so -1 draws every layer.
  engine::Camera* Camera(const char* name, Vector3 at, int cullingMask) {
    GameObject* go = GameObject::Create(name);
    go->transform()->set_position(at);
    auto* c = go->AddComponent<engine::Camera>();
    c->cullingMask = cullingMask;
    return c;
  }
  FaceToCamera* Facer(Axis axis, bool faceToFace, int layer = 0) {
    GameObject* go = GameObject::Create("Facer");
    go->set_layer(layer);
    // The object stays inactive while the fields are set, so the component first becomes active
    // with its final axis and faceToFace.
    go->SetActive(false);
    auto* f = go->AddComponent<FaceToCamera>();
    f->axis = axis;
    f->faceToFace = faceToFace;
    go->SetActive(true);
    return f;
  }
  engine::Camera* eye = nullptr;
};

TEST_F(FaceToCameraTest, TurnsTheChosenAxisTowardsTheCamera) {
  // The offset has length 5, so this is (0, 0.6, -0.8). With faceToFace off the offset does not
  // count: the axis points against the camera's view along +Z, which gives (0, 0, -1).
  const Vector3 toCamera = glm::normalize(Vector3{0, 3, -4});
  struct Case {
    Axis axis;
    bool faceToFace;
    Vector3 want;
  } cases[] = {{Axis::Z, false, {0, 0, -1}}, {Axis::Z, true, toCamera}, {Axis::Y, true, toCamera},
               {Axis::Y, false, {0, 0, -1}}, {Axis::X, true, toCamera}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.axis) * 10 + c.faceToFace);
    FaceToCamera* f = Facer(c.axis, c.faceToFace);
    Frames(1);
    engine::Transform* t = f->transform();
    Vector3 got = c.axis == Axis::X ? t->right() : c.axis == Axis::Y ? t->up() : t->forward();
    ExpectNear(got, c.want, "the axis");
    engine::Object::DestroyImmediate(f->gameObject());
  }
}

TEST_F(FaceToCameraTest, AnObjectOnALayerNoCameraDrawsNeverTurns) {
  // Clears only bit 8, the facer's layer. The twelve frames make 3 s, time for several scans that
  // find no fitting camera.
  eye->cullingMask = ~(1 << 8);
  FaceToCamera* f = Facer(Axis::Z, false, 8);
  Frames(12);
  ExpectNear(f->transform()->forward(), {0, 0, 1}, "unturned");
  // The yaw of -90 makes this camera look along -X, so the facer must end at +X. Six frames, 1.5
  // s, outlast the second between scans.
  Camera("Layer8", {5, 0, 0}, 1 << 8)->transform()->set_eulerAngles({0, -90, 0});
  Frames(6);
  ExpectNear(f->transform()->forward(), {1, 0, 0}, "the camera that draws its layer, found at the next scan");
}

TEST_F(FaceToCameraTest, InstancesShareOneScanASecondAndKeepTheirCameraUntilItIsDestroyed) {
  Frames(1);
  FaceToCamera* a = Facer(Axis::Z, true);
  // Read before the facer's first frame, so that its own search is counted.
  int scans = FaceToCamera::CameraScanCount();
  Frames(1);
  EXPECT_EQ(FaceToCamera::CameraScanCount(), scans + 1);
  // A camera made now is not known before the next scan; the second facer takes the known one.
  engine::Camera* second = Camera("Second", {0, 0, 10}, -1);
  FaceToCamera* b = Facer(Axis::Z, true);
  Frames(1);
  EXPECT_EQ(FaceToCamera::CameraScanCount(), scans + 1) << "the second asks within the same second";
  ExpectNear(b->transform()->forward(), glm::normalize(Vector3{0, 3, -4}), "b faces the known camera");
  Frames(8);
  EXPECT_EQ(FaceToCamera::CameraScanCount(), scans + 1) << "both hold their camera: no further scan";

  engine::Object::DestroyImmediate(eye->gameObject());
  // The second camera stands at (0, 0, 10), so both facers at the origin must turn to +Z.
  Frames(8);
  EXPECT_GE(FaceToCamera::CameraScanCount(), scans + 2);
  ExpectNear(a->transform()->forward(), {0, 0, 1}, "a faces the second camera once it is found");
  ExpectNear(b->transform()->forward(), {0, 0, 1}, "b too");
  (void)second;
}

}  // namespace
