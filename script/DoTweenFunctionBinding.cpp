// The scripts' tween library (eases, rotate modes and path types cross as integers).
#include "engine/core/GameObject.h"
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"
#include "script/DoTweenFunction.h"

namespace DorvFramework {

// Scripts reach these functions by the strings given here, so a C++ function can be renamed
// freely, while a changed string breaks the scripts that call it.
KESTRA_LUA_BINDING(engine::LuaBinder::kFramework) {
  using F = DoTweenFunction;
  // The chain binds static methods and no constructor, so it gives scripts functions to call on
  // the class, not objects to create.
  engine::LuaClass<F>(L, "DorvFramework.DoTweenFunction")
      .StaticMethod("DoMove", &F::DoMove)
      .StaticMethod("DoLocalMove", &F::DoLocalMove)
      .StaticMethod("DoLocalMoveX", &F::DoLocalMoveX)
      .StaticMethod("DoLocalMoveY", &F::DoLocalMoveY)
      .StaticMethod("DoScale", &F::DoScale)
      .StaticMethod("DoRotate", &F::DoRotate)
      .StaticMethod("DoLocalMovePath", &F::DoLocalMovePath)
      .StaticMethod("DoAlpha", &F::DoAlpha)
      .StaticMethod("DoKillAll", &F::DoKillAll)
      .StaticMethod("Clear", &F::Clear)
      .StaticMethod("GetEaseType", &F::GetEaseType)
      .StaticMethod("GetRotateMode", &F::GetRotateMode)
      .StaticMethod("GetPathType", &F::GetPathType);
}

}  // namespace DorvFramework
