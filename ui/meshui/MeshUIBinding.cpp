/*
 * Publishes the mesh UI to Lua as three classes: the settings singleton, the widget component and
 * a set of static widget functions. The settings go out as static properties over getter and
 * setter functions, so a script's assignment runs the C++ setter instead of writing a field. The
 * widget functions are bound as static methods, apart from the widget class itself.
 */
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"
#include "engine/core/Transform.h"
#include "ui/meshui/MeshUI.h"
#include "ui/meshui/MeshUIWidget.h"
#include "ui/meshui/MeshUIWidgetFunction.h"

namespace Pellux {

KESTRA_LUA_BINDING(engine::LuaBinder::kFramework + 10) {
  // UICameraTran is bound with a getter and no setter, unlike the other properties here. A new
  // renderQueueStart reaches effect panels whose widget has no draw call at their next
  // UpdateSortUI, since they read it there as their base.
  engine::LuaClass<MeshUI>(L, "MeshUI")
      .StaticProperty("UICamera", &MeshUI::UICamera, &MeshUI::SetUICamera)
      .StaticProperty("UICameraTran", &MeshUI::UICameraTran)
      .StaticProperty("Scale", &MeshUI::Scale, &MeshUI::SetScale)
      .StaticProperty("DrawCallVertCapacity", &MeshUI::DrawCallVertCapacity, &MeshUI::SetDrawCallVertCapacity)
      .StaticProperty("MaxTriangleIndexCache", &MeshUI::MaxTriangleIndexCache, &MeshUI::SetMaxTriangleIndexCache)
      .StaticProperty("ViewSizeExtend", &MeshUI::ViewSizeExtend, &MeshUI::SetViewSizeExtend)
      .StaticProperty("FarClipPlane", &MeshUI::FarClipPlane, &MeshUI::SetFarClipPlane)
      .StaticProperty("InViewJudgeInterval", &MeshUI::InViewJudgeInterval, &MeshUI::SetInViewJudgeInterval)
      .StaticProperty("InViewJudgePerFrame", &MeshUI::InViewJudgePerFrame, &MeshUI::SetInViewJudgePerFrame)
      .StaticProperty("renderQueueStart", &MeshUI::RenderQueueStart, &MeshUI::SetRenderQueueStart)
      .StaticMethod("SetShaderGetFunc", &MeshUI::SetShaderGetFunc);
  engine::LuaClass<MeshUIWidget>(L, "Pellux.MeshUIWidget").Base<engine::ScriptBehaviour>();
  engine::LuaClass<DorvFramework::MeshUIWidgetFunction>(L, "DorvFramework.MeshUIWidgetFunction")
      .StaticMethod("SetWidthAndHeight", &DorvFramework::MeshUIWidgetFunction::SetWidthAndHeight)
      .StaticMethod("GetWidth", &DorvFramework::MeshUIWidgetFunction::GetWidth)
      .StaticMethod("GetHeight", &DorvFramework::MeshUIWidgetFunction::GetHeight)
      .StaticMethod("SetColor", &DorvFramework::MeshUIWidgetFunction::SetColor)
      .StaticMethod("SetPivot", &DorvFramework::MeshUIWidgetFunction::SetPivot);
}

}  // namespace Pellux
