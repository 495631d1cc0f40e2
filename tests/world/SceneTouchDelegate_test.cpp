#include <gtest/gtest.h>

#include <sstream>

#include "InputScript.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/uikit/UICamera.h"
#include "support/LuaFixture.h"
#include "ui/PanelManager.h"
#include "world/SceneDataHolder.h"
#include "world/SceneTouchDelegate.h"

namespace {

using Velk::SceneTouchDelegate;

// An orthographic main camera at z = -10 looking along +z, 100 pixels to the world unit, the screen's
// centre (640, 360) on the world's origin. A wall on the scene collider layer whose face is the plane
// z = 0 for x in [-5, 5]: the pointer at the centre hits exactly the origin, past x = 5 (pixel 1140) it
// hits nothing. The scripts' three callbacks record each event with its frame.
class SceneTouchTest : public kestra_test::LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
    engine::Screen::Configure(1280, 720, 160);
    engine::Input::Reset();
    uikit::UICamera::Reset();
    SceneTouchDelegate& t = SceneTouchDelegate::Singleton();
    t.m_IsTouch = false;
    t.m_RootName.clear();
    t.m_CurrentMoveFrame = 0;
    t.touchedObject.Reset();

    auto* cam = engine::GameObject::Create("Main Camera");
    cam->set_tag("MainCamera");
    cam->transform()->set_position({0, 0, -10});
    auto* camera = cam->AddComponent<engine::Camera>();
    camera->orthographic = true;
    camera->orthographicSize = 3.6f;
    wall_ = engine::GameObject::Create("Wall");
    wall_->set_layer(13);
    auto* box = wall_->AddComponent<engine::BoxCollider>();
    box->set_size({10, 100, 1});
    box->set_center({0, 0, 0.5f});
    // In front of the wall but on a layer the touch rays do not take.
    auto* screen = engine::GameObject::Create("Glass");
    screen->transform()->set_position({0, 0, -5});
    screen->AddComponent<engine::BoxCollider>()->set_size({100, 100, 0.1f});
    holder_ = engine::GameObject::Create("SceneData");
    holder_->AddComponent<Velk::SceneDataHolder>();

    Run(R"(
      events, touchBase = {}, 0
      local function record(kind)
        return function(p)
          events[#events + 1] = string.format("%s %d %.2f %.2f %.2f", kind, Time.frameCount - touchBase, p.x, p.y, p.z)
        end
      end
      touch = Velk.SceneTouchDelegate.Singleton()
      Velk.SceneTouchDelegate.RegisterLuaEvent(record("up"), record("down"), record("move"))
    )");
    hook_ = eng().AddFrameStartHook([this] {
      auto range = script_.equal_range(engine::Time::frameCount() - base_);
      for (auto it = range.first; it != range.second; ++it) kestra_host::ApplyInputEvent(it->second);
    });
  }
  void TearDown() override {
    eng().RemoveFrameStartHook(hook_);
    Run("Velk.SceneTouchDelegate.RegisterLuaEvent(nil, nil, nil)");
    engine::Input::Reset();
    uikit::UICamera::Reset();
    LuaTest::TearDown();
  }

  // Plays an input script for frames frames (its frame k is the k-th of them), the scripts calling Update
  // once a frame; returns the events as "kind frame x y z", one a line, with frames counted the same way.
  std::string Play(const std::string& script, int frames) {
    base_ = engine::Time::frameCount();
    Run("touchBase = " + std::to_string(base_));
    script_.clear();
    std::istringstream in(script);
    std::string error;
    EXPECT_TRUE(kestra_host::ParseInputScript(in, "touch.txt", script_, error)) << error;
    for (int i = 0; i < frames; ++i) {
      Frames(1);
      Run("touch:Update()");
    }
    Run("result = table.concat(events, '\\n') events = {}");
    lua_getglobal(state_->L(), "result");
    std::string out = lua_tostring(state_->L(), -1);
    lua_pop(state_->L(), 1);
    return out;
  }

  engine::GameObject* wall_ = nullptr;
  engine::GameObject* holder_ = nullptr;
  kestra_host::InputScript script_;
  long long base_ = 0;
  int hook_ = 0;
};

TEST_F(SceneTouchTest, PressHoldAndReleaseAtTheOriginIsOneTouch) {
  EXPECT_EQ(Play("1 mouse 0 down 640 360\n"
                 "40 mouse 0 up\n",
                 45),
            "down 1 0.00 0.00 0.00\n"
            "up 40 0.00 0.00 0.00");
  EXPECT_FALSE(SceneTouchDelegate::Singleton().m_IsTouch);
  EXPECT_EQ(SceneTouchDelegate::GetTouchObjectToLua(), wall_);
}

// Moves are looked at every 8th frame of a held touch and sent from 2 units on.
TEST_F(SceneTouchTest, DragOf1Point9UnitsSendsNothingAnd2UnitsOneMove) {
  EXPECT_EQ(Play("1 mouse 0 down 640 360\n"
                 "3 move 830 360\n",  // 1.9 units to the right
                 60),
            "down 1 0.00 0.00 0.00");
  // Checks ran on frames 9, 17, ... 57; the next is 8 frames on, the 5th frame of this play.
  EXPECT_EQ(Play("1 move 840 360\n", 6), "move 5 2.00 0.00 0.00");
  EXPECT_EQ(Play("1 move 1040 360\n"  // 4 units: 2 from the last move
                 "8 mouse 0 up 1040 360\n",
                 10),
            "move 7 4.00 0.00 0.00\n"
            "up 8 4.00 0.00 0.00");
}

TEST_F(SceneTouchTest, ReleaseOverEmptySpaceEndsTheTouchWithTheZeroPoint) {
  EXPECT_EQ(Play("1 mouse 0 down 740 360\n"
                 "4 mouse 0 up 1200 360\n"  // past the wall's edge: the ray misses
                 "6 mouse 0 down 740 360\n"
                 "7 mouse 0 up\n",
                 10),
            "down 1 1.00 0.00 0.00\n"
            "up 4 0.00 0.00 0.00\n"
            "down 6 1.00 0.00 0.00\n"
            "up 7 1.00 0.00 0.00");
  EXPECT_FALSE(SceneTouchDelegate::Singleton().m_IsTouch);
  // A press over empty space starts nothing, but the object under the pointer is still updated.
  EXPECT_EQ(Play("1 mouse 0 down 1200 360\n"
                 "2 mouse 0 up\n",
                 3),
            "");
  EXPECT_FALSE(SceneTouchDelegate::Singleton().m_IsTouch);
  EXPECT_EQ(SceneTouchDelegate::Singleton().TouchedObject(), nullptr);
}

TEST_F(SceneTouchTest, FirstTouchCountsAsThePointer) {
  EXPECT_EQ(Play("1 touch 0 began 640 460\n"
                 "2 touch 0 stationary 640 460\n"
                 "3 touch 0 ended 640 460\n",
                 5),
            "down 1 0.00 1.00 0.00\n"
            "up 3 0.00 1.00 0.00");
}

TEST_F(SceneTouchTest, PressOnAWidgetIsNoSceneTouchButOnTheBareRootItIs) {
  // The UI as the panel manager knows it: the root above the UI camera.
  auto* root = engine::GameObject::Create("UI Root");
  auto* uiCam = engine::GameObject::Create("Camera");
  uiCam->set_tag("GuiCamera");
  uiCam->transform()->SetParent(root->transform(), false);
  auto* button = engine::GameObject::Create("Button");
  button->transform()->SetParent(uiCam->transform(), false);
  engine::GameObject::Create("Panels")->AddComponent<Velk::PanelManager>();

  uikit::UICamera::SetHoveredObject(button);
  EXPECT_EQ(Play("1 mouse 0 down 640 360\n"
                 "2 mouse 0 up\n",
                 4),
            "");
  uikit::UICamera::SetHoveredObject(root);
  EXPECT_EQ(Play("1 mouse 0 down 640 360\n"
                 "2 mouse 0 up\n",
                 3),
            "down 1 0.00 0.00 0.00\n"
            "up 2 0.00 0.00 0.00");
}

TEST_F(SceneTouchTest, NoSceneDataHolderNoTouch) {
  engine::Object::DestroyImmediate(holder_);
  EXPECT_EQ(Play("1 mouse 0 down 640 360\n"
                 "2 mouse 0 up\n",
                 4),
            "");
  EXPECT_EQ(SceneTouchDelegate::GetTouchObjectToLua(), nullptr);
}

// The layer mask decides what the rays take: with the default layers the glass in front is ignored.
TEST_F(SceneTouchTest, LayerMaskChoosesTheColliders) {
  Run("touch.TouchLayerMask = 1");  // the default layer only: the glass at z = -5
  EXPECT_EQ(Play("1 mouse 0 down 640 360\n"
                 "2 mouse 0 up\n",
                 4),
            "down 1 0.00 0.00 -5.05\n"
            "up 2 0.00 0.00 -5.05");
  Run("touch.TouchLayerMask = 24576");
}

}  // namespace
