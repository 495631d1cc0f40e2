// Clips, controllers and override controllers from a bundle, their references resolved inside it, and a bad
// document refused with its reason in the log.
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/ContentCheck.h"
#include "engine/core/GameObject.h"
#include "support/EngineFixture.h"

namespace {

using Entry = engine::BundleEntryData;

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// The two clip references take different forms: Idle gives only the asset name, while Run also
// names the bundle. The tests below use "chars" as the bundle name, so that name has to match in
// both places.
const char* kController = R"({"parameters": [{"name": "run", "type": "bool"}],
  "layers": [{"name": "Base", "states": [
    {"name": "Idle", "clip": {"asset": "Idle"},
     "transitions": [{"to": "Run", "duration": 0, "conditions": [{"parameter": "run", "mode": "if"}]}]},
    {"name": "Run", "clip": {"bundle": "chars", "asset": "Run"}}]}]})";

class AnimationAssetsTest : public kestra_test::EngineTest {};

TEST_F(AnimationAssetsTest, ControllersAndClipsLoadFromBundles) {
  // Assets are asked for below by file name without folder or extensions, so
  // "anim/Run_Axe.anim.json" is "Run_Axe". The override document is stored under the same kind as
  // the plain controllers. Broken refers to a clip "Walk" that no entry supplies.
  std::vector<Entry> entries = {
      {engine::AssetKind::AnimationClip, "anim/Idle.anim.json", Bytes(R"({"length": 2, "loop": true})")},
      {engine::AssetKind::AnimationClip, "anim/Run.anim.json",
       Bytes(R"({"length": 0.5, "loop": true, "events": [{"time": 0.25, "functionName": "Step", "stringParameter": "left"}]})")},
      {engine::AssetKind::AnimationClip, "anim/Run_Axe.anim.json", Bytes(R"({"length": 0.8, "loop": true})")},
      {engine::AssetKind::AnimatorController, "anim/Hero.controller.json", Bytes(kController)},
      {engine::AssetKind::AnimatorController, "anim/Hero_Axe.overrideController.json",
       Bytes(R"({"controller": {"asset": "Hero"}, "overrides": [{"original": "Run", "clip": {"asset": "Run_Axe"}}]})")},
      {engine::AssetKind::AnimatorController, "anim/Broken.controller.json",
       Bytes(R"({"layers": [{"name": "Base", "states": [{"name": "A", "clip": {"asset": "Walk"}}]}]})")},
  };
  // The bundle loads although one of its documents cannot be; that fault shows only when Broken
  // itself is asked for.
  engine::AssetBundle* b = engine::AssetBundle::LoadFromMemory(engine::WriteBundle("chars", entries));
  ASSERT_TRUE(b);
  auto* hero = b->LoadAsset<engine::AnimatorController>("Hero");
  ASSERT_TRUE(hero);
  EXPECT_EQ(hero->name(), "Hero");
  ASSERT_EQ(hero->animationClips().size(), 2u);
  EXPECT_EQ(hero->animationClips()[1]->name(), "Run");
  EXPECT_EQ(hero->animationClips()[1]->events()[0].stringParameter, "left");
  EXPECT_EQ(b->LoadAsset<engine::AnimatorController>("Hero_Axe"), nullptr) << "an override is no controller";
  auto* axe = b->LoadAsset<engine::AnimatorOverrideController>("Hero_Axe");
  ASSERT_TRUE(axe);
  // Comparing pointers shows that the override's base is the very controller loaded above, not a
  // second copy of it.
  EXPECT_EQ(axe->runtimeAnimatorController(), hero);
  EXPECT_EQ(axe->GetClip("Run")->name(), "Run_Axe");
  EXPECT_EQ(b->LoadAsset<engine::RuntimeAnimatorController>("Hero_Axe"), axe);

  engine::GameObject* go = engine::GameObject::Create("Hero");
  auto* a = go->AddComponent<engine::Animator>();
  a->set_runtimeAnimatorController(axe);
  a->SetBool("run", true);
  // Two frames are needed: the first enters the default state Idle, the second tests "run" and
  // takes the transition of duration 0.
  Frames(2);
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Run"));
  // 0.8 is the length of Run_Axe; 0.5 would mean that the base controller's own Run clip still
  // played.
  EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).length, 0.8, 1e-6);

  // Emptying the log first ties the message found below to this one load.
  log_->Clear();
  EXPECT_EQ(b->LoadAsset<engine::RuntimeAnimatorController>("Broken"), nullptr);
  EXPECT_TRUE(log_->Contains("AssetBundle 'chars': the asset 'anim/Broken.controller.json' can not be loaded: layer "
                             "'Base' state 'A' \"clip\": no clip 'Walk' can be loaded"))
      << (log_->entries().empty() ? "" : log_->entries().back().message);
}

// At build time the check reads the documents the way the device will, and points at the fault.
TEST_F(AnimationAssetsTest, TheBuildCheckPointsAtFaults) {
  const std::vector<uint8_t> clip = Bytes(R"({"length": 1})");
  const std::vector<uint8_t> good = Bytes(kController);
  const std::vector<uint8_t> missing = Bytes("{\"layers\": [{\"name\": \"Base\", \"states\": [\n"
                                             "  {\"name\": \"A\", \"clip\": {\"asset\": \"Walk\"}}]}]}");
  const std::vector<uint8_t> badParam = Bytes("{\"parameters\": [\n  {\"name\": \"x\", \"type\": \"vec\"}], \"layers\": []}");
  // Each entry points at a byte vector above, so those vectors must outlive the check.
  std::vector<engine::ContentFile> files = {
      {"anim/Idle.anim.json", "chars", engine::AssetKind::AnimationClip, "anim/Idle.anim.json", &clip},
      {"anim/Run.anim.json", "chars", engine::AssetKind::AnimationClip, "anim/Run.anim.json", &clip},
      {"anim/Hero.controller.json", "chars", engine::AssetKind::AnimatorController, "anim/Hero.controller.json", &good},
      {"anim/A.controller.json", "chars", engine::AssetKind::AnimatorController, "anim/A.controller.json", &missing},
      {"anim/B.controller.json", "chars", engine::AssetKind::AnimatorController, "anim/B.controller.json", &badParam},
  };
  std::vector<std::string> errors;
  engine::CheckContentReferences(files, errors);
  // The whole list is compared, so the valid controller and the two clips must add no errors, and
  // the order follows that of the files.
  EXPECT_EQ(errors, std::vector<std::string>(
                        {"anim/A.controller.json:2:25: layer 'Base' state 'A' \"clip\": no bundle of the build holds the "
                         "asset 'Walk'",
                         "anim/B.controller.json:2:25: parameter 'x' has the unknown type \"vec\" (float, int, bool or "
                         "trigger)"}));
}

}  // namespace
