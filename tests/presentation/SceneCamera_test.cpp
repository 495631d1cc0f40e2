/*
 * Checks the map camera, the grey camera effect, the scene-camera delegate and the light that
 * follows the camera by building small scenes and reading the results back. Calls go both straight
 * to the C++ components and through the Lua function tables, so the two routes are seen to reach
 * the same object. Components that act once a frame need a Frames(1) between the change and the
 * check. What was drawn is read from the render record of the last frame, looked up by the
 * camera's name.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/RenderPass.h"
#include "engine/render/Texture.h"
#include "engine/vcam/VirtualCamera.h"
#include "presentation/MinimapCamera.h"
#include "presentation/SceneCameraDelegate.h"
#include "support/ExpectNear.h"
#include "support/LuaFixture.h"

namespace {

using engine::Vector2;
using engine::Vector3;
using kestra_test::ExpectNear;

class SceneCameraTest : public kestra_test::LuaTest {};

// A map camera 50 above the ground looking down, its right along +x and its up along +z, half height 10,
// over a 512 × 256 map: 25.6 pixels to the unit across and 12.8 up.
TEST_F(SceneCameraTest, MinimapConversionsRoundTripIntoTheCameraPlane) {
  // With no map camera alive yet, the script functions must answer nil or a zero vector, because
  // an error here would break scripts that ask too early.
  Run(R"(
    assert(MiniMapCameraFunction.GetMapTexture() == nil)
    local uv = MiniMapCameraFunction.TransformWorldToUV(Vector3.New(1, 2, 3))
    assert(uv.x == 0 and uv.y == 0)
    assert(MiniMapCameraFunction.TransformUVToWorld(Vector2.New(5, 5)).x == 0)
  )");
  auto* go = engine::GameObject::Create("MiniMapCamera");
  go->transform()->set_position({0, 50, 0});
  go->transform()->set_rotation(engine::math::Euler(90, 0, 0));
  auto* cam = go->AddComponent<engine::Camera>();
  cam->orthographic = true;
  cam->orthographicSize = 10;
  auto* mini = go->AddComponent<MinimapCamera>();
  EXPECT_EQ(MinimapCamera::Instance(), mini);
  EXPECT_FALSE(cam->enabled()) << "only the camera's frame is used";
  EXPECT_EQ(mini->TransformWorldToUV({1, 0, 1}), Vector2(0, 0)) << "no map texture yet";
  engine::Texture2D map(512, 256);
  mini->set_MapTexture(&map);

  // Map coordinates are measured from the middle of the texture, not from a corner. The point 10
  // to the right gives 10 × 512 / 20 = 256, which is the right edge.
  const Vector2 centre = mini->TransformWorldToUV({0, 0, 0});
  EXPECT_NEAR(centre.x, 0, 1e-4f);
  EXPECT_NEAR(centre.y, 0, 1e-4f);
  const Vector2 right = mini->TransformWorldToUV({10, 0, 0});
  EXPECT_NEAR(right.x, 256, 1e-3f);
  EXPECT_NEAR(right.y, 0, 1e-3f);
  const Vector3 points[] = {{3, 0, 4}, {-7.5f, 2, 1}, {100, -3, -40}};
  // The height of a point lies along the viewing axis and is lost, so every point comes back at
  // the camera's own height of 50. The last one lies far outside the map (100 × 25.6 = 2560
  // pixels), which shows that nothing is clamped.
  for (const Vector3& p : points) {
    const Vector2 uv = mini->TransformWorldToUV(p);
    ExpectNear(mini->TransformUVToWorld(uv), {p.x, 50, p.z}, "round trip of " + engine::math::ToString(p));
  }
  // A direction comes back with length 1: the 3 units along +z become (0, 1), with neither the
  // pixel scale nor the camera's position mixed in.
  const Vector2 up = mini->TransformWorldDirToUV({0, 0, 3});
  EXPECT_NEAR(up.x, 0, 1e-5f);
  EXPECT_NEAR(up.y, 1, 1e-5f);
  // Nothing of this direction is left in the map plane, so the result must be zero and not a
  // division by a zero length.
  EXPECT_EQ(mini->TransformWorldDirToUV({0, -1, 0}), Vector2(0, 0)) << "along the viewing axis";
  Run(R"(
    local uv = MiniMapCameraFunction.TransformWorldToUV(Vector3.New(10, 0, 0))
    assert(math.abs(uv.x - 256) < 1e-3, uv.x)
    assert(MiniMapCameraFunction.GetMapTexture() ~= nil)
  )");
  // Destroyed at once, so that the next line already sees the instance cleared, and while the
  // texture on the stack that the component was given is still alive.
  engine::Object::DestroyImmediate(go);
  EXPECT_EQ(MinimapCamera::Instance(), nullptr);
}

// The grey effect keeps its intensity within [0, 1] and draws the camera image through its material once
// a frame while enabled; the scripts reach it through the delegate.
TEST_F(SceneCameraTest, GreyEffectClampsItsIntensityAndBlitsThroughItsMaterial) {
  auto* camObj = engine::GameObject::Create("Main Camera");
  camObj->set_tag("MainCamera");
  camObj->AddComponent<engine::Camera>();
  auto* gray = camObj->AddComponent<CameraGray>();
  gray->materialAssetID = Kestra::AssetID("effects/gray", "Gray");
  gray->SetIntensity(1.7f);
  EXPECT_EQ(gray->intensity, 1);
  EXPECT_EQ(gray->material(), nullptr) << "the asset is missing: no material, looked up again later";
  engine::Shader shader;
  shader.set_name("Hidden/Gray");
  auto material = std::make_unique<engine::Material>(&shader);
  material->set_name("Gray");
  // Set by hand in place of the asset that could not be found. The unique_ptr goes on owning the
  // material, so this reference is reset before the test returns.
  gray->m_material = engine::Ref<engine::Material>(material.get());

  auto* delegateObj = engine::GameObject::Create("SceneCamera");
  auto* delegate = delegateObj->AddComponent<SceneCameraDelegate>();
  delegate->m_gray = engine::Ref<CameraGray>(gray);
  Frames(1);
  EXPECT_EQ(delegate->Camera(), camObj->GetComponent<engine::Camera>()) << "the main camera when none was set";
  Run("SceneCameraDelegateToLua.MakeGray(-0.2); assert(SceneCameraDelegateToLua.GetObj().name == 'SceneCamera')");
  EXPECT_EQ(gray->intensity, 0);
  // The new intensity reaches the material within the call: it is read back before another frame
  // has run.
  Run("SceneCameraDelegateToLua.MakeGray(0.4)");
  EXPECT_FLOAT_EQ(material->GetFloat("_Intensity"), 0.4f);
  Frames(1);
  const engine::CameraRecord* rec = engine::RenderRecord::Of("Main Camera");
  ASSERT_NE(rec, nullptr);
  ASSERT_EQ(rec->blits.size(), 1u);
  const engine::BlitRecord& b = rec->blits[0];
  EXPECT_EQ(b.materialName, "Gray");
  EXPECT_EQ(b.shader, "Hidden/Gray");
  EXPECT_EQ(b.destination.Get(), nullptr) << "to the screen";
  ASSERT_EQ(b.parameters.size(), 1u);
  EXPECT_EQ(b.parameters[0].name, "_Intensity");
  EXPECT_FLOAT_EQ(b.parameters[0].value.x, 0.4f);
  // Switching the effect off leaves the camera rendering. Its record still exists after the next
  // frame, only without a blit.
  Run("SceneCameraDelegateToLua.SetGrayEnable(false)");
  Frames(1);
  EXPECT_TRUE(engine::RenderRecord::Of("Main Camera")->blits.empty());
  // The mask replaces the camera's culling mask as a whole: 1 << 3 is 8, so layer 3 alone is left.
  delegate->setMask(1 << 3);
  EXPECT_EQ(camObj->GetComponent<engine::Camera>()->cullingMask, 1 << 3);
  gray->m_material.Reset();
}

TEST_F(SceneCameraTest, DelegateFindsTheFreeLookCameraAndTheLightTurnsWithTheCamera) {
  Run("assert(SceneCameraDelegateToLua.GetFreeLookObj() == nil and SceneCameraDelegateToLua.GetObj() == nil)");
  auto* delegate = engine::GameObject::Create("SceneCamera")->AddComponent<SceneCameraDelegate>();
  // A failed search returns null and logs the error once for this one call. The failure is not
  // remembered: the same call finds the camera once it has been created.
  EXPECT_EQ(delegate->getMainCamera(), nullptr);
  EXPECT_EQ(log_->Count("SceneCameraDelegate error!!can't get main camera!!!"), 1);
  // The null is not kept here either, so the free-look object made on the next line is found by
  // the script call.
  EXPECT_EQ(delegate->getFreeLookObj(), nullptr);
  auto* fl = engine::GameObject::Create("FreeLook")->AddComponent<engine::FreeLook>();
  Run("assert(SceneCameraDelegateToLua.GetFreeLookObj().name == 'FreeLook')");
  (void)fl;

  auto* camObj = engine::GameObject::Create("Main Camera");
  camObj->set_tag("MainCamera");
  camObj->AddComponent<engine::Camera>();
  EXPECT_EQ(delegate->getMainCamera(), camObj->transform());
  auto* light = engine::GameObject::Create("Sun")->AddComponent<LightFollowCamera>();
  // This is the light's own rotation, to which the camera's yaw is added: 30 + 90 = 120 about y,
  // while the 50 about x stays.
  light->m_LightRotation = {50, 30, 0};
  Frames(1);  // takes the delegate's camera
  camObj->transform()->set_localEulerAngles({0, 90, 0});
  Frames(1);
  ExpectNear(light->transform()->localEulerAngles(), {50, 120, 0}, "turned by the camera's yaw");

  EXPECT_EQ(RenderCamerHolder::GetRenderCamera(), Kestra::AssetID("uimodel/modelcamera.prefab", "ModelCamera"));
  EXPECT_EQ(RenderCamerHolder::assetId.assetName, "ModelCamera");
  // Asked twice because a first failed call must not leave anything behind that changes the second
  // answer.
  EXPECT_EQ(RenderCamerHolder::GetCameraScene(), nullptr) << "no pool";
  EXPECT_EQ(RenderCamerHolder::GetCameraScene(), nullptr);
}

}  // namespace
