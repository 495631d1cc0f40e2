/*
 * Checks the engine's transforms against values worked out by hand and against a plain list kept
 * beside them. The early tests build small parent chains and compare poses, points, directions and
 * matrices in world and local space; the later ones change parents and sibling order and check
 * what stays put. Objects come from GameObject::Create and land in the active scene, so the
 * scene's root list is checked together with the children. Approximately allows for rounding,
 * while EXPECT_EQ on matrices and pointers demands exact equality.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/scene/Scene.h"
#include "support/EngineFixture.h"

namespace {

using engine::Vector3;
using engine::math::Approximately;
using kestra_test::EngineTest;

class TransformTest : public EngineTest {};

TEST_F(TransformTest, WorldAndLocalPoseThroughTheParentChain) {
  auto* a = engine::GameObject::Create("a")->transform();
  auto* b = engine::GameObject::Create("b")->transform();
  b->SetParent(a);
  a->set_position({10, 0, 0});
  a->set_eulerAngles({0, 90, 0});
  a->set_localScale({2, 2, 2});
  // Scale comes first, then rotation, then translation: (0,0,1) doubles to (0,0,2), the 90 degree
  // turn about y makes it (2,0,0), and the parent's position gives (12,0,0).
  b->set_localPosition({0, 0, 1});
  EXPECT_TRUE(Approximately(b->position(), {12, 0, 0}));
  EXPECT_TRUE(Approximately(b->forward(), {1, 0, 0}));
  EXPECT_TRUE(Approximately(b->right(), {0, 0, -1}));
  EXPECT_TRUE(Approximately(a->TransformPoint({0, 0, 1}), {12, 0, 0}));
  EXPECT_TRUE(Approximately(a->InverseTransformPoint({12, 0, 0}), {0, 0, 1}));
  EXPECT_TRUE(Approximately(a->TransformDirection({0, 0, 1}), {1, 0, 0}));
  EXPECT_TRUE(Approximately(a->InverseTransformDirection({1, 0, 0}), {0, 0, 1}));
  // A vector takes the scale but not the position, so its length is 2; the direction above takes
  // only the rotation and keeps length 1.
  EXPECT_TRUE(Approximately(a->TransformVector({0, 0, 1}), {2, 0, 0}));
  EXPECT_TRUE(Approximately(b->lossyScale(), {2, 2, 2}));
  // Going back down the chain, the offset from the parent is (0,5,0), the turn about y leaves it
  // alone, and the scale of 2 halves it to 2.5.
  b->set_position({10, 5, 0});
  EXPECT_TRUE(Approximately(b->localPosition(), {0, 2.5f, 0}));
  Vector3 e = engine::math::EulerAngles(engine::math::Euler(30, 45, 60));
  EXPECT_NEAR(e.x, 30, 1e-3);
  EXPECT_NEAR(e.y, 45, 1e-3);
  EXPECT_NEAR(e.z, 60, 1e-3);
}

// The world matrix is exactly the product translation x rotation x scale down the chain, and setting the
// rotation a transform already has is no change.
TEST_F(TransformTest, WorldMatrixIsTheProductOfTheChainAndASameRotationIsNoChange) {
  auto* a = engine::GameObject::Create("a")->transform();
  auto* b = engine::GameObject::Create("b")->transform();
  b->SetParent(a, false);
  a->set_localPosition({1.5f, -2, 7});
  a->set_localRotation(engine::math::Euler(10, 33, -70));
  a->set_localScale({0.3f, 2, -1.25f});
  b->set_localPosition({-0.25f, 4, 0.125f});
  b->set_localRotation(engine::math::Euler(-45, 5, 12));
  b->set_localScale({3, 3, 0.5f});
  const auto local = [](engine::Transform* t) {
    return glm::translate(engine::Matrix4x4(1.0f), t->localPosition()) * glm::mat4_cast(t->localRotation()) *
           glm::scale(engine::Matrix4x4(1.0f), t->localScale());
  };
  EXPECT_EQ(a->localToWorldMatrix(), local(a));
  // The comparison is exact, and float products depend on how they are grouped, so each local
  // matrix must be built whole before the parent's is multiplied onto it.
  EXPECT_EQ(b->localToWorldMatrix(), local(a) * local(b));

  const engine::Quaternion q = b->rotation();
  b->set_rotation(q);
  // The count is read after a first set_rotation(q), so only the second call, which passes the
  // value just set, must leave it unchanged.
  const uint64_t count = engine::Transform::ChangeCount();
  b->set_rotation(q);
  EXPECT_EQ(engine::Transform::ChangeCount(), count);
  b->set_rotation(engine::math::Euler(0, 90, 0));
  EXPECT_GT(engine::Transform::ChangeCount(), count);
}

TEST_F(TransformTest, SetParentKeepsWorldPoseOrLocalValues) {
  auto* p = engine::GameObject::Create("p")->transform();
  p->set_position({5, 0, 0});
  auto* c = engine::GameObject::Create("c")->transform();
  c->set_position({1, 1, 1});
  c->SetParent(p, true);
  EXPECT_TRUE(Approximately(c->position(), {1, 1, 1}));
  // Keeping the world pose turns x into 1 - 5 = -4; below, keeping the local values moves the
  // world x to 5 + 1 = 6.
  EXPECT_TRUE(Approximately(c->localPosition(), {-4, 1, 1}));
  auto* d = engine::GameObject::Create("d")->transform();
  d->set_position({1, 1, 1});
  d->SetParent(p, false);
  EXPECT_TRUE(Approximately(d->position(), {6, 1, 1}));
  // A parent can't go under its own child.
  p->SetParent(c);
  EXPECT_EQ(p->parent(), nullptr);
  EXPECT_TRUE(log_->Contains("descendant"));
}

TEST_F(TransformTest, ChildrenOrderSiblingIndexAndDetach) {
  auto* p = engine::GameObject::Create("p")->transform();
  std::vector<engine::Transform*> kids;
  for (const char* n : {"x", "y", "z"}) {
    kids.push_back(engine::GameObject::Create(n)->transform());
    kids.back()->SetParent(p);
  }
  EXPECT_EQ(p->childCount(), 3);
  EXPECT_EQ(p->GetChild(1), kids[1]);
  // The order goes from x, y, z to z, x, y, which puts x at index 1; moving z to index 2 restores
  // the first order.
  kids[2]->SetAsFirstSibling();
  EXPECT_EQ(p->GetChild(0), kids[2]);
  EXPECT_EQ(kids[0]->GetSiblingIndex(), 1);
  kids[2]->SetSiblingIndex(2);
  EXPECT_EQ(p->GetChild(2), kids[2]);
  p->set_position({3, 0, 0});
  p->DetachChildren();
  EXPECT_EQ(p->childCount(), 0);
  EXPECT_TRUE(Approximately(kids[0]->position(), {3, 0, 0}));
  EXPECT_EQ(kids[0]->parent(), nullptr);
}

// Children are taken out from anywhere (moved to another parent or to the scene root, destroyed) between
// appends and sibling moves, in a seeded random order: the rest always keep their order, as a plain list
// does, for the transform and for the scene's roots.
TEST_F(TransformTest, ChildrenTakenOutAnywhereKeepTheOrderOfTheRest) {
  auto* p = engine::GameObject::Create("p")->transform();
  auto* elsewhere = engine::GameObject::Create("elsewhere")->transform();
  engine::Scene* scene = p->gameObject()->scene();
  std::vector<engine::Transform*> model;
  auto roots = [&] {
    std::vector<engine::GameObject*> out;
    for (engine::GameObject* r : scene->GetRootGameObjects())
      if (r != p->gameObject() && r != elsewhere->gameObject()) out.push_back(r);
    return out;
  };
  std::vector<engine::GameObject*> rootModel;
  uint32_t seed = 12345;
  auto next = [&](std::size_t n) {
    // The unsigned product wraps at 32 bits, and the low 8 bits are dropped because they repeat
    // with short periods in such a generator. n must not be zero.
    seed = seed * 1664525u + 1013904223u;
    return static_cast<std::size_t>((seed >> 8) % n);
  };
  for (int step = 0; step < 3000; ++step) {
    // Below four children an append is forced, so next(model.size()) never divides by zero. Two of
    // the six choices append, against two that take a child away for good and one that sends it to
    // the roots.
    const std::size_t op = model.size() < 4 ? 0 : next(6);
    if (op == 0 || op == 5) {
      auto* t = engine::GameObject::Create("c" + std::to_string(step))->transform();
      t->SetParent(p);
      model.push_back(t);
    } else if (op == 1) {
      const std::size_t i = next(model.size());
      model[i]->SetParent(elsewhere);
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(i));
    } else if (op == 2) {
      const std::size_t i = next(model.size());
      engine::Object::DestroyImmediate(model[i]->gameObject());
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(i));
    } else if (op == 3) {
      const std::size_t i = next(model.size()), to = next(model.size());
      engine::Transform* t = model[i];
      t->SetSiblingIndex(static_cast<int>(to));
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(i));
      // The target was drawn before the erase, so it can equal the shortened size, which means the
      // end: with 5 children, moving index 1 to 4 inserts after the remaining 4.
      model.insert(model.begin() + static_cast<std::ptrdiff_t>(std::min(to, model.size())), t);
    } else {
      const std::size_t i = next(model.size());
      engine::Transform* t = model[i];
      t->SetParent(nullptr);
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(i));
      rootModel.push_back(t->gameObject());
      if (rootModel.size() > 8) {
        // The one sent back may be the one just added. It joins the end of the children, as any
        // newly parented transform does.
        engine::GameObject* back = rootModel[next(rootModel.size())];
        back->transform()->SetParent(p);
        rootModel.erase(std::find(rootModel.begin(), rootModel.end(), back));
        model.push_back(back->transform());
      }
    }
    if (step % 97 != 0) continue;
    ASSERT_EQ(p->childCount(), static_cast<int>(model.size())) << "step " << step;
    for (std::size_t i = 0; i < model.size(); ++i) {
      ASSERT_EQ(p->GetChild(static_cast<int>(i)), model[i]) << "step " << step << ", child " << i;
      ASSERT_EQ(model[i]->GetSiblingIndex(), static_cast<int>(i));
    }
    ASSERT_EQ(roots(), rootModel) << "step " << step;
  }
}

TEST_F(TransformTest, ReparentingUnderAnInactiveParentDisables) {
  struct Counter : engine::ScriptBehaviour {
    int enables = 0, disables = 0;
    void OnEnable() override { ++enables; }
    void OnDisable() override { ++disables; }
  };
  auto* off = engine::GameObject::Create("off");
  off->SetActive(false);
  auto* go = engine::GameObject::Create("go");
  auto* c = go->AddComponent<Counter>();
  go->transform()->SetParent(off->transform());
  EXPECT_EQ(c->disables, 1);
  EXPECT_FALSE(go->activeInHierarchy());
  go->transform()->SetParent(nullptr);
  // The first enable came from adding the component to an active object, the second from leaving
  // the inactive parent; the object's own active flag was not touched in between.
  EXPECT_EQ(c->enables, 2);
}

}  // namespace
