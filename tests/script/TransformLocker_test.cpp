/*
 * Tests a component that puts an object's position, angles and scale back to set values each
 * frame, in world space, in local space or not at all. One test pushes a child away before every
 * frame and looks where it ends up; the other changes the locked angles through the helper
 * function.
 */
#include "script/TransformLocker.h"

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "NearVector.h"
#include "support/EngineFixture.h"

namespace {

using kestra_test::ExpectNear;
using DorvFramework::TransformLocker;
using engine::Vector3;
using Type = TransformLocker::Type;

class TransformLockerTest : public kestra_test::EngineTest {};


// A locked child of a moved and turned parent, pushed away before every frame: each frame puts back what
// is locked, in the space of its lock, and leaves the rest.
TEST_F(TransformLockerTest, EachFrameRestoresWhatIsLockedInItsSpace) {
  struct Case {
    Type type;
    // Scale has a plain on-off lock without a space, so one case turns it on and the others show
    // it off.
    bool scale;
  } cases[] = {{Type::World, true}, {Type::Local, false}, {Type::None, false}};
  // The pushes are made in world space in all three cases, whatever the space of the lock.
  const Vector3 lockedPos{1, 2, 3}, lockedEuler{0, 40, 0}, pushedPos{15, 0, 0}, pushedEuler{0, 100, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    auto* parent = engine::GameObject::Create("Parent");
    parent->transform()->set_position({10, 0, 0});
    parent->transform()->set_eulerAngles({0, 90, 0});
    auto* go = engine::GameObject::Create("Locked");
    go->transform()->SetParent(parent->transform(), false);
    auto* lock = go->AddComponent<TransformLocker>();
    lock->lockPosition = c.type;
    lock->lockEulerAngles = c.type;
    lock->position = lockedPos;
    lock->eulerAngles = lockedEuler;
    lock->lockScale = c.scale;
    lock->scale = {2, 2, 2};
    // Three rounds, since a lock that acted only once would pass a single frame.
    for (int i = 0; i < 3; ++i) {
      go->transform()->set_position(pushedPos);
      go->transform()->set_eulerAngles(pushedEuler);
      go->transform()->set_localScale({5, 5, 5});
      Frames(1);
    }
    engine::Transform* t = go->transform();
    switch (c.type) {
      case Type::World:
        ExpectNear(t->position(), lockedPos, "world position");
        ExpectNear(t->eulerAngles(), lockedEuler, "world angles");
        break;
      case Type::Local:
        ExpectNear(t->localPosition(), lockedPos, "local position");
        ExpectNear(t->localEulerAngles(), lockedEuler, "local angles");
        // The parent's quarter turn about Y takes local (1, 2, 3) to (3, 2, -1), and its position
        // adds 10 on X.
        ExpectNear(t->position(), {13, 2, -1}, "under the parent");
        break;
      case Type::None:
        ExpectNear(t->position(), pushedPos, "position left alone");
        ExpectNear(t->eulerAngles(), pushedEuler, "angles left alone");
        break;
    }
    ExpectNear(t->localScale(), c.scale ? Vector3{2, 2, 2} : Vector3{5, 5, 5}, "scale");
    engine::Object::DestroyImmediate(parent);
  }
}

TEST_F(TransformLockerTest, SetEulerAnglesChangesTheLockedAngles) {
  auto* lock = engine::GameObject::Create("Locked")->AddComponent<TransformLocker>();
  lock->lockEulerAngles = Type::World;
  DorvFramework::TransformLockerFunction::SetEulerAngles(lock, {0, 0, 30});
  // A null locker is accepted and changes nothing: the angles below are still 30, not 60.
  DorvFramework::TransformLockerFunction::SetEulerAngles(nullptr, {0, 0, 60});
  Frames(1);
  ExpectNear(lock->transform()->eulerAngles(), {0, 0, 30}, "angles");
}

}  // namespace
