// The legacy animation component on the stepped clock: states by clip name with their speeds, Play and
// Stop, clips that loop and clips that end, playing automatically when enabled, and clips from templates.
#include <gtest/gtest.h>

#include "engine/anim/LegacyAnimation.h"
#include "engine/core/GameObject.h"
#include "engine/scene/SceneData.h"
#include "engine/scene/SceneManager.h"
#include "support/AnimWorld.h"

namespace {

using engine::Animation;

class LegacyAnimationTest : public anim_test::AnimWorld {
 protected:
  void SetUp() override {
    AnimWorld::SetUp();
    idle_ = Clip("Idle", 1.0f, true);
    wave_ = Clip("Wave", 0.5f, false);
    Frames(1);  // the first frame has no time
    clock().set_step(0.1);
  }
  // An object with an animation holding Idle and Wave, Idle the default clip.
  Animation* Make(bool automatically, bool active = true) {
    engine::GameObject* go = engine::GameObject::Create("Flag");
    go->SetActive(active);
    auto* a = go->AddComponent<Animation>();
    a->playAutomatically = automatically;
    a->clip = engine::Ref<engine::AnimationClip>(idle_);
    a->animations = {engine::Ref<engine::AnimationClip>(idle_), engine::Ref<engine::AnimationClip>(wave_)};
    return a;
  }
  engine::AnimationClip* idle_ = nullptr;
  engine::AnimationClip* wave_ = nullptr;
};

TEST_F(LegacyAnimationTest, StatesByClipNamePlayOneAtATimeWithTheirSpeeds) {
  Animation* a = Make(false);
  EXPECT_FALSE(a->isPlaying());
  EXPECT_EQ(a->GetClipCount(), 2);
  ASSERT_NE(a->GetState("Idle"), nullptr);
  ASSERT_NE((*a)["Wave"], nullptr);
  EXPECT_EQ(a->GetState("Run"), nullptr);
  EXPECT_FALSE(a->Play("Run"));

  EXPECT_TRUE(a->Play());  // the default clip
  EXPECT_TRUE(a->IsPlaying("Idle"));
  a->GetState("Idle")->speed = 2;
  Frames(7);  // 0.7 s at speed 2: past one length, and a looping clip goes on
  EXPECT_TRUE(a->IsPlaying("Idle"));
  EXPECT_NEAR(a->GetState("Idle")->time, 1.4f, 1e-4f);
  EXPECT_NEAR(a->GetState("Idle")->normalizedTime(), 1.4f, 1e-4f);

  // Play of another state stops the one playing; Play of the state playing goes on where it is.
  EXPECT_TRUE(a->Play("Wave"));
  EXPECT_FALSE(a->IsPlaying("Idle"));
  EXPECT_FLOAT_EQ(a->GetState("Idle")->time, 0);
  EXPECT_FLOAT_EQ(a->GetState("Idle")->speed, 2);  // the speed stays with the state
  Frames(2);
  a->Play("Wave");
  EXPECT_NEAR(a->GetState("Wave")->time, 0.2f, 1e-4f);
  Frames(3);  // a clip that does not loop stops at its end
  EXPECT_FALSE(a->IsPlaying("Wave"));
  EXPECT_FALSE(a->isPlaying());
  EXPECT_FLOAT_EQ(a->GetState("Wave")->time, 0);

  // Speed 0 holds a state; Stop puts it back to the start.
  a->Play("Idle");
  a->GetState("Idle")->speed = 0;
  Frames(3);
  EXPECT_TRUE(a->IsPlaying("Idle"));
  EXPECT_FLOAT_EQ(a->GetState("Idle")->time, 0);
  a->GetState("Idle")->speed = 1;
  Frames(3);
  a->Stop("Idle");
  EXPECT_FALSE(a->isPlaying());
  EXPECT_FLOAT_EQ(a->GetState("Idle")->time, 0);
}

TEST_F(LegacyAnimationTest, PlaysAutomaticallyWhenItsObjectBecomesActiveAndStopsWhenItGoes) {
  Animation* a = Make(true, false);
  EXPECT_FALSE(a->isPlaying());
  a->gameObject()->SetActive(true);
  EXPECT_TRUE(a->IsPlaying("Idle"));
  Frames(3);
  EXPECT_NEAR(a->GetState("Idle")->time, 0.3f, 1e-4f);
  // Deactivating and activating again restarts it.
  a->gameObject()->SetActive(false);
  EXPECT_FALSE(a->isPlaying());
  a->gameObject()->SetActive(true);
  EXPECT_TRUE(a->IsPlaying("Idle"));
  EXPECT_FLOAT_EQ(a->GetState("Idle")->time, 0);
  // Without playAutomatically, or without a default clip, nothing plays.
  Animation* manual = Make(false, false);
  manual->gameObject()->SetActive(true);
  EXPECT_FALSE(manual->isPlaying());
  Animation* noDefault = Make(true, false);
  noDefault->clip.Reset();
  noDefault->gameObject()->SetActive(true);
  EXPECT_FALSE(noDefault->isPlaying());
  EXPECT_FALSE(noDefault->Play());
}

TEST_F(LegacyAnimationTest, ClipListsAddedClipsAndDestroyedClips) {
  Animation* a = Make(false);
  engine::AnimationClip* jump = Clip("Jump", 0.3f, false);
  a->AddClip(jump, "Hop");
  EXPECT_EQ(a->GetState("Hop")->clip(), jump);
  EXPECT_EQ(a->GetClipCount(), 3);
  // A default clip outside the list has a state too; a clip taken off the list loses its state, one added
  // by name keeps it.
  engine::AnimationClip* bow = Clip("Bow", 1, false);
  a->clip = engine::Ref<engine::AnimationClip>(bow);
  a->animations = {engine::Ref<engine::AnimationClip>(wave_)};
  EXPECT_EQ(a->GetState("Idle"), nullptr);
  ASSERT_NE(a->GetState("Bow"), nullptr);
  ASSERT_NE(a->GetState("Hop"), nullptr);
  EXPECT_EQ(a->GetClipCount(), 3);
  EXPECT_TRUE(a->Play());
  EXPECT_TRUE(a->IsPlaying("Bow"));
  a->RemoveClip("Hop");
  EXPECT_EQ(a->GetState("Hop"), nullptr);
  // A destroyed clip's state reads as missing and nothing plays it.
  a->Play("Wave");
  clips_.erase("Wave");
  EXPECT_EQ(a->GetState("Wave"), nullptr);
  Frames(2);
  EXPECT_FALSE(a->isPlaying());
}

TEST_F(LegacyAnimationTest, TemplatesCarryTheClips) {
  engine::SceneDocument doc;
  std::string error;
  ASSERT_TRUE(engine::ParseSceneDocument(R"({"root": {"name": "Flag", "components": [
    {"type": "Animation", "fields": {"clip": {"asset": "Wave"}, "animations": [{"asset": "Idle"}, {"asset": "Wave"}],
                                     "playAutomatically": true}}]}})",
                                         "flag.json", doc, error))
      << error;
  engine::BuildResult built = engine::BuildObjects(doc, engine::SceneManager::GetActiveScene(), nullptr, true, reader_.assets);
  ASSERT_TRUE(built.errors.empty()) << built.errors.front();
  auto* a = built.roots[0]->GetComponent<Animation>();
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->IsPlaying("Wave"));
  EXPECT_EQ(a->GetClipCount(), 2);
}

}  // namespace
