#include "app/GameBoot.h"

#include "assets/AssetManager.h"
#include "assets/StreamingAssets.h"
#include "core/Scheduler.h"
#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Texture.h"
#include "engine/scene/SceneManager.h"
#include "engine/uikit/UIWidget.h"
#include "render/ShaderHolder.h"
#include "ui/meshui/MeshUI.h"

namespace Velk {

KESTRA_REGISTER_TYPE(GameBoot, "Velk.GameBoot", "ScriptBehaviour") {
  type.Field("bundleName", &GameBoot::bundleName)
      .Field("sceneName", &GameBoot::sceneName)
      .Field("newInterfaceActive", &GameBoot::newInterfaceActive)
      .Field("diagnostics", &GameBoot::diagnostics)
      .Methods({"SetNewInterfaceActive"})
      .Members({"s_DiagnosticsSystem", "HasSetNewInterfaceFlag"});
}

namespace {
constexpr int kHighLoadingPriority = 4;
}  // namespace

void GameBoot::SetNewInterfaceActive(bool active) {
  engine::PlayerPrefs::SetInt(kNewInterfaceActiveKey, active ? 1 : 0);
  HasSetNewInterfaceFlag = true;
}

void GameBoot::Awake() {
  KeepDiagnostics();
  ShowLogo();
}

void GameBoot::KeepDiagnostics() {
  Kestra::DiagnosticsSystem* overlay = diagnostics.Get();
  if (!overlay) return;
  if (!s_DiagnosticsSystem) {
    s_DiagnosticsSystem = engine::Ref<engine::GameObject>(overlay->gameObject());
    engine::Object::DontDestroyOnLoad(overlay->gameObject());
    return;
  }
  // A boot after a restart brings an overlay of its own; it would survive the scene change beside the one
  // held and draw and log twice, so it goes.
  if (overlay->gameObject() == s_DiagnosticsSystem.Get()) return;
  if (overlay->gameObject() == gameObject())
    engine::Object::Destroy(overlay);
  else
    engine::Object::Destroy(overlay->gameObject());
}

void GameBoot::ShowLogo() {
  engine::GameObject* widgetObject = engine::GameObject::Find(kLogoWidgetPath);
  auto* widget = widgetObject ? widgetObject->GetComponent<uikit::UITexture>() : nullptr;
  if (!widget) {
    // A boot scene without the widget is fine as long as there is no logo that it leaves unshown.
    if (Kestra::StreamingAssets::Existed(kLogoPath))
      engine::Debug::LogWarning(std::string("GameBoot::Awake: no texture widget at ") + kLogoWidgetPath);
    return;
  }
  logo_ = std::make_unique<engine::Texture2D>(2, 2);
  engine::Texture2D* texture = logo_.get();
  auto bytes = Kestra::StreamingAssets::Existed(kLogoPath) ? Kestra::StreamingAssets::ReadAllBytes(kLogoPath)
                                                           : std::nullopt;
  if (!bytes) return;
  std::string error;
  if (!texture->LoadImage(*bytes, &error))
    engine::Debug::LogWarning(std::string("GameBoot::Awake: ") + kLogoPath + " does not decode: " + error);
  widget->set_mainTexture(texture);
}

void GameBoot::Start() { Kestra::Scheduler::RunCoroutine(bootGame(bundleName, sceneName, newInterfaceActive)); }

engine::Routine GameBoot::bootGame(std::string bundleName, std::string sceneName, bool newInterfaceActive) {
  ShaderHolder* shaders = &ShaderHolder::Singleton();
  Pellux::MeshUI::SetShaderGetFunc([shaders](const std::string& name) { return shaders->Find(name); });
  engine::Application::backgroundLoadingPriority = kHighLoadingPriority;
  co_await Kestra::AssetManager::Dispose();

  SetNewInterfaceActive(newInterfaceActive);
  co_await engine::EndOfFrame{};

  // A manifest failure is not looked at here: the level load below reports what follows. A file info that
  // does not read is logged, so that it is seen as the failure it is.
  if (auto manifest = Kestra::AssetManager::LoadLocalManifest(kManifestName)) co_await manifest;

  if (const std::string error = Kestra::AssetManager::LoadLocalBundleFileInfo(); !error.empty())
    engine::Debug::LogError("Load bundle file info error!" + error);
  Kestra::AssetManager::SetIgnoreHashCheck(true);
  auto level = Kestra::AssetManager::LoadLevel(bundleName, sceneName, engine::LoadSceneMode::Single, true);
  co_await level;
  if (!level->Error().empty()) engine::Debug::LogError(kLevelError + level->Error());
}

}  // namespace Velk
