#pragma once
// Conveniences exported to the scripts: type lookup by name, three manager singletons, script functions as
// native callbacks, and two logging call-throughs for data handed to a script function.
#include <functional>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/lua/LuaValue.h"
#include "engine/uikit/EventDelegates.h"

namespace Velk {

class LuaHelper {
 public:
  // The managers live in layers above this one (or not merged yet); each registers its lookup here.
  enum class Service { PanelManager, ResManager, NetManager };
  using Lookup = std::function<engine::Object*()>;
  static void RegisterService(Service s, Lookup lookup);

  static const engine::TypeInfo* GetType(const std::string& className);
  static engine::Object* GetPanelManager();
  static engine::Object* GetResManager();
  static engine::Object* GetNetManager();
  static std::function<void()> Action(engine::LuaFunctionRef func);
  static uikit::VoidDelegate VoidDelegate(engine::LuaFunctionRef func);
  static void OnCallLuaFunc(const engine::LuaByteBuffer& buffer, engine::LuaFunctionRef func);
  static void OnJsonCallFunc(const std::string& data, engine::LuaFunctionRef func);

  // The length of a UTF-8 string in UTF-16 code units, as the scripts' host counts characters.
  static size_t CharLength(const std::string& s);
};

}  // namespace Velk
