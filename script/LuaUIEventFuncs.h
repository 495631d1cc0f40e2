#pragma once
// Forwards a widget's click, press and drag events, as the screen UI toolkit reports them, to script
// functions. The scripts receive the object given at registration, not the one the toolkit passes.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/lua/LuaValue.h"
#include "engine/uikit/EventDelegates.h"
#include "engine/uikit/UIEventListener.h"

namespace Velk {

class LuaUIEventFuncs : public engine::ScriptBehaviour {
 public:
  bool NeedClick = false;
  bool NeedPress = false;
  bool NeedDrag = false;
  engine::Ref<uikit::UIEventListener> eveListener;

  // Per kind: with the flag set and a function given, appends a forwarding callback; otherwise empties
  // that slot. Nothing for a null or destroyed handle.
  void registerLuaEvent(engine::GameObject* handle, engine::LuaFunctionRef click, engine::LuaFunctionRef press,
                        engine::LuaFunctionRef drag);
  // Each only while its flag is set.
  void AddClickEvent(uikit::VoidDelegate callback);
  void SetClickEvent(uikit::VoidDelegate callback);
  void AddPressEvent(uikit::BoolDelegate callback);
  void AddDragEvent(uikit::VectorDelegate callback);
  void ClearLuaEvent();

 private:
  uikit::UIEventListener* Listener();
};

}  // namespace Velk

namespace DorvFramework {

// The script-facing face of LuaUIEventFuncs; a null component or object does nothing.
class LuaUIEventFuncsFunction {
 public:
  static void RegisterLuaEvent(Velk::LuaUIEventFuncs* c, engine::LuaFunctionRef click, engine::LuaFunctionRef press,
                               engine::LuaFunctionRef drag);
  static void SetNeedClick(Velk::LuaUIEventFuncs* c, int need);
  static void SetNeedPress(Velk::LuaUIEventFuncs* c, int need);
  static void SetNeedDrag(Velk::LuaUIEventFuncs* c, int need);
  static void AddClickEvent(Velk::LuaUIEventFuncs* c, engine::LuaFunctionRef fn);
  static void AddPressEvent(Velk::LuaUIEventFuncs* c, engine::LuaFunctionRef fn);
  static void AddDragEvent(Velk::LuaUIEventFuncs* c, engine::LuaFunctionRef fn);
  static void AddClickEventByObj(engine::GameObject* go, engine::LuaFunctionRef fn);
  static void AddPressEventByObj(engine::GameObject* go, engine::LuaFunctionRef fn);
  static void AddDragEventByObj(engine::GameObject* go, engine::LuaFunctionRef fn);
  static void SetClickEventByObj(engine::GameObject* go, engine::LuaFunctionRef fn);
  static void ClearLuaEvent(Velk::LuaUIEventFuncs* c);
};

}  // namespace DorvFramework
