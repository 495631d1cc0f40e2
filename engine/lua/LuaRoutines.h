#pragma once
// Frame routines for scripts, on the engine's frame routines. Six globals:
//   WaitForSeconds(s), WaitForFixedUpdate(), WaitForEndOfFrame(), Yield()  -- inside a Lua coroutine: suspend
//       it; the runner component resumes it after that wait (a plain coroutine.yield() waits one frame).
//       Yield(wait) and coroutine.yield(wait), with a wait object (a CustomYieldInstruction such as the
//       asset manager's waits), resume it once the wait is over.
//   WrapLuaCoroutine(fn or thread) -- starts it as a frame routine (it runs at once up to its first wait) and
//       returns the thread.
//   StopCoroutine(thread) -- the thread is not resumed again.
// An error inside a routine is logged with its traceback; the routine ends and the frame goes on. The
// routines end with the runner component and when the state is disposed.
#include "engine/core/Component.h"

namespace engine {

class LuaState;

class LuaRoutines {
 public:
  static void Register(LuaState& state, ScriptBehaviour* runner);
  // Lua coroutines waiting in frame routines of this state.
  static int Pending(LuaState& state);
};

}  // namespace engine
