/*
 * Builds one tagged camera and one box with a shared material, publishes the box as the Lua global
 * "box", and runs the Lua cases against them. A render on demand afterwards then shows that what
 * the scripts set reached the pass record.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderPass.h"
#include "engine/render/Renderer.h"
#include "support/LuaFixture.h"

namespace {

class RenderBindingTest : public kestra_test::LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
    engine::Screen::Configure(1280, 720, 160);
    engine::GameObject* cam = engine::GameObject::Create("cam");
    cam->set_tag("MainCamera");
    cam->transform()->set_position({0, 0, -10});
    camera_ = cam->AddComponent<engine::Camera>();
    stone_.set_name("stone");
    box_ = engine::GameObject::Create("box")->AddComponent<engine::MeshRenderer>();
    box_->set_sharedMaterial(&stone_);
    engine::LuaValue<engine::Renderer*>::Push(state_->L(), box_);
    lua_setglobal(state_->L(), "box");
  }
  engine::Camera* camera_ = nullptr;
  engine::Material stone_;
  engine::MeshRenderer* box_ = nullptr;
};

TEST_F(RenderBindingTest, LuaAssertsCoverCamerasRenderersAndBlocks) {
  // Five Lua cases must run; the checks below read the state they leave behind on the camera and
  // the box.
  EXPECT_EQ(RunCases("render_face_test"), 5);
  // What the scripts set is what the pass reads (the cases run in any order: render once more after all).
  camera_->Render();
  const engine::CameraRecord* rec = engine::RenderRecord::Of(camera_);
  ASSERT_NE(rec, nullptr);
  EXPECT_TRUE(rec->onDemand);
  EXPECT_TRUE(rec->fog);
  ASSERT_EQ(rec->draws.size(), 1u);
  EXPECT_EQ(rec->draws[0].materialName, "stone (Instance)");
  EXPECT_EQ(rec->draws[0].renderQueue, 3000);
  EXPECT_EQ(rec->draws[0].keywords, std::vector<std::string>{"WET"});
  // The draw used "stone (Instance)", the box's own copy, so the shared stone_ must still read 0
  // for _Gloss.
  EXPECT_FLOAT_EQ(stone_.GetFloat("_Gloss"), 0);
}

}  // namespace
