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
  void CloseNow();
};

// Marks one native entry into a state (a call, a module run, a routine resume). A state disposed while an
// entry runs (a script closing its own state) closes when the outermost entry has returned.
class LuaEntry {
 public:
  explicit LuaEntry(std::shared_ptr<LuaCore> core) : core_(std::move(core)) {
    if (core_) core_->depth++;
  }
  ~LuaEntry() {
    if (core_ && --core_->depth == 0 && core_->closePending) core_->CloseNow();
  }
  LuaEntry(const LuaEntry&) = delete;
  LuaEntry& operator=(const LuaEntry&) = delete;

 private:
  std::shared_ptr<LuaCore> core_;
};

// The native openers of the JSON modules (cjson and cjson.safe).
lua_CFunction LuaCJsonOpener();
lua_CFunction LuaCJsonSafeOpener();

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

// Pushes the state's message handler, which turns an error into its text followed by debug.traceback.
void LuaPushTraceback(lua_State* L);
// Calls the function below the nargs arguments on top of the stack through lua_pcall, with the message
// handler put below it; on an error logs it (engine::Debug::LogError) with its traceback and returns false,
// leaving neither function nor arguments. On success the results take their place (nresults of them, or
// all of them for LUA_MULTRET).
bool LuaProtectedCall(lua_State* L, int nargs, int nresults, const char* what);
// The shared core of the state that L belongs to (any of its threads), or null.
std::shared_ptr<LuaCore> LuaCoreOf(lua_State* L);

}  // namespace engine
