#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"
#include "ui/PanelManager.h"

namespace Velk {
namespace {
engine::Camera* UiCamera(PanelManager* pm) { return pm->uiCamera.Get(); }
void SetUiCamera(PanelManager* pm, engine::Camera* c) { pm->uiCamera = engine::Ref<engine::Camera>(c); }
float ScreenScaleField(PanelManager* pm) { return pm->s_ScreenScale; }
void SetScreenScaleField(PanelManager* pm, float v) { pm->s_ScreenScale = v; }
}  // namespace

KESTRA_LUA_BINDING(engine::LuaBinder::kFramework + 10) {
  engine::LuaClass<PanelManager>(L, "Velk.PanelManager")
      .Base<engine::MonoBehaviour>()
      .StaticMethod("Singleton", &PanelManager::Singleton)
      .StaticMethod("IsExisted", &PanelManager::IsExisted)
      .StaticMethod("GetScreenScale", &PanelManager::GetScreenScale)
      .Property("Parent", &PanelManager::Parent)
      .Property("ParentHandle", &PanelManager::ParentHandle)
      .Property("Root", &PanelManager::Root)
      .Property("RootScale", &PanelManager::RootScale)
      .Property("uiCamera", &UiCamera, &SetUiCamera)
      .Field("fontCacheChs", &PanelManager::fontCacheChs)
      .Property("s_ScreenScale", &ScreenScaleField, &SetScreenScaleField)
      .Method("SetScreenScale", &PanelManager::SetScreenScale)
      .Method("RefreshUiCameraScale", &PanelManager::RefreshUiCameraScale)
      .Method("CacheFontCharacters", &PanelManager::CacheFontCharacters);
  engine::LuaClass<PanelManagerFunction>(L, "Velk.PanelManagerFunction")
      .StaticMethod("CacheFontCharactersFromLabel", &PanelManagerFunction::CacheFontCharactersFromLabel);
}

}  // namespace Velk
