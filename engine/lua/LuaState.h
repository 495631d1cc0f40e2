#pragma once
// The Lua binding layer's state object over LuaJIT. A LuaState owns one lua_State; everything that outlives
// a call (function references, routine drivers, delegates) holds the state's shared LuaCore, so that a
// reference dropped after the state was disposed does nothing instead of touching freed memory.
#include <lua.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class LuaState;
class MonoBehaviour;

// The shared part of a state: the raw state (null once disposed) and its count of held references.
struct LuaCore {
  lua_State* L = nullptr;
  LuaState* owner = nullptr;
  int liveRefs = 0;
  // Run by Dispose before the state closes: holders kept inside the state (routine drivers) let go.
  std::vector<std::function<void()>> disposers;
};

// The class-wide source reader: the state asks it for the bytes of every module it runs or requires. The
// name it gets is the module path with "/" between its parts ("ui/login"), without a suffix. The base reads
// "<path>/<name>.lua" from its search paths on disk; the framework installs a reader of its own.
class LuaFileReader {
 public:
  // Becomes the class-wide reader; the previous one is forgotten.
  LuaFileReader();
  virtual ~LuaFileReader();
  LuaFileReader(const LuaFileReader&) = delete;
  LuaFileReader& operator=(const LuaFileReader&) = delete;

  // The source bytes, or nullopt when the module is not found.
  virtual std::optional<std::string> ReadFile(const std::string& fileName);
  void AddSearchPath(std::string path);

  // The installed reader, or null when none lives.
  static LuaFileReader* Instance();

 private:
  std::string paths_;  // search paths joined by '\n'
};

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
const std::shared_ptr<LuaCore>* LuaCoreOf(lua_State* L);

class LuaFunctionRef;

class LuaState {
 public:
  // Creates and opens a state: the standard libraries, ffi and bit, the preloaded C modules, the module
  // searcher over the class-wide reader and the engine's null test. Not started yet.
  LuaState();
  ~LuaState();
  LuaState(const LuaState&) = delete;
  LuaState& operator=(const LuaState&) = delete;

  lua_State* L() const { return core_ ? core_->L : nullptr; }
  const std::shared_ptr<LuaCore>& core() const { return core_; }
  bool started() const { return started_; }
  bool disposed() const { return !core_ || !core_->L; }

  // From here on modules are read through the reader.
  void Start();
  // Runs a module by name through the reader; an error is logged with its traceback. False on any failure.
  bool DoFile(const std::string& name);
  // Runs a chunk of source text; chunkName shows in error messages.
  bool DoString(const std::string& source, const std::string& chunkName = "chunk");
  // require(name) through the state's searchers; the module's value is dropped.
  bool Require(const std::string& name);

  // A function by plain ("main") or dotted ("DevHelper.sendGM") global name; an empty reference when it
  // is not a function, reported as a warning when reportMiss is set.
  LuaFunctionRef GetFunction(const std::string& name, bool reportMiss = true) const;
  // Pushes the function of that name and returns true, or pushes nothing and returns false.
  bool PushFunction(std::string_view name, bool reportMiss) const;

  // Calls a global function by name with the given arguments, through the protected call. False when it is
  // missing (reported when reportMiss) or raised an error (logged).
  template <class... A>
  bool CallFunction(std::string_view name, bool reportMiss, const A&... args) const;

  void Collect();  // full garbage collection
  int MemoryKB() const;
  // References held into this state by native holders.
  int LiveReferences() const { return core_ ? core_->liveRefs : 0; }
  // Stops the state's frame routines, closes it, and reports references that native holders still keep.
  void Dispose();

  // The process-wide count of live function references (held by native code, in any state).
  static int LiveReferenceCount();

 private:
  std::shared_ptr<LuaCore> core_;
  bool started_ = false;
};

}  // namespace engine

#include "engine/lua/LuaValue.h"

namespace engine {

template <class... A>
bool LuaState::CallFunction(std::string_view name, bool reportMiss, const A&... args) const {
  lua_State* L = this->L();
  if (!L) return false;
  LuaStackCheck check(L, "LuaState::CallFunction");
  if (!PushFunction(name, reportMiss)) return false;
  (LuaValue<std::decay_t<A>>::Push(L, args), ...);
  return LuaProtectedCall(L, static_cast<int>(sizeof...(A)), 0, "CallFunction");
}

}  // namespace engine
