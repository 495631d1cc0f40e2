#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"
#include "script/LuaManager.h"

namespace Velk {

KESTRA_LUA_BINDING(engine::LuaBinder::kFramework) {
  engine::LuaClass<LuaManager>(L, "Velk.LuaManager")
      .Base<engine::ScriptBehaviour>()
      .StaticMethod("Singleton", &LuaManager::Singleton)
      .Method("InitStart", &LuaManager::InitStart)
      .Method("DoFile", &LuaManager::DoFile)
      .Method("GetFunction", &LuaManager::GetFunction)
      .Method("LuaGC", &LuaManager::LuaGC)
      .Method("CleanLuaObjectPool", &LuaManager::CleanLuaObjectPool)
      .Method("Close", &LuaManager::Close)
      .Method("CleanObjectPool", &LuaManager::CleanObjectPool)
      .Method("GetObjectPoolSize", &LuaManager::GetObjectPoolSize)
      .Method("GetObjectPoolFree", &LuaManager::GetObjectPoolFree)
      .Method("UnloadAllLuaBundles", &LuaManager::UnloadAllLuaBundles);
}

}  // namespace Velk
