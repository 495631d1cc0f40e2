// The triggers that reach the audio and camera layers through the services those layers install: effect
// sounds through the game audio manager and its switch, footsteps through the framework audio manager, and
// camera shakes through the scene's camera manager.
#include <gtest/gtest.h>

#include "audio/AudioManager.h"
#include "audio/AudioWorld.h"
#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "presentation/CameraWorld.h"
#include "world/ActorObject.h"
#include "world/ActorWorld.h"

namespace {

using Kestra::ActorObject;

using kestra_test::MakeActor;

void Raise(ActorObject* actor, const std::string& event) { kestra_test::RaiseActorEvent(actor, event); }

class ActorSoundTest : public kestra_test::AudioWorld {};

TEST_F(ActorSoundTest, SoundsFollowTheEffectSwitchAndStopWithTheActor) {
  auto* manager = engine::GameObject::Create("AudioManager")->AddComponent<Velk::AudioManager>();
  Kestra::AudioItem* hit = Item(Kestra::AudioPlayMode::SequencePick, 1, 10, "Hit");
  Kestra::AudioItem* step = Item(Kestra::AudioPlayMode::SequencePick, 1, 10, "Step");
  ActorObject* actor = MakeActor("hero", [&](ActorObject& a) {
    Kestra::ActorSoundTrigger s;
    s.eventName = "hit";
    s.audioItem = hit;
    a.sounds.push_back(s);
    Kestra::ActorFootstepTrigger f;
    f.eventName = "step";
    f.audioItem = step;
    a.footsteps.push_back(f);
  });
  Raise(actor, "hit");
  ASSERT_EQ(actor->sounds[0].playing(), 1u);
  Raise(actor, "step");  // through the framework manager, made on first use
  EXPECT_TRUE(Kestra::AudioManager::InstanceExisted());

  manager->SetEffectFlag(false);
  Raise(actor, "hit");
  EXPECT_EQ(actor->sounds[0].playing(), 1u) << "the switch off: nothing new";
  manager->SetEffectFlag(true);
  Raise(actor, "hit");
  EXPECT_EQ(actor->sounds[0].playing(), 2u);
  actor->set_enabled(false);
  EXPECT_EQ(actor->sounds[0].playing(), 0u) << "disabling the actor stops its sounds";
}

class ActorShakeTest : public camera_test::CameraWorld {
 protected:
  bool Shaking(engine::VirtualCamera* c) { return static_cast<bool>(c->noise()->m_NoiseProfile); }
};

TEST_F(ActorShakeTest, OnlyTheMainRoleShakesTheScenesCamera) {
  Mode("FixedCamera");
  ActorObject* actor = MakeActor("hero", [](ActorObject& a) {
    Kestra::ActorCameraShakeTrigger c;
    c.eventName = "quake";
    c.amplitude = 2;
    c.intensity = 3;
    a.cameraShakes.push_back(c);
  });
  Raise(actor, "quake");
  EXPECT_FALSE(Shaking(fixed_)) << "not the main role";
  actor->SetIsMainRole(true);
  Raise(actor, "quake");
  EXPECT_TRUE(Shaking(fixed_));
  EXPECT_EQ(fixed_->noise()->m_AmplitudeGain, 2);
  EXPECT_EQ(fixed_->noise()->m_FrequencyGain, 3);
}

}  // namespace
