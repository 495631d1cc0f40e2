// The effect manager over the effects of tests/data/effects: weights by id and by interval against
// thresholds, the change event, gets through the pool with the budget and fixed levels, recycling, the
// filters' global level and a second manager.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EffectWorld.h"
#include "assets/AssetManager.h"
#include "engine/scene/SceneData.h"
#include "engine/scene/SceneManager.h"
#include "render/EffectAttacher.h"
#include "render/EffectControl.h"

namespace {

using Velk::EffectLevelFilter;
using Velk::EffectManager;
using Level = EffectLevelFilter::LevelType;

class EffectManagerTest : public kestra_test::EffectWorld {};

TEST_F(EffectManagerTest, WeightsByIdThenByTheFirstIntervalHoldingIt) {
  // The dictionary is asked first and an entry there is final, even a 0. The intervals are then
  // tried in the order given, so 1500, which lies in both, gets 7 and not 9.
  EffectManager* m = MakeManager({{1001, 0}, {1002, 5}, {1003, -2}}, {{1000, 1999, 7}, {1500, 2500, 9}});
  struct Case {
    int id, weight;
  } cases[] = {
      {1001, 0},   // in the dictionary with 0: no interval applies
      {1002, 5}, {1003, -2},
      {1000, 7}, {1999, 7},  // both ends included
      {1500, 7},   // overlapping: the first interval decides
      {2000, 9}, {2500, 9},
      {999, 0}, {2501, 0},
  };
  for (const Case& k : cases) EXPECT_EQ(m->getEffWidget(k.id), k.weight) << k.id;
  // The maximum looks at the intervals as well as the dictionary: the 9 comes from the second
  // interval, while the largest dictionary weight is 5.
  EXPECT_EQ(m->GetMaxWidget(), 9);
}

TEST_F(EffectManagerTest, WeightByThresholdTable) {
  // An effect plays when its weight is 0 or at least the threshold. At threshold 5, id 4 with
  // weight 3 is held back and id 2 with weight 5 just passes; at -5 even the weight -2 is enough.
  EffectManager* m = MakeManager({{1, 0}, {2, 5}, {3, 9}, {4, 3}, {5, -2}});
  struct Case {
    int threshold;
    const char* plays;  // for ids 1..5
  } cases[] = {
      {0, "YYYY-"},   // a negative weight is non-zero and below 0
      {5, "YYY--"},   // 0, 5 and 9 play; 3 does not
      {10, "Y----"},  // only the weightless
      {-5, "YYYYY"},
  };
  for (const Case& k : cases) {
    m->SetWidget(k.threshold);
    std::string plays;
    for (int id = 1; id <= 5; ++id) plays += m->CanPlay(id) ? 'Y' : '-';
    EXPECT_EQ(plays, k.plays) << "threshold " << k.threshold;
    std::string scripts;
    // The script function answers with a number, 1 for yes, and must agree with the manager for
    // every id.
    for (int id = 1; id <= 5; ++id) scripts += Velk::EffectManagerFunction::CanPlay(id) == 1 ? 'Y' : '-';
    EXPECT_EQ(scripts, k.plays);
  }
}

TEST_F(EffectManagerTest, TheChangeEventFiresOncePerChange) {
  EffectManager* m = MakeManager();
  int raised = 0;
  auto id = m->AddWidgetChanged([&] { ++raised; });
  // The threshold starts at 0, so setting 0 is no change and raises nothing.
  m->SetWidget(0);
  EXPECT_EQ(raised, 0) << "the value it had";
  m->SetWidget(4);
  m->SetWidget(4);
  // The script function goes through the same manager and the same comparison, so repeating the 4
  // here raises nothing either.
  Velk::EffectManagerFunction::SetWidget(4);
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(Velk::EffectManagerFunction::GetWidget(), 4);
  Velk::EffectManagerFunction::SetWidget(6);
  EXPECT_EQ(raised, 2);
  EXPECT_TRUE(m->RemoveWidgetChanged(id));
  m->SetWidget(1);
  EXPECT_EQ(raised, 2);
}

TEST_F(EffectManagerTest, MaxWidgetIsNeverBelowZero) {
  EXPECT_EQ(MakeManager()->GetMaxWidget(), 0);
  // The first manager has to be gone at once, because a second one made while it is registered is
  // refused.
  engine::Object::DestroyImmediate(EffectManager::Singleton()->gameObject());
  // The weights are -3 and -1, so the larger would be -1; the result stops at 0 instead.
  EXPECT_EQ(MakeManager({{1, -3}}, {{1, 5, -1}})->GetMaxWidget(), 0);
}

TEST_F(EffectManagerTest, PathsAndIdentities) {
  EffectManager* m = MakeManager();
  EXPECT_EQ(m->getResPath(1001), "Effects/Eff1001");
  Kestra::AssetID id = m->AssetId(1001);
  EXPECT_EQ(id.BundleName(), "Effects/Eff1001") << "as formatted, not lowered";
  EXPECT_EQ(id.AssetName(), "1001");
  // D5 pads the number to five digits, so 42 becomes 00042.
  m->m_ResPath = "Effects/Eff{0:D5}";
  EXPECT_EQ(m->getResPath(42), "Effects/Eff00042");
  // The brace is never closed. A pattern that cannot be formatted gives an empty path and a log
  // entry; no exception reaches the caller.
  m->m_ResPath = "Effects/Eff{0";
  EXPECT_EQ(m->getResPath(42), "");
  EXPECT_TRUE(log_->Contains(EffectManager::kBadPath));
}

TEST_F(EffectManagerTest, AFilteredGetAnswersNullAtOnceAndAForcedOneLoads) {
  EffectManager* m = MakeManager({{1001, 3}});
  m->SetWidget(5);
  bool called = false;
  // A marker that is neither null nor a real object, and must not be dereferenced. It lets the
  // test tell a callback that delivered null from one that never wrote to got.
  engine::GameObject* got = reinterpret_cast<engine::GameObject*>(1);
  m->GetEffect(1001, [&](engine::GameObject* obj) { called = true, got = obj; }, false, false, Level::None);
  EXPECT_TRUE(called) << "before GetEffect returned";
  EXPECT_EQ(got, nullptr);
  EXPECT_EQ(pool_->FindPool(Effect(1001)), nullptr) << "the pool was not asked";

  // The forced get passes over the weight: the threshold is still 5 and the effect's weight still
  // 3.
  engine::GameObject* eff = Get(1001, true);
  ASSERT_NE(eff, nullptr);
  EXPECT_EQ(eff->name(), "Eff1001");
  EXPECT_TRUE(eff->activeSelf());
  EXPECT_NE(eff->GetComponent<Kestra::EffectControl>(), nullptr);
  // The id has no weight, which counts as 0 and passes the threshold, so this null comes from the
  // failed load and not from the filter.
  EXPECT_EQ(Get(9999), nullptr) << "no such template";
}

TEST_F(EffectManagerTest, FixedLevelsPinTheFilterUntilTheEffectIsRecycled) {
  EffectManager* m = MakeManager();
  engine::GameObject* eff = Get(1002, false, Level::Middle);
  ASSERT_NE(eff, nullptr);
  auto* filter = eff->GetComponent<EffectLevelFilter>();
  EXPECT_EQ(filter->FixedLevel(), Level::Middle);
  EXPECT_TRUE(eff->transform()->Find("Middle")->gameObject()->activeSelf());
  EXPECT_FALSE(eff->transform()->Find("High")->gameObject()->activeSelf());
  m->RecycleEffect(eff);
  EXPECT_FALSE(eff->activeSelf());
  EXPECT_EQ(Idle(1002), 1);
  // The fixed level is cleared on the way into the pool. If it stayed, the next user of this same
  // object would get it pinned to Middle without having asked.
  EXPECT_EQ(filter->FixedLevel(), Level::None);
  // It comes back following the global level.
  engine::GameObject* again = Get(1002);
  EXPECT_EQ(again, eff);
  EXPECT_EQ(Idle(1002), 0);
  EXPECT_TRUE(again->transform()->Find("High")->gameObject()->activeSelf());
  EXPECT_FALSE(again->transform()->Find("Middle")->gameObject()->activeSelf());
  // An effect without a filter ignores the level; one that no pool knows is destroyed.
  EXPECT_NE(Get(2001, false, Level::Low), nullptr);
  engine::GameObject* stray = engine::GameObject::Create("Stray");
  // A Ref tests false once its object is destroyed, so the outcome can be checked without touching
  // the raw pointer. One frame is run first, to let a destruction deferred to the end of the frame
  // take place.
  engine::Ref<engine::GameObject> strayRef(stray);
  m->RecycleEffect(stray);
  // Recycling null is accepted and does nothing.
  m->RecycleEffect(nullptr);
  Frames(1);
  EXPECT_FALSE(strayRef);
}

TEST_F(EffectManagerTest, TheFilterLevelReachesFiltersOnlyWhenTheyRefresh) {
  EffectManager* m = MakeManager({}, {}, EffectManager::Level::Middle);
  EXPECT_EQ(EffectLevelFilter::Level, Level::Middle) << "set when the manager woke";
  engine::GameObject* eff = Get(1002);
  ASSERT_NE(eff, nullptr);
  engine::GameObject* high = eff->transform()->Find("High")->gameObject();
  EXPECT_FALSE(high->activeSelf());
  // This changes only the static level that the filters read. Effects already shown keep their
  // groups until they refresh, so a caller who wants the change seen at once must also call
  // RefreshAllLevelFilters.
  Velk::EffectManagerFunction::SetFilterLevel(2);
  EXPECT_EQ(Velk::EffectManagerFunction::GetFilterLevel(), 2);
  EXPECT_EQ(EffectLevelFilter::Level, Level::High);
  EXPECT_FALSE(high->activeSelf()) << "not refreshed";
  m->RefreshAllLevelFilters();
  EXPECT_TRUE(high->activeSelf());
  // The manager passes any number on.
  m->SetFilterLevel(static_cast<EffectManager::Level>(3));
  EXPECT_EQ(EffectLevelFilter::Level, Level::AboveHigh);
}

TEST_F(EffectManagerTest, ASecondManagerLeavesTheGlobalLevelAlone) {
  EffectManager* first = MakeManager({}, {}, EffectManager::Level::Middle);
  // Cleared so that the message looked for below can only come from the second manager.
  log_->Clear();
  EffectManager* second = MakeManager({}, {}, EffectManager::Level::Low);
  EXPECT_TRUE(log_->Contains("GameSingleton has init twice!!!type name=EffectManager"));
  EXPECT_EQ(EffectManager::Singleton(), first);
  EXPECT_EQ(EffectLevelFilter::Level, Level::Middle);
  // The order matters: the refused manager goes first, while the registered one is alive, to show
  // that only the registered one clears the registration when destroyed.
  engine::Object::DestroyImmediate(second->gameObject());
  EXPECT_EQ(EffectManager::Singleton(), first) << "the refused one does not clear the registration";
  engine::Object::DestroyImmediate(first->gameObject());
  EXPECT_EQ(EffectManager::Singleton(), nullptr);
}

// The manager and an attacher as a scene or template sets them: the tables, the level, the slots with a
// parent inside the template.
TEST_F(EffectManagerTest, TemplatesCarryTheTablesAndTheSlots) {
  engine::Object* managerTpl = Kestra::AssetManager::LoadObjectSync("effects/setup", "Manager");
  ASSERT_NE(managerTpl, nullptr);
  // Instantiating the template wakes the copy, which registers itself as the singleton and sets
  // the global filter level without any further call.
  engine::GameObject* managerObj = engine::Instantiate(dynamic_cast<engine::GameObject*>(managerTpl));
  auto* m = managerObj->GetComponent<EffectManager>();
  ASSERT_EQ(EffectManager::Singleton(), m);
  EXPECT_EQ(EffectLevelFilter::Level, Level::Middle);
  EXPECT_EQ(m->getEffWidget(1001), 0);
  EXPECT_EQ(m->getEffWidget(1002), 3);
  EXPECT_EQ(m->getEffWidget(1500), 7);
  EXPECT_EQ(m->getEffWidget(2001), 2);
  EXPECT_EQ(m->GetMaxWidget(), 7);

  engine::Object* holderTpl = Kestra::AssetManager::LoadObjectSync("effects/setup", "Holder");
  ASSERT_NE(holderTpl, nullptr);
  engine::GameObject* holder = engine::Instantiate(dynamic_cast<engine::GameObject*>(holderTpl));
  auto* a = holder->GetComponent<Velk::EffectAttacher>();
  ASSERT_EQ(a->m_Data.size(), 2u);
  engine::Transform* hand = holder->transform()->Find("Body/Hand");
  // A reference to a transform inside the template must point into the copy. Left on the template,
  // it would attach the effect to an object outside this holder.
  EXPECT_EQ(a->m_Data[0]->parent.Get(), hand) << "the copy's own transform";
  EXPECT_EQ(a->m_Data[0]->offset, engine::Vector3(0, 1, 0));
  EXPECT_FALSE(a->m_Data[1]->visible);
  EXPECT_FALSE(a->m_Data[1]->defaultVisble);
  EXPECT_TRUE(a->m_Data[0]->defaultVisble);
  EXPECT_EQ(a->FixedLevel(), Level::Middle);
  // The slot's effect arrives through a load that takes frames, so the world is run until the
  // object is there.
  ASSERT_TRUE(RunUntil([&] { return static_cast<bool>(a->m_Data[0]->obj); }));
  engine::GameObject* eff = a->m_Data[0]->obj.Get();
  EXPECT_EQ(eff->transform()->parent(), hand);
  EXPECT_EQ(eff->layer(), 9);
  EXPECT_EQ(eff->GetComponent<EffectLevelFilter>()->FixedLevel(), Level::Middle);
  // The hidden slot has loaded nothing, even by the time the visible one has its effect.
  EXPECT_FALSE(a->m_Data[1]->obj);
}

// Hostile records in a template: each bad field is refused with its key and the rest is built.
TEST_F(EffectManagerTest, BadSlotsAndIntervalsAreRefusedWithTheirKeys) {
  engine::SceneDocument doc;
  std::string error;
  // Parsing succeeds even with the wrong field types: they are checked only when the objects are
  // built, where each bad value becomes an error and the build goes on.
  ASSERT_TRUE(engine::ParseSceneDocument(R"({"root": {"name": "Bad", "components": [
    {"type": "Velk.EffectAttacher", "fields": {"m_Data": [{"key": "weapon", "effectId": "many"}], "m_FreeLoad": false}},
    {"type": "Velk.EffectAttacher", "fields": {"m_Data": [7]}},
    {"type": "Velk.EffectManager", "fields": {"m_IntervalWidget": [{"start": 1, "end": [2]}], "m_ResPath": "E{0}"}}]}})",
                                         "bad.json", doc, error))
      << error;
  engine::BuildResult built = engine::BuildObjects(doc, engine::SceneManager::GetActiveScene(), nullptr, false);
  // One error for each of the three components, in document order. Fatal on another count, because
  // the loop below indexes the errors by position.
  ASSERT_EQ(built.errors.size(), 3u);
  const char* expected[] = {
      "component 'Velk.EffectAttacher': field 'm_Data': element 0: \"effectId\": expected a number, got string",
      "component 'Velk.EffectAttacher': field 'm_Data': element 0: expected an object, got number",
      "component 'Velk.EffectManager': field 'm_IntervalWidget': element 0: \"end\": expected a number, got array",
  };
  for (size_t i = 0; i < std::size(expected); ++i)
    EXPECT_NE(built.errors[i].find(expected[i]), std::string::npos) << built.errors[i];
  ASSERT_EQ(built.roots.size(), 1u);
  engine::GameObject* bad = built.roots[0];
  // m_FreeLoad stands beside the refused m_Data in the same component and is still applied, so a
  // bad field costs only itself.
  EXPECT_FALSE(bad->GetComponent<Velk::EffectAttacher>()->m_FreeLoad);
  EXPECT_EQ(bad->GetComponent<EffectManager>()->m_ResPath, "E{0}");
}

TEST_F(EffectManagerTest, TheScriptFunctionsWithoutAManagerLogAndDoNothing) {
  bool called = false;
  Velk::EffectManagerFunction::GetEffect(1001, [&](engine::GameObject*) { called = true; });
  // Without a manager the callback is not called at all, unlike a filtered get, which answers with
  // null.
  EXPECT_FALSE(called);
  EXPECT_EQ(Velk::EffectManagerFunction::GetWidget(), 0);
  EXPECT_EQ(Velk::EffectManagerFunction::CanPlay(1001), 0);
  // One entry for each of the three calls: GetEffect, GetWidget and CanPlay.
  EXPECT_EQ(log_->Count(Velk::EffectManagerFunction::kNoManager), 3);
}

}  // namespace
