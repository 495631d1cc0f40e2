#include <gtest/gtest.h>

#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/uikit/UICamera.h"
#include "engine/uikit/UIWidget.h"
#include "support/EngineFixture.h"

namespace {

using uikit::UICamera;

class UIHitTest : public kestra_test::EngineTest {
 protected:
  engine::GameObject* Widget(const char* name, engine::Vector3 pos, int w, int h, int depth) {
    auto* go = engine::GameObject::Create(name);
    go->transform()->set_position(pos);
    auto* widget = go->AddComponent<uikit::UITexture>();
    widget->width = w;
    widget->height = h;
    widget->depth = depth;
    return go;
  }
};

// Without a UI camera widget positions are screen pixels; the topmost widget under the point answers.
TEST_F(UIHitTest, TopmostEnabledWidgetUnderThePointAnswers) {
  auto* back = Widget("back", {100, 100, 0}, 200, 100, 0);
  auto* front = Widget("front", {150, 100, 0}, 50, 50, 5);
  EXPECT_EQ(UICamera::Raycast({20, 100}), back);
  EXPECT_EQ(UICamera::Raycast({150, 110}), front);
  EXPECT_EQ(UICamera::Raycast({100, 151}), nullptr) << "just above the back widget";
  EXPECT_FALSE(UICamera::IsOverUI({500, 500}));
  front->GetComponent<uikit::UIWidget>()->set_enabled(false);
  EXPECT_EQ(UICamera::Raycast({150, 110}), back);
  back->SetActive(false);
  EXPECT_FALSE(UICamera::IsOverUI({150, 110}));
  engine::Object::DestroyImmediate(back);
  EXPECT_FALSE(UICamera::IsOverUI({20, 100}));
}

// With a UI camera the widget's box goes through that camera: an orthographic camera of half height 1 on
// a 1280x720 screen draws 360 pixels to the unit.
TEST_F(UIHitTest, WidgetBoxesGoThroughTheUICamera) {
  engine::Screen::Configure(1280, 720, 160);
  auto* cam = engine::GameObject::Create("UI Camera");
  cam->transform()->set_position({0, 0, -10});
  auto* camera = cam->AddComponent<engine::Camera>();
  camera->orthographic = true;
  camera->orthographicSize = 1;
  cam->AddComponent<UICamera>();
  auto* w = Widget("w", {0, 0, 0}, 1, 1, 0);  // 360 × 360 pixels about the screen's centre
  EXPECT_EQ(UICamera::Raycast({640 + 179, 360 - 179}), w);
  EXPECT_EQ(UICamera::Raycast({640 + 181, 360}), nullptr);
}

}  // namespace
