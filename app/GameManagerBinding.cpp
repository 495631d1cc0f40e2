/*
 * Binds GameManager to Lua, so that scripts can reach the instance through Singleton and restart
 * or stop the game; Init and the managers list are not bound.
 */
#include "app/GameManager.h"
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"

namespace Velk {

KESTRA_LUA_BINDING(engine::LuaBinder::kFramework + 40) {
  engine::LuaClass<GameManager>(L, "Velk.GameManager")
      .Base<engine::ScriptBehaviour>()
      .StaticMethod("Singleton", &GameManager::Singleton)
      .StaticMethod("IsExisted", &GameManager::IsExisted)
      .Method("OnResourceInited", &GameManager::OnResourceInited)
      .Method("Restart", &GameManager::Restart)
      .Method("StopGame", &GameManager::StopGame);
}

}  // namespace Velk
