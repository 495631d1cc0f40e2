#pragma once
// The game-wide access point to the scene camera (its transform, the free-look camera's object, the culling
// mask, the grey effect), the grey effect itself, a light that turns with the camera, and the names of the
// shared objects of the model views.
#include <string>

#include "assets/AssetID.h"
#include "core/Singleton.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/math/Math.h"

namespace engine {
class Camera;
class Material;
class RenderTexture;
}  // namespace engine

// A full-screen grey pass on the camera it sits on, through the grey material.
class CameraGray : public engine::ScriptBehaviour {
 public:
  float intensity = 1;
  Kestra::AssetID materialAssetID;
  engine::Ref<engine::Material> m_material;

  // The grey material, loaded on first use; null while the asset is missing or not a material.
  engine::Material* material();
  // Kept within [0, 1] and given to the material's "_Intensity" at once.
  void SetIntensity(float value);

  void OnRenderImage(engine::RenderTexture* source, engine::RenderTexture* destination) override;
};

class SceneCameraDelegate : public Velk::GameSingleton<SceneCameraDelegate> {
 public:
  engine::Ref<engine::Transform> m_Root;
  engine::Ref<engine::GameObject> Follow_FreeLook;
  engine::Ref<engine::Camera> m_Cam;
  engine::Ref<engine::Transform> m_CameraTran;
  engine::Ref<CameraGray> m_gray;

  engine::Camera* Camera() const { return m_Cam.Get(); }
  engine::Transform* cameraTran() const { return m_CameraTran.Get(); }
  engine::Transform* getMainCamera();
  engine::GameObject* getFreeLookObj();
  void setMask(int mask);
  void MakeGray(float value);
  void SetGrayEnable(bool enable);

  void Start() override;
};

// For scripts, without an object argument: the delegate's operations, nil or nothing without a delegate.
class SceneCameraDelegateToLua {
 public:
  static engine::GameObject* GetFreeLookObj();
  static engine::GameObject* GetObj();
  static void MakeGray(float value);
  static void SetGrayEnable(bool enable);
};

// Keeps a light turned about the vertical axis by as much as the camera has turned from its reference yaw.
class LightFollowCamera : public engine::ScriptBehaviour {
 public:
  engine::Ref<engine::Transform> m_Camera;
  engine::Vector3 m_CameraRotation{0, 0, 0};
  engine::Vector3 m_LightRotation{0, 0, 0};

  void Awake() override;
  void Update() override;
};

class RenderCamerHolder {
 public:
  static inline Kestra::AssetID assetId;
  static inline const std::string bundleName = "uimodel/modelcamera.prefab";
  static inline const std::string assetName = "ModelCamera";
  static inline const std::string ScenebundleName = "uimodel/camerascene.prefab";
  static inline const std::string SceneassetName = "CameraScene";
  static inline engine::Ref<engine::GameObject> camerascene;

  static Kestra::AssetID GetRenderCamera();
  static engine::GameObject* GetCameraScene();
};
