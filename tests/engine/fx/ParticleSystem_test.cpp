// Particle systems on the player loop's stepped clock: start delay, duration, looping, bursts, stop
// emitting letting the particles run out, pause and resume, simulation speed and children.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/fx/ParticleSystem.h"
#include "support/EngineFixture.h"

namespace {

using engine::ParticleSystem;
using engine::ParticleSystemStopBehavior;

class ParticleSystemTest : public kestra_test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Frames(1);  // the first frame has no time
    clock().set_step(0.1);
  }
  // A system that plays by hand: rate particles a second, each living lifetime seconds.
  ParticleSystem* Make(float duration, bool loop, float rate, float lifetime, engine::GameObject* parent = nullptr) {
    engine::GameObject* go = engine::GameObject::Create("Fx");
    if (parent) go->transform()->SetParent(parent->transform(), false);
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->Stop(false, ParticleSystemStopBehavior::StopEmittingAndClear);
    ps->main.duration = duration;
    ps->main.loop = loop;
    ps->main.startLifetime = lifetime;
    ps->emission.rateOverTime = rate;
    return ps;
  }
};

TEST_F(ParticleSystemTest, PlaysItsDurationThenLetsTheParticlesRunOut) {
  ParticleSystem* ps = Make(1.0f, false, 10, 0.5f);
  EXPECT_TRUE(ps->isStopped());
  ps->Play();
  EXPECT_TRUE(ps->isPlaying());
  Frames(5);  // 0.5 s: one particle a frame, none old enough to die
  EXPECT_EQ(ps->particleCount(), 5);
  EXPECT_NEAR(ps->time(), 0.5f, 1e-4f);
  Frames(5);  // the duration is over: emission ends
  EXPECT_FALSE(ps->isEmitting());
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_GT(ps->particleCount(), 0);
  Frames(6);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_TRUE(ps->isStopped());
}

}  // namespace
