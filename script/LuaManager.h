#pragma once
// The one component that owns the Lua state for the whole run: it creates the state, opens the JSON
// modules, binds the native classes, installs the source reader, runs the per-frame looper and the main
// script, and lets the rest of the program call script functions by name.
#include <memory>
#include <string>

#include "core/ScriptHost.h"
#include "core/Singleton.h"
#include "engine/core/Component.h"
#include "engine/lua/LuaLooper.h"
#include "engine/lua/LuaState.h"
#include "script/LuaBundleLoader.h"

namespace Velk {

class LuaManager : public GameSingleton<LuaManager>, public Kestra::ScriptHost {
 public:
  void Awake() override;
  void OnDestroy() override;

  void InitStart();
  void DoFile(const std::string& module);
  void CallFunction(const std::string& funcName);
  template <class A>
  void CallFunction(const std::string& funcName, const A& arg) {
    if (lua) lua->CallFunction(funcName, true, arg);
  }
  engine::LuaFunctionRef GetFunction(const std::string& funcName);
  void LuaGC();
  void UnloadAllLuaBundles();
  void Close();
  void InitLuaPath();
  void OpenLibs();
  void OpenCJson();
  void StartLooper();
  void StartMain() {}
  void CleanLuaObjectPool() {}
  void CleanObjectPool() {}
  int GetObjectPoolSize() { return 0; }
  int GetObjectPoolFree() { return 0; }

  std::unique_ptr<engine::LuaState> lua;
  std::unique_ptr<LuaBundleLoader> loader;
  engine::Ref<engine::LuaLooper> loop;
  std::string luaBundlePrefix;
  std::string assetNamePrefix;

  // What the core services call (the developer helper, memory clearing, script error reports).
  bool HasFunction(const std::string& name) override;
  bool FindFunction(const std::string& name) override { return static_cast<bool>(GetFunction(name)); }
  bool CallFunction(const std::string& name, const std::vector<Kestra::ScriptArg>& args) override;
  void CollectGarbage() override { LuaGC(); }
};

}  // namespace Velk
