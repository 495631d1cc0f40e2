/*
 * Exposes the panel manager and its font helper to Lua, as static calls, computed properties, raw
 * fields and instance methods.
 */
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"
#include "ui/PanelManager.h"

namespace Velk {

KESTRA_LUA_BINDING(engine::LuaBinder::kFramework + 10) {
  // Parent and parent differ by more than case: the property runs the lookup, while the field
  // shows the stored reference, which is empty until a lookup succeeds or a script sets it.
  // Likewise, writing s_ScreenScale only stores the number; SetScreenScale also updates the
  // camera.
  engine::LuaClass<PanelManager>(L, "Velk.PanelManager")
      .Base<engine::ScriptBehaviour>()
      .StaticMethod("Singleton", &PanelManager::Singleton)
      .StaticMethod("IsExisted", &PanelManager::IsExisted)
      .StaticMethod("GetScreenScale", &PanelManager::GetScreenScale)
      .Property("Parent", &PanelManager::Parent)
      .Property("ParentHandle", &PanelManager::ParentHandle)
      .Property("Root", &PanelManager::Root)
      .Property("RootScale", &PanelManager::RootScale)
      .Field("parent", &PanelManager::parent)
      .Field("parentHandle", &PanelManager::parentHandle)
      .Field("uiCamera", &PanelManager::uiCamera)
      .Field("cacheChsfonts", &PanelManager::cacheChsfonts)
      .Field("fontCacheChs", &PanelManager::fontCacheChs)
      .Field("s_ScreenScale", &PanelManager::s_ScreenScale)
      .Method("SetScreenScale", &PanelManager::SetScreenScale)
      .Method("RefreshUiCameraScale", &PanelManager::RefreshUiCameraScale)
      .Method("CacheFontCharacters", &PanelManager::CacheFontCharacters);
  engine::LuaClass<PanelManagerFunction>(L, "Velk.PanelManagerFunction")
      .StaticMethod("CacheFontCharactersFromLabel", &PanelManagerFunction::CacheFontCharactersFromLabel);
}

}  // namespace Velk
