#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"
#include "script/LuaManager.h"

namespace Velk {

KESTRA_LUA_BINDING(engine::LuaBinder::kFramework) {
  engine::LuaClass<LuaManager>(L, "Velk.LuaManager")
      .Doc("The owner of the one Lua state of the run.")
      .Base<engine::ScriptBehaviour>()
      .StaticMethod("Singleton", &LuaManager::Singleton)
      .Method("InitStart", &LuaManager::InitStart)
      .Method("DoFile", &LuaManager::DoFile)
      .Doc("runs the script module of that name (\"a.b\" is a/b.lua in the script bundles)")
      .Method("GetFunction", &LuaManager::GetFunction)
      .Doc("the function of that plain or dotted global name; nil, with an error logged, when there is none")
      .Method("LuaGC", &LuaManager::LuaGC)
      .Doc("a full garbage collection")
      .Method("CleanLuaObjectPool", &LuaManager::CleanLuaObjectPool)
      .Method("Close", &LuaManager::Close)
      .Doc("stops the looper and disposes of the state")
      .Method("CleanObjectPool", &LuaManager::CleanObjectPool)
      .Method("GetObjectPoolSize", &LuaManager::GetObjectPoolSize)
      .Method("GetObjectPoolFree", &LuaManager::GetObjectPoolFree)
      .Method("UnloadAllLuaBundles", &LuaManager::UnloadAllLuaBundles)
      .Doc("unloads every script bundle that was loaded");
}

}  // namespace Velk
