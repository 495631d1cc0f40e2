#pragma once
// Components through which a script attaches itself to a scene object: the start function runs with the
// component's object when the component starts.
#include <string>

#include "engine/core/Component.h"
#include "engine/lua/LuaValue.h"

namespace Velk {

class LuaBehaviour : public engine::ScriptBehaviour {
 public:
  std::string m_Name;
  engine::LuaFunctionRef m_OnStart;

  void OnInit(engine::LuaFunctionRef onStart) { m_OnStart = std::move(onStart); }
  void OnInit(const std::string& name) { m_Name = name; }
  void Start() override;
};

class LuaViewBehaviour : public LuaBehaviour {};

}  // namespace Velk
