// Actors and their triggers on the real effect services (the packaged effects of tests/data/effects, the
// game's pool and an effect manager), on the stepped clock of a quarter second a frame.
#include "world/ActorObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/scene/SceneData.h"
#include "engine/scene/SceneManager.h"
#include "render/EffectControl.h"
#include "render/EffectWorld.h"
#include "world/ActorFlyer.h"
#include "world/AnimatorEvents.h"
#include "world/ActorWorld.h"

namespace {

using engine::Vector3;
using Kestra::ActorEffectTrigger;
using Kestra::ActorObject;
using Kestra::ActorObjectData;

class ActorTest : public kestra_test::EffectWorld {
 protected:
  // The time scale and the default hurt effect are static and outlive a single test, so both are
  // put back before the base class tears down its world.
  void TearDown() override {
    engine::Time::set_timeScale(1);
    ActorObject::DefaultHurtEff() = {};
    EffectWorld::TearDown();
  }
  // The configure callback receives the new ActorObject and fills its trigger lists.
  template <class F>
  ActorObject* Actor(const std::string& name, F&& configure) {
    return kestra_test::MakeActor(name, std::forward<F>(configure));
  }
  // Sets the asset and the effect number from the same id, so the two agree. An empty param leaves
  // the trigger without a parameter of its own.
  static ActorEffectTrigger EffectOn(const std::string& event, int id, const std::string& param = {}) {
    ActorEffectTrigger t;
    t.eventName = event;
    t.eventParam = param;
    t.assetId = Effect(id);
    t.effectId = id;
    return t;
  }
  void Raise(ActorObject* actor, const std::string& event, const std::string& param = {}) {
    kestra_test::RaiseActorEvent(actor, event, param);
  }
  // Runs the world until the effect's pool exists and has loaded. A pool not registered yet counts
  // as not loaded, so the wait covers registration too. Cases call this before raising events that
  // should hand out an effect.
  bool Loaded(int id) {
    return RunUntil([&] {
      Velk::GameObjectPool::Pool* p = pool_->FindPool(Effect(id));
      return p && p->IsLoaded();
    });
  }
  // Counts the active objects named after the effect, such as "Eff1001". Instances resting in the
  // pool are inactive and do not count, so this shows what is on stage, while effectsOut shows
  // what a trigger has handed out.
  int Playing(int id) {
    int n = 0;
    for (engine::GameObject* go : engine::GameObject::FindGameObjectsWithTag("Untagged"))
      if (go->name() == "Eff" + std::to_string(id) && go->activeInHierarchy()) ++n;
    return n;
  }
};

TEST_F(ActorTest, EffectTriggersFilterByParameterAndWaitOutTheirDelay) {
  MakeManager();
  ActorObject* actor = Actor("hero", [](ActorObject& a) {
    a.effects.push_back(EffectOn("hit", 1001, "heavy"));
    ActorEffectTrigger late = EffectOn("cast", 1002);
    // Two frames of a quarter second: one frame after the event the trigger still waits, and after
    // three frames the effect is out.
    late.delay = 0.5f;
    a.effects.push_back(late);
  });
  ASSERT_TRUE(Loaded(1001));
  ASSERT_TRUE(Loaded(1002));
  Raise(actor, "hit", "light");
  EXPECT_EQ(actor->effects[0].effectsOut(), 0u) << "another parameter does nothing";
  Raise(actor, "hit", "heavy");
  ASSERT_EQ(actor->effects[0].effectsOut(), 1u);
  Frames(1);
  EXPECT_EQ(Playing(1001), 1);

  Raise(actor, "cast");
  Frames(1);
  EXPECT_EQ(actor->effects[1].effectsOut(), 0u) << "still waiting";
  Frames(2);
  EXPECT_EQ(actor->effects[1].effectsOut(), 1u) << "after half a second";

  // A delayed firing whose animator went meanwhile does nothing.
  Raise(actor, "cast");
  engine::Object::DestroyImmediate(actor->animator());
  // Three frames make 0.75 s, past the 0.5 s delay. An unchanged count therefore means the firing
  // was dropped and is not merely pending.
  Frames(3);
  EXPECT_EQ(actor->effects[1].effectsOut(), 1u);

  // Handles are counters: no two triggers share one.
  EXPECT_NE(actor->effects[0].handle(), actor->effects[1].handle());
}

TEST_F(ActorTest, FilteredOrDisabledTriggersHandOutNothingUntilAllowed) {
  // The effect gets weight 3, which is below the limit of 5 set next, so the trigger starts out
  // filtered.
  Velk::EffectManager* m = MakeManager({{1001, 3}});
  m->SetWidget(5);  // weights under 5 are filtered
  ActorObject* actor = Actor("hero", [](ActorObject& a) { a.effects.push_back(EffectOn("hit", 1001)); });
  ActorEffectTrigger& t = actor->effects[0];
  EXPECT_TRUE(t.isFilter());
  // A filtered trigger does not install its resource, so the event below has nothing to hand out.
  EXPECT_FALSE(t.installed());
  Raise(actor, "hit");
  EXPECT_EQ(t.effectsOut(), 0u);
  // Lifts the filter for this actor alone; the manager's limit stays at 5. Loading begins only
  // now, which is why the wait for the pool follows.
  actor->SetIgnoreEffectFilter(true);
  EXPECT_TRUE(t.installed()) << "ignoring the filter installs the resource";
  ASSERT_TRUE(Loaded(1001));
  Raise(actor, "hit");
  EXPECT_EQ(t.effectsOut(), 1u);

  actor->SetEffectShowEnable(false);
  Raise(actor, "hit");
  EXPECT_EQ(t.effectsOut(), 1u) << "disabled: nothing more";
  m->SetWidget(0);  // the weight change reaches the trigger
  // With the exemption withdrawn, the trigger must pass on its weight alone: 3 against the new
  // limit of 0.
  actor->SetIgnoreEffectFilter(false);
  actor->SetEffectShowEnable(true);
  EXPECT_FALSE(t.isFilter());
  Raise(actor, "hit");
  // The first effect is still out, so the new one makes two.
  EXPECT_EQ(t.effectsOut(), 2u);
}

// Halts are timed in real time. Measured in scaled time, a quarter-second frame at scale 0.1 would
// count as only 0.025 s and the halt would last ten times as long.
TEST_F(ActorTest, HaltsRestoreTheTimeScaleWhenTheLastEnds) {
  ActorObject* actor = Actor("hero", [](ActorObject& a) {
    Kestra::ActorHaltTrigger h;
    h.eventName = "stop";
    h.haltTime = 0.5f;
    h.slowDown = 0.1f;
    a.halts.push_back(h);
    // The list holds its own copy of the first trigger, so h can be changed and added again as the
    // second.
    h.eventName = "long";
    h.haltTime = 1;
    h.slowDown = 0.2f;
    a.halts.push_back(h);
  });
  // A starting scale other than 1 tells restoring the earlier value apart from resetting to the
  // normal one.
  engine::Time::set_timeScale(0.8f);
  Raise(actor, "stop");
  EXPECT_EQ(engine::Time::timeScale(), 0.8f) << "only the main role halts";
  actor->SetIsMainRole(true);
  Raise(actor, "stop");
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.1f);
  Frames(1);  // 0.25 s of real time
  // The overlapping halt takes over the scale but must not record 0.1 as the scale to return to;
  // the last expectation wants 0.8.
  Raise(actor, "long");
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.2f);
  Frames(1);  // the first ends at 0.5 s of real time; the second goes on
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.2f);
  EXPECT_EQ(Kestra::ActorHaltTrigger::Running(), 1);
  // The second halt began at 0.25 s and lasts 1 s, so it ends at 1.25 s, the fifth frame since the
  // first halt began.
  Frames(3);
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.8f) << "back to the scale before the first halt";
  EXPECT_EQ(Kestra::ActorHaltTrigger::Running(), 0);
}

// Copying and assigning differ on purpose: a copy is a fresh trigger with the same settings and no
// run, while assignment changes the settings of a trigger that goes on running. Three triggers are
// put in mid-run first so that both cases have run state to lose or keep.
TEST_F(ActorTest, ACopiedTriggerTakesTheSettingsAndAnAssignedOneKeepsItsRun) {
  MakeManager();
  ActorObject* actor = Actor("hero", [](ActorObject& a) {
    a.effects.push_back(EffectOn("hit", 1001, "heavy"));
    Kestra::ActorHaltTrigger h;
    h.eventName = "stop";
    h.haltTime = 1;
    h.slowDown = 0.5f;
    a.halts.push_back(h);
    Kestra::ActorMoveTrigger mv;
    mv.eventName = "dash";
    // Long enough for the move to be still running through the checks below, as no further frames
    // are stepped.
    mv.time = 5;
    a.moves.push_back(mv);
  });
  actor->SetIsMainRole(true);
  actor->SetMoveEndAction([](const std::string&) {});
  ASSERT_TRUE(Loaded(1001));
  Raise(actor, "hit", "heavy");
  Raise(actor, "stop");
  Raise(actor, "dash");
  ActorEffectTrigger& effect = actor->effects[0];
  ASSERT_EQ(effect.effectsOut(), 1u);
  const int handle = effect.handle();

  {
    // The copy gets the settings and its own handle. The animator, the installed resource and the
    // effects handed out stay with the original.
    ActorEffectTrigger e = effect;
    EXPECT_EQ(e.eventParam, "heavy");
    EXPECT_EQ(e.assetId, Effect(1001));
    EXPECT_EQ(e.animator(), nullptr) << "a copy is not listening";
    EXPECT_FALSE(e.installed());
    EXPECT_EQ(e.effectsOut(), 0u);
    EXPECT_TRUE(e.enabled());
    EXPECT_NE(e.handle(), handle);
    Kestra::ActorHaltTrigger h = actor->halts[0];
    EXPECT_EQ(h.haltTime, 1);
    EXPECT_FALSE(h.isMainRole);
    // A value of -1 marks a halt that is not running; moveEndTime below uses the same mark for a
    // move.
    EXPECT_EQ(h.leftTime, -1);
    Kestra::ActorMoveTrigger mv = actor->moves[0];
    EXPECT_EQ(mv.time, 5);
    EXPECT_EQ(mv.moveEndTime, -1);
    EXPECT_FALSE(mv.moveEndAction);
  }
  EXPECT_EQ(Kestra::ActorHaltTrigger::Running(), 1) << "the copy of a running halt ends nothing when it goes";

  ActorEffectTrigger settings = EffectOn("hit", 1002);
  // The event parameter goes from "heavy" to empty with the new settings, while the handle and the
  // effect already out remain the trigger's own.
  effect = settings;
  EXPECT_EQ(effect.effectId, 1002);
  EXPECT_EQ(effect.eventParam, "");
  EXPECT_EQ(effect.handle(), handle);
  EXPECT_EQ(effect.effectsOut(), 1u);
  Kestra::ActorHaltTrigger longer;
  longer.eventName = "stop";
  longer.haltTime = 2;
  actor->halts[0] = longer;
  EXPECT_EQ(actor->halts[0].haltTime, 2);
  // The role, the time left and, for moves, the end action come from the actor or the run, so
  // default values in the assigned trigger must not overwrite them.
  EXPECT_TRUE(actor->halts[0].isMainRole);
  EXPECT_GT(actor->halts[0].leftTime, 0);
  Kestra::ActorMoveTrigger still;
  still.eventName = "dash";
  actor->moves[0] = still;
  EXPECT_GT(actor->moves[0].moveEndTime, 0);
  EXPECT_TRUE(actor->moves[0].moveEndAction);

  // A trigger given another event name while listening still leaves the name it listens under.
  Kestra::ActorHaltTrigger renamed;
  renamed.eventName = "pause";
  renamed.haltTime = 1;
  renamed.slowDown = 0.25f;
  actor->halts[0] = renamed;
  actor->DestroyData();
  // Set by hand to a known value after the halt that was running. If the trigger still heard
  // "stop", its slowDown would bring the scale to 0.25.
  engine::Time::set_timeScale(1);
  Raise(actor, "stop");
  EXPECT_EQ(engine::Time::timeScale(), 1) << "the destroyed trigger heard its old event";
}

TEST_F(ActorTest, MergedDataTakesTheActorsSettingsAndReMergingReplaces) {
  MakeManager();
  ActorObject* actor = Actor("hero", [](ActorObject& a) { a.effects.push_back(EffectOn("hit", 1001)); });
  actor->SetIsMainRole(true);
  // Set before the merge, so the merged set has to pick the setting up from the actor instead of
  // hearing the change itself.
  actor->SetEffectShowEnable(false);
  int moved = 0;
  actor->SetMoveEndAction([&](const std::string&) { ++moved; });

  // Builds a set with one halt, one effect and one move on an object of its own without an
  // animator, so its triggers can react only through the animator of the actor it is merged into.
  auto make = [this](const std::string& name) {
    auto* go = engine::GameObject::Create(name);
    auto* data = go->AddComponent<ActorObjectData>();
    Kestra::ActorHaltTrigger h;
    h.eventName = "stop";
    data->halts.push_back(h);
    data->effects.push_back(EffectOn("hit", 1002));
    Kestra::ActorMoveTrigger mv;
    mv.eventName = "dash";
    // With no duration the move ends within the single frame stepped after the event.
    mv.time = 0;
    data->moves.push_back(mv);
    return data;
  };
  ActorObjectData* sword = make("sword");
  actor->CombineData("weapon", sword);
  EXPECT_TRUE(sword->halts[0].isMainRole);
  EXPECT_FALSE(sword->effects[0].enabled());
  ASSERT_TRUE(sword->moves[0].moveEndAction);

  ActorObjectData* axe = make("axe");
  // The same key again: the axe takes the sword's place instead of standing beside it.
  actor->CombineData("weapon", axe);
  EXPECT_EQ(actor->mergedCount(), 1u) << "the old set under the key went";
  EXPECT_EQ(actor->merged("weapon"), axe);
  Raise(actor, "dash");  // reaches the merged set's move on the actor's animator
  Frames(1);
  // Both sets have a move on "dash", so a sword still listening would bring the count to 2.
  EXPECT_EQ(moved, 1);

  // A change made after the merge must reach the merged set too, not only the actor's own
  // triggers.
  actor->SetIsMainRole(false);
  EXPECT_FALSE(axe->halts[0].isMainRole);
  actor->ClearData();
  EXPECT_EQ(actor->mergedCount(), 0u);
}

// Each action name has its match in a different place: "slash" on the actor, "burn" in the merged
// set and "nothing" in neither, which leaves it to the default.
TEST_F(ActorTest, HurtEffectsAreLookedUpOwnThenMergedThenTheDefault) {
  MakeManager();
  ActorObject* actor = Actor("hero", [](ActorObject& a) {
    a.hurtEffects.push_back({"slash", Effect(1001), 1001});
  });
  auto* extra = engine::GameObject::Create("ring")->AddComponent<ActorObjectData>();
  extra->hurtEffects.push_back({"burn", Effect(1002), 1002});
  actor->CombineData("ring", extra);
  ASSERT_TRUE(Loaded(1001));
  ASSERT_TRUE(Loaded(1002));
  actor->PlayHurt("slash", Vector3(3, 0, 0));
  actor->PlayHurt("burn", Vector3(0, 0, 3));
  actor->PlayHurt("nothing", Vector3(0, 0, 3));
  EXPECT_EQ(actor->playedHurtCount(), 2u) << "no match and no default: nothing";
  ActorObject::SetDefaultHurtEff(2001, false);
  // The default's identity is the manager's for that number; the test's bundles name it in lower case.
  EXPECT_EQ(ActorObject::DefaultHurtEff().AssetId, Velk::EffectManager::Singleton()->AssetId(2001));
  EXPECT_TRUE(ActorObject::DefaultHurtEff().HasLoaded);
  // The identity is replaced by the one the test's bundles use, and a pool for it is registered by
  // hand on the next line; without that pool the default could not load here.
  ActorObject::DefaultHurtEff().AssetId = Effect(2001);
  pool_->RegisterPool(Effect(2001), true, nullptr);
  ASSERT_TRUE(Loaded(2001));
  actor->PlayHurt("nothing", Vector3(0, 0, 3));
  EXPECT_EQ(actor->playedHurtCount(), 3u);
  // Thirty frames are 7.5 s, enough for effects of 6 s. The count falls back to zero because
  // finished effects leave the actor's record.
  Frames(30);  // the effects finish (6 s) and go back to the pool
  EXPECT_EQ(actor->playedHurtCount(), 0u);
}

TEST_F(ActorTest, MovesWithNoDistanceOrNoSpeedArriveAtOnce) {
  ActorObject* actor = Actor("hero", [](ActorObject& a) {
    Kestra::ActorMoveTrigger mv;
    mv.eventName = "charge";
    mv.moveType = Kestra::ActorMoveTrigger::MoveType::TargetMove;
    mv.toTargetSpeed = 4;
    a.moves.push_back(mv);
  });
  std::vector<std::string> ends;
  actor->SetMoveEndAction([&](const std::string& p) { ends.push_back(p); });
  Vector3 target(0, 0, 2);
  // The getter reads target by reference, so the assignments below move the goal without
  // registering a new getter.
  actor->SetMoveTargetPosGet([&] { return target; });
  Raise(actor, "charge");
  // 2 units at 4 a second: half a second, stepped while the time is before the end, so one quarter-second
  // step and then the end.
  Frames(2);
  EXPECT_NEAR(actor->transform()->position().z, 1, 1e-3);
  EXPECT_EQ(ends.size(), 1u);

  // The actor stands on its goal, so the travel time is zero.
  target = actor->transform()->position();  // no distance
  Raise(actor, "charge");
  // Dividing 8 or so units by a speed of zero would give no finite end time, so this move has to
  // finish without a division.
  actor->moves[0].toTargetSpeed = 0;  // and no speed
  target = Vector3(0, 0, 9);
  Raise(actor, "charge");
  // No frame is stepped between the two events and this check, so the end action must run inside
  // the event itself.
  EXPECT_EQ(ends.size(), 3u) << "both arrive at once, without dividing by zero";
  EXPECT_EQ(actor->moves[0].moveEndTime, -1);
}

TEST_F(ActorTest, AFlyerReleasesItsEffectBeforeTheArrivalCallback) {
  MakeManager();
  ActorObject* actor = Actor("hero", [](ActorObject& a) {
    ActorEffectTrigger t = EffectOn("shoot", 3001);
    t.effectType = ActorEffectTrigger::EffectType::Flyer;
    t.syncLoad = true;
    a.effects.push_back(t);
  });
  // A flyer template made here: an effect control and a flyer.
  auto* prefab = engine::GameObject::Create("Bolt");
  // The template is an ordinary object in the scene, kept 100 units below the place where the
  // actor and the target are.
  prefab->transform()->set_position({0, -100, 0});
  prefab->AddComponent<Kestra::EffectControl>();
  // Four units a second over quarter-second frames.
  prefab->AddComponent<ActorFlyer>()->speed = 4;  // a unit a frame
  // The trigger gets its template directly.
  actor->effects[0].effectPrefab = prefab;
  std::vector<std::string> heard;
  // The listener plays the game's part: told of a new flyer by its handle, it picks a target and
  // launches the flyer. The arrival callback records how many effects are out at that very moment,
  // which is what fixes the order of release and callback.
  actor->ListenFlyerEvent([&](int handle, const std::string&, int kind) {
    heard.push_back("event " + std::to_string(kind));
    auto* target = engine::GameObject::Create("target");
    target->transform()->set_position({0, 0, 3});
    actor->LaunchFlyer(handle, target->transform(), [&heard, actor] {
      heard.push_back("arrived with " + std::to_string(actor->effects[0].effectsOut()) + " out");
    });
  });
  Raise(actor, "shoot");
  // The flyer event comes during the raise, before a frame passes.
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0], "event 1");
  EXPECT_EQ(actor->effects[0].effectsOut(), 1u);
  // Four frames allow 4 units of travel, enough for a target at a depth of 3.
  Frames(4);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[1], "arrived with 0 out");
}

}  // namespace

namespace {

// Builds an actor from a scene document to check that the trigger lists, nested values and enum
// numbers arrive in the fields, then that the built trigger really works. The second document has
// a value of the wrong type and must produce an error.
TEST_F(ActorTest, TriggersComeFromTheObjectTemplate) {
  engine::SceneDocument doc;
  std::string error;
  ASSERT_TRUE(engine::ParseSceneDocument(R"({"root": {"name": "Knight", "components": [
    {"type": "Animator"},
    {"type": "ActorObject", "fields": {"autoInit": true, "radius": 0.8,
      "halts": [{"eventName": "stop", "haltTime": 0.5, "slowDown": 0.1}],
      "moves": [{"eventName": "dash", "eventParam": "far", "moveType": 0, "speed": [0, 0, 4], "time": 0.5}],
      "effects": [{"eventName": "hit", "effectType": 2, "effectId": 1001,
                   "assetId": {"bundleName": "effects/eff1001", "assetName": "Eff1001"}}],
      "cameraShakes": [{"eventName": "quake", "duration": 0.4, "times": 2}],
      "hurtEffects": [{"SkillAction": "slash", "EffectId": 1001}],
      "timelineEventOverride": [{"EventName": "hit", "EventParam": "", "NormalizedTime": 0.3}]}}]}})",
                                         "Knight.prefab.json", doc, error))
      << error;
  engine::BuildResult built = engine::BuildObjects(doc, engine::SceneManager::GetActiveScene(), nullptr, true);
  ASSERT_TRUE(built.errors.empty()) << built.errors.front();
  auto* actor = built.roots[0]->GetComponent<ActorObject>();
  ASSERT_NE(actor, nullptr);
  EXPECT_EQ(actor->Radius(), 0.8f);
  ASSERT_EQ(actor->moves.size(), 1u);
  EXPECT_EQ(actor->moves[0].eventParam, "far");
  EXPECT_EQ(actor->moves[0].speed, Vector3(0, 0, 4));
  // Enums are written as numbers in the template; the 2 given there is this value.
  EXPECT_EQ(actor->effects[0].effectType, ActorEffectTrigger::EffectType::TargetFlyer);
  EXPECT_EQ(actor->effects[0].assetId, Effect(1001));
  EXPECT_EQ(actor->cameraShakes[0].times, 2);
  EXPECT_EQ(actor->cameraShakes[0].intensity, 0.05f) << "a field left out keeps its default";
  EXPECT_EQ(actor->hurtEffects[0].SkillAction, "slash");
  EXPECT_EQ(actor->timelineEventOverride[0].NormalizedTime, 0.3f);
  // The parameter has to match the template's "far", or the move would not start.
  Raise(actor, "dash", "far");
  // A quarter second at 4 units a second moves the actor 1 unit, half of the move's 0.5 s.
  Frames(1);
  EXPECT_NEAR(actor->transform()->position().z, 1, 1e-3) << "the template's move acts on its event";

  // Parsing succeeds because the text is well formed; the type of a field is checked when the
  // objects are built.
  ASSERT_TRUE(engine::ParseSceneDocument(R"({"root": {"name": "Bad", "components": [
    {"type": "ActorObject", "fields": {"halts": [{"haltTime": "long"}]}}]}})", "Bad.prefab.json", doc, error));
  built = engine::BuildObjects(doc, engine::SceneManager::GetActiveScene(), nullptr, true);
  ASSERT_EQ(built.errors.size(), 1u);
  // The message has to name the field as well as the expected type, so that a template's author
  // can find the mistake.
  EXPECT_NE(built.errors[0].find("\"haltTime\": expected a number"), std::string::npos) << built.errors[0];
}

}  // namespace
