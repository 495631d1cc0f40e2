// The editing tools' walking controller on a real baked mesh: finding the camera and the role (an agent made
// on the role's animator), the stick's knob placement and reach, moves relative to the camera's heading with
// the animator's state, the tap's ground point and debug lines, and a role with nothing to walk.
#include "world/SceneEditorMainRoleCon.h"

#include <gtest/gtest.h>


#include "engine/anim/AnimationAssets.h"
#include "engine/anim/Animator.h"
#include "engine/core/Application.h"
#include "engine/core/DebugDraw.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshBuilder.h"
#include "engine/render/Camera.h"
#include "engine/uikit/UICamera.h"
#include "engine/uikit/UIEventListener.h"
#include "support/EngineFixture.h"
#include "world/ArenaNavMesh.h"
#include "support/LogItemCapture.h"

namespace {

using engine::Vector3;

class MainRoleConTest : public kestra_test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    kestra_test::AddArenaNavMesh();
  }
  void TearDown() override {
    engine::NavMesh::RemoveAllNavMeshData();
    uikit::UICamera::currentTouch = nullptr;
    EngineTest::TearDown();
  }
  // A camera 20 above the floor looking straight down, its top towards +z (yaw 0).
  engine::Camera* MakeCamera(float yaw = 0) {
    auto* go = engine::GameObject::Create("Main Camera");
    go->set_tag("MainCamera");
    go->transform()->set_position({-4, 20, 0});
    go->transform()->set_eulerAngles({90, yaw, 0});
    return go->AddComponent<engine::Camera>();
  }
  engine::GameObject* MakeRole() {
    auto* role = engine::GameObject::Create("role");
    role->set_tag("MainRole");
    auto* body = engine::GameObject::Create("body");
    body->transform()->SetParent(role->transform());
    body->transform()->set_position({-4, 0, 0});
    auto* anim = body->AddComponent<engine::Animator>();
    engine::FieldReader reader;
    std::string error;
    controller_ = engine::ParseAnimationAsset(engine::AssetKind::AnimatorController,
                                              R"({"parameters": [{"name": "state", "type": "int"}], "layers": [{"name": "Base", "states": [{"name": "Idle"}]}]})",
                                              reader, error);
    EXPECT_NE(controller_, nullptr) << error;
    anim->set_runtimeAnimatorController(static_cast<engine::RuntimeAnimatorController*>(controller_.get()));
    return body;
  }
  std::unique_ptr<engine::Object> controller_;
  SceneEditorMainRoleCon* MakeController(engine::Transform*& knob, uikit::UIEventListener*& listener) {
    auto* stick = engine::GameObject::Create("stick");
    listener = stick->AddComponent<uikit::UIEventListener>();
    knob = engine::GameObject::Create("knob")->transform();
    auto* root = engine::GameObject::Create("UIRoot");
    root->transform()->set_localScale({0.5f, 0.5f, 0.5f});
    auto* go = engine::GameObject::Create("controller");
    go->SetActive(false);
    auto* con = go->AddComponent<SceneEditorMainRoleCon>();
    con->m_Listener = listener;
    con->m_StickShow = knob;
    con->m_Root = root->transform();
    go->SetActive(true);
    return con;
  }
};

TEST_F(MainRoleConTest, TheStickWalksTheRoleRelativeToTheCamera) {
  MakeCamera(90);  // heading +x: the stick's up walks along +x
  engine::GameObject* body = MakeRole();
  engine::Transform* knob = nullptr;
  uikit::UIEventListener* listener = nullptr;
  SceneEditorMainRoleCon* con = MakeController(knob, listener);
  ASSERT_TRUE(con->m_MainRole) << "an agent was put on the role's animator";
  EXPECT_EQ(con->m_MainRole->gameObject(), body);
  EXPECT_EQ(con->m_MainRole->speed, 10);
  Frames(1);
  EXPECT_EQ(engine::Application::targetFrameRate, 30);
  ASSERT_TRUE(con->m_mainRoleAnim);

  // Press at the screen's centre plus (0, 600) pixels: with the root's scale 0.5 the knob would be 300 up,
  // and is pulled back to 100.
  uikit::MouseOrTouch touch;
  touch.pos = {engine::Screen::width() / 2.0f, engine::Screen::height() / 2.0f + 600};
  uikit::UICamera::currentTouch = &touch;
  listener->OnPress(true);
  EXPECT_EQ(knob->localPosition(), Vector3(0, 100, 0));
  const Vector3 before = body->transform()->position();
  Frames(5);
  const Vector3 after = body->transform()->position();
  EXPECT_GT(after.x - before.x, 0.5f) << "along the camera's heading";
  EXPECT_NEAR(after.z, before.z, 0.05f);
  EXPECT_TRUE(con->isMove);
  EXPECT_EQ(con->m_mainRoleAnim->GetInteger("state"), 1);

  // A drag within the dead zone, then the release: the knob goes home and the role stops.
  touch.pos = {engine::Screen::width() / 2.0f + 8, engine::Screen::height() / 2.0f};
  listener->OnDrag({8, 0});
  EXPECT_EQ(knob->localPosition(), Vector3(4, 0, 0));
  Frames(1);
  EXPECT_FALSE(con->isMove);
  listener->OnPress(false);
  EXPECT_EQ(knob->localPosition(), Vector3(0, 0, 0));
  Frames(1);
  EXPECT_EQ(con->m_mainRoleAnim->GetInteger("state"), 0);
}

TEST_F(MainRoleConTest, ATapFindsTheGroundUnderThePointerAndDrawsIt) {
  MakeCamera();
  MakeRole();
  engine::Transform* knob = nullptr;
  uikit::UIEventListener* listener = nullptr;
  SceneEditorMainRoleCon* con = MakeController(knob, listener);
  con->height = 3;  // the first guess plane: within 10 of the floor
  Frames(1);
  engine::Input::FeedMousePosition({engine::Screen::width() / 2.0f, engine::Screen::height() / 2.0f});
  engine::Input::FeedMouseButton(0, true);
  Frames(1);
  EXPECT_NEAR(con->touchPos.x, -4, 1e-3) << "straight below the camera";
  EXPECT_NEAR(con->touchPos.y, 0, 0.3f) << "on the floor's surface";
  const auto lines = engine::DebugDraw::Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].color, engine::Color::green());
  EXPECT_NEAR(glm::length(lines[0].end - lines[0].start), 100, 1e-3);
  EXPECT_EQ(lines[1].color, engine::Color::red());
  EXPECT_EQ(lines[1].start.y, 100);
  EXPECT_EQ(lines[1].end.y, -100);
  engine::Input::FeedMouseButton(0, false);
  Frames(1);
  EXPECT_EQ(engine::DebugDraw::Lines().size(), 2u) << "the last tap stays drawn, once";
}

TEST_F(MainRoleConTest, NothingToWalkIsReportedOnceAndDoesNothing) {
  MakeCamera();
  auto* role = engine::GameObject::Create("role");
  role->set_tag("MainRole");  // neither an agent nor an animator under it
  kestra_test::ScopedLogItemCapture items;
  engine::Transform* knob = nullptr;
  uikit::UIEventListener* listener = nullptr;
  SceneEditorMainRoleCon* con = MakeController(knob, listener);
  EXPECT_EQ(items->Count("SceneEditorMainRoleCon", Kestra::LogSeverity::Error, "no navigation agent"), 1);
  Frames(3);
  EXPECT_FALSE(con->m_MainRole);
  EXPECT_EQ(items->Count("SceneEditorMainRoleCon", Kestra::LogSeverity::Error, "no navigation agent"), 1);
  EXPECT_TRUE(listener->onPress.empty()) << "no handlers for a stick with nothing to move";
}

}  // namespace
