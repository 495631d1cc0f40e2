/*
 * Steps virtual cameras through frames and checks where the brain puts the main camera. The
 * fixture supplies a camera with a brain, a target at the origin and a map that feeds the input
 * axes; tests set up virtual cameras, call Frames and then read the brain's transform. Two tests
 * run no frames: one reads and writes scene fields through the type registry, the other updates a
 * single axis directly.
 */
#include "engine/vcam/VirtualCamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "support/ExpectNear.h"
#include "support/EngineFixture.h"

namespace {

using engine::Vector3;
using kestra_test::ExpectNear;

// A main camera with a brain and a target at (0, 0, 0); frames of a quarter second.
class VirtualCameraTest : public kestra_test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Four frames make one second, so the one-second blend below is half done after two.
    clock().set_step(0.25);
    auto* cam = engine::GameObject::Create("Main Camera");
    cam->set_tag("MainCamera");
    cam->AddComponent<engine::Camera>();
    brain_ = cam->AddComponent<engine::VirtualCameraBrain>();
    target_ = engine::GameObject::Create("Target")->transform();
    // The map is looked up at the time of the call, so a test steers by writing to axes_ between
    // frames. An axis not in the map reads 0.
    engine::VirtualCameraInput::SetInputAxisHook([this](const std::string& name) {
      auto it = axes_.find(name);
      return it == axes_.end() ? 0.0f : it->second;
    });
  }
  void TearDown() override {
    // The hook is static and holds a pointer to this fixture; left in place, a later axis read
    // would reach a destroyed map.
    engine::VirtualCameraInput::SetInputAxisHook(nullptr);
    EngineTest::TearDown();
  }
  // Makes a camera that follows and looks at the target. As the target is never turned, the camera
  // stands at the target's position plus the offset: {0, 0, -5} puts it 5 units behind.
  engine::VirtualCamera* Plain(const std::string& name, int priority, Vector3 offset) {
    auto* vc = engine::GameObject::Create(name)->AddComponent<engine::VirtualCamera>();
    vc->m_Priority = priority;
    vc->set_Follow(target_);
    vc->set_LookAt(target_);
    vc->body()->m_FollowOffset = offset;
    return vc;
  }
  Vector3 CameraAt() const { return brain_->transform()->position(); }

  engine::VirtualCameraBrain* brain_ = nullptr;
  engine::Transform* target_ = nullptr;
  std::map<std::string, float> axes_;
};

TEST_F(VirtualCameraTest, HighestPriorityIsShownAndTheLastEnabledWinsAmongEquals) {
  // With no blend time a switch is a cut, so one frame is enough to see the new camera in place.
  brain_->m_DefaultBlend = 0;
  auto* a = Plain("A", 10, {0, 0, -5});
  auto* b = Plain("B", 10, {0, 5, 0});
  Frames(1);
  EXPECT_EQ(brain_->ActiveVirtualCamera(), b);
  a->m_Priority = 11;
  Frames(1);
  EXPECT_EQ(brain_->ActiveVirtualCamera(), a);
  ExpectNear(CameraAt(), {0, 0, -5}, "a cut puts the camera on the new one at once");
  // A still has the higher priority, 11 against 10, but a disabled camera is no candidate.
  a->set_enabled(false);
  Frames(1);
  EXPECT_EQ(brain_->ActiveVirtualCamera(), b);
  // Deactivating B's object takes it out of the choice just as A returns with priority 11.
  b->gameObject()->SetActive(false);
  a->set_enabled(true);
  Frames(1);
  EXPECT_EQ(brain_->ActiveVirtualCamera(), a);
}

TEST_F(VirtualCameraTest, BlendEndsOnTheIncomingCameraAndReportsBothCameras) {
  brain_->m_DefaultBlend = 1;
  auto* a = Plain("A", 10, {0, 0, -4});
  // There is nothing to blend from yet, so the one-second default blend does not apply.
  Frames(1);
  ExpectNear(CameraAt(), {0, 0, -4}, "the first camera is shown without a blend");
  std::vector<std::string> events;
  brain_->AddBlendCompleted([&](engine::VirtualCameraBase* from, engine::VirtualCameraBase* to) {
    events.push_back(from->Name() + ">" + to->Name());
  });
  auto* b = Plain("B", 20, {4, 0, 0});
  Frames(2);  // half way
  EXPECT_TRUE(brain_->IsBlending());
  const Vector3 mid = CameraAt();
  // Two quarter-second frames are half of the one-second blend, and half way between (0, 0, -4)
  // and (4, 0, 0) is (2, 0, -2).
  EXPECT_NEAR(mid.x, 2, 1e-4f);
  EXPECT_NEAR(mid.z, -2, 1e-4f);
  EXPECT_TRUE(events.empty());
  // The fourth frame completes the second: the blend ends exactly on B and the callback is told,
  // outgoing camera first.
  Frames(2);
  EXPECT_FALSE(brain_->IsBlending());
  ExpectNear(CameraAt(), {4, 0, 0}, "after the blend");
  ExpectNear(brain_->transform()->forward(), {-1, 0, 0}, "looking at the target");
  EXPECT_EQ(events, (std::vector<std::string>{"A>B"}));
  // The camera follows the target from then on.
  target_->set_position({0, 0, 10});
  Frames(1);
  ExpectNear(CameraAt(), {4, 0, 10}, "following");
  // Completion is reported once, not again on later frames.
  EXPECT_EQ(events.size(), 1u);
  (void)a;
  (void)b;
}

TEST_F(VirtualCameraTest, AimOffsetAndNoiseMoveTheLensUntilTheProfileIsCleared) {
  brain_->m_DefaultBlend = 0;
  auto* a = Plain("A", 10, {0, 0, -10});
  // The camera at (0, 0, -10) now aims at (0, 10, 0), a direction of (0, 10, 10), which has the
  // same heading as (0, 1, 1).
  a->aim()->m_TrackedObjectOffset = {0, 10, 0};
  Frames(1);
  ExpectNear(brain_->transform()->forward(), glm::normalize(Vector3(0, 1, 1)), "aimed above the target");
  auto profile = std::make_unique<engine::NoiseProfile>();
  profile->position[0].push_back({1, 1, 1.5707963f});  // x = amplitude × sin(2π f t + π/2)
  auto* noise = a->AddNoise();
  // The unique_ptr owns the profile, so it has to outlive the frames that sample it; the reference
  // is reset below before the profile goes.
  noise->m_NoiseProfile = engine::Ref<engine::NoiseProfile>(profile.get());
  // Doubles the wave's amplitude of 1, so x swings up to 2 units and the shift can pass the 1
  // checked for.
  noise->m_AmplitudeGain = 2;
  Frames(1);
  EXPECT_GT(glm::length(CameraAt() - Vector3(0, 0, -10)), 1.0f) << "shaken";
  // The shake is added to what is shown and not written back to the virtual camera, so it can't
  // build up from frame to frame.
  ExpectNear(a->transform()->position(), {0, 0, -10}, "the virtual camera itself stays");
  noise->m_NoiseProfile.Reset();
  Frames(1);
  ExpectNear(CameraAt(), {0, 0, -10}, "still again");
}

TEST_F(VirtualCameraTest, FreeLookOrbitsOnItsRigsSteeredByTheAxisHook) {
  brain_->m_DefaultBlend = 0;
  auto* fl = engine::GameObject::Create("Free")->AddComponent<engine::FreeLook>();
  fl->set_Follow(target_);
  fl->set_LookAt(target_);
  // An orbit is a height and a radius, from the top rig at index 0 to the bottom one at 2. The
  // middle one, {3, 4}, gives the (0, 3, -4) expected after the first frame.
  fl->m_Orbits[0] = {6, 2};
  fl->m_Orbits[1] = {3, 4};
  fl->m_Orbits[2] = {0, 2};
  ASSERT_NE(fl->GetRig(0), nullptr);
  // Valid rig indices are 0 to 2; one past them gives null instead of reading beyond the rigs.
  EXPECT_EQ(fl->GetRig(3), nullptr);
  EXPECT_FALSE(fl->GetRig(1)->IsLive()) << "rigs are no candidates of the brain";
  Frames(1);
  EXPECT_EQ(brain_->ActiveVirtualCamera(), fl);
  ExpectNear(CameraAt(), {0, 3, -4}, "middle rig, behind the target");
  // The whole 90 degrees are applied in one frame, not scaled by the quarter-second step, taking
  // the camera from (0, 3, -4) to (-4, 3, 0).
  axes_["Horizontal"] = 90;
  Frames(1);
  ExpectNear(CameraAt(), {-4, 3, 0}, "turned a quarter about the target");
  // Left at 90, the axis would turn the camera another quarter in the next frame.
  axes_["Horizontal"] = 0;
  axes_["Vertical"] = 50;  // × 0.01: to the top
  axes_["Mouse ScrollWheel"] = 1;
  Frames(1);
  // The top orbit has height 6 and radius 2; the scroll adds 1 to the radius, and the quarter turn
  // is kept, hence x = -3.
  ExpectNear(CameraAt(), {-3, 6, 0}, "top rig, zoomed out by 1");
  // Input still held in the map would go on moving the axes during the recentring.
  axes_.clear();
  // Recentring turns back to the target's heading (0) at half a turn a second.
  fl->m_RecenterToTargetHeading.m_enabled = true;
  // Half a turn a second is 45 degrees a frame, so two frames take the heading from 90 to 0.
  Frames(2);
  EXPECT_NEAR(fl->m_XAxis.Value, 0, 1e-3f);
}

// The scene form of a camera's records: each an object of named values, a missing name keeping its value,
// written back under the same names; a bad value is refused with the member's name.
TEST_F(VirtualCameraTest, SceneFieldsReadAndWriteTheRecordsByName) {
  auto* vc = Plain("A", 10, {0, 0, -5});
  auto* fl = engine::GameObject::Create("Free")->AddComponent<engine::FreeLook>();
  const engine::TypeInfo* plain = engine::TypeRegistry::Get().Of<engine::VirtualCamera>();
  const engine::TypeInfo* free = engine::TypeRegistry::Get().Of<engine::FreeLook>();
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(free, nullptr);
  engine::FieldReader reader;
  engine::FieldWriter writer;
  // Clears the last error first, so that a message checked afterwards comes from this read.
  const auto read = [&](const engine::TypeInfo* t, engine::Object& o, const char* field, const char* json) {
    reader.error.clear();
    return t->FindField(field)->read(o, engine::Json::parse(json), reader);
  };
  const auto write = [&](const engine::TypeInfo* t, const engine::Object& o, const char* field) {
    engine::Json out;
    t->FindField(field)->write(o, out, writer);
    return out.dump();
  };
  EXPECT_TRUE(read(plain, *vc, "m_Body", R"({"m_FollowOffset": [1, 2, 3]})")) << reader.error;
  EXPECT_EQ(vc->body()->m_FollowOffset, Vector3(1, 2, 3));
  // A record with no names is valid and leaves the aim as it was.
  EXPECT_TRUE(read(plain, *vc, "m_Aim", "{}"));
  EXPECT_TRUE(read(plain, *vc, "m_Aim", R"({"m_TrackedObjectOffset": [0, 1, 0]})")) << reader.error;
  EXPECT_EQ(vc->aim()->m_TrackedObjectOffset, Vector3(0, 1, 0));
  EXPECT_EQ(write(plain, *vc, "m_Body"), R"({"m_FollowOffset":[1.0,2.0,3.0]})");
  EXPECT_EQ(write(plain, *vc, "m_Aim"), R"({"m_TrackedObjectOffset":[0.0,1.0,0.0]})");
  EXPECT_FALSE(read(plain, *vc, "m_Body", R"({"m_FollowOffset": "far"})"));
  EXPECT_NE(reader.error.find("m_FollowOffset"), std::string::npos) << reader.error;
  // A bare list is refused even though it would fit the offset: the record has to be an object
  // that names its members.
  EXPECT_FALSE(read(plain, *vc, "m_Body", "[1, 2, 3]"));
  EXPECT_EQ(vc->body()->m_FollowOffset, Vector3(1, 2, 3)) << "a refused record changes nothing";

  // Orbits are the exception to named records: each is a pair of height and radius inside a list.
  EXPECT_TRUE(read(free, *fl, "m_Orbits", "[[6, 2], [3, 4], [0, 2]]")) << reader.error;
  EXPECT_EQ(fl->m_Orbits[1].m_Radius, 4);
  EXPECT_EQ(write(free, *fl, "m_Orbits"), "[[6.0,2.0],[3.0,4.0],[0.0,2.0]]");
  // One orbit is not enough; the list has to give all three rigs.
  EXPECT_FALSE(read(free, *fl, "m_Orbits", "[[6, 2]]"));
}

// A wrapping axis ends within its range in one update whatever the input, instead of subtracting the range
// for ever; an input that overflows the value moves nothing, and an empty range holds the value at its bound.
TEST_F(VirtualCameraTest, AWrappingAxisEndsWithinItsRangeForAnyInput) {
  // An input of 200 wraps once, 200 - 360 = -160, and 540 ends on the upper bound 180 rather than
  // on -180. For the huge inputs the result comes from fmod, which keeps the sign of its first
  // operand: the positive cases subtract 180 from the remainder, while the negative one adds 360 -
  // 180 = 180.
  struct Case {
    float input, min, max, want;
  } cases[] = {
      {200, -180, 180, -160},
      {540, -180, 180, 180},
      {1e10f, -180, 180, std::fmod(1e10f + 180, 360.0f) - 180},
      {-1e10f, -180, 180, std::fmod(-1e10f + 180, 360.0f) + 180},
      {3e38f, -180, 180, std::fmod(3e38f + 180, 360.0f) - 180},
      {std::numeric_limits<float>::infinity(), -180, 180, 0},
      {50, 10, 10, 10},
  };
  for (const Case& c : cases) {
    // The axis starts at 0, so before wrapping the input is itself the new value. That start is
    // also what the infinite input must leave unchanged.
    engine::AxisState axis{"Horizontal", 0, 1, c.min, c.max, true};
    axes_["Horizontal"] = c.input;
    // Update returns true even where the input is infinite or the range is empty.
    EXPECT_TRUE(axis.Update());
    EXPECT_NEAR(axis.Value, c.want, 1e-3f) << c.input;
    // The bounds are checked without the tolerance used above, so a value rounded to just outside
    // the range fails.
    EXPECT_GE(axis.Value, c.min) << c.input;
    EXPECT_LE(axis.Value, c.max) << c.input;
  }
}

}  // namespace
