#pragma once
// Clips and controllers from JSON text, animators on objects of the test scene, and a record of what the
// state behaviours and clip events saw.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/AnimationAssets.h"
#include "engine/anim/Animator.h"
#include "support/EngineFixture.h"

namespace anim_test {

// Every call a RecordingBehaviour or an EventRecorder got, as "enter Idle", "update Run 0.35", "event Step".
std::vector<std::string>& Calls();
// The state names the records use, by short name hash.
std::map<int, std::string>& StateNames();

class AnimWorld : public kestra_test::EngineTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A clip owned by the test, reachable from controller JSON as {"asset": name}.
  engine::AnimationClip* Clip(const std::string& name, float length, bool loop,
                              std::vector<std::pair<float, std::string>> events = {});
  // A controller (or override controller) read from JSON; fails the test when it does not read.
  engine::RuntimeAnimatorController* Controller(const std::string& json);
  // The error of a document that must not read.
  std::string ControllerError(const std::string& json);
  // An object with an animator playing the controller, and an event recorder.
  engine::Animator* MakeAnimator(engine::RuntimeAnimatorController* c, const std::string& name = "Hero");
  // One frame of dt seconds.
  void FrameOf(double dt) {
    clock().set_step(dt);
    Frames(1);
  }
  std::string Current(engine::Animator* a, int layer = 0);
  // The calls recorded since the last Take, then cleared.
  std::vector<std::string> Take();

  engine::FieldReader reader_;
  std::map<std::string, std::unique_ptr<engine::AnimationClip>> clips_;
  std::vector<std::unique_ptr<engine::RuntimeAnimatorController>> controllers_;
};

}  // namespace anim_test
