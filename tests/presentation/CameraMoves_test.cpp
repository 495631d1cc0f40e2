/*
 * Runs the scripted motions on small object trees and checks where things are after a known number
 * of frames. The shake and the two arc moves are components that advance with the played frames,
 * while the role follower is a plain object whose update the test calls itself. Moves are mostly
 * started from Lua, with onArrive as the finish callback, and the tests count its calls to prove
 * that an arrival is reported once. A frame is 0.25 s, so one second is four frames.
 */
#include "presentation/CameraMoves.h"

#include <gtest/gtest.h>

#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "support/ExpectNear.h"
#include "support/LuaFixture.h"

namespace {

using engine::Vector3;
using kestra_test::ExpectNear;

// Frames of a quarter second.
class CameraMovesTest : public kestra_test::LuaTest {
 protected:
  // Defines the counter and callback afresh for each test, after the base set-up has made the Lua
  // state available.
  void SetUp() override {
    LuaTest::SetUp();
    clock().set_step(0.25);
    Run("arrived = 0; function onArrive() arrived = arrived + 1 end");
  }
  // Reads the Lua counter through the stack and pops it again, leaving the stack as it was.
  int Arrived() {
    lua_State* L = state_->L();
    lua_getglobal(L, "arrived");
    const int n = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 1);
    return n;
  }
};

TEST_F(CameraMovesTest, ShakeMovesTheObjectAndPutsItBack) {
  auto* go = engine::GameObject::Create("Cam");
  go->transform()->set_localPosition({1, 2, 3});
  CameraShake* s = CameraShake::Get(go);
  EXPECT_EQ(CameraShake::Get(go), s) << "one shake component per object";
  s->Shake(1, 0);
  Frames(2);
  ExpectNear(go->transform()->localPosition(), {1, 2, 3}, "intensity 0 moves nothing");
  // Five frames make 1.25 s, past the one-second shake.
  Frames(3);
  EXPECT_LE(s->leftShakeTime, 0);
  // A fixed seed makes the random displacement repeatable, so the distance check below cannot fail
  // by chance.
  engine::Random::InitState(7);
  s->Shake(1, 0.5f);
  Frames(2);
  EXPECT_GT(glm::distance(go->transform()->localPosition(), Vector3(1, 2, 3)), 1e-4f);
  // Comes 0.5 s into the first shake. Three frames later 0.25 s must be left, whereas the first
  // timer would have run out. Taking the shaken position as the new start would leave the object
  // displaced at the end.
  s->Shake(1, 0.5f);  // again during the shake: the timer restarts, the start position stays
  Frames(3);
  EXPECT_GT(s->leftShakeTime, 0);
  Frames(1);
  ExpectNear(go->transform()->localPosition(), {1, 2, 3}, "back at the start after the time");
}

TEST_F(CameraMovesTest, CameraMoveArcsTheParentToItsDestinationAndReports) {
  auto* rig = engine::GameObject::Create("Rig");
  auto* cam = engine::GameObject::Create("Cam");
  // The component sits on the parent, so the camera is carried along by the rig's motion.
  cam->transform()->SetParent(rig->transform(), false);
  auto* move = rig->AddComponent<CameraMove>();
  // f1 < f2: to + 0.8 × offset, over 2 s.
  Run(R"(
    move = GameObject.Find("Rig"):GetComponent("CameraMove")
    CameraMoveFunction.ChangeFieldOfView(move, GameObject.Find("Cam"), 1, 2, 1, Vector3.New(10, 0, 0), Vector3.New(0, 0, 5))
    CameraMoveFunction.SetMoveFinishCallback(move, onArrive)
    CameraMoveFunction.StartChange(move)
    CameraMoveFunction.StartChange(nil)
  )");
  // (10, 0, 0) + 0.8 × (0, 0, 5) = (10, 0, 4).
  ExpectNear(move->m_TargetTo, {10, 0, 4}, "destination");
  EXPECT_EQ(move->frameSpeed, 2);
  Frames(4);
  EXPECT_TRUE(move->isMove);
  EXPECT_GT(glm::distance(rig->transform()->position(), Vector3(10, 0, 4)), 0.01f) << "still on the way after 1 s";
  Frames(6);  // the arc ends 2 s after the start; the frame after sees the arrival
  ExpectNear(rig->transform()->position(), {10, 0, 4}, "arrived");
  EXPECT_FALSE(move->isMove);
  EXPECT_EQ(Arrived(), 1);
  EXPECT_FALSE(static_cast<bool>(move->func)) << "the callback is used once";

  // f1 = f2: one step and no report (f1 >= f2: to + offset over 1 s).
  rig->transform()->set_position({0, 0, 0});
  move->ChangeFieldOfView(cam->transform(), 3, 3, true, {0, 0, 8}, {0, 2, 0});
  ExpectNear(move->m_TargetTo, {0, 2, 8}, "destination");
  // The callback has to be set again because the first arrival used it up.
  Run("CameraMoveFunction.SetMoveFinishCallback(move, onArrive); CameraMoveFunction.StartChange(move)");
  Frames(1);
  EXPECT_FALSE(move->isMove);
  const Vector3 after = rig->transform()->position();
  EXPECT_GT(glm::length(after), 0.01f) << "it made its step";
  // With the step already made this is more than the one-second duration, so a move still running
  // would have shown.
  Frames(4);
  ExpectNear(rig->transform()->position(), after, "and no more");
  EXPECT_EQ(Arrived(), 1);
  // This move never reported, so nothing has released the callback; it is let go here while the
  // Lua state still exists.
  move->func.Reset();
}

// The move ends on the distance to its target (not on the difference of the two distances from the
// parent's origin, which here is already below the limit), and its time runs from SetPos.
TEST_F(CameraMovesTest, CurverMoveArcsToItsTargetFromTheTimeItWasAsked) {
  auto* parent = engine::GameObject::Create("Parent");
  auto* obj = engine::GameObject::Create("Coin");
  auto* target = engine::GameObject::Create("Bag");
  obj->transform()->SetParent(parent->transform(), false);
  target->transform()->SetParent(parent->transform(), false);
  target->transform()->set_localPosition({30, 0, 0});
  auto* move = obj->AddComponent<CurverMove>();
  // The move below lasts 1 s, so if its time were counted from waking it would be over at once.
  Frames(8);  // two seconds after it woke
  // Equal limits take the chance out of the random bend. Time and range are set before SetPos,
  // which fixes the bend and starts the move. The call with nil must not disturb it.
  Run(R"(
    local move = GameObject.Find("Coin"):GetComponent("CurverMove")
    CurverMoveFunction.SetTime(move, 1)
    CurverMoveFunction.SetRandY(move, Vector2.New(2, 2))
    CurverMoveFunction.SetPos(move, GameObject.Find("Bag"), onArrive)
    CurverMoveFunction.SetPos(nil, GameObject.Find("Bag"), onArrive)
  )");
  // Halfway between 0 and 30 in x and lowered by 2 in y; checked before any frame is played, so
  // SetPos itself has worked it out.
  ExpectNear(move->center, {15, -2, 0}, "the bend");
  Frames(1);
  EXPECT_TRUE(move->startMove);
  EXPECT_GT(glm::distance(obj->transform()->localPosition(), Vector3(30, 0, 0)), 10.0f) << "a quarter of the way";
  EXPECT_EQ(Arrived(), 0);
  Frames(4);
  EXPECT_FALSE(move->startMove);
  // Arrival means being within the finish distance, not exactly on the target.
  EXPECT_LE(glm::distance(obj->transform()->localPosition(), Vector3(30, 0, 0)), CurverMove::kFinishDistance);
  EXPECT_EQ(Arrived(), 1);
  Frames(2);
  EXPECT_EQ(Arrived(), 1);
  // Without a target no move may start.
  move->SetPos(nullptr, {});
  EXPECT_FALSE(move->startMove);
  move->func.Reset();
}

TEST_F(CameraMovesTest, FollowRoleCameraKeepsItsOffsetWhenTheRoleMoves) {
  auto* cam = engine::GameObject::Create("Cam");
  auto* role = engine::GameObject::Create("Role");
  role->transform()->set_position({1, 0, 0});
  FollowRoleCamera follow(cam->transform(), role->transform(), {0, 5, -5});
  follow.update();
  ExpectNear(cam->transform()->position(), {1, 5, -5}, "placed");
  // Displaces the camera by hand to show that update acts on a change of the role's position, not
  // on the camera's own place.
  cam->transform()->set_position({9, 9, 9});
  follow.update();
  ExpectNear(cam->transform()->position(), {9, 9, 9}, "the role did not move: neither does the camera");
  role->transform()->set_position({2, 0, 0});
  follow.m_RorationNeed = true;
  // A yaw of 90 degrees turns forward from +z to +x. The offset is not turned with it: the camera
  // still lands at (2, 0, 0) + (0, 5, -5).
  follow.m_TargetRoration = engine::math::Euler(0, 90, 0);
  follow.update();
  ExpectNear(cam->transform()->position(), {2, 5, -5}, "followed");
  ExpectNear(cam->transform()->forward(), {1, 0, 0}, "turned");
  EXPECT_EQ(follow.offset(), Vector3(0, 5, -5));
}

}  // namespace
