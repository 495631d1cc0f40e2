#include "script/LuaBehaviour.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"

namespace Velk {

KESTRA_REGISTER_TYPE(LuaBehaviour, "Velk.LuaBehaviour", "ScriptBehaviour") {
  type.Field("m_Name", &LuaBehaviour::m_Name);
  type.Methods({"OnInit"});
}
KESTRA_REGISTER_TYPE(LuaViewBehaviour, "Velk.LuaViewBehaviour", "Velk.LuaBehaviour") {}

void LuaBehaviour::Start() {
  // A script error is logged with its traceback by the call; the frame goes on.
  if (m_OnStart) m_OnStart.Call(gameObject());
}

}  // namespace Velk
