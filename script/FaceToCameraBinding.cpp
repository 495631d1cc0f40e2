// The facing and spinning components as script types (scripts add and find them; they set nothing).
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"
#include "script/FaceToCamera.h"
#include "script/RoundRotation.h"

namespace DorvFramework {

KESTRA_LUA_BINDING(engine::LuaBinder::kFramework) {
  engine::LuaClass<FaceToCamera>(L, "DorvFramework.FaceToCamera").Base<engine::ScriptBehaviour>();
  engine::LuaClass<RoundRotation>(L, "DorvFramework.RoundRotation").Base<engine::ScriptBehaviour>();
}

}  // namespace DorvFramework
