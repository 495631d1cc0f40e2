/*
 * Locates the screen interface from the UI camera, keeps the camera's size equal to the screen
 * scale and requests font characters ahead of use. Parent() is the base of the lookups:
 * ParentHandle() and Root() go through it, and RootScale() through Root(). The registrations hand
 * the manager to the type registry, the script helper and the scene touch service.
 */
#include "ui/PanelManager.h"

#include "engine/core/TypeRegistry.h"
#include "script/LuaHelper.h"
#include "world/SceneTouchDelegate.h"

namespace Velk {

KESTRA_REGISTER_TYPE(PanelManager, "Velk.PanelManager", "ScriptBehaviour") {
  type.Field("uiCamera", &PanelManager::uiCamera);
  type.Field("cacheChsfonts", &PanelManager::cacheChsfonts);
  type.Field("fontCacheChs", &PanelManager::fontCacheChs);
  type.Members({"Parent", "ParentHandle", "Root", "RootScale"});
  type.Methods({"GetScreenScale", "SetScreenScale", "RefreshUiCameraScale", "CacheFontCharacters"});
}

// The scripts reach the panel manager through the script helper.
KESTRA_REGISTRATION_STEP {
  LuaHelper::RegisterService(LuaHelper::Service::PanelManager, [] { return PanelManager::Singleton(); });
}

// The scene touch service tells a press on the bare UI root from one on a widget by the root's name.
[[maybe_unused]] static const int kSceneTouchUIRoot = [] {
  // Runs during static initialisation, before a manager need exist, so the source looks the
  // singleton up at each call and answers null without one.
  SceneTouchDelegate::SetUIRootSource([]() -> engine::GameObject* {
    PanelManager* pm = PanelManager::Singleton();
    engine::Transform* root = pm ? pm->Root() : nullptr;
    return root ? root->gameObject() : nullptr;
  });
  return 0;
}();

engine::Transform* PanelManager::Parent() {
  // A search that finds nothing leaves the reference empty, so the next call searches again. A
  // found transform is kept, and setting uiCamera later does not replace it.
  if (!parent) {
    engine::GameObject* go = nullptr;
    if (engine::Camera* cam = uiCamera.Get())
      go = cam->gameObject();
    else
      go = engine::GameObject::FindWithTag(kGuiCameraTag);
    if (go) parent = engine::Ref<engine::Transform>(go->transform());
  }
  return parent.Get();
}

engine::GameObject* PanelManager::ParentHandle() {
  if (!parentHandle) {
    if (engine::Transform* p = Parent()) parentHandle = engine::Ref<engine::GameObject>(p->gameObject());
  }
  return parentHandle.Get();
}

engine::Transform* PanelManager::Root() {
  engine::Transform* p = Parent();
  return p ? p->parent() : nullptr;
}

float PanelManager::RootScale() {
  // No root is no scale to read: 1 leaves callers' sizes unchanged.
  engine::Transform* r = Root();
  return r ? r->localScale().x : 1.0f;
}

float PanelManager::GetScreenScale() {
  PanelManager* pm = Singleton();
  return pm ? pm->s_ScreenScale : 1.0f;
}

void PanelManager::SetScreenScale(float scale) {
  // Stored before the refresh, because the refresh reads the scale back through the singleton.
  s_ScreenScale = scale;
  RefreshUiCameraScale();
}

void PanelManager::RefreshUiCameraScale() {
  if (engine::Camera* cam = uiCamera.Get()) cam->orthographicSize = GetScreenScale();
}

void PanelManager::CacheFontCharacters(engine::Font* font) {
  if (!font || fontCacheChs.empty()) return;
  font->RequestCharactersInTexture(fontCacheChs);
}

void PanelManager::Start() {
  // The list is used once: fonts added to it after Start get no request from here. An empty
  // fontCacheChs makes each call a no-op, yet the list is still cleared.
  for (auto& f : cacheChsfonts) CacheFontCharacters(f.Get());
  cacheChsfonts.clear();
}

void PanelManager::OnDestroy() {
  uiCamera.Reset();
  parent.Reset();
  cacheChsfonts.clear();
  GameSingleton<PanelManager>::OnDestroy();
}

void PanelManagerFunction::CacheFontCharactersFromLabel(uikit::UILabel* label) {
  if (!label) return;
  engine::Font* font = label->trueTypeFont.Get();
  PanelManager* pm = PanelManager::Singleton();
  if (font && font->dynamic && pm) pm->CacheFontCharacters(font);
}

}  // namespace Velk
