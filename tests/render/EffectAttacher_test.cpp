// The effect attacher over the effects of tests/data/effects: slots loading under their parents, id
// changes (a late answer for a replaced id goes back to the pool), visibility, the widget budget, cleaning,
// combining with and without transfer, fixed levels and a destroyed attacher.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EffectWorld.h"
#include "render/EffectAttacher.h"

namespace {

using Velk::EffectAttacher;
using Level = Velk::EffectLevelFilter::LevelType;
using Slot = EffectAttacher::DataPtr;

class EffectAttacherTest : public kestra_test::EffectWorld {
 protected:
  void SetUp() override {
    EffectWorld::SetUp();
    manager_ = MakeManager();
  }

  // "<name>/Body/Hand" (layer 9) below a new object, with an attacher holding the slots; it wakes now and
  // loads at its first frame.
  EffectAttacher* MakeAttacher(const std::string& name, std::vector<Slot> slots, bool tail = false) {
    engine::GameObject* root = engine::GameObject::Create(name);
    // Kept inactive while it is built, so that the attacher wakes only when its children and slots
    // are in place.
    root->SetActive(false);
    engine::GameObject* body = Child(root, "Body");
    // The layer differs from that of a new object, so an effect that takes over its parent's layer
    // can be told from one that does not.
    Child(body, "Hand")->set_layer(9);
    if (tail) Child(body, "Tail");
    auto* a = root->AddComponent<EffectAttacher>();
    a->m_Data = std::move(slots);
    root->SetActive(true);
    return a;
  }
  // By default the slot is visible and has no parent, which stands for the attacher's own
  // transform.
  static Slot S(const std::string& key, int id, engine::Transform* parent = nullptr, bool visible = true,
                engine::Vector3 offset = {0, 0, 0}) {
    auto d = std::make_shared<EffectAttacher::Data>();
    d->key = key;
    d->effectId = id;
    d->parent = engine::Ref<engine::Transform>(parent);
    d->visible = visible;
    d->offset = offset;
    return d;
  }
  engine::Transform* Hand(EffectAttacher* a) { return a->transform()->Find("Body/Hand"); }
  // Frames until every visible slot with an id has its effect (or the time is up).
  bool Loaded(EffectAttacher* a) {
    return RunUntil([&] {
      // Hidden slots and those with id 0 are passed over, since waiting for them would run into
      // the time limit. A visible slot refused by the budget does make this return false after
      // five seconds.
      for (auto& d : a->m_Data)
        if (d->visible && d->effectId > 0 && !d->obj) return false;
      return true;
    }, std::chrono::seconds(5));
  }

  Velk::EffectManager* manager_ = nullptr;
};

TEST_F(EffectAttacherTest, SlotsLoadAtTheFirstFrameUnderTheirParents) {
  // Made without slots, because Hand(a) needs the finished attacher. Loading waits for the first
  // frame, so slots put in before it still take part.
  EffectAttacher* a = MakeAttacher("Hero", {});
  a->m_Data = {S("weapon", 1001, Hand(a), true, {0, 1, 0}), S("aura", 1002, nullptr, false), S("none", 0)};
  // This slot was added after the attacher woke, so its default visibility is filled in by hand.
  a->m_Data[0]->defaultVisble = a->m_Data[0]->visible;
  ASSERT_TRUE(Loaded(a));
  const Slot& weapon = a->m_Data[0];
  engine::GameObject* eff = weapon->obj.Get();
  ASSERT_NE(eff, nullptr);
  EXPECT_EQ(eff->transform()->parent(), Hand(a));
  EXPECT_EQ(eff->transform()->localPosition(), engine::Vector3(0, 1, 0));
  EXPECT_EQ(eff->layer(), 9);
  EXPECT_EQ(eff->transform()->Find("Spark")->gameObject()->layer(), 9) << "its whole tree takes the layer";
  EXPECT_FALSE(weapon->dirty);
  const Slot& aura = a->m_Data[1];
  EXPECT_FALSE(aura->obj) << "a hidden slot loads nothing";
  // The slot stays marked dirty while it is hidden, which is what lets it load once it is shown.
  EXPECT_TRUE(aura->dirty);
  a->SetVisible("aura", true);
  ASSERT_TRUE(Loaded(a));
  EXPECT_EQ(aura->obj->transform()->parent(), a->transform()) << "no parent: the attacher's own transform";
  EXPECT_EQ(aura->parent.Get(), a->transform());
  EXPECT_TRUE(aura->obj->activeSelf());
  // Hiding a loaded slot only deactivates its effect; the instance stays in the slot and does not
  // go back to the pool.
  a->SetVisible("aura", false);
  EXPECT_FALSE(aura->obj->activeSelf());
  EXPECT_EQ(a->getEditorObject().size(), 3u);
  EXPECT_FALSE(a->getEditorObject()[0]);
}

TEST_F(EffectAttacherTest, ChangeDataSwapsRemovesAndRecyclesALateAnswer) {
  EffectAttacher* a = MakeAttacher("Hero", {S("weapon", 1001)});
  ASSERT_TRUE(Loaded(a));
  engine::GameObject* first = a->m_Data[0]->obj.Get();
  a->ChangeData("weapon", 1001);
  EXPECT_EQ(a->m_Data[0]->obj.Get(), first) << "the same id: nothing";
  // A key that no slot has changes nothing: the existing slot keeps its id.
  a->ChangeData("other", 2001);
  EXPECT_EQ(a->m_Data[0]->effectId, 1001);

  // The effect only the server has arrives after the slot moved on to another id: back to its pool.
  a->ChangeData("weapon", 3001);
  // No frame has run since the change, so the old instance is returned within ChangeData itself
  // and not when its successor arrives.
  EXPECT_EQ(Idle(1001), 1) << "the old effect went back";
  // The request for 3001 is still open here. Its answer must go to the pool and must not overwrite
  // the effect of the newer id, whichever of the two arrives first.
  a->ChangeData("weapon", 1002);
  ASSERT_TRUE(Loaded(a));
  ASSERT_TRUE(RunUntil([&] { return Idle(3001) == 1; }));
  EXPECT_EQ(a->m_Data[0]->obj->name(), "Eff1002");

  a->ChangeData("weapon", 0);
  EXPECT_FALSE(a->m_Data[0]->obj);
  EXPECT_EQ(Idle(1002), 1);
  // A few frames are run so that an unwanted reload would have time to show.
  Frames(4);
  EXPECT_FALSE(a->m_Data[0]->obj) << "0 leaves the slot empty";
}

TEST_F(EffectAttacherTest, AHiddenSlotGetsItsEffectInactive) {
  EffectAttacher* a = MakeAttacher("Hero", {S("weapon", 3001)});
  Frames(1);
  // Makes sure that the request is still under way; otherwise hiding the slot would merely
  // deactivate an effect it already had.
  ASSERT_FALSE(a->m_Data[0]->obj);
  a->SetVisible("weapon", false);
  // Loaded() passes over hidden slots and would return at once, so the effect itself is awaited.
  ASSERT_TRUE(RunUntil([&] { return static_cast<bool>(a->m_Data[0]->obj); }));
  EXPECT_FALSE(a->m_Data[0]->obj->activeSelf());
}

TEST_F(EffectAttacherTest, ASlotFilteredByTheBudgetStaysEmptyUntilMarkedDirty) {
  // The effect's own value of 3 falls short of the 5 set on the manager and is filtered out; with
  // 0 set it passes.
  manager_->m_IndependentWidget[1001] = 3;
  manager_->SetWidget(5);
  EffectAttacher* a = MakeAttacher("Hero", {S("weapon", 1001)});
  Frames(2);
  EXPECT_FALSE(a->m_Data[0]->obj);
  // A refusal counts as an answer: the slot is no longer dirty and is not tried again each frame.
  // That is why refreshData() alone does nothing below, and why clearing the slots first does
  // help.
  EXPECT_FALSE(a->m_Data[0]->dirty);
  manager_->SetWidget(0);
  a->refreshData();
  Frames(4);
  EXPECT_FALSE(a->m_Data[0]->obj) << "a lower budget alone brings nothing back";
  a->ClearAllData();
  a->refreshData();
  EXPECT_TRUE(Loaded(a));
  // Forced attachers pass the budget.
  manager_->SetWidget(5);
  EffectAttacher* forced = MakeAttacher("Boss", {S("weapon", 1001)});
  // Set after the attacher woke but still in time, since the budget is asked only when the slots
  // load in the first frame.
  forced->m_ForceShow = true;
  EXPECT_TRUE(Loaded(forced));
}

TEST_F(EffectAttacherTest, CleanAndClearByKey) {
  EffectAttacher* a = MakeAttacher("Hero", {S("weapon", 1001), S("aura", 1002), S("", 2001)});
  ASSERT_TRUE(Loaded(a));
  // Only the default is changed while the slot itself stays visible, so the check below can tell
  // that clearing puts the default back.
  a->m_Data[1]->defaultVisble = false;
  // Clearing empties the slots but keeps them with their ids, so refreshData() can load them
  // again. CleanData() below removes the slot itself.
  a->ClearAllData();
  EXPECT_FALSE(a->m_Data[0]->obj);
  EXPECT_FALSE(a->m_Data[1]->obj);
  EXPECT_FALSE(a->m_Data[1]->visible) << "visibility back to what it was at creation";
  EXPECT_TRUE(a->m_Data[0]->visible);
  EXPECT_TRUE(a->m_Data[2]->obj) << "a slot without a key is untouched";
  Frames(3);
  EXPECT_FALSE(a->m_Data[0]->obj) << "nothing reloads by itself";
  a->refreshData();
  ASSERT_TRUE(Loaded(a));
  a->CleanData("weapon");
  ASSERT_EQ(a->m_Data.size(), 2u);
  // Exactly one: the instance returned by the clearing served the reload and has now come back, so
  // no second one was made.
  EXPECT_EQ(Idle(1001), 1);
  a->CleanData("");
  EXPECT_TRUE(a->m_Data.empty());
  EXPECT_EQ(Idle(2001), 1);
  // With no slots left, another call must simply do nothing.
  a->CleanData("");
}

TEST_F(EffectAttacherTest, CombineCopiesSlotsToTheSamePathsAndSkipsMissingOnes) {
  EffectAttacher* src = MakeAttacher("Source", {}, true);
  // The three parents cover a path that both attachers have, one that only the source has, and the
  // attacher's root.
  src->m_Data = {S("a", 1001, Hand(src)), S("b", 1002, src->transform()->Find("Body/Tail")),
                 S("c", 2001, src->transform())};
  ASSERT_TRUE(Loaded(src));
  EffectAttacher* dst = MakeAttacher("Target", {S("keep", 1002), S("copy", 2001)});
  ASSERT_TRUE(Loaded(dst));
  engine::GameObject* oldCopy = dst->m_Data[1]->obj.Get();

  dst->CombineData("copy", src, false, false);
  // The target's own "copy" slot is cleaned first and the source's slots are then added under that
  // key: 2 - 1 + 2 = 3. Each parent is looked up in the target by its path below the source, so a
  // slot whose path does not exist there is skipped.
  ASSERT_EQ(dst->m_Data.size(), 3u) << "keep, then the copies of a and c (Body/Tail is missing here)";
  EXPECT_EQ(dst->m_Data[0]->key, "keep");
  EXPECT_EQ(dst->m_Data[1]->key, "copy");
  EXPECT_EQ(dst->m_Data[1]->effectId, 1001);
  EXPECT_EQ(dst->m_Data[1]->parent.Get(), Hand(dst));
  EXPECT_EQ(dst->m_Data[2]->effectId, 2001);
  EXPECT_EQ(dst->m_Data[2]->parent.Get(), dst->transform());
  ASSERT_TRUE(Loaded(dst));
  EXPECT_EQ(dst->m_Data[2]->obj.Get(), oldCopy) << "the cleaned slot's instance went back and serves the copy";
  EXPECT_NE(dst->m_Data[1]->obj.Get(), src->m_Data[0]->obj.Get()) << "copies load their own";
  // Without transfer the source keeps its slots and their effects.
  EXPECT_EQ(src->m_Data.size(), 3u);
  EXPECT_TRUE(src->m_Data[0]->obj);

  // With source filtering only the source's slots under the key are taken; none here, so nothing changes.
  dst->CombineData("a-key", src, true, false);
  EXPECT_EQ(dst->m_Data.size(), 3u);
  // A null source is reported in the log and not followed.
  dst->CombineData("x", nullptr, false, false);
  EXPECT_TRUE(log_->Contains(EffectAttacher::kNoSource));
}

TEST_F(EffectAttacherTest, CombineWithTransferMovesTheEffects) {
  EffectAttacher* src = MakeAttacher("Source", {});
  src->m_Data = {S("a", 1002, Hand(src), true, {0, 2, 0}), S("b", 2001)};
  ASSERT_TRUE(Loaded(src));
  engine::GameObject* moved = src->m_Data[0]->obj.Get();
  EffectAttacher* dst = MakeAttacher("Target", {});
  dst->m_FixedLevel = Level::Low;
  // Lets the target's first frame pass while it has no slots, so that what follows comes from the
  // combining alone.
  Frames(1);
  dst->CombineData("a", src, true, true);
  ASSERT_EQ(dst->m_Data.size(), 1u);
  EXPECT_EQ(dst->m_Data[0]->obj.Get(), moved);
  // The slot arrives with its effect in place. Were it dirty, the next refresh could load a second
  // one.
  EXPECT_FALSE(dst->m_Data[0]->dirty);
  EXPECT_EQ(moved->transform()->parent(), Hand(dst));
  // The source slot's offset of (0, 2, 0) does not show in the moved effect, which sits exactly on
  // its new parent.
  EXPECT_EQ(moved->transform()->localPosition(), engine::Vector3(0, 0, 0));
  // The target's fixed level is passed on during the transfer, without waiting for a load.
  EXPECT_EQ(moved->GetComponent<Velk::EffectLevelFilter>()->FixedLevel(), Level::Low);
  ASSERT_EQ(src->m_Data.size(), 1u) << "the source's slot under the key was cleaned";
  EXPECT_EQ(src->m_Data[0]->key, "b");
  EXPECT_EQ(Idle(1002), 0) << "moved, not recycled";
}

TEST_F(EffectAttacherTest, FixedLevelsReachTheAttachedEffects) {
  EffectAttacher* a = MakeAttacher("Hero", {});
  a->m_FixedLevel = Level::Middle;
  a->m_Data = {S("weapon", 1002)};
  ASSERT_TRUE(Loaded(a));
  auto* filter = a->m_Data[0]->obj->GetComponent<Velk::EffectLevelFilter>();
  EXPECT_EQ(filter->FixedLevel(), Level::Middle);
  // The level also reaches an effect that is already attached, and at once, as no frame runs
  // before the check. The scripts' 3 is AboveHigh.
  Velk::EffectAttacherFunction::SetLevel(a, 3);
  EXPECT_EQ(filter->FixedLevel(), Level::AboveHigh);
  EXPECT_EQ(Velk::EffectAttacherFunction::GetLevel(a), 3);
  // No attacher gives -1, which none of the levels checked here uses.
  EXPECT_EQ(Velk::EffectAttacherFunction::GetLevel(nullptr), -1);
}

TEST_F(EffectAttacherTest, AnEffectArrivingAfterTheAttacherDiedGoesBackToThePool) {
  EffectAttacher* a = MakeAttacher("Hero", {S("weapon", 3001)});
  Frames(1);
  // The effect must still be on its way; otherwise the test would only show an attached effect
  // being recycled.
  ASSERT_FALSE(a->m_Data[0]->obj);
  engine::Object::Destroy(a->gameObject());
  // The answer finds no attacher to take it, so the effect has to end up idle in its pool and not
  // be lost. The attacher pointer must not be used from here on.
  ASSERT_TRUE(RunUntil([&] { return Idle(3001) == 1; }));
}

}  // namespace
