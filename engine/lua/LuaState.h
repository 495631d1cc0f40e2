#pragma once
// The Lua binding layer's state object over LuaJIT. A LuaState owns one lua_State; everything that outlives
// a call (function references, routine drivers, delegates) holds the state's shared LuaCore, so that a
// reference dropped after the state was disposed does nothing instead of touching freed memory.
#include <lua.hpp>

#include "engine/lua/LuaCore.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class LuaState;
class ScriptBehaviour;

// The chunk name of the frame routines' own wrapper; the host's time limit lets it finish, so that the error it
// passes on names the script's place.
inline constexpr const char kRoutineWrapperChunk[] = "=frame routine";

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

class LuaFunctionRef;

// Loads a chunk of Lua source text (luaL_loadbuffer's contract). Precompiled bytecode is refused with an
// error naming the chunk: the VM runs bytecode unchecked, and damaged bytecode crashes it.
int LuaLoadText(lua_State* L, const char* text, size_t size, const char* chunkName);

class LuaState {
 public:
  // Creates and opens a state: the standard libraries, ffi and bit, the preloaded C modules, the module
  // searcher over the class-wide reader and the engine's null test. Not started yet. Every way in for code
  // (modules, DoFile, DoString, and the globals load, loadstring, loadfile and dofile) takes source text only.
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
  bool PushFunction(const LuaName& name, bool reportMiss) const;

  // Calls a global function by name with the given arguments, through the protected call. False when it is
  // missing (reported when reportMiss) or raised an error (logged).
  template <class... A>
  bool CallFunction(const LuaName& name, bool reportMiss, const A&... args) const;

  void Collect();  // full garbage collection
  int MemoryKB() const;
  // References held into this state by native holders.
  int LiveReferences() const { return core_ ? core_->liveRefs : 0; }
  // Stops the state's frame routines, closes it, and reports references that native holders still keep.
  void Dispose();

  // The process-wide count of live function references (held by native code, in any state).
  static int LiveReferenceCount();

  // The host's time limit, for every state of the process: a script that native code entered and that still
  // runs when the deadline passes is stopped with an error naming its file and line, and so is every script
  // after it until the deadline moves. nullopt (the default) removes it, and with it every cost.
  static void SetDeadline(std::optional<std::chrono::steady_clock::time_point> deadline);
  // The scripts stopped since the deadline was last set, and the file and line of the first ("main.lua:3").
  static int StoppedByDeadline();
  static std::string FirstDeadlineStop();

 private:
  std::shared_ptr<LuaCore> core_;
  bool started_ = false;
};

}  // namespace engine

#include "engine/lua/LuaValue.h"

namespace engine {

template <class... A>
bool LuaState::CallFunction(const LuaName& name, bool reportMiss, const A&... args) const {
  if (!L()) return false;
  return LuaCallFunction(core_.get(), name, reportMiss, "CallFunction", args...);
}

}  // namespace engine
