// struct.unpack of any bytes with any format, struct.size of the format, and struct.pack of what unpacked:
// each returns or raises a Lua error, never crashes. The first byte is the length of the format that
// follows it; the rest is the data.
#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/lua/LuaCore.h"

namespace {

lua_State* StructState() {
  lua_State* L = luaL_newstate();
  if (!L) std::abort();
  lua_pushcfunction(L, engine::LuaOpenStruct);
  lua_call(L, 0, 1);
  lua_setglobal(L, "struct");
  return L;
}

void PushFunction(lua_State* L, const char* name) {
  lua_getglobal(L, "struct");
  lua_getfield(L, -1, name);
  lua_remove(L, -2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static lua_State* L = [] {
    lua_State* state = StructState();
    std::atexit([] { lua_close(L); });
    return state;
  }();
  if (size == 0) return 0;
  std::size_t fmtLen = data[0] < size - 1 ? data[0] : size - 1;
  const char* fmt = reinterpret_cast<const char*>(data) + 1;
  const char* bytes = fmt + fmtLen;
  std::size_t bytesLen = size - 1 - fmtLen;

  PushFunction(L, "size");
  lua_pushlstring(L, fmt, fmtLen);
  lua_pcall(L, 1, 0, 0);
  lua_settop(L, 0);

  PushFunction(L, "unpack");
  lua_pushlstring(L, fmt, fmtLen);
  lua_pushlstring(L, bytes, bytesLen);
  if (lua_pcall(L, 2, LUA_MULTRET, 0) == 0) {
    // The values and the next position; pack the values again in the same format.
    int results = lua_gettop(L);
    if (results < 1 || !lua_isnumber(L, results)) std::abort();
    lua_Number next = lua_tonumber(L, results);
    if (next < 1 || next > static_cast<lua_Number>(bytesLen) + 1) std::abort();
    lua_pop(L, 1);
    PushFunction(L, "pack");
    lua_insert(L, 1);
    lua_pushlstring(L, fmt, fmtLen);
    lua_insert(L, 2);
    lua_pcall(L, results, 0, 0);
  }
  lua_settop(L, 0);
  return 0;
}
