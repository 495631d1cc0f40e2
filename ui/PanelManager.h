#pragma once
// Knows where the screen interface lives: the UI camera's transform is the parent of the scripts' windows,
// its own parent the interface root. Holds the screen scale that it writes into the UI camera.
#include <string>
#include <vector>

#include "core/Singleton.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Font.h"
#include "engine/uikit/UIWidget.h"

namespace Velk {

class PanelManager : public GameSingleton<PanelManager> {
 public:
  static constexpr const char* kGuiCameraTag = "GuiCamera";

  engine::Ref<engine::Transform> parent;
  engine::Ref<engine::GameObject> parentHandle;
  engine::Ref<engine::Camera> uiCamera;
  std::vector<engine::Ref<engine::Font>> cacheChsfonts;
  std::string fontCacheChs;
  float s_ScreenScale = 1.0f;

  engine::Transform* Parent();
  engine::GameObject* ParentHandle();
  engine::Transform* Root();
  float RootScale();

  static float GetScreenScale();
  void SetScreenScale(float scale);
  void RefreshUiCameraScale();
  void CacheFontCharacters(engine::Font* font);

  void Start() override;
  void OnDestroy() override;
};

class PanelManagerFunction {
 public:
  static void CacheFontCharactersFromLabel(uikit::UILabel* label);
};

}  // namespace Velk
