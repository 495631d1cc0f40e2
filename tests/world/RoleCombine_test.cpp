// Role combining: attached parts on their attach points, skinned parts re-bound to the character's skeleton
// by bone name (a bone without a namesake keeps its place), their own bones given back, transfer between
// roles (the source slot emptied, a replaced part released), clear and re-enabling, and the errors.
#include "world/RoleCombine.h"

#include <gtest/gtest.h>

#include <tuple>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Renderer.h"
#include "support/EngineFixture.h"

namespace {

using engine::GameObject;
using engine::Transform;
using engine::Vector3;

// Builds small characters and a skinned weapon in code, with bone names chosen so that one weapon
// bone matches the character's skeleton and the other does not.
class RoleCombineTest : public kestra_test::EngineTest {
 protected:
  // A null parent leaves the object at the root of the scene.
  GameObject* Child(GameObject* parent, const std::string& name) {
    auto* go = GameObject::Create(name);
    if (parent) go->transform()->SetParent(parent->transform(), false);
    return go;
  }
  // A character with a skeleton (hips > spine > hand) and the slots wing (attach on the spine), ride (attach on
  // the hips) and weapon (skinned on the skeleton).
  RoleCombine* Role(const std::string& name) {
    GameObject* role = GameObject::Create(name);
    GameObject* hips = Child(role, "hips");
    GameObject* spine = Child(hips, "spine");
    Child(spine, "hand");
    // The role stays inactive until its slots are filled, because enabling the component works on
    // combineObjs.
    role->SetActive(false);
    auto* rc = role->AddComponent<RoleCombine>();
    // The first entry spells out std::tuple so that the list's element type can be deduced; the
    // braced entries after it convert to that type.
    for (auto [key, root, type] : {std::tuple{"wing", spine, RoleCombine::CombeineType::Attach},
                                   {"ride", hips, RoleCombine::CombeineType::Attach},
                                   {"weapon", hips, RoleCombine::CombeineType::Skinned}}) {
      RoleCombine::CombineData slot;
      slot.key = key;
      slot.root = root;
      slot.type = type;
      rc->combineObjs.push_back(slot);
    }
    role->SetActive(true);
    return rc;
  }
  // A part with its own little skeleton: bones hand (the character has one) and blade (it has none).
  engine::SkinnedMeshRenderer* Weapon(GameObject*& obj) {
    // The object is handed back through obj and its renderer is returned, since tests pass the
    // first to RoleCombine and check the second. The renderer sits on a child, so combining has to
    // search below the part's root.
    obj = GameObject::Create("sword");
    GameObject* own = Child(obj, "own-root");
    GameObject* hand = Child(own, "hand");
    GameObject* blade = Child(own, "blade");
    auto* smr = Child(obj, "mesh")->AddComponent<engine::SkinnedMeshRenderer>();
    smr->rootBone = own->transform();
    smr->bones = {hand->transform(), blade->transform()};
    return smr;
  }
};

TEST_F(RoleCombineTest, AttachedPartsSitOnTheAttachPointAndReplaceEachOther) {
  RoleCombine* rc = Role("hero");
  GameObject* wing1 = GameObject::Create("wing1");
  // Scale and position start away from their defaults, so the checks below show that Attach resets
  // both in the slot's space.
  wing1->transform()->set_localScale({3, 3, 3});
  wing1->transform()->set_position({9, 9, 9});
  EXPECT_EQ(rc->Attach("wing", wing1), nullptr);
  EXPECT_EQ(wing1->transform()->parent()->gameObject()->name(), "spine");
  EXPECT_EQ(wing1->transform()->localPosition(), Vector3(0, 0, 0));
  EXPECT_EQ(wing1->transform()->localScale(), Vector3(1, 1, 1));
  GameObject* wing2 = GameObject::Create("wing2");
  // Replacing changes what the slot names but does not detach or destroy the old part; the caller
  // has to deal with it.
  EXPECT_EQ(rc->Attach("wing", wing2), wing1) << "the old part goes back to the caller";
  EXPECT_EQ(wing1->transform()->parent()->gameObject()->name(), "spine") << "still where it was";
  GameObject* horse = GameObject::Create("horse");
  rc->Attach("ride", horse);
  EXPECT_EQ(rc->GetRider(), horse);

  kestra_test::LogCapture log;
  GameObject* stray = GameObject::Create("stray");
  // A refused part is returned as well, so a non-null result can be either the replaced part or
  // the caller's own argument. Compare it with the argument before releasing it.
  EXPECT_EQ(rc->Attach("tail", stray), stray);
  EXPECT_TRUE(log.Contains("RoleCombine::Attach error!attach data not exist!!key=tail"));
  // The slot "ride" still exists but its root reference is now dead, which leads to the second
  // error and not the unknown key one.
  engine::Object::DestroyImmediate(rc->Find("ride")->root.Get());
  EXPECT_EQ(rc->Attach("ride", stray), stray);
  EXPECT_TRUE(log.Contains("RoleCombine::Attach error!there are no attach root!!key=ride"));
}

TEST_F(RoleCombineTest, SkinnedPartsTakeTheSkeletonsBonesByNameAndGetTheirOwnBack) {
  RoleCombine* rc = Role("hero");
  GameObject* sword = nullptr;
  engine::SkinnedMeshRenderer* smr = Weapon(sword);
  // A copy, since combining rewrites the renderer's bone list and a reference would end up
  // compared with itself.
  const auto ownBones = smr->bones;
  Transform* ownRoot = smr->rootBone.Get();
  EXPECT_EQ(rc->CombineSkinnedMesh("weapon", sword), nullptr);
  // A skinned part hangs directly under the role, while the slot's root, the hips, becomes the
  // renderer's root bone.
  EXPECT_EQ(sword->transform()->parent(), rc->transform());
  EXPECT_EQ(smr->rootBone.Get()->gameObject()->name(), "hips");
  ASSERT_EQ(smr->bones.size(), 2u) << "a bone without a namesake keeps its place";
  // Both skeletons have a bone called hand; the parent tells them apart, spine for the character's
  // and own-root for the weapon's.
  EXPECT_EQ(smr->bones[0]->parent()->gameObject()->name(), "spine") << "the character's hand";
  EXPECT_EQ(smr->bones[1], ownBones[1]) << "the blade stays its own";

  // Passing null empties the slot: the part is returned with its own bones and root bone restored.
  EXPECT_EQ(rc->CombineSkinnedMesh("weapon", nullptr), sword);
  EXPECT_EQ(smr->bones, ownBones);
  EXPECT_EQ(smr->rootBone.Get(), ownRoot);

  kestra_test::LogCapture log;
  GameObject* plain = GameObject::Create("stick");
  EXPECT_EQ(rc->CombineSkinnedMesh("weapon", plain), plain);
  EXPECT_TRUE(log.Contains("RoleCombine::CombineSkinnedMesh error!combine obj has not skinnedmeshrenderer!!key=weapon"));
  // The slot was already emptied by the null call above, and the refused stick must not be stored
  // in it.
  EXPECT_EQ(rc->Find("weapon")->combineObj.Get(), nullptr) << "the slot is as it was";
}

TEST_F(RoleCombineTest, ReEnablingKeepsTheOriginalBonesAsTheBackup) {
  RoleCombine* rc = Role("hero");
  GameObject* sword = nullptr;
  engine::SkinnedMeshRenderer* smr = Weapon(sword);
  const auto ownBones = smr->bones;
  rc->CombineSkinnedMesh("weapon", sword);
  // Enabling combines the stored part again while its renderer already uses the skeleton's bones.
  // Taking a new backup at that moment would lose the weapon's own bones, which the null call
  // below has to restore.
  rc->gameObject()->SetActive(false);
  rc->gameObject()->SetActive(true);
  EXPECT_EQ(rc->Find("weapon")->combineObj.Get(), sword);
  EXPECT_EQ(smr->rootBone.Get()->gameObject()->name(), "hips");
  EXPECT_EQ(rc->CombineSkinnedMesh("weapon", nullptr), sword);
  EXPECT_EQ(smr->bones, ownBones) << "its own bones, not the skeleton's, come back";

  // Clear empties the slots; enabling then puts nothing back.
  rc->Attach("wing", GameObject::Create("wing"));
  // The weapon slot is empty by now, so the wing is the part that Clear has to drop.
  rc->Clear();
  rc->gameObject()->SetActive(false);
  rc->gameObject()->SetActive(true);
  for (const auto& slot : rc->combineObjs) EXPECT_EQ(slot.combineObj.Get(), nullptr) << slot.key;
}

TEST_F(RoleCombineTest, TransferMovesThePartsEmptiesTheSourceAndReleasesWhatWasReplaced) {
  RoleCombine* from = Role("old body");
  RoleCombine* to = Role("new body");
  GameObject* wing = GameObject::Create("wing");
  GameObject* sword = nullptr;
  engine::SkinnedMeshRenderer* smr = Weapon(sword);
  from->Attach("wing", wing);
  from->CombineSkinnedMesh("weapon", sword);
  GameObject* oldWing = GameObject::Create("old wing");
  // The reference can be tested after the object is destroyed, which the raw pointer cannot.
  engine::Ref<GameObject> oldWingRef(oldWing);
  to->Attach("wing", oldWing);

  DorvFramework::RoleCombineFunction::ChangeBody(from, to);
  EXPECT_EQ(to->Find("wing")->combineObj.Get(), wing);
  // The wing's parent is the spine and its grandparent the hips, the new role's first child. Names
  // alone would not do, as both roles have the same skeleton.
  EXPECT_EQ(wing->transform()->parent()->parent()->gameObject(), to->gameObject()->transform()->GetChild(0)->gameObject());
  EXPECT_EQ(to->Find("weapon")->combineObj.Get(), sword);
  // The root bone is now the new role's hips, whose parent is that role, so the weapon was bound
  // again and not merely moved.
  EXPECT_EQ(smr->rootBone.Get()->parent(), to->transform());
  EXPECT_EQ(from->Find("wing")->combineObj.Get(), nullptr) << "the source no longer names the part";
  EXPECT_EQ(from->Find("weapon")->combineObj.Get(), nullptr);
  // The release is checked after a frame has run, not straight after the transfer.
  Frames(1);
  EXPECT_FALSE(oldWingRef) << "the replaced wing was released (destroyed: no pool)";
  EXPECT_TRUE(wing->IsAlive());

  // A null source or a null role is accepted and nothing is done; the two calls pass by not
  // crashing.
  DorvFramework::RoleCombineFunction::ChangeBody(nullptr, to);  // nothing
  DorvFramework::RoleCombineFunction::ChangeWing(nullptr, wing);
  EXPECT_EQ(DorvFramework::RoleCreateHolderFunction::GetSceneObject("new body"), to->gameObject());
}

}  // namespace
