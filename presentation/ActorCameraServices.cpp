// The actors' camera service: the shake of the scene's camera manager, found once in the loaded scenes and
// kept while it lives.
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/scene/SceneManager.h"
#include "presentation/CameraManager.h"
#include "world/ActorServices.h"

namespace {

CameraManager* FindCameraManager() {
  static engine::Ref<CameraManager> found;
  if (found) return found.Get();
  for (int i = 0; i < engine::SceneManager::sceneCount(); ++i) {
    engine::Scene* scene = engine::SceneManager::GetSceneAt(i);
    if (!scene) continue;
    for (engine::GameObject* root : scene->GetRootGameObjects()) {
      if (CameraManager* m = root->GetComponentInChildren<CameraManager>(true)) {
        found = m;
        return m;
      }
    }
  }
  return nullptr;
}

}  // namespace

KESTRA_REGISTRATION_STEP {
  Kestra::ActorServices::Get().shakeCamera = [](float time, float amplitude, float intensity, float times) {
    if (CameraManager* m = FindCameraManager()) m->Shake(time, amplitude, intensity, times);
  };
}
