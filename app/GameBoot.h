#pragma once
// The boot scene's component. Velk::GameBoot keeps the diagnostics overlay for the whole process, shows
// the splash logo from the package, and runs the boot routine on the scheduler (so that the routine
// outlives the boot scene): the shader lookup, the asset framework reset, the manifest and file info, then
// the game scene from its bundle.
#include <memory>
#include <string>

#include "core/AppSettings.h"
#include "core/Diagnostics.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/render/Texture.h"

namespace Velk {

class GameBoot : public engine::ScriptBehaviour {
 public:
  static constexpr const char* kNewInterfaceActiveKey = "NewInterfaceActive";
  static constexpr const char* kManifestName = "AssetBundle";
  static constexpr const char* kLogoPath = "KestraDeploy/agent/logo.png";
  static constexpr const char* kLogoWidgetPath = "UI Root/Camera/Texture";
  static constexpr const char* kLevelError = "Load Game Level Error!=>";

  std::string bundleName;
  std::string sceneName;
  bool newInterfaceActive = false;
  engine::Ref<Kestra::DiagnosticsSystem> diagnostics;

  // The overlay's object, held once for the process. It is the holder that DevHelper.GetiagnosticsSystemObj
  // answers from, so the developer tools see the object the boot keeps.
  static inline engine::Ref<engine::GameObject>& s_DiagnosticsSystem = DevHelper::s_diagnosticsObject;
  // False until "NewInterfaceActive" was written in this process.
  static inline bool HasSetNewInterfaceFlag = false;

  static void SetNewInterfaceActive(bool active);

  void Awake() override;
  void Start() override;

  // The boot routine; it takes the scene's values with it, as the boot scene goes away while it runs.
  static engine::Routine bootGame(std::string bundleName, std::string sceneName, bool newInterfaceActive);

 private:
  void KeepDiagnostics();
  void ShowLogo();
  // The splash texture goes with the boot scene, as the widget that shows it does.
  std::unique_ptr<engine::Texture2D> logo_;
};

}  // namespace Velk
