// pb.load and pb.decode on any bytes: they answer true/false or a table/nil, never crash or raise.
// The first byte picks the call. Even: pb.load of the rest, into a new module and into one that holds the
// test types. Odd: pb.decode of the rest as one of the test types; a table that decodes must encode, and
// those bytes must decode and encode to the same bytes again.
#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/lua/LuaCore.h"

namespace {

constexpr const char* kTypes[] = {"game.Player", ".game.Scalars", "legacy.Record", "game.Node", "game.PlayerLite",
                                  "game.Vec", "legacy.Defaults"};
constexpr std::size_t kTypeCount = sizeof kTypes / sizeof kTypes[0];

const std::string& GameSet() {
  static const std::string bytes = [] {
    std::ifstream in(KESTRA_SOURCE_DIR "/tests/data/pb/game.pb", std::ios::binary);
    std::string s{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (s.empty()) {
      std::fprintf(stderr, "pb_fuzz: no tests/data/pb/game.pb\n");
      std::abort();
    }
    return s;
  }();
  return bytes;
}

// A state holding a fresh pb module in the global "pb".
lua_State* NewState() {
  lua_State* L = luaL_newstate();
  if (!L) std::abort();
  lua_pushcfunction(L, engine::LuaOpenPb);
  lua_call(L, 0, 1);
  lua_setglobal(L, "pb");
  return L;
}

// Calls pb.<fn> with the values on top of the stack; leaves its results. A raised error is a finding.
int Call(lua_State* L, const char* fn, int nargs) {
  int base = lua_gettop(L) - nargs;
  lua_getglobal(L, "pb");
  lua_getfield(L, -1, fn);
  lua_remove(L, -2);
  lua_insert(L, base + 1);
  if (lua_pcall(L, nargs, LUA_MULTRET, 0) != 0) {
    std::fprintf(stderr, "pb.%s raised: %s\n", fn, lua_tostring(L, -1));
    std::abort();
  }
  return lua_gettop(L) - base;
}

// pb.load(bytes) must give true, or false, a position inside the bytes and an error text.
void CheckLoad(lua_State* L, const std::string& bytes) {
  lua_pushlstring(L, bytes.data(), bytes.size());
  int n = Call(L, "load", 1);
  if (lua_toboolean(L, -n)) {
    lua_pop(L, n);
    return;
  }
  lua_Number pos = n == 3 ? lua_tonumber(L, -2) : 0;
  if (n != 3 || pos < 1 || pos > static_cast<lua_Number>(bytes.size()) || !lua_isstring(L, -1)) std::abort();
  lua_pop(L, n);
}

lua_State* GameState() {
  lua_State* L = NewState();
  lua_pushlstring(L, GameSet().data(), GameSet().size());
  if (Call(L, "load", 1) != 1 || !lua_toboolean(L, -1)) std::abort();
  lua_pop(L, 1);
  return L;
}

// pb.encode of the table on top; returns the bytes, aborts when the table cannot be encoded.
std::string Encode(lua_State* L, const char* type) {
  lua_pushstring(L, type);
  lua_insert(L, -2);
  int n = Call(L, "encode", 2);
  if (n != 1 || !lua_isstring(L, -1)) {
    std::fprintf(stderr, "pb.encode of a decoded %s failed: %s\n", type, lua_tostring(L, -1));
    std::abort();
  }
  std::size_t len = 0;
  const char* p = lua_tolstring(L, -1, &len);
  std::string out(p, len);
  lua_pop(L, 1);
  return out;
}

// pb.decode(type, bytes); leaves the table (true) or nothing (false).
bool Decode(lua_State* L, const char* type, const std::string& bytes) {
  lua_pushstring(L, type);
  lua_pushlstring(L, bytes.data(), bytes.size());
  int n = Call(L, "decode", 2);
  if (n == 1 && lua_istable(L, -1)) return true;
  if (n != 2 || !lua_isnil(L, -2) || !lua_isstring(L, -1)) std::abort();
  lua_pop(L, n);
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if ((data[0] & 1) == 0) {
    lua_State* fresh = NewState();
    CheckLoad(fresh, rest);
    lua_close(fresh);
    lua_State* game = GameState();
    CheckLoad(game, rest);
    lua_close(game);
    return 0;
  }
  // One state for every decode; closed at exit so that the leak check sees its types freed.
  static lua_State* L = [] {
    lua_State* state = GameState();
    std::atexit([] { lua_close(L); });
    return state;
  }();
  const char* type = kTypes[(data[0] >> 1) % kTypeCount];
  if (Decode(L, type, rest)) {
    std::string once = Encode(L, type);
    if (!Decode(L, type, once)) {
      std::fprintf(stderr, "pb.decode of what pb.encode wrote for %s failed\n", type);
      std::abort();
    }
    if (Encode(L, type) != once) {
      std::fprintf(stderr, "pb.encode of %s is not stable\n", type);
      std::abort();
    }
  }
  lua_settop(L, 0);
  return 0;
}
