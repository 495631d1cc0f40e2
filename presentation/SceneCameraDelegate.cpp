/*
 * Gives game code and scripts one route to the scene camera and its grey effect, and resolves what
 * it needs late. The camera, the free-look object, the grey material and the model scene are
 * looked up when first wanted and then kept in references; a failed lookup leaves the reference
 * empty, so the next request tries again. The script functions forward to the delegate singleton,
 * and the light takes its camera from there too.
 */
#include "presentation/SceneCameraDelegate.h"

#include "assets/AssetIDField.h"
#include "assets/AssetManager.h"
#include "assets/GameObjectPool.h"
#include "engine/core/Debug.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/RenderPass.h"
#include "engine/vcam/VirtualCamera.h"

// m_material is not registered, because material() loads it from materialAssetID.
KESTRA_REGISTER_TYPE(CameraGray, "CameraGray", "ScriptBehaviour") {
  type.Field("intensity", &CameraGray::intensity);
  type.Field("materialAssetID", &CameraGray::materialAssetID);
}
KESTRA_REGISTER_TYPE(SceneCameraDelegate, "SceneCameraDelegate", "ScriptBehaviour") {
  type.Field("m_Root", &SceneCameraDelegate::m_Root);
  type.Field("Follow_FreeLook", &SceneCameraDelegate::Follow_FreeLook);
  type.Field("m_Cam", &SceneCameraDelegate::m_Cam);
  type.Field("m_CameraTran", &SceneCameraDelegate::m_CameraTran);
  type.Field("m_gray", &SceneCameraDelegate::m_gray);
}
KESTRA_REGISTER_TYPE(LightFollowCamera, "LightFollowCamera", "ScriptBehaviour") {
  type.Field("m_Camera", &LightFollowCamera::m_Camera);
  type.Field("m_CameraRotation", &LightFollowCamera::m_CameraRotation);
  type.Field("m_LightRotation", &LightFollowCamera::m_LightRotation);
}

// ---- grey effect ----

engine::Material* CameraGray::material() {
  // The load is synchronous, so the first caller waits for it. An asset of another type fails the
  // cast and is treated like a missing one; since OnRenderImage asks too, the attempt then repeats
  // with each rendered image.
  if (!m_material) {
    engine::Object* o = Kestra::AssetManager::LoadObjectSync(materialAssetID.bundleName, materialAssetID.assetName);
    m_material = engine::Ref<engine::Material>(dynamic_cast<engine::Material*>(o));
  }
  return m_material.Get();
}

void CameraGray::SetIntensity(float value) {
  // The clamped value is stored even without a material, so 1.5 is kept as 1.
  intensity = engine::math::Clamp01(value);
  if (engine::Material* m = material()) m->SetFloat("_Intensity", intensity);
}

void CameraGray::OnRenderImage(engine::RenderTexture* source, engine::RenderTexture* destination) {
  engine::Graphics::Blit(source, destination, material());
}

// ---- the delegate ----

void SceneCameraDelegate::Start() {
  // A camera assigned beforehand wins over the main camera. getMainCamera repeats the lookup for
  // calls that come before Start or while there was no camera yet.
  if (!m_Cam) m_Cam = engine::Ref<engine::Camera>(engine::Camera::main());
}

engine::Transform* SceneCameraDelegate::getMainCamera() {
  if (!m_Cam) m_Cam = engine::Ref<engine::Camera>(engine::Camera::main());
  if (engine::Camera* c = m_Cam.Get()) return c->transform();
  engine::Debug::LogError("SceneCameraDelegate error!!can't get main camera!!!");
  return nullptr;
}

engine::GameObject* SceneCameraDelegate::getFreeLookObj() {
  if (!Follow_FreeLook) {
    // The first free-look camera in the list's order is taken, derived types included, and later
    // calls return it without searching.
    for (engine::VirtualCameraBase* c : engine::VirtualCameraBase::LiveCameras())
      if (dynamic_cast<engine::FreeLook*>(c)) {
        Follow_FreeLook = engine::Ref<engine::GameObject>(c->gameObject());
        break;
      }
  }
  return Follow_FreeLook.Get();
}

void SceneCameraDelegate::setMask(int mask) {
  // Replaces the whole mask. Unlike getMainCamera this does not look for a camera, so without one
  // the mask is lost.
  if (engine::Camera* c = m_Cam.Get()) c->cullingMask = mask;
}

void SceneCameraDelegate::MakeGray(float value) {
  // Sets only the strength: at 0 the pass still runs while the component is enabled, and
  // SetGrayEnable is what switches it.
  if (CameraGray* g = m_gray.Get()) g->SetIntensity(value);
}

void SceneCameraDelegate::SetGrayEnable(bool enable) {
  if (CameraGray* g = m_gray.Get()) g->set_enabled(enable);
}

engine::GameObject* SceneCameraDelegateToLua::GetFreeLookObj() {
  SceneCameraDelegate* d = SceneCameraDelegate::Singleton();
  return d ? d->getFreeLookObj() : nullptr;
}
engine::GameObject* SceneCameraDelegateToLua::GetObj() {
  SceneCameraDelegate* d = SceneCameraDelegate::Singleton();
  // This is the object the delegate sits on, not the camera's.
  return d ? d->gameObject() : nullptr;
}
void SceneCameraDelegateToLua::MakeGray(float value) {
  if (SceneCameraDelegate* d = SceneCameraDelegate::Singleton()) d->MakeGray(value);
}
void SceneCameraDelegateToLua::SetGrayEnable(bool enable) {
  if (SceneCameraDelegate* d = SceneCameraDelegate::Singleton()) d->SetGrayEnable(enable);
}

// ---- light ----

void LightFollowCamera::Awake() {
  // With a delegate present the assigned camera is dropped, which makes Update fetch the
  // delegate's camera instead.
  if (SceneCameraDelegate::Singleton()) m_Camera.Reset();
}

void LightFollowCamera::Update() {
  if (engine::Transform* cam = m_Camera.Get()) {
    const float yaw = cam->localEulerAngles().y;
    // Only the yaw follows the camera; pitch and roll stay at m_LightRotation. With a reference
    // yaw of 30, a camera yaw of 75 and a light yaw of 10 the result is 10 - (30 - 75) = 55.
    transform()->set_localRotation(engine::math::Euler(
        m_LightRotation.x, m_LightRotation.y - (m_CameraRotation.y - yaw), m_LightRotation.z));
    return;
  }
  if (SceneCameraDelegate* d = SceneCameraDelegate::Singleton())
    if (engine::Camera* c = d->Camera()) m_Camera = engine::Ref<engine::Transform>(c->transform());
}

// ---- model-view holders ----

Kestra::AssetID RenderCamerHolder::GetRenderCamera() {
  // assetId is filled by this call, so code that reads the field directly has to call this first.
  assetId = Kestra::AssetID(bundleName, assetName);
  return assetId;
}

engine::GameObject* RenderCamerHolder::GetCameraScene() {
  if (!camerascene) {
    Velk::GameObjectPool* pool = Velk::GameObjectPool::Singleton();
    const Kestra::AssetID id(ScenebundleName, SceneassetName);
    // Without the pool singleton, or a pool for this id, the result is null. Once obtained, the
    // same scene object is shared by all callers, and nothing here gives it back to the pool.
    if (pool && pool->FindPool(id)) camerascene = engine::Ref<engine::GameObject>(pool->Get(id, nullptr));
  }
  return camerascene.Get();
}
