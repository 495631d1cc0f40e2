/*
 * Carries the game scene from start to teardown. Start leads to Init, which hands the resource
 * manager a callback, and the Lua state and the "main" script start only when that callback runs.
 * Restart and StopGame call their Lua hook before anything else, while the state is still open.
 * OnDestroy then shuts the network and Lua down and leaves the listed objects to a delayed step.
 */
#include "app/GameManager.h"

#include "app/GameBoot.h"
#include "assets/ResourceManager.h"
#include "core/Scheduler.h"
#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/lua/LuaApi.h"
#include "engine/scene/SceneManager.h"
#include "net/NetworkManager.h"
#include "script/LuaManager.h"

namespace Velk {

KESTRA_REGISTER_TYPE(GameManager, "Velk.GameManager", "ScriptBehaviour") {
  type.Field("managers", &GameManager::managers).Methods({"OnResourceInited", "Restart", "StopGame"});
}

namespace {
constexpr engine::LuaGlobalDoc kGameHooks[] = {
    {engine::LuaGlobalDoc::Kind::Hook, "main", "",
     "the script module run once the resources are ready (main.lua in the script bundles): the game starts here",
     "Hooks"},
    {engine::LuaGlobalDoc::Kind::Hook, "OnMainRestart", "()", "called when the game restarts (before the boot scene)",
     "Hooks"},
    {engine::LuaGlobalDoc::Kind::Hook, "OnMainStop", "()", "called when the game stops", "Hooks"},
};
KESTRA_LUA_GLOBALS(kGameHooks);
}  // namespace

void GameManager::Awake() {
  GameSingleton<GameManager>::Awake();
  // A game scene started without the boot scene gets the new interface.
  if (!GameBoot::HasSetNewInterfaceFlag) GameBoot::SetNewInterfaceActive(true);
}

void GameManager::Start() { Init(); }

void GameManager::Init() {
  engine::Screen::sleepTimeout = engine::SleepTimeout::NeverSleep;
  ResourceManager* resources = ResourceManager::Singleton();
  if (!resources) {
    engine::Debug::LogError("GameManager::Init error!there is no resource manager in the game scene");
    return;
  }
  // The callback may run after this object is gone, so it holds a Ref and looks the object up
  // again instead of capturing this.
  engine::Ref<GameManager> self(this);
  resources->initialize([self] {
    if (GameManager* gm = self.Get()) gm->OnResourceInited();
  });
}

void GameManager::OnResourceInited() {
  LuaManager* lua = LuaManager::Singleton();
  if (!lua) {
    engine::Debug::LogError("GameManager::OnResourceInited error!there is no Lua manager in the game scene");
    return;
  }
  lua->InitStart();
  lua->DoFile("main");
}

void GameManager::Restart() {
  if (LuaManager* lua = LuaManager::Singleton()) lua->CallFunction("OnMainRestart");
  engine::SceneManager::LoadScene(kBootSceneName, engine::LoadSceneMode::Single);
  // Destroying the object leads to OnDestroy, which closes the Lua state, so the restart hook
  // above has to run before this.
  engine::Object::Destroy(gameObject());
}

void GameManager::StopGame() {
  if (LuaManager* lua = LuaManager::Singleton()) lua->CallFunction("OnMainStop");
  engine::Application::Quit();
}

void GameManager::OnDestroy() {
  if (NetworkManager* net = NetworkManager::Singleton()) net->Unload();
  if (LuaManager* lua = LuaManager::Singleton()) lua->Close();
  // The managers go a frame later, once everything that ran this frame is done with them.
  Kestra::Scheduler::Delay([list = std::move(managers)]() mutable {
    for (auto& obj : list)
      if (engine::GameObject* go = obj.Get()) engine::Object::Destroy(go);
    list.clear();
  });
  // A moved-from vector has no guaranteed content, so this makes it surely empty.
  managers.clear();
  GameSingleton<GameManager>::OnDestroy();
}

}  // namespace Velk
