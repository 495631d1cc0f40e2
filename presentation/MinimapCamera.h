#pragma once
// The frame of the map picture: an orthographic camera above the scene (disabled; only its frame is used)
// ties map pixels, measured from the texture's centre along the camera's right and up axes, to the world.
#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "engine/render/Texture.h"

namespace engine {
class Camera;
}

class MinimapCamera : public engine::ScriptBehaviour {
 public:
  engine::Ref<engine::Camera> sceneCamera;
  engine::Ref<engine::Texture2D> mapTexture;
  engine::Ref<engine::Transform> mapCameraTran;
  engine::Ref<engine::Camera> mapCamera;
  engine::Vector3 cameraOrthPos{0, 0, 0};
  float cameraOrthSize = 0;

  static MinimapCamera* Instance() { return instance.Get(); }
  engine::Texture2D* MapTexture() const { return mapTexture.Get(); }
  void set_MapTexture(engine::Texture2D* t) { mapTexture = engine::Ref<engine::Texture2D>(t); }

  engine::Vector2 TransformWorldToUV(engine::Vector3 world) const;
  engine::Vector3 TransformUVToWorld(engine::Vector2 map) const;
  engine::Vector2 TransformWorldDirToUV(engine::Vector3 dir) const;

  void Awake() override;
  void OnDestroy() override;

 private:
  // Pixels per world unit along x and y; false without a map texture, a camera transform or a size.
  bool Scale(float& kx, float& ky) const;
  static inline engine::Ref<MinimapCamera> instance;
};

// For scripts: the current minimap camera's conversions, zero or null while there is none.
class MiniMapCameraFunction {
 public:
  static engine::Texture2D* GetMapTexture();
  static engine::Vector2 TransformWorldToUV(engine::Vector3 world);
  static engine::Vector2 TransformWorldDirToUV(engine::Vector3 dir);
  static engine::Vector3 TransformUVToWorld(engine::Vector2 map);
};
