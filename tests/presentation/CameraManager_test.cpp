/*
 * Drives the camera manager in the small scene built by CameraWorld, partly through C++ calls and
 * partly through the Lua functions the scripts use. A mode switch changes camera priorities, the
 * brain picks the camera to show on a played frame, and the tests then read priorities, noise,
 * orbits and positions back from the cameras. Time moves only by Frames, 1/16 s each, so durations
 * turn into exact frame counts. CameraWorld starts with the free-look camera at priority 10, the
 * fixed one at 9, and no blend time.
 */
#include "presentation/CameraManager.h"

#include <gtest/gtest.h>

#include "CameraWorld.h"
#include "engine/core/TypeRegistry.h"

namespace {

using camera_test::CameraWorld;
using engine::Vector3;

class CameraManagerTest : public CameraWorld {
 protected:
  // A shake counts as running while a noise profile is set, since the manager removes the profile
  // at the end. The camera must have a noise component; for the free-look camera pass one of its
  // rigs.
  bool Shaking(engine::VirtualCamera* c) { return static_cast<bool>(c->noise()->m_NoiseProfile); }
};

TEST_F(CameraManagerTest, SwitchingRaisesTheTargetStrictlyAboveTheCurrentCamera) {
  // Makes a tie with the free-look camera, which a swap of priorities could not resolve.
  fixed_->m_Priority = 10;
  Mode("FixedCamera");  // equal priorities: the target gets 11, the old camera keeps 10
  EXPECT_EQ(brain_->ActiveVirtualCamera(), fixed_);
  EXPECT_EQ(fixed_->m_Priority, 11);
  EXPECT_EQ(free_->m_Priority, 10);
  // The follow target given to the manager in the set-up passes to whichever camera becomes
  // current.
  EXPECT_EQ(fixed_->Follow(), role_->transform());
  free_->m_Priority = 30;  // the target is already higher: nothing changes
  Mode("FreeLookCamera");
  EXPECT_EQ(free_->m_Priority, 30);
  EXPECT_EQ(fixed_->m_Priority, 11);
  EXPECT_EQ(fixed_->Follow(), nullptr) << "the old camera lets go of its targets";
  EXPECT_EQ(free_->LookAt(), role_->transform());
  // 11 against 30: exchanging the values puts the target on top without raising the highest
  // priority any further.
  Mode("FixedCamera");  // lower target: the two swap
  EXPECT_EQ(fixed_->m_Priority, 30);
  EXPECT_EQ(free_->m_Priority, 11);
  EXPECT_EQ(manager_->cameraDel, &CameraManager::Camera2DFunc);
  Mode("NoSuchCamera");
  // The per-mode function is cleared even though the shown camera stays.
  EXPECT_EQ(manager_->cameraDel, nullptr);
  EXPECT_EQ(brain_->ActiveVirtualCamera(), fixed_) << "an unknown name changes no camera";
}

TEST_F(CameraManagerTest, BlendEndsOnTheNewCameraAndTheScriptsHearTheCut) {
  // 0.5 s is eight frames of 1/16 s.
  brain_->m_DefaultBlend = 0.5f;
  // With the role at (0, 0, 15) the fixed camera stands at (10, 0, -10) and the free-look camera
  // at (0, 0, -10), so only x changes during the blend.
  fixed_->body()->m_FollowOffset = {10, 0, -25};
  // The handler and the manager are Lua globals because later chunks need them, and removal needs
  // the same function value. The call with nil must leave the running switch alone.
  Run(R"(
    cuts = {}
    manager = GameObject.Find("CameraManager"):GetComponent("CameraManager")
    onCut = function(from, to) cuts[#cuts + 1] = from .. ">" .. to end
    CameraManagerToLua.AddCutEvent(manager, onCut)
    CameraManagerToLua.SetCameraMode(manager, "FixedCamera")
    CameraManagerToLua.SetCameraMode(nil, "FreeLookCamera")
  )");
  Frames(4);  // half way through the blend
  // The cut is reported when the blend is over, not when the mode is set.
  Run("assert(#cuts == 0)");
  EXPECT_NEAR(brain_->transform()->position().x, 5, 1e-3f);
  Frames(4);
  EXPECT_FALSE(brain_->IsBlending());
  const Vector3 p = brain_->transform()->position();
  EXPECT_NEAR(p.x, 10, 1e-4f);
  EXPECT_NEAR(p.z, -10, 1e-4f);
  Run(R"(
    assert(#cuts == 1 and cuts[1] == "FreeLookCamera>FixedCamera", tostring(cuts[1]))
    assert(CameraManagerToLua.GetActiveCameraFollow(manager).name == "Role")
    CameraManagerToLua.RemoveCutEvent(manager, onCut)
    CameraManagerToLua.SetCameraMode(manager, "FreeLookCamera")
  )");
  // Longer than the eight frames of the blend back, so a handler still attached would have been
  // called by now.
  Frames(10);
  Run("assert(#cuts == 1, 'a removed handler hears nothing')");
}

// Shake(0.3, a, i, 2) shakes three periods of 0.3 s (five frames of 1/16 s each) and then leaves no profile.
TEST_F(CameraManagerTest, ShakeRunsItsRepeatsThenClearsTheNoise) {
  Mode("FixedCamera");
  // The last argument counts repeats after the first period, so 2 gives three periods. 0.3 s takes
  // 4.8 frames, rounded up to five, which puts the end on frame 15.
  manager_->Shake(0.3f, 2, 3, 2);
  EXPECT_EQ(fixed_->noise()->m_AmplitudeGain, 2);
  EXPECT_EQ(fixed_->noise()->m_FrequencyGain, 3);
  for (int f = 1; f <= 14; ++f) {
    Frames(1);
    ASSERT_TRUE(Shaking(fixed_)) << "frame " << f;
  }
  Frames(1);
  EXPECT_FALSE(Shaking(fixed_));
  // The counter runs from 2 down past zero; -1 marks that no period is left.
  EXPECT_EQ(manager_->shakeTimes, -1);
  // Two more periods' worth of frames, to catch a timer that starts the shake again.
  Frames(10);
  EXPECT_FALSE(Shaking(fixed_));
  // A zero amplitude only clears.
  manager_->Shake(0.3f, 2, 3, 0);
  manager_->Shake(0.3f, 0, 3, 0);
  EXPECT_FALSE(Shaking(fixed_));
}

// A second shake replaces the first: the first's end does not cut it short.
TEST_F(CameraManagerTest, AnOverlappingShakeRunsItsWholeTime) {
  Mode("FreeLookCamera");
  // Alone this shake would end on frame 5. The second one starts after frame 3 and so has to last
  // until frame 8.
  manager_->Shake(0.3f, 1, 1, 0);
  Frames(3);
  manager_->Shake(0.3f, 1, 1, 0);
  Frames(4);  // past the first shake's end
  EXPECT_TRUE(Shaking(free_->GetRig(1))) << "the rigs carry the free-look camera's noise";
  Frames(1);
  EXPECT_FALSE(Shaking(free_->GetRig(0)));
  EXPECT_FALSE(Shaking(free_->GetRig(1)));
}

TEST_F(CameraManagerTest, OffsetsOrbitsAndPullFar) {
  manager_->SetBodyOffset("FixedCamera", {1, 2, 3});
  manager_->SetAnimOffset("FixedCamera", {0, 1, 0});
  EXPECT_EQ(manager_->GetBodyOffset("FixedCamera"), Vector3(1, 2, 3));
  EXPECT_EQ(manager_->GetAnimOffset("FixedCamera"), Vector3(0, 1, 0));
  // An unknown camera name is ignored by the setter and reads back as zero.
  manager_->SetBodyOffset("Nope", {1, 1, 1});
  EXPECT_EQ(manager_->GetBodyOffset("Nope"), Vector3(0, 0, 0));
  EXPECT_EQ(manager_->GetAnimOffset("Nope"), Vector3(0, 0, 0));
  manager_->SetTrackedObjectOffset({0, 3, 0}, {0, 2, 0}, {0, 1, 0});
  EXPECT_EQ(manager_->GetRigObjectOffset(0), Vector3(0, 3, 0));
  // Rigs are numbered 0 to 2 from top to bottom; an index outside that range gives zero instead of
  // failing.
  EXPECT_EQ(manager_->GetRigObjectOffset(3), Vector3(0, 0, 0));
  manager_->SetTrackObjectHeight(10, 5, 1);
  EXPECT_EQ(manager_->GetRigTrackHeight(2), 1);
  EXPECT_EQ(manager_->GetRigTrackHeight(3), 0);
  EXPECT_EQ(manager_->GetRigTrackHeight(-1), 0);
  manager_->set_TargetHeading(true);
  EXPECT_TRUE(free_->m_RecenterToTargetHeading.m_enabled);

  // Orbits (10, 25), (5, 25), (1, 20): max_height 10, height_off 4.
  auto& p = manager_->camera3DParam;
  p.minRadius = 10;
  p.maxRadius = 30;
  // At the minimum radius the top drops by the whole height_off, 10 - 4 = 6. The bottom radius
  // keeps its ratio 20 / 25 = 0.8, so it becomes 8.
  manager_->PullCameraFar(10);
  EXPECT_FLOAT_EQ(free_->m_Orbits[0].m_Height, 6);
  EXPECT_FLOAT_EQ(free_->m_Orbits[0].m_Radius, 10);
  EXPECT_FLOAT_EQ(free_->m_Orbits[1].m_Radius, 10);
  EXPECT_FLOAT_EQ(free_->m_Orbits[2].m_Radius, 8) << "the bottom keeps its proportion to the top";
  // At the maximum radius the top is back at its full height of 10, and the bottom radius is 0.8 ×
  // 30 = 24.
  manager_->PullCameraFar(30);
  EXPECT_FLOAT_EQ(free_->m_Orbits[0].m_Height, 10);
  EXPECT_FLOAT_EQ(free_->m_Orbits[2].m_Radius, 24);
  manager_->PullCameraFar(30);
  EXPECT_FLOAT_EQ(free_->m_Orbits[2].m_Radius, 24) << "the same radius again changes nothing";
  // The scripts read the state left by the C++ calls above, so the pull back to 30 must come first
  // for height 10 to hold. The heading switch is passed as 0 or 1, not as a boolean.
  Run(R"(
    local m = GameObject.Find("CameraManager"):GetComponent("CameraManager")
    assert(CameraManagerToLua.GetRigTrackHeight(m, 0) == 10)
    assert(CameraManagerToLua.GetTargetHeading(m) == 1)
    CameraManagerToLua.TargetHeadingEnble(m, 0)
    assert(CameraManagerToLua.GetTargetHeading(m) == 0)
    assert(CameraManagerToLua.GetBodyOffset(m, "FixedCamera").z == 3)
  )");
}

// The manager's free-look tuning in scenes: an object of named values, a missing one keeping its value.
TEST_F(CameraManagerTest, TheFreeLookTuningReadsAndWritesByName) {
  const engine::FieldInfo* field = engine::TypeRegistry::Get().Of<CameraManager>()->FindField("camera3DParam");
  ASSERT_NE(field, nullptr);
  engine::FieldReader reader;
  ASSERT_TRUE(field->read(*manager_, engine::Json::parse(R"({"minRadius": 10, "height_off": 4})"), reader))
      << reader.error;
  const auto& p = manager_->camera3DParam;
  EXPECT_EQ(p.minRadius, 10);
  EXPECT_EQ(p.height_off, 4);
  // The key is absent from the JSON, so the value from the set-up survives.
  EXPECT_EQ(p.rotation_X, 0.5f) << "kept";
  engine::Json out;
  engine::FieldWriter writer;
  field->write(*manager_, out, writer);
  // Writing puts out the full set of named values, not just the two that were read.
  EXPECT_EQ(out.size(), 7u);
  EXPECT_EQ(out["scroll_speed"].get<float>(), 0.1f);
  // A value of the wrong type makes the read fail, and the error names the key.
  EXPECT_FALSE(field->read(*manager_, engine::Json::parse(R"({"maxRadius": "far"})"), reader));
  EXPECT_NE(reader.error.find("maxRadius"), std::string::npos) << reader.error;
}

}  // namespace
