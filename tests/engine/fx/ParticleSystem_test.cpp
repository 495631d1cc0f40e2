// Particle systems on the player loop's stepped clock: start delay, duration, looping, bursts, stop
// emitting letting the particles run out, pause and resume, simulation speed and children.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/fx/FxRecords.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/scene/SceneData.h"
#include "engine/scene/SceneManager.h"
#include "support/EngineFixture.h"

namespace {

using engine::ParticleSystem;
using engine::ParticleSystemStopBehavior;

class ParticleSystemTest : public kestra_test::EngineTest {
 protected:
  // The base set-up has to run first, since the frames and the clock come from it. After this each
  // frame is worth 0.1 s, which the counts in the tests rely on: Frames(5) is half a second.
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
    // A new system plays on awake by default, so it is stopped and cleared before its fields
    // change. Otherwise it would already be running with the default settings when a test begins.
    ps->Stop(false, ParticleSystemStopBehavior::StopEmittingAndClear);
    ps->main.duration = duration;
    ps->main.loop = loop;
    ps->main.startLifetime = lifetime;
    // Fields not set here keep their defaults, among them the start delay, the simulation speed
    // and the particle limit, so a test sets those itself before it calls Play.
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
  // Playing and emitting are separate states: a system whose duration is over still counts as
  // playing while particles live.
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_GT(ps->particleCount(), 0);
  // The youngest particle was born at about 1.0 s and lives 0.5 s, so five frames see it out and
  // the sixth leaves room for rounding.
  Frames(6);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_TRUE(ps->isStopped());
}

TEST_F(ParticleSystemTest, TheStartDelayHoldsEmissionAndTime) {
  ParticleSystem* ps = Make(1.0f, false, 10, 5);
  ps->main.startDelay = 0.3f;
  ps->Play();
  Frames(3);
  EXPECT_TRUE(ps->isPlaying());
  // A system waiting out its delay already counts as emitting, although no particle has been born
  // and its time stands at 0.
  EXPECT_TRUE(ps->isEmitting());
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FLOAT_EQ(ps->time(), 0);
  // Time starts only once the 0.3 s are used up, so two frames give 0.2 s and, at 10 a second, two
  // particles.
  Frames(2);
  EXPECT_EQ(ps->particleCount(), 2);
  EXPECT_NEAR(ps->time(), 0.2f, 1e-4f);
  // A restart waits the delay again.
  ps->Stop(false, ParticleSystemStopBehavior::StopEmittingAndClear);
  ps->Play();
  Frames(3);
  EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(ParticleSystemTest, ALoopingSystemNeverStopsAndBurstsEveryPass) {
  // With no steady rate and a lifetime of 10 s nothing dies during the test, so the particle count
  // is the sum of all bursts fired so far.
  ParticleSystem* ps = Make(0.5f, true, 0, 10);
  ps->emission.bursts.push_back({0, 3, 1, 0.01f});
  ps->emission.bursts.push_back({0.25f, 1, 1, 0.01f});
  ps->Play();
  Frames(1);  // the pass's first step fires the burst at 0
  EXPECT_EQ(ps->particleCount(), 3);
  // Passes begin at 0, 0.5, 1.0 and 1.5 s, each firing 3 at its start and 1 a quarter second in,
  // which makes 16. Ending at 1.9 s stays clear of the boundary at 2.0, where a fifth pass would
  // begin.
  Frames(18);  // 1.9 s: four passes
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_TRUE(ps->isEmitting());
  EXPECT_EQ(ps->particleCount(), 4 * 3 + 4);
}

TEST_F(ParticleSystemTest, RepeatedBurstsAndTheParticleLimit) {
  ParticleSystem* ps = Make(1.0f, false, 0, 10);
  ps->emission.bursts.push_back({0.1f, 2, 3, 0.2f});  // at 0.1, 0.3 and 0.5
  ps->Play();
  Frames(2);
  EXPECT_EQ(ps->particleCount(), 2);
  // At 0.6 s the repeats at 0.3 and 0.5 have fired as well, so 3 times 2 particles are alive; the
  // five frames after that run past the duration and add none.
  Frames(4);
  EXPECT_EQ(ps->particleCount(), 6);
  Frames(5);
  EXPECT_EQ(ps->particleCount(), 6);
  ps->main.maxParticles = 7;
  // Emit works even though the duration is over, but it fills only the room left under the limit:
  // 6 are alive and the limit is 7, so one of the five appears.
  ps->Emit(5);
  EXPECT_EQ(ps->particleCount(), 7);
  // A burst repeating for as long as the system emits, in one long step.
  ParticleSystem* every = Make(1.0f, false, 0, 10);
  // A cycle count of 0 repeats the burst at its interval for the whole pass, where 1 would fire it
  // once.
  every->emission.bursts.push_back({0, 1, 0, 0.1f});
  every->Play();
  every->Advance(2.0f);
  EXPECT_EQ(every->particleCount(), 10);  // at 0, 0.1, ... 0.9: the end of a pass belongs to the next
}

TEST_F(ParticleSystemTest, StopEmittingLetsTheParticlesRunOutAndClearEndsThem) {
  ParticleSystem* ps = Make(5.0f, true, 10, 0.35f);
  ps->Play();
  Frames(10);
  // The number is read instead of written out, because a lifetime of 0.35 s falls between two
  // frames; the checks only need it to be above zero and to drop afterwards.
  const int live = ps->particleCount();
  ASSERT_GT(live, 0);
  ps->Stop();
  EXPECT_FALSE(ps->isEmitting());
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_FALSE(ps->isStopped());
  Frames(1);
  EXPECT_LT(ps->particleCount(), live);
  EXPECT_TRUE(ps->isPlaying());
  // By now 0.5 s have passed since Stop, longer than the 0.35 s lifetime, so the last particle is
  // gone and the system stops by itself, which also puts its time back to 0.
  Frames(4);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_TRUE(ps->isStopped());
  EXPECT_FLOAT_EQ(ps->time(), 0);

  // Play while the particles run out starts emitting again and keeps them.
  ps->Play();
  Frames(3);
  ps->Stop();
  const int before = ps->particleCount();
  // Unlike Play after Pause, this begins a new run at time 0, yet the particles of the old run
  // stay.
  ps->Play();
  EXPECT_TRUE(ps->isEmitting());
  EXPECT_FLOAT_EQ(ps->time(), 0);
  EXPECT_EQ(ps->particleCount(), before);

  // Clearing takes effect at once, with no frame in between.
  ps->Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_TRUE(ps->isStopped());
}

TEST_F(ParticleSystemTest, PauseHoldsTimeAndParticlesAndPlayGoesOn) {
  ParticleSystem* ps = Make(1.0f, false, 10, 0.3f);
  ps->Play();
  Frames(4);
  const int live = ps->particleCount();
  ps->Pause();
  EXPECT_TRUE(ps->isPaused());
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_FALSE(ps->isStopped());
  // Two seconds go by, far more than the 0.3 s lifetime and the rest of the duration, so the
  // unchanged count and time show that neither ageing nor emission ran.
  Frames(20);
  EXPECT_EQ(ps->particleCount(), live);
  EXPECT_NEAR(ps->time(), 0.4f, 1e-4f);
  ps->Play();
  EXPECT_TRUE(ps->isPlaying());
  Frames(1);
  EXPECT_NEAR(ps->time(), 0.5f, 1e-4f);
  // Pause does nothing to a stopped system; a paused one told to stop lets its particles run out.
  ps->Pause();
  // With particles alive, a paused system told to stop goes back to playing so that they can age;
  // it reports stopped only when they are gone.
  ps->Stop();
  EXPECT_TRUE(ps->isPlaying());
  Frames(5);
  EXPECT_TRUE(ps->isStopped());
  ps->Pause();
  EXPECT_TRUE(ps->isStopped());
}

TEST_F(ParticleSystemTest, SimulationSpeedScalesTheSystemsTime) {
  struct Case {
    float speed;
    float time;  // after 0.4 s of frames
  };
  // The expected time is the speed times 0.4 s and the count is ten times that: speed 2 gives 0.8
  // s and 8 particles, so one frame can emit more than one.
  for (const Case& c : {Case{1, 0.4f}, Case{2, 0.8f}, Case{0.5f, 0.2f}, Case{0, 0}}) {
    SCOPED_TRACE(c.speed);
    ParticleSystem* ps = Make(5.0f, false, 10, 10);
    ps->main.simulationSpeed = c.speed;
    ps->Play();
    Frames(4);
    EXPECT_NEAR(ps->time(), c.time, 1e-4f);
    // The product is rounded, since a plain cast would cut a float just under a whole number down
    // to the one below.
    EXPECT_EQ(ps->particleCount(), static_cast<int>(std::lround(c.time * 10)));
    engine::Object::DestroyImmediate(ps->gameObject());
  }
  // The player loop's time scale reaches the systems too.
  ParticleSystem* ps = Make(5.0f, false, 10, 10);
  engine::Time::set_timeScale(0.5f);
  ps->Play();
  Frames(4);
  // The time scale is shared by everything on the player loop, so it goes back to 1 as soon as the
  // frames have run. Four frames at half scale add up to 0.2 s.
  engine::Time::set_timeScale(1);
  EXPECT_NEAR(ps->time(), 0.2f, 1e-4f);
}

TEST_F(ParticleSystemTest, ChildrenFollowOnlyWhenAsked) {
  ParticleSystem* root = Make(1.0f, true, 10, 1);
  ParticleSystem* child = Make(1.0f, true, 10, 1, root->gameObject());
  ParticleSystem* grandchild = Make(1.0f, true, 10, 1, child->gameObject());
  grandchild->gameObject()->SetActive(false);
  root->Play(false);
  EXPECT_TRUE(root->isPlaying());
  EXPECT_TRUE(child->isStopped());
  // Without an argument Play includes the children, and it reaches them although the root itself
  // is already playing.
  root->Play();
  EXPECT_TRUE(child->isPlaying());
  EXPECT_TRUE(grandchild->isPlaying());  // inactive ones are told too
  Frames(2);
  EXPECT_EQ(grandchild->particleCount(), 0);  // but do not run
  EXPECT_EQ(child->particleCount(), 2);
  root->Pause(false);
  EXPECT_TRUE(root->isPaused());
  EXPECT_TRUE(child->isPlaying());
  root->Pause();
  EXPECT_TRUE(child->isPaused());
  root->Stop(false, ParticleSystemStopBehavior::StopEmittingAndClear);
  EXPECT_TRUE(root->isStopped());
  EXPECT_TRUE(child->isPaused());
  // The root is already stopped here, but the call must still pass through it to the paused child
  // and the inactive grandchild.
  root->Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
  EXPECT_TRUE(child->isStopped());
  EXPECT_TRUE(grandchild->isStopped());
}

TEST_F(ParticleSystemTest, AnObjectGoingInactiveStopsAndClearsAndPlaysOnAwakeWhenBack) {
  engine::GameObject* go = engine::GameObject::Create("Fx");
  auto* ps = go->AddComponent<ParticleSystem>();  // plays on awake with the defaults
  EXPECT_TRUE(ps->isPlaying());
  Frames(3);
  EXPECT_EQ(ps->particleCount(), 3);
  go->SetActive(false);
  EXPECT_TRUE(ps->isStopped());
  EXPECT_EQ(ps->particleCount(), 0);
  go->SetActive(true);
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_FLOAT_EQ(ps->time(), 0);
  // The flag is read each time the object becomes active, not just the first time, so clearing it
  // now keeps the system stopped on the next activation.
  ps->main.playOnAwake = false;
  go->SetActive(false);
  go->SetActive(true);
  EXPECT_TRUE(ps->isStopped());
}

// Templates may hold any number (a huge one reads as infinity): the system stays within its limits.
TEST_F(ParticleSystemTest, ValuesOutOfRangeKeepTheSystemWithinItsLimits) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Each value goes into the duration, rate, lifetime, delay, speed and bursts at once. NaN needs
  // care because every ordered comparison with it is false, so it slips past a check written as
  // "less than the minimum".
  for (float v : {inf, -inf, nan, 1e30f, -1e30f, 0.0f}) {
    SCOPED_TRACE(v);
    ParticleSystem* ps = Make(v, true, v, v);
    ps->main.startDelay = v;
    ps->main.simulationSpeed = v;
    ps->emission.bursts.push_back({v, 5, 0, v});
    ps->emission.bursts.push_back({-v, 5, -1, -v});
    // The two tile counts multiply to 2 to the power of 60, too large for a 32-bit int, and the
    // frame number must still not come out negative.
    ps->textureSheetAnimation.numTilesX = 1 << 30;
    ps->textureSheetAnimation.numTilesY = 1 << 30;
    ps->textureSheetAnimation.cycleCount = 1 << 30;
    ps->Play();
    Frames(3);
    ps->Advance(v);
    // The step is enormous and the system loops, so the call must also finish in reasonable time,
    // not walk through the passes one after another.
    ps->Advance(1e30f);
    EXPECT_LE(ps->particleCount(), ps->main.maxParticles);
    EXPECT_GE(ps->textureSheetAnimation.FrameAt(v), 0);
    engine::Object::DestroyImmediate(ps->gameObject());
  }
}

TEST_F(ParticleSystemTest, ShapeMeshFollowsTheShapeType) {
  engine::GameObject* host = engine::GameObject::Create("Host");
  engine::Mesh filterMesh, skinMesh, ownMesh;
  host->AddComponent<engine::MeshFilter>()->sharedMesh = engine::Ref<engine::Mesh>(&filterMesh);
  auto* mr = host->AddComponent<engine::MeshRenderer>();
  auto* smr = engine::GameObject::Create("Skin")->AddComponent<engine::SkinnedMeshRenderer>();
  smr->sharedMesh = engine::Ref<engine::Mesh>(&skinMesh);
  ParticleSystem::ShapeModule shape;
  shape.mesh = engine::Ref<engine::Mesh>(&ownMesh);
  shape.meshRenderer = engine::Ref<engine::MeshRenderer>(mr);
  shape.skinnedMeshRenderer = engine::Ref<engine::SkinnedMeshRenderer>(smr);
  using T = engine::ParticleSystemShapeType;
  // All three mesh sources are set, yet the default shape uses none of them; the shape type alone
  // decides which is read.
  EXPECT_EQ(shape.emissionMesh(), nullptr);  // a cone
  shape.shapeType = T::Mesh;
  EXPECT_EQ(shape.emissionMesh(), &ownMesh);
  shape.shapeType = T::MeshRenderer;
  // The renderer was given no mesh of its own: the result comes from the MeshFilter on the same
  // object.
  EXPECT_EQ(shape.emissionMesh(), &filterMesh);
  shape.shapeType = T::SkinnedMeshRenderer;
  EXPECT_EQ(shape.emissionMesh(), &skinMesh);
  shape.skinnedMeshRenderer.Reset();
  // A missing source gives null, with no falling back to the shape's own mesh.
  EXPECT_EQ(shape.emissionMesh(), nullptr);
}

TEST_F(ParticleSystemTest, TextureSheetFrames) {
  ParticleSystem::TextureSheetAnimationModule sheet;
  sheet.numTilesX = 4;
  sheet.numTilesY = 2;
  struct Case {
    engine::ParticleSystemAnimationType type;
    int row, cycles;
    float age;
    int frame;
  };
  using A = engine::ParticleSystemAnimationType;
  // The sheet has 8 tiles. Age times cycles, less its whole part, picks the frame: 0.75 with 2
  // cycles is 1.5, so 0.5 of 8 gives 4, and age 1 wraps to 0. A single row has 4 frames, so row 1
  // at age 0.5 gives 4 + 2 = 6. Row 9 lies outside the sheet and lands on row 1, giving 4 + 1 = 5.
  for (const Case& c : {Case{A::WholeSheet, 0, 1, 0, 0}, Case{A::WholeSheet, 0, 1, 0.5f, 4},
                        Case{A::WholeSheet, 0, 1, 1, 0}, Case{A::WholeSheet, 0, 2, 0.5f, 0},
                        Case{A::WholeSheet, 0, 2, 0.75f, 4}, Case{A::SingleRow, 1, 1, 0, 4},
                        Case{A::SingleRow, 1, 1, 0.5f, 6}, Case{A::SingleRow, 9, 1, 0.25f, 5}}) {
    sheet.animation = c.type;
    sheet.rowIndex = c.row;
    sheet.cycleCount = c.cycles;
    EXPECT_EQ(sheet.FrameAt(c.age), c.frame) << c.age << " row " << c.row << " cycles " << c.cycles;
  }
}

// The modules as object templates carry them, and their copies through Instantiate.
TEST_F(ParticleSystemTest, TemplatesCarryTheModules) {
  engine::SceneDocument doc;
  std::string error;
  ASSERT_TRUE(engine::ParseSceneDocument(R"({"root": {"name": "Hit", "components": [
    {"type": "ParticleSystem", "fields": {
      "main": {"duration": 2, "loop": false, "startDelay": 0.5, "startLifetime": 1.5, "simulationSpeed": 2,
               "playOnAwake": false, "maxParticles": 50},
      "emission": {"rateOverTime": 0, "bursts": [{"time": 0.1, "count": 7}]},
      "shape": {"shapeType": 13, "meshRenderer": {"ref": 9}},
      "textureSheetAnimation": {"enabled": true, "numTilesX": 4, "numTilesY": 2}}},
    {"type": "ParticleSystemRenderer"}],
    "children": [{"name": "Mesh", "components": [{"type": "MeshFilter"}, {"id": 9, "type": "MeshRenderer"}]}]}})",
                                         "hit.json", doc, error))
      << error;
  engine::BuildResult built = engine::BuildObjects(doc, engine::SceneManager::GetActiveScene(), nullptr, true);
  // The streamed message is evaluated only when the assertion fails, so front() is not called on
  // an empty list.
  ASSERT_TRUE(built.errors.empty()) << built.errors.front();
  ASSERT_EQ(built.roots.size(), 1u);
  // The list is filled before the loop body first runs, so the copy is made from an object that
  // has not played yet.
  for (engine::GameObject* go : {built.roots[0], engine::Instantiate(built.roots[0])}) {
    auto* ps = go->GetComponent<ParticleSystem>();
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(ps->main.duration, 2);
    EXPECT_FALSE(ps->main.loop);
    EXPECT_EQ(ps->main.startDelay, 0.5f);
    EXPECT_EQ(ps->main.simulationSpeed, 2);
    EXPECT_EQ(ps->main.maxParticles, 50);
    EXPECT_EQ(ps->main.startSize, 1);  // left out: the default
    ASSERT_EQ(ps->emission.bursts.size(), 1u);
    EXPECT_EQ(ps->emission.bursts[0].count, 7);
    EXPECT_EQ(ps->emission.bursts[0].cycleCount, 1);
    EXPECT_EQ(ps->shape.shapeType, engine::ParticleSystemShapeType::MeshRenderer);
    // The reference must lead to the child of the object at hand: in the copy it has to point at
    // the copy's own child, not at the original's.
    EXPECT_EQ(ps->shape.meshRenderer.Get(), go->transform()->GetChild(0)->gameObject()->GetComponent<engine::MeshRenderer>());
    EXPECT_TRUE(ps->textureSheetAnimation.enabled);
    EXPECT_EQ(ps->textureSheetAnimation.numTilesX, 4);
    EXPECT_NE(ps->renderer(), nullptr);
    EXPECT_TRUE(ps->isStopped());
    ps->Play();
    // Speed 2 turns 0.4 s into 0.8 s. The delay takes 0.5 and leaves 0.3, past the burst at 0.1.
    // An unscaled delay would still be running after these four frames.
    Frames(4);  // 0.8 s of its time: the delay, then the burst
    EXPECT_EQ(ps->particleCount(), 7);
  }

  // A bad value is refused with the module and the key.
  ASSERT_TRUE(engine::ParseSceneDocument(R"({"root": {"name": "Bad", "components": [
    {"type": "ParticleSystem", "fields": {"main": {"duration": "long"}, "emission": [1]}}]}})",
                                         "bad.json", doc, error));
  built = engine::BuildObjects(doc, engine::SceneManager::GetActiveScene(), nullptr, true);
  // Parsing accepts the document and building reports the errors. One bad field does not hide the
  // next, so both appear, and the assertion guards the two lookups below.
  ASSERT_EQ(built.errors.size(), 2u);
  const std::string both = built.errors[0] + "\n" + built.errors[1];
  EXPECT_NE(both.find("field 'main': \"duration\": expected a number"), std::string::npos) << both;
  EXPECT_NE(both.find("field 'emission': expected an object"), std::string::npos) << both;
}

}  // namespace
