#include "script/LuaManager.h"

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaRoutines.h"

namespace Velk {

KESTRA_REGISTER_TYPE(LuaManager, "Velk.LuaManager", "MonoBehaviour") {
  type.Field("luaBundlePrefix", &LuaManager::luaBundlePrefix);
  type.Field("assetNamePrefix", &LuaManager::assetNamePrefix);
}

namespace {
engine::Ref<LuaManager>& Instance() {
  static engine::Ref<LuaManager> instance;
  return instance;
}
// The openers of the two JSON modules, taken once.
lua_CFunction CJsonOpener() {
  static const lua_CFunction f = engine::LuaCJsonOpener();
  return f;
}
lua_CFunction CJsonSafeOpener() {
  static const lua_CFunction f = engine::LuaCJsonSafeOpener();
  return f;
}
}  // namespace

LuaManager* LuaManager::Singleton() { return Instance().Get(); }

void LuaManager::Awake() {
  if (LuaManager* other = Instance().Get(); other && other != this) {
    engine::Debug::LogError(std::string("GameSingleton: a second instance of ") + TypeName());
    return;
  }
  Instance() = engine::Ref<LuaManager>(this);
  engine::Object::DontDestroyOnLoad(gameObject());

  loader = std::make_unique<LuaBundleLoader>();
  lua = std::make_unique<engine::LuaState>();
  lua_State* L = lua->L();
  if (!L) return;
  OpenCJson();
  lua_settop(L, 0);
  engine::LuaBinder::BindAll(L);
  // Script functions become native callbacks where they are passed (the binder's delegate conversion);
  // the delegate factory needs no set-up of its own.
  engine::LuaRoutines::Register(*lua, this);
}

void LuaManager::OnDestroy() {
  Close();
  if (Instance().Get() == this) Instance().Reset();
}

void LuaManager::InitStart() {
  if (loader) loader->SetupLoadTable(luaBundlePrefix, assetNamePrefix);
  if (lua) lua->Start();
  StartLooper();
}

void LuaManager::DoFile(const std::string& module) {
  if (lua) lua->DoFile(module);
}

void LuaManager::CallFunction(const std::string& funcName) {
  if (lua) lua->CallFunction(funcName, true);
}

engine::LuaFunctionRef LuaManager::GetFunction(const std::string& funcName) {
  engine::LuaFunctionRef fn = lua ? lua->GetFunction(funcName, true) : engine::LuaFunctionRef();
  if (!fn) engine::Debug::LogError("LuaManager::GetFunction error!func == NULL!!param funcName=" + funcName);
  return fn;
}

void LuaManager::LuaGC() {
  if (lua) lua->Collect();
}

void LuaManager::UnloadAllLuaBundles() {
  if (loader) loader->UnloadAllLuaBundles();
}

void LuaManager::Close() {
  if (engine::LuaLooper* l = loop.Get()) {
    l->Destroy();
    loop.Reset();
  }
  if (lua) {
    lua->Dispose();
    lua.reset();
  }
  loader.reset();
}

void LuaManager::InitLuaPath() {
  if (loader) loader->SetupLoadTable(luaBundlePrefix, assetNamePrefix);
}

void LuaManager::OpenLibs() { OpenCJson(); }

void LuaManager::OpenCJson() {
  lua_State* L = lua ? lua->L() : nullptr;
  if (!L) return;
  lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
  lua_pushcfunction(L, CJsonOpener());
  lua_call(L, 0, 1);
  lua_setfield(L, -2, "cjson");
  lua_pushcfunction(L, CJsonSafeOpener());
  lua_call(L, 0, 1);
  lua_setfield(L, -2, "cjson.safe");
}

void LuaManager::StartLooper() {
  engine::LuaLooper* l = gameObject()->AddComponent<engine::LuaLooper>();
  l->SetState(lua.get());
  loop = engine::Ref<engine::LuaLooper>(l);
}

}  // namespace Velk
