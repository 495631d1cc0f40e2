#pragma once
// The scripts' print functions "print_log" and "print_error": any number of Lua values as one line, tables
// included, handed to the engine's log and error log.
#include <lua.hpp>

#include <string>

namespace Velk {

class LuaLog {
 public:
  static constexpr const char* kSeparator = "    ";
  static constexpr size_t kBuilderCapacity = 256;
  // Tables nested deeper than this (or met again inside themselves) print as their type and address.
  static constexpr int kMaxTableDepth = 32;

  // Registers the globals "print_log" and "print_error" in the state.
  static void OpenLibs(lua_State* L);
  static int PrintLog(lua_State* L);
  static int PrintError(lua_State* L);
  // The text of the value at that stack position.
  static std::string PrintVariable(lua_State* L, int index);
  // debug.traceback() run in protected mode; the stack is left as it was.
  static std::string GetStackTrace(lua_State* L);
};

}  // namespace Velk
