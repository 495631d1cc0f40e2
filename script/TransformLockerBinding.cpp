// The scripts' face of the locker: the locked Euler angles, through the DorvFramework library.
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"
#include "script/TransformLocker.h"

namespace DorvFramework {

KESTRA_LUA_BINDING(engine::LuaBinder::kFramework) {
  engine::LuaClass<TransformLocker>(L, "DorvFramework.TransformLocker").Base<engine::ScriptBehaviour>();
  engine::LuaClass<TransformLockerFunction>(L, "DorvFramework.TransformLockerFunction")
      .StaticMethod("SetEulerAngles", &TransformLockerFunction::SetEulerAngles);
}

}  // namespace DorvFramework
