#include "script/LuaLog.h"

#include <cstdio>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/lua/LuaApi.h"

namespace Velk {

namespace {

constexpr int kStackPerLevel = 4;  // key copy, value, key, traversal slot
constexpr size_t kMaxErrorText = 480;

std::string PointerText(lua_State* L, int index) {
  const void* p = lua_topointer(L, index);
  if (!p) return "nil";
  char hex[32];
  std::snprintf(hex, sizeof hex, "%llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
  return std::string(lua_typename(L, lua_type(L, index))) + ":0x" + hex;
}

// path holds the tables being printed, outermost first.
std::string Variable(lua_State* L, int index, std::vector<const void*>& path) {
  if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(L) + index + 1;
  if (lua_isstring(L, index)) {
    // A copy: converting a number in place would change the value at index.
    lua_pushvalue(L, index);
    size_t n = 0;
    const char* s = lua_tolstring(L, -1, &n);
    std::string out(s, n);
    lua_pop(L, 1);
    return out;
  }
  switch (lua_type(L, index)) {
    case LUA_TNIL:
    case LUA_TNONE:
      return "nil";
    case LUA_TBOOLEAN:
      return lua_toboolean(L, index) ? "true" : "false";
    case LUA_TTABLE:
      break;
    default:
      return PointerText(L, index);
  }
  const void* self = lua_topointer(L, index);
  for (const void* p : path)
    if (p == self) return PointerText(L, index);
  if (static_cast<int>(path.size()) >= LuaLog::kMaxTableDepth || !lua_checkstack(L, kStackPerLevel))
    return PointerText(L, index);
  path.push_back(self);
  std::string out;
  out.reserve(LuaLog::kBuilderCapacity);
  out += "{";
  bool first = true;
  lua_pushnil(L);
  while (lua_next(L, index)) {
    if (!first) out += ", ";
    first = false;
    out += Variable(L, -2, path);  // reads a copy of the key, so the traversal goes on undisturbed
    out += " = ";
    out += Variable(L, -1, path);
    lua_pop(L, 1);
  }
  out += "}";
  path.pop_back();
  return out;
}

std::string Line(lua_State* L) {
  int n = lua_gettop(L);
  std::string line;
  line.reserve(LuaLog::kBuilderCapacity);
  for (int i = 1; i <= n; ++i) {
    if (i > 1) line += LuaLog::kSeparator;
    line += LuaLog::PrintVariable(L, i);
  }
  return line;
}

// Builds the line and logs it; a native failure becomes a script error once the C++ frames are gone.
int Print(lua_State* L, bool error) {
  char err[kMaxErrorText];
  try {
    std::string line = Line(L);
    if (error)
      engine::Debug::LogError(line);
    else
      engine::Debug::Log(line);
    return 0;
  } catch (const std::exception& e) {
    std::snprintf(err, sizeof err, "%s", e.what());
  } catch (...) {
    std::snprintf(err, sizeof err, "unknown native exception");
  }
  return luaL_error(L, "%s", err);
}

constexpr engine::LuaGlobalDoc kPrintGlobals[] = {
    {engine::LuaGlobalDoc::Kind::Function, "print_log", "(...)",
     "logs its arguments, tables written out, separated by four spaces", "Logging"},
    {engine::LuaGlobalDoc::Kind::Function, "print_error", "(...)", "the same, as an error", "Logging"},
};
KESTRA_LUA_GLOBALS(kPrintGlobals);

lua_CFunction PrintLogFunction() {
  static const lua_CFunction f = &LuaLog::PrintLog;
  return f;
}
lua_CFunction PrintErrorFunction() {
  static const lua_CFunction f = &LuaLog::PrintError;
  return f;
}

}  // namespace

void LuaLog::OpenLibs(lua_State* L) {
  if (!L) return;
  lua_pushcfunction(L, PrintLogFunction());
  lua_setglobal(L, "print_log");
  lua_pushcfunction(L, PrintErrorFunction());
  lua_setglobal(L, "print_error");
}

int LuaLog::PrintLog(lua_State* L) { return Print(L, false); }
int LuaLog::PrintError(lua_State* L) { return Print(L, true); }

std::string LuaLog::PrintVariable(lua_State* L, int index) {
  std::vector<const void*> path;
  return Variable(L, index, path);
}

std::string LuaLog::GetStackTrace(lua_State* L) {
  int top = lua_gettop(L);
  lua_getglobal(L, "debug");
  if (lua_istable(L, -1))
    lua_getfield(L, -1, "traceback");
  else
    lua_pushnil(L);
  lua_pcall(L, 0, 1, 0);  // on failure the error message takes the result's place
  size_t n = 0;
  const char* s = lua_tolstring(L, -1, &n);
  std::string out = s ? std::string(s, n) : std::string();
  lua_settop(L, top);
  return out;
}

}  // namespace Velk
