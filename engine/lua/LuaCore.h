#pragma once
// The shared part of a state, held by everything that outlives one call (function references, routine
// drivers, delegates): the raw state, null once disposed, and its count of references held by native code.
#include <lua.hpp>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class LuaState;

// A reference that native code holds into a state, linked into the state's list so that a dispose that
// finds references still held can say which they are.
struct LuaHeldRef {
  LuaHeldRef* prev = nullptr;
  LuaHeldRef* next = nullptr;
  int ref = LUA_NOREF;
  std::string site;  // who holds it ("callback given to Velk.NetworkManager.AddListener at main.lua:10")
};

struct LuaCore {
  lua_State* L = nullptr;
  LuaState* owner = nullptr;
  int liveRefs = 0;
  LuaHeldRef* held = nullptr;  // the references held by native code, newest first
  std::weak_ptr<LuaCore> self;
  // Run by Dispose before the state closes: holders kept inside the state (routine drivers) let go.
  std::vector<std::function<void()>> disposers;
  // The thread that the outermost native call runs on (see LuaCall); null once disposed.
  lua_State* call = nullptr;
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

// Logs the error text on top of the stack ("<what>: <text with traceback>") and pops it, and the handler
// below it when withHandler is set.
[[gnu::cold]] void LuaCallFailed(lua_State* L, const char* what, bool withHandler);

// One native call into a state (by name, through a function reference, from the frame loop), counted as
// an entry. The outermost one runs on the state's call thread, whose stack holds the message handler at
// index 1 and nothing else between calls, so that the call pushes no handler and pops none. A call made
// while script code runs (from a bound function) runs on the main thread with the handler pushed below
// the function: the call thread's stack belongs to the call below it.
// Use: push the function and its nargs arguments onto L(), then Run; on success pop the results before
// the scope ends.
class LuaCall {
 public:
  // The state is open (core->L, and with it core->call, is set).
  explicit LuaCall(LuaCore* core) : entry_(core), pushed_(core->depth != 1), L_(core->call) {
    if (pushed_) [[unlikely]] {
      L_ = core->L;
      LuaPushTraceback(L_);
    }
  }
  ~LuaCall() {
    if (pushed_) lua_pop(L_, 1);
  }
  LuaCall(const LuaCall&) = delete;
  LuaCall& operator=(const LuaCall&) = delete;

  lua_State* L() const { return L_; }
  // True with the nresults results on top; false on an error, logged with its traceback, with the
  // function and arguments gone.
  bool Run(int nargs, int nresults, const char* what) {
    // The handler is right below the function on either thread (on the call thread at index 1).
    if (lua_pcall(L_, nargs, nresults, -(nargs + 2)) == 0) [[likely]]
      return true;
    LuaCallFailed(L_, what, pushed_);
    pushed_ = false;  // gone with the error
    return false;
  }

 private:
  LuaEntry entry_;
  bool pushed_;  // the handler was pushed onto the main thread and is still there
  lua_State* L_;
};

// Calls the function below the nargs arguments on top of the stack through lua_pcall, with the message
// handler put below it; on an error logs it (engine::Debug::LogError) with its traceback and returns false,
// leaving neither function nor arguments. On success the results take their place (nresults of them, or
// all of them for LUA_MULTRET).
bool LuaProtectedCall(lua_State* L, int nargs, int nresults, const char* what);

// A function name as callers give it: a plain global name ("main") or a dotted path ("DevHelper.sendGM",
// field sendGM of the global table DevHelper). It notes at construction whether it is plain (has no dot),
// the lookup of nearly every call. Its bytes are looked up as they are, NULs included.
class LuaName {
 public:
  LuaName(const char* s) : LuaName(s ? std::string_view(s) : std::string_view()) {}
  LuaName(const std::string& s) : LuaName(std::string_view(s)) {}
  // The library's search, not a loop here: the exit of a loop is a branch that each name's length makes the
  // processor guess anew, and that costs a call by name more than the rest of the lookup around it.
  LuaName(std::string_view s) : data_(s.data()), size_(s.size()), plain_(!s.empty() && !std::memchr(s.data(), '.', s.size())) {}

  std::string_view view() const { return {data_, size_}; }
  const char* data() const { return data_; }
  size_t size() const { return size_; }
  bool plain() const { return plain_; }

 private:
  const char* data_;
  size_t size_;
  bool plain_;
};

// Pushes the function of that name and returns true, or pushes nothing and returns false (reported as a
// warning when reportMiss is set): a value that is not a function, or a dotted path through something
// that is not a table, is a miss. The fast path reads the globals raw, which cannot raise; a name that
// only a metamethod could supply is looked up by the slow path in a protected call.
bool LuaPushFunctionSlow(lua_State* L, const LuaName& name, bool reportMiss);
[[gnu::cold]] void LuaReportMissingFunction(const LuaName& name);
[[gnu::cold]] void LuaReportTooManyArguments(const char* what, const LuaName& name);
inline bool LuaPushFunction(lua_State* L, const LuaName& name, bool reportMiss) {
  if (!name.plain()) return LuaPushFunctionSlow(L, name, reportMiss);
  lua_pushlstring(L, name.data(), name.size());  // the length is known: no strlen as in lua_getfield
  lua_rawget(L, LUA_GLOBALSINDEX);
  if (lua_type(L, -1) == LUA_TFUNCTION) [[likely]]
    return true;
  lua_pop(L, 1);
  return LuaPushFunctionSlow(L, name, reportMiss);
}

// The shared core of the state that L belongs to (any of its threads), or null.
std::shared_ptr<LuaCore> LuaCoreOf(lua_State* L);

// Where the script is: "main.lua:12" for the innermost Lua function running on L, or empty when none runs.
std::string LuaScriptWhere(lua_State* L);
// The bound function that is running on L ("Tests.Gadget.Add"), or empty when it is none of the binder's.
std::string LuaRunningBinding(lua_State* L);

// Whether L is a coroutine that script code may yield from: neither the main thread nor the call thread.
bool LuaIsCoroutine(lua_State* L);

}  // namespace engine
