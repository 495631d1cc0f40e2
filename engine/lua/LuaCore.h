#pragma once
// The shared part of a state, held by everything that outlives one call (function references, routine
// drivers, delegates): the raw state, null once disposed, and its count of references held by native code.
#include <lua.hpp>

#include <functional>
#include <memory>
#include <vector>

namespace engine {

class LuaState;

struct LuaCore {
  lua_State* L = nullptr;
  LuaState* owner = nullptr;
  int liveRefs = 0;
  std::weak_ptr<LuaCore> self;
  // Run by Dispose before the state closes: holders kept inside the state (routine drivers) let go.
  std::vector<std::function<void()>> disposers;
  int depth = 0;              // native entries into the state now running
  bool closePending = false;  // disposed while running: closed when the outermost entry returns
  std::shared_ptr<LuaCore> keepAlive;  // set while a close is pending
  void CloseNow();
};

// Marks one native entry into a state (a call, a module run, a routine resume). A state disposed while an
// entry runs (a script closing its own state) closes when the outermost entry has returned.
class LuaEntry {
 public:
  explicit LuaEntry(LuaCore* core) : core_(core) { core_->depth++; }
  ~LuaEntry() {
    if (--core_->depth == 0 && core_->closePending) {
      auto keep = std::move(core_->keepAlive);  // the core may have no other owner by now
      core_->CloseNow();
    }
  }
  LuaEntry(const LuaEntry&) = delete;
  LuaEntry& operator=(const LuaEntry&) = delete;

 private:
  LuaCore* core_;
};

// The native openers of the JSON modules (cjson and cjson.safe).
lua_CFunction LuaCJsonOpener();
lua_CFunction LuaCJsonSafeOpener();
// The openers of the binary modules written here: struct (binary packing) and pb (protocol buffers).
int LuaOpenStruct(lua_State* L);
int LuaOpenPb(lua_State* L);

// Restores the stack top when it leaves; reports an unbalanced stack (a binding that left values behind or
// took too many) as an engine error with where it happened.
class LuaStackCheck {
 public:
  LuaStackCheck(lua_State* L, const char* where) : L_(L), top_(lua_gettop(L)), where_(where) {}
  ~LuaStackCheck();
  LuaStackCheck(const LuaStackCheck&) = delete;
  LuaStackCheck& operator=(const LuaStackCheck&) = delete;

 private:
  lua_State* L_;
  int top_;
  const char* where_;
};

// The process-wide count of unbalanced stacks seen by LuaStackCheck (tests assert it stays 0).
int LuaUnbalancedCount();

// The registry slot of the state's message handler, which turns an error into its text followed by the
// traceback (as debug.traceback does).
constexpr int kLuaTracebackRef = 1;
inline void LuaPushTraceback(lua_State* L) { lua_rawgeti(L, LUA_REGISTRYINDEX, kLuaTracebackRef); }
// lua_pcall of the function above the handler at index handler. On an error logs the message with its
// traceback and returns false with the stack cut back to the handler; on success the results are above it.
// Either way the handler stays for the caller to pop.
bool LuaCallWithHandler(lua_State* L, int handler, int nargs, int nresults, const char* what);
// Calls the function below the nargs arguments on top of the stack through lua_pcall, with the message
// handler put below it; on an error logs it (engine::Debug::LogError) with its traceback and returns false,
// leaving neither function nor arguments. On success the results take their place (nresults of them, or
// all of them for LUA_MULTRET).
bool LuaProtectedCall(lua_State* L, int nargs, int nresults, const char* what);
// The shared core of the state that L belongs to (any of its threads), or null.
std::shared_ptr<LuaCore> LuaCoreOf(lua_State* L);

}  // namespace engine
