/*
 * Tests that a follower copies position, rotation and scale from a target, each under its own
 * switch. The fixture binds a follower at height 7 to a target at the origin, whose script can
 * step it in Update. The tests change switches, offsets or the target, run frames and compare
 * transforms; the last one builds its own followers and checks what waking sets up.
 */
#include "script/TransformByTarget.h"

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/math/Math.h"
#include "NearVector.h"
#include "support/EngineFixture.h"

namespace {

using kestra_test::ExpectNear;
using DorvFramework::TransformByTarget;
using engine::GameObject;
using engine::Vector3;

// Moves its object every frame in Update, before any late update.
class Walker : public engine::ScriptBehaviour {
 public:
  Vector3 step{0, 0, 0};
  void Update() override { transform()->set_position(transform()->position() + step); }
};


class TransformByTargetTest : public kestra_test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    target = GameObject::Create("Target");
    walker = target->AddComponent<Walker>();
    GameObject* go = GameObject::Create("Follower");
    go->transform()->set_position({0, 7, 0});
    follower = go->AddComponent<TransformByTarget>();
    follower->SetTarget(target->transform());
  }
  Vector3 Own() const { return follower->transform()->position(); }

  GameObject* target = nullptr;
  Walker* walker = nullptr;
  TransformByTarget* follower = nullptr;
};

TEST_F(TransformByTargetTest, CopiesTheSwitchedAxesPlusOffsetAfterTheTargetMoved) {
  target->transform()->set_position({1, 2, 3});
  follower->SetSyncPositionY(false);
  follower->SetPositionOffset({10, 10, 10});
  // In the first frame the target steps from (1, 2, 3) to (2, 3, 4), and the offset makes (12, 13,
  // 14), of which Y is not taken. A follower that read the target before its Update would end at
  // 11 and 13.
  walker->step = {1, 1, 1};
  Frames(1);
  ExpectNear(Own(), {12, 7, 14}, "X and Z follow the target moved this frame; the height stays");
  follower->SetSyncPosition(false);
  Frames(1);
  ExpectNear(Own(), {12, 7, 14}, "position switch off");
  // The target kept stepping while the switch was off and reaches (4, 5, 6) in the third frame, so
  // 10 more on each axis gives (14, 15, 16).
  follower->SetSyncPosition(true);
  follower->SetSyncPositionY(true);
  Frames(1);
  ExpectNear(Own(), {14, 15, 16}, "all axes");
}

TEST_F(TransformByTargetTest, MovesBelowThePrecisionAreNotWritten) {
  follower->SetSyncPositionPrecision(0.5f);
  EXPECT_FLOAT_EQ(follower->sqrSyncPositionPrecision, 0.25f);
  Frames(1);
  ExpectNear(Own(), {0, 0, 0}, "7 units off: moves");
  // The gap is measured from where the follower stands, so small moves add up: 0.3 is too little,
  // 0.3 more makes 0.6 and is written, 0.49 more is held back (0.2401 against 0.25), and 0.5 more
  // makes a gap of 0.99, written as 1.59.
  struct Case {
    float move;
    Vector3 after;
  } cases[] = {{0.3f, {0, 0, 0}}, {0.3f, {0.6f, 0, 0}}, {0.49f, {0.6f, 0, 0}}, {0.5f, {1.59f, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.move);
    target->transform()->set_position(target->transform()->position() + Vector3{c.move, 0, 0});
    Frames(1);
    ExpectNear(Own(), c.after, "");
  }
}

TEST_F(TransformByTargetTest, RotationWithOffsetAndScaleFollowWhenSwitchedOn) {
  target->transform()->set_eulerAngles({0, 30, 0});
  target->transform()->set_localScale({2, 3, 4});
  Frames(1);
  ExpectNear(follower->transform()->eulerAngles(), {0, 0, 0}, "rotation off by default");
  ExpectNear(follower->transform()->localScale(), {1, 1, 1}, "scale off by default");
  follower->SetSyncRotation(true);
  follower->rotOffset = {0, 15, 0};
  follower->SetSyncScale(true);
  Frames(1);
  ExpectNear(follower->transform()->eulerAngles(), {0, 45, 0}, "rotation");
  ExpectNear(follower->transform()->localScale(), {2, 3, 4}, "scale");
  engine::Object::DestroyImmediate(target);
  Frames(1);
  ExpectNear(Own(), {0, 0, 0}, "a destroyed target: the follower stays");
}

TEST_F(TransformByTargetTest, FindTypeTakesTheMainCameraWhenItWakes) {
  auto make = [](TransformByTarget::FindType type) {
    GameObject* go = GameObject::Create("Follower");
    // The object is inactive while the fields are set, because waking, brought about by
    // SetActive(true), is when they are used.
    go->SetActive(false);
    auto* f = go->AddComponent<TransformByTarget>();
    f->findType = type;
    f->syncPositionPrecision = 2;
    go->SetActive(true);
    return f;
  };
  EXPECT_EQ(make(TransformByTarget::FindType::MainCamera)->target.Get(), nullptr) << "no tagged object";
  GameObject* cam = GameObject::Create("Camera");
  cam->set_tag("MainCamera");
  auto* found = make(TransformByTarget::FindType::MainCamera);
  EXPECT_EQ(found->target.Get(), cam->transform());
  EXPECT_FLOAT_EQ(found->sqrSyncPositionPrecision, 4) << "the squared precision is set on waking";
  EXPECT_EQ(make(TransformByTarget::FindType::None)->target.Get(), nullptr);
}

}  // namespace
