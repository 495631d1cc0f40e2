#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"
#include "script/LuaBehaviour.h"

namespace Velk {

KESTRA_LUA_BINDING(engine::LuaBinder::kFramework) {
  engine::LuaClass<LuaBehaviour>(L, "Velk.LuaBehaviour")
      .Base<engine::ScriptBehaviour>()
      .Method("OnInit", static_cast<void (LuaBehaviour::*)(engine::LuaFunctionRef)>(&LuaBehaviour::OnInit))
      .Method("OnInit", static_cast<void (LuaBehaviour::*)(const std::string&)>(&LuaBehaviour::OnInit));
  engine::LuaClass<LuaViewBehaviour>(L, "Velk.LuaViewBehaviour").Base<LuaBehaviour>();
}

}  // namespace Velk
