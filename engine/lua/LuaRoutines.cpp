/*
 * Runs Lua coroutines as frame routines of the engine. A script starts one through WrapFn, which
 * calls Host::Resume; the thread runs until a wait, Host::Schedule starts a Drive routine for that
 * wait, and Drive calls Resume again once it is over. The Host is shared by all these steps:
 * Register stores it in the Lua registry and gives it to each global as an upvalue, so Register
 * has to run before a script can use them.
 */
#include "engine/lua/LuaRoutines.h"

#include <unordered_map>

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/Routine.h"
#include "engine/lua/LuaApi.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"

namespace engine {

namespace {

// Only the addresses of these two matter: as light userdata they are registry keys that no other
// key can equal.
char kHostKey;
char kWrapperKey;
// The field of the error object that a wrapped routine raises: its error text with the traceback.
constexpr const char* kTraced = "kestraTraced";

// The maker of a routine's body: (fn, handler) -> a function that runs fn through xpcall, so that the
// traceback is taken where the error happened, with the line of every frame (once a coroutine has died
// the line of its top frame is gone), and raises it on.
const char kWrapperSource[] =
    "local fn, handler = ...\n"
    "local function finish(ok, ...)\n"
    "  if ok then return ... end\n"
    "  error({kestraTraced = (...)}, 0)\n"
    "end\n"
    "return function(...) return finish(xpcall(fn, handler, ...)) end\n";

// Replaces the body of a thread that has not started (the function at index 1 of co) with its wrapper.
void WrapBody(lua_State* L, lua_State* co) {
  // A suspended thread has a status other than 0 and a finished one has an empty stack, so both
  // are left as they are.
  if (lua_status(co) != 0 || lua_gettop(co) < 1 || lua_type(co, 1) != LUA_TFUNCTION) return;
  lua_pushlightuserdata(L, &kWrapperKey);
  lua_rawget(L, LUA_REGISTRYINDEX);
  // With no wrapper stored the body runs as it is, and Resume builds the traceback itself after an
  // error.
  if (!lua_isfunction(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  lua_pushvalue(co, 1);
  lua_xmove(co, L, 1);
  LuaPushTraceback(L);
  lua_call(L, 2, 1);
  // The wrapped function lands on top of co and lua_replace moves it down to index 1, so arguments
  // keep their places: fn, a, b becomes wrapped, a, b.
  lua_xmove(L, co, 1);
  lua_replace(co, 1);
}

struct Host {
  // Weak, because the core's disposer list owns the Host; a strong pointer here would close a
  // cycle.
  std::weak_ptr<LuaCore> core;
  Ref<ScriptBehaviour> runner;
  std::unordered_map<lua_State*, Coroutine> pending;  // thread -> the routine that will resume it

  void Schedule(lua_State* co, WaitKind kind, float seconds, std::shared_ptr<CustomYieldInstruction> wait = nullptr);
  void Resume(lua_State* via, const LuaFunctionRef& thread);
  void Stop(lua_State* co) {
    auto it = pending.find(co);
    if (it == pending.end()) return;
    // The handle is copied because erase invalidates the iterator, and the entry is gone before
    // the engine is asked to stop the routine.
    Coroutine c = it->second;
    pending.erase(it);
    if (Engine* e = Engine::Current()) e->StopRoutine(c);
  }
  void StopAll() {
    // The map is emptied before the first routine is stopped, so the loop does not walk a
    // container that other calls can change.
    auto all = std::move(pending);
    pending.clear();
    if (Engine* e = Engine::Current())
      for (auto& [co, c] : all) e->StopRoutine(c);
  }
};

// The wait object at idx, or null when the value there is none.
std::shared_ptr<CustomYieldInstruction> WaitAt(lua_State* L, int idx) {
  using V = LuaValue<std::shared_ptr<CustomYieldInstruction>>;
  if (lua_isnoneornil(L, idx) || !V::Is(L, idx)) return nullptr;
  return V::Check(L, idx);
}

// Serves a single wait and a single resume; the next wait of the same thread gets a new Drive. The
// thread is taken by value so that its registry reference lives in this routine's frame and keeps
// the Lua thread from being collected while it waits.
Routine Drive(Host* host, LuaFunctionRef thread, WaitKind kind, float seconds,
              std::shared_ptr<CustomYieldInstruction> wait) {
  switch (kind) {
    case WaitKind::Custom:
      co_await wait;
      break;
    case WaitKind::Seconds:
      co_await WaitForSeconds{seconds};
      break;
    case WaitKind::FixedStep:
      co_await FixedStep{};
      break;
    case WaitKind::EndOfFrame:
      co_await EndOfFrame{};
      break;
    default:
      co_await NextFrame{};
      break;
  }
  // The state may have been closed during the wait, and CloseNow sets L to null.
  if (auto core = host->core.lock(); core && core->L) {
    LuaEntry entry(core.get());
    host->Resume(core->L, thread);
  }
}

void Host::Schedule(lua_State* co, WaitKind kind, float seconds, std::shared_ptr<CustomYieldInstruction> wait) {
  ScriptBehaviour* owner = runner.Get();
  Engine* e = Engine::Current();
  if (!owner || !e) throw std::runtime_error("the component that runs frame routines is gone");
  lua_pushthread(co);
  LuaFunctionRef thread = LuaFunctionRef::Hold(co, -1, "frame routine");
  lua_pop(co, 1);
  // Keeps at most one pending routine per thread. A thread that the script resumed by hand can
  // still have an older wait here, which would otherwise resume it a second time.
  Stop(co);
  Coroutine c = e->StartRoutine(owner, Drive(this, std::move(thread), kind, seconds, std::move(wait)));
  if (c.IsRunning()) pending[co] = c;
}

void Host::Resume(lua_State* via, const LuaFunctionRef& thread) {
  LuaStackCheck check(via, "frame routine");
  thread.Push(via);
  lua_State* co = lua_tothread(via, -1);
  lua_pop(via, 1);
  if (!co) return;
  // Erased before lua_resume, so an entry found for co afterwards can only come from a wait
  // scheduled during this run.
  pending.erase(co);
  int status = lua_status(co);
  if (status != 0 && status != LUA_YIELD) return;  // ended with an error before
  // Status 0 means either not started or finished; a finished thread is told apart by the stack
  // that the end of this method empties.
  if (status == 0 && lua_gettop(co) == 0) return;  // finished
  // A new thread holds its function and then the arguments, so a top of 3 means 2 arguments. After
  // a yield the stack was cleared, and the yield returns nothing to the script.
  int nargs = status == 0 ? lua_gettop(co) - 1 : 0;
  status = lua_resume(co, nargs);
  if (status == LUA_YIELD) {
    // coroutine.yield(wait) waits for the wait object; a plain coroutine.yield() waits one frame.
    std::shared_ptr<CustomYieldInstruction> wait;
    // Only the last yielded value is looked at; when it is not a wait object the thread waits one
    // frame.
    if (!pending.count(co) && lua_gettop(co) > 0) wait = WaitAt(co, lua_gettop(co));
    lua_settop(co, 0);
    const WaitKind kind = wait ? WaitKind::Custom : WaitKind::NextFrame;
    if (!pending.count(co)) Schedule(co, kind, 0, std::move(wait));
    return;
  }
  if (status != 0) {
    std::string text;
    if (lua_istable(co, -1)) {
      lua_getfield(co, -1, kTraced);
      if (const char* traced = lua_tostring(co, -1)) text = traced;
      lua_pop(co, 1);
      // The wrapper's own frames say nothing to the script's author.
      if (size_t own = text.find("\n\t[C]: in function 'xpcall'"); own != std::string::npos) text.resize(own);
    }
    if (text.empty()) {
      // Not wrapped: the stack is kept but the line of its top frame is not.
      const char* msg = lua_tostring(co, -1);
      // Reached, for example, by a thread that was already started when it was given to
      // WrapLuaCoroutine.
      luaL_traceback(via, co, msg ? msg : "(error object is not a string)", 0);
      text = lua_tostring(via, -1);
      lua_pop(via, 1);
    }
    lua_settop(co, 0);
    Debug::LogError("frame routine: " + text);
  } else {
    lua_settop(co, 0);
  }
}

Host* HostOf(lua_State* L) { return static_cast<Host*>(lua_touserdata(L, lua_upvalueindex(1))); }

// Schedules the wait first and then yields no values; Resume finds the pending entry and adds no
// wait of its own.
template <WaitKind K>
int WaitFn(lua_State* L) {
  if (!LuaIsCoroutine(L))
    return luaL_error(L, "%s must be called inside a coroutine", lua_tostring(L, lua_upvalueindex(2)));
  lua_detail::Guard(L, [](lua_State* s) {
    float seconds = K == WaitKind::Seconds ? LuaValue<float>::Check(s, 1) : 0.0f;
    // Yield(wait): until the wait object is over.
    std::shared_ptr<CustomYieldInstruction> wait;
    if (K == WaitKind::NextFrame && !lua_isnoneornil(s, 1)) {
      wait = WaitAt(s, 1);
      if (!wait) throw LuaArgError("Yield: a wait object or nothing expected");
    }
    const WaitKind kind = wait ? WaitKind::Custom : K;
    HostOf(s)->Schedule(s, kind, seconds, std::move(wait));
    return 0;
  });
  return lua_yield(L, 0);
}

int WrapFn(lua_State* L) {
  lua_State* co = nullptr;
  if (lua_type(L, 1) == LUA_TFUNCTION) {
    co = lua_newthread(L);
    lua_pushvalue(L, 1);
    lua_xmove(L, co, 1);
  } else if (lua_type(L, 1) == LUA_TTHREAD) {
    co = lua_tothread(L, 1);
    // Pushed again so that the thread is on top in both branches, even when the script passed
    // extra arguments.
    lua_pushvalue(L, 1);
  } else {
    return luaL_argerror(L, 1, "function or thread expected");
  }
  int thread = lua_gettop(L);
  WrapBody(L, co);
  lua_detail::Guard(L, [](lua_State* s) {
    LuaFunctionRef ref = LuaFunctionRef::Hold(s, lua_gettop(s), "frame routine");
    HostOf(s)->Resume(s, ref);
    return 0;
  });
  lua_settop(L, thread);
  return 1;
}

// A value that is not a thread is ignored. Stopping cancels the pending wait and leaves the Lua
// thread suspended.
int StopFn(lua_State* L) {
  lua_State* co = lua_tothread(L, 1);
  if (!co) return 0;
  lua_detail::Guard(L, [](lua_State* s) {
    HostOf(s)->Stop(lua_tothread(s, 1));
    return 0;
  });
  return 0;
}

// Null until Register has run for this state.
Host* FindHost(lua_State* L) {
  lua_pushlightuserdata(L, &kHostKey);
  lua_rawget(L, LUA_REGISTRYINDEX);
  auto* h = static_cast<Host*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return h;
}

// The six globals, as installed and as the reference lists them.
struct RoutineFn {
  LuaGlobalDoc doc;
  lua_CFunction fn;
};
constexpr LuaGlobalDoc::Kind kFunction = LuaGlobalDoc::Kind::Function;
constexpr const char* kGroup = "Frame routines";
const RoutineFn kRoutineFns[] = {
    {{kFunction, "WaitForSeconds", "(seconds: number)",
      "inside a coroutine: suspends it for that many seconds of scaled game time", kGroup},
     &WaitFn<WaitKind::Seconds>},
    {{kFunction, "WaitForFixedUpdate", "()", "inside a coroutine: suspends it until the next fixed step", kGroup},
     &WaitFn<WaitKind::FixedStep>},
    {{kFunction, "WaitForEndOfFrame", "()", "inside a coroutine: suspends it until the end of this frame", kGroup},
     &WaitFn<WaitKind::EndOfFrame>},
    {{kFunction, "Yield", "(wait: CustomYieldInstruction?)",
      "inside a coroutine: suspends it for one frame, or until the wait object is over", kGroup},
     &WaitFn<WaitKind::NextFrame>},
    {{kFunction, "WrapLuaCoroutine", "(routine: function | thread) -> thread",
      "starts the function or thread as a frame routine; it runs at once up to its first wait", kGroup},
     &WrapFn},
    {{kFunction, "StopCoroutine", "(routine: thread)", "the routine is not resumed again", kGroup}, &StopFn},
};
KESTRA_REGISTRATION_STEP { LuaAddGlobalDocsOf(kRoutineFns); }

}  // namespace

void LuaRoutines::Register(LuaState& state, ScriptBehaviour* runner) {
  lua_State* L = state.L();
  if (!L) return;
  LuaStackCheck check(L, "LuaRoutines::Register");
  Host* host = FindHost(L);
  if (!host) {
    auto owned = std::make_shared<Host>();
    host = owned.get();
    owned->core = state.core();
    // The lambda shares ownership of the Host, while the registry and the upvalues hold bare
    // pointers. CloseNow runs it before lua_close, so the waiting threads are released while the
    // state is still open.
    state.core()->disposers.push_back([owned] { owned->StopAll(); });
    lua_pushlightuserdata(L, &kHostKey);
    lua_pushlightuserdata(L, host);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(L, &kWrapperKey);
    if (luaL_loadbuffer(L, kWrapperSource, sizeof(kWrapperSource) - 1, kRoutineWrapperChunk) != 0) lua_pushnil(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
  }
  // On a repeated call the Host is reused, and routines waiting on the former runner are stopped
  // before the new one takes over.
  host->StopAll();
  host->runner = Ref<ScriptBehaviour>(runner);
  for (const RoutineFn& f : kRoutineFns) {
    lua_pushlightuserdata(L, host);
    // The second upvalue is the name that WaitFn puts in its error text.
    lua_pushstring(L, f.doc.name);
    lua_pushcclosure(L, f.fn, 2);
    lua_setglobal(L, f.doc.name);
  }
}

// Counts threads with a scheduled wait; a closed state, or one without a Host, gives 0.
int LuaRoutines::Pending(LuaState& state) {
  lua_State* L = state.L();
  Host* h = L ? FindHost(L) : nullptr;
  return h ? static_cast<int>(h->pending.size()) : 0;
}

}  // namespace engine
