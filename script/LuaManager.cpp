#include "script/LuaManager.h"

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaRoutines.h"
#include "script/BundleScriptAssets.h"
#include "script/LuaLog.h"

namespace Velk {

KESTRA_REGISTER_TYPE(LuaManager, "Velk.LuaManager", "ScriptBehaviour") {
  type.Field("luaBundlePrefix", &LuaManager::luaBundlePrefix);
  type.Field("assetNamePrefix", &LuaManager::assetNamePrefix);
}

namespace {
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

void LuaManager::Awake() {
  GameSingleton<LuaManager>::Awake();
  // A second instance stays unregistered and makes no state of its own: the scripts run in the first.
  if (Singleton() != this) return;
  Kestra::ScriptHost::Set(this);
  // Sources come from the script bundles of the asset manager unless the host installed another source.
  if (!LuaScriptAssets::Installed()) LuaScriptAssets::Install(std::make_shared<BundleScriptAssets>());

  loader = std::make_unique<LuaBundleLoader>();
  lua = std::make_unique<engine::LuaState>();
  lua_State* L = lua->L();
  if (!L) return;
  // The print functions exist before any script runs: every script may log.
  LuaLog::OpenLibs(L);
  OpenCJson();
  lua_settop(L, 0);
  engine::LuaBinder::BindAll(L);
  // Script functions become native callbacks where they are passed (the binder's delegate conversion);
  // the delegate factory needs no set-up of its own.
  engine::LuaRoutines::Register(*lua, this);
}

void LuaManager::OnDestroy() {
  Close();
  if (Kestra::ScriptHost::Current() == this) Kestra::ScriptHost::Set(nullptr);
  GameSingleton<LuaManager>::OnDestroy();
}

bool LuaManager::HasFunction(const std::string& name) {
  return lua && static_cast<bool>(lua->GetFunction(name, false));
}

bool LuaManager::CallFunction(const std::string& name, const std::vector<Kestra::ScriptArg>& args) {
  if (!lua || !lua->L()) return false;
  return engine::LuaCallFunctionWith(lua->core().get(), name, true, "CallFunction", static_cast<int>(args.size()),
                                     [&](lua_State* L) {
                                       for (const auto& a : args)
                                         std::visit([L](const auto& v) { engine::LuaValue<std::decay_t<decltype(v)>>::Push(L, v); }, a);
                                     });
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
