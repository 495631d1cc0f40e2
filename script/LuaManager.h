#pragma once
// The one component that owns the Lua state for the whole run: it creates the state, opens the JSON
// modules, binds the native classes, installs the source reader, runs the per-frame looper and the main
// script, and lets the rest of the program call script functions by name.
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/lua/LuaLooper.h"
#include "engine/lua/LuaState.h"
#include "script/LuaBundleLoader.h"

namespace Velk {

class LuaManager : public engine::MonoBehaviour {
 public:
  // The single instance, or null when none has woken.
  static LuaManager* Singleton();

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
};

}  // namespace Velk
