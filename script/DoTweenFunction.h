#pragma once
// The scripts' tween functions: position, local position and its axes, scale, rotation, a local path and a
// screen UI widget's alpha, each over a time with a play and a complete callback, and the script numbering
// of eases, rotate modes and path types. A missing object does nothing.
#include "engine/lua/LuaValue.h"
#include "engine/math/Math.h"
#include "engine/tween/Tween.h"

namespace engine {
class GameObject;
}

namespace DorvFramework {

class DoTweenFunction {
 public:
  using Fn = engine::LuaFunctionRef;
  static void DoMove(engine::GameObject* obj, engine::Vector3 from, engine::Vector3 to, float time, Fn func1,
                     Fn func2, int easetype, float overshoot);
  static void DoLocalMove(engine::GameObject* obj, engine::Vector3 from, engine::Vector3 to, float time, Fn func1,
                          Fn func2, int easetype, float overshoot);
  static void DoLocalMoveX(engine::GameObject* obj, float endValue, float time, Fn func1, Fn func2, int easetype,
                           float overshoot);
  static void DoLocalMoveY(engine::GameObject* obj, float endValue, float time, Fn func1, Fn func2, int easetype,
                           float overshoot);
  static void DoScale(engine::GameObject* obj, engine::Vector3 from, engine::Vector3 to, float time, Fn func1,
                      Fn func2, int easetype, float overshoot);
  static void DoRotate(engine::GameObject* obj, engine::Vector3 from, engine::Vector3 to, float time, Fn func1,
                       Fn func2, int rotateMode, float overshoot);
  static void DoLocalMovePath(engine::GameObject* obj, engine::Vector3 pos1, engine::Vector3 pos2,
                              engine::Vector3 pos3, float time, Fn func1, Fn func2, int pathType, float overshoot);
  // Throws (a script error in the caller) when the object has no screen UI widget; nothing changes then.
  static void DoAlpha(engine::GameObject* obj, float from, float to, float time, Fn func1, Fn func2, int easetype,
                      float overshoot);
  static void DoKillAll();
  static void Clear();

  // 0 to 37 in the library's order; anything else is in-out back (28).
  static engine::tween::Ease GetEaseType(int easetype);
  // 0 to 3; anything else is fast beyond 360 (1).
  static engine::tween::RotateMode GetRotateMode(int rotateMode);
  // 0 linear; anything else Catmull-Rom.
  static engine::tween::PathType GetPathType(int pathType);
};

}  // namespace DorvFramework
