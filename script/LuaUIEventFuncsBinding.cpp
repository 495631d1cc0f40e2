#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"
#include "script/LuaUIEventFuncs.h"

namespace Velk {

KESTRA_LUA_BINDING(engine::LuaBinder::kFramework) {
  engine::LuaClass<LuaUIEventFuncs>(L, "Velk.LuaUIEventFuncs")
      .Base<engine::ScriptBehaviour>()
      .Field("NeedClick", &LuaUIEventFuncs::NeedClick)
      .Field("NeedPress", &LuaUIEventFuncs::NeedPress)
      .Field("NeedDrag", &LuaUIEventFuncs::NeedDrag)
      .Method("registerLuaEvent", &LuaUIEventFuncs::registerLuaEvent)
      .Method("AddClickEvent", &LuaUIEventFuncs::AddClickEvent)
      .Method("SetClickEvent", &LuaUIEventFuncs::SetClickEvent)
      .Method("AddPressEvent", &LuaUIEventFuncs::AddPressEvent)
      .Method("AddDragEvent", &LuaUIEventFuncs::AddDragEvent)
      .Method("ClearLuaEvent", &LuaUIEventFuncs::ClearLuaEvent);
  using F = DorvFramework::LuaUIEventFuncsFunction;
  engine::LuaClass<F>(L, "DorvFramework.LuaUIEventFuncsFunction")
      .StaticMethod("RegisterLuaEvent", &F::RegisterLuaEvent)
      .StaticMethod("SetNeedClick", &F::SetNeedClick)
      .StaticMethod("SetNeedPress", &F::SetNeedPress)
      .StaticMethod("SetNeedDrag", &F::SetNeedDrag)
      .StaticMethod("AddClickEvent", &F::AddClickEvent)
      .StaticMethod("AddPressEvent", &F::AddPressEvent)
      .StaticMethod("AddDragEvent", &F::AddDragEvent)
      .StaticMethod("AddClickEventByObj", &F::AddClickEventByObj)
      .StaticMethod("AddPressEventByObj", &F::AddPressEventByObj)
      .StaticMethod("AddDragEventByObj", &F::AddDragEventByObj)
      .StaticMethod("SetClickEventByObj", &F::SetClickEventByObj)
      .StaticMethod("ClearLuaEvent", &F::ClearLuaEvent);
}

}  // namespace Velk
