#include "engine/core/TypeRegistry.h"
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"
#include "script/LuaHelper.h"

namespace Velk {
namespace {
std::string TypeFullName(const engine::TypeInfo* t) { return t->name; }
std::string TypeSimpleName(const engine::TypeInfo* t) { return t->SimpleName(); }
}  // namespace

KESTRA_LUA_BINDING(engine::LuaBinder::kFramework) {
  engine::LuaClass<engine::TypeInfo>(L, "Type")
      .Property("FullName", &TypeFullName)
      .Property("Name", &TypeSimpleName);
  engine::LuaClass<LuaHelper>(L, "Velk.LuaHelper")
      .StaticMethod("GetType", &LuaHelper::GetType)
      .StaticMethod("GetPanelManager", &LuaHelper::GetPanelManager)
      .StaticMethod("GetResManager", &LuaHelper::GetResManager)
      .StaticMethod("GetNetManager", &LuaHelper::GetNetManager)
      .StaticMethod("Action", &LuaHelper::Action)
      .StaticMethod("VoidDelegate", &LuaHelper::VoidDelegate)
      .StaticMethod("OnCallLuaFunc", &LuaHelper::OnCallLuaFunc)
      .StaticMethod("OnJsonCallFunc", &LuaHelper::OnJsonCallFunc);
}

}  // namespace Velk
