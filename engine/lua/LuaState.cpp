#include "engine/lua/LuaState.h"

#include <luajit.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unordered_map>

#include "engine/core/Debug.h"
#include "engine/lua/LuaApi.h"
#include "engine/lua/LuaClass.h"

extern "C" {
int luaopen_cjson(lua_State* L);
int luaopen_cjson_safe(lua_State* L);
int luaopen_lpeg(lua_State* L);
int luaopen_socket_core(lua_State* L);
int luaopen_mime_core(lua_State* L);
}

namespace engine {

namespace {

// Registry keys (addresses of these).
char kCoreKey;
char kCallThreadKey;
// The registry slot of the protected lookup of a name (after the message handler's).
constexpr int kLookupRef = kLuaTracebackRef + 1;
int LookupPathFn(lua_State* L);
char kObjectCacheKey;

std::atomic<int> g_liveRefs{0};
std::atomic<int> g_unbalanced{0};
LuaFileReader* g_reader = nullptr;

std::mutex g_dynMutex;
std::unordered_map<std::type_index, const LuaClassInfo*>& DynMap() {
  static std::unordered_map<std::type_index, const LuaClassInfo*> m;
  return m;
}

int Traceback(lua_State* L) {
  const char* msg = lua_tostring(L, 1);
  if (!msg) {
    if (luaL_callmeta(L, 1, "__tostring") && lua_isstring(L, -1))
      msg = lua_tostring(L, -1);
    else
      msg = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
  }
  luaL_traceback(L, L, msg, 1);
  return 1;
}

// The module searcher over the class-wide reader: "a.b" reads "a/b".
int ReaderSearcher(lua_State* L) {
  return lua_detail::Guard(L, [](lua_State* s) -> int {
    std::string name = LuaValue<std::string>::Check(s, 1);
    auto core = LuaCoreOf(s);
    if (!core || !core->owner || !core->owner->started()) {
      lua_pushstring(s, "\n\tthe script state is not started");
      return 1;
    }
    std::string file = name;
    for (char& c : file)
      if (c == '.') c = '/';
    LuaFileReader* reader = LuaFileReader::Instance();
    std::optional<std::string> src = reader ? reader->ReadFile(file) : std::nullopt;
    if (!src) {
      lua_pushfstring(s, "\n\tno script '%s' in the script reader", file.c_str());
      return 1;
    }
    std::string chunk = "@" + file + ".lua";
    if (LuaLoadText(s, src->data(), src->size(), chunk.c_str()) != 0) {
      std::string err = lua_tostring(s, -1);
      lua_pop(s, 1);
      throw LuaArgError("error loading module '" + name + "': " + err);
    }
    return 1;
  });
}

constexpr LuaGlobalDoc::Kind kFunction = LuaGlobalDoc::Kind::Function;
constexpr LuaGlobalDoc::Kind kTable = LuaGlobalDoc::Kind::Table;
constexpr LuaGlobalDoc::Kind kModule = LuaGlobalDoc::Kind::Module;
constexpr LuaGlobalDoc kStateGlobals[] = {
    {kFunction, "IsNull", "(value: any) -> boolean",
     "true for nil and for a destroyed object (`obj == nil` stays false for a destroyed one)", "Every state"},
    {kTable, "Vector2", "", "`Vector2.New(x, y)`: a table {x, y} that compares and prints by value", "Value types"},
    {kTable, "Vector3", "", "`Vector3.New(x, y, z)`: a table {x, y, z}", "Value types"},
    {kTable, "Vector4", "", "`Vector4.New(x, y, z, w)`: a table {x, y, z, w}", "Value types"},
    {kTable, "Quaternion", "", "`Quaternion.New(x, y, z, w)`: a table {x, y, z, w}", "Value types"},
    {kTable, "Color", "", "`Color.New(r, g, b, a)`: a table {r, g, b, a}; a is 1 when left out", "Value types"},
    {kModule, "ffi", "", "the foreign function interface, opened in every state", "Modules"},
};
KESTRA_LUA_GLOBALS(kStateGlobals);

// The C modules, linked into the program and preloaded, as installed and as the reference lists them.
struct PreloadedModule {
  LuaGlobalDoc doc;
  lua_CFunction open;
};
const PreloadedModule kPreloaded[] = {
    {{kModule, "cjson", "", "JSON encode and decode; raises an error on bad input", "Modules"}, luaopen_cjson},
    {{kModule, "cjson.safe", "", "the same, returning nil and the error text instead of raising", "Modules"},
     luaopen_cjson_safe},
    {{kModule, "lpeg", "", "parsing expression grammars", "Modules"}, luaopen_lpeg},
    {{kModule, "socket.core", "", "the socket library's native core", "Modules"}, luaopen_socket_core},
    {{kModule, "mime.core", "", "the socket library's MIME codecs", "Modules"}, luaopen_mime_core},
    {{kModule, "struct", "", "binary packing: pack, unpack and size by a format string", "Modules"}, LuaOpenStruct},
    {{kModule, "pb", "", "protocol buffers: load a descriptor set, encode and decode messages", "Modules"}, LuaOpenPb},
};
KESTRA_REGISTRATION_STEP { LuaAddGlobalDocsOf(kPreloaded); }

int IsNullFn(lua_State* L) {
  lua_pushboolean(L, LuaIsNull(L, 1));
  return 1;
}

// Value types: New(...) and the metatable that makes them compare and print by value.
int VectorNew(lua_State* L) {
  int n = static_cast<int>(lua_tointeger(L, lua_upvalueindex(1)));
  const char* keys[4] = {"x", "y", "z", "w"};
  if (n == 5) keys[0] = "r", keys[1] = "g", keys[2] = "b", keys[3] = "a";
  int count = n == 5 ? 4 : n;
  lua_Number v[4];
  for (int i = 0; i < count; ++i)
    v[i] = (n == 5 && i == 3 && lua_isnoneornil(L, i + 1)) ? 1.0 : luaL_optnumber(L, i + 1, 0);
  lua_createtable(L, 0, count);
  for (int i = 0; i < count; ++i) {
    lua_pushnumber(L, v[i]);
    lua_setfield(L, -2, keys[i]);
  }
  lua_pushvalue(L, lua_upvalueindex(2));
  lua_setmetatable(L, -2);
  return 1;
}

int VectorEq(lua_State* L) {
  for (const char* k : {"x", "y", "z", "w", "r", "g", "b", "a"}) {
    lua_getfield(L, 1, k);
    lua_getfield(L, 2, k);
    bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    if (!same) {
      lua_pushboolean(L, 0);
      return 1;
    }
  }
  lua_pushboolean(L, 1);
  return 1;
}

int VectorToString(lua_State* L) {
  char buf[160];
  int len = 0;
  buf[len++] = '(';
  bool first = true;
  for (const char* k : {"x", "y", "z", "w", "r", "g", "b", "a"}) {
    lua_getfield(L, 1, k);
    if (lua_isnumber(L, -1)) {
      len += std::snprintf(buf + len, sizeof(buf) - len, "%s%.2f", first ? "" : ", ", lua_tonumber(L, -1));
      first = false;
    }
    lua_pop(L, 1);
  }
  buf[len++] = ')';
  lua_pushlstring(L, buf, len);
  return 1;
}

void OpenValueTypes(lua_State* L) {
  struct Def {
    const char* name;
    int n;  // 5 marks a colour (r, g, b, a with a = 1 by default)
  };
  for (Def d : {Def{"Vector2", 2}, Def{"Vector3", 3}, Def{"Vector4", 4}, Def{"Quaternion", 4}, Def{"Color", 5}}) {
    lua_newtable(L);  // the class table
    int cls = lua_gettop(L);
    lua_newtable(L);  // the instance metatable
    int mt = lua_gettop(L);
    lua_pushcfunction(L, VectorEq);
    lua_setfield(L, mt, "__eq");
    lua_pushcfunction(L, VectorToString);
    lua_setfield(L, mt, "__tostring");
    lua_pushvalue(L, cls);
    lua_setfield(L, mt, "__index");
    lua_pushinteger(L, d.n);
    lua_pushvalue(L, mt);
    lua_pushcclosure(L, VectorNew, 2);
    lua_setfield(L, cls, "New");
    lua_pushvalue(L, mt);
    lua_setfield(L, LUA_REGISTRYINDEX, (std::string("kestra.") + d.name).c_str());
    lua_settop(L, cls);
    lua_setglobal(L, d.name);
  }
}

// The name of the value at idx for an error text: a bound object's class, else its Lua type.
std::string ValueKind(lua_State* L, int idx) {
  if (LuaBox* b = LuaToBox(L, idx); b && b->cls) return b->cls->name;
  return luaL_typename(L, idx);
}

// "Tests.Gadget.Describe: no overload takes (boolean); the overloads are (integer) -> string; ..."
[[gnu::cold]] int NoOverload(lua_State* L, int n) {
  {  // the texts are gone before the error leaves this function
    int first = static_cast<int>(lua_tointeger(L, lua_upvalueindex(3)));
    std::string given;
    for (int i = first; i <= lua_gettop(L); ++i) given += (given.empty() ? "" : ", ") + ValueKind(L, i);
    std::string text = std::string(lua_tostring(L, lua_upvalueindex(1))) + ": no overload takes (" + given +
                       "); the overloads are ";
    for (int i = 0; i < n; ++i) {
      auto describe = reinterpret_cast<LuaDescribeFn>(lua_touserdata(L, lua_upvalueindex(4 + 3 * i + 2)));
      text += (i ? "; " : "") + (describe ? describe() : std::string("(...)"));
    }
    luaL_where(L, 1);
    lua_pushlstring(L, text.data(), text.size());
  }
  lua_concat(L, 2);
  return lua_error(L);
}

// A bound call marked to warn about nil objects. Upvalues: the qualified name, the thunk, the positions of
// the object arguments.
int NilWarningCall(lua_State* L) {
  auto mask = static_cast<uint32_t>(lua_tonumber(L, lua_upvalueindex(3)));
  // Only the marked positions are looked at, and the loop ends after the last of them.
  int i = 1;
  for (uint32_t rest = mask >> 1; rest; rest >>= 1, ++i)
    if ((rest & 1u) && lua_isnoneornil(L, i)) {
      std::string where = LuaScriptWhere(L);
      Debug::LogWarning(std::string(lua_tostring(L, lua_upvalueindex(1))) + ": argument #" + std::to_string(i) +
                        " is nil" + (where.empty() ? "" : " (at " + where + ")"));
    }
  int nargs = lua_gettop(L);
  lua_pushvalue(L, lua_upvalueindex(2));
  lua_insert(L, 1);
  lua_call(L, nargs, LUA_MULTRET);
  return lua_gettop(L);
}

// The class metatable's handlers.
int ObjNewIndex(lua_State* L) {
  lua_pushvalue(L, 2);
  lua_rawget(L, lua_upvalueindex(1));
  if (!lua_isnil(L, -1)) {
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 3);
    lua_call(L, 2, 0);
    return 0;
  }
  lua_pushvalue(L, 2);
  lua_rawget(L, lua_upvalueindex(2));
  const char* what = lua_isnil(L, -1) ? "has no member" : "has a read-only property";
  return luaL_error(L, "%s %s '%s'", lua_tostring(L, lua_upvalueindex(3)), what, lua_tostring(L, 2));
}

int StaticIndex(lua_State* L) {
  lua_pushvalue(L, 2);
  lua_rawget(L, lua_upvalueindex(1));
  if (lua_isnil(L, -1)) return 1;
  lua_call(L, 0, 1);
  return 1;
}

int StaticNewIndex(lua_State* L) {
  lua_pushvalue(L, 2);
  lua_rawget(L, lua_upvalueindex(1));
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    lua_rawset(L, 1);  // a plain field of the class table
    return 0;
  }
  lua_pushvalue(L, 3);
  lua_call(L, 1, 0);
  return 0;
}

int ObjGc(lua_State* L) {
  if (LuaBox* b = LuaToBox(L, 1)) b->~LuaBox();
  return 0;
}

int ObjEq(lua_State* L) {
  LuaBox* a = LuaToBox(L, 1);
  LuaBox* b = LuaToBox(L, 2);
  void* pa = a && a->Alive() ? a->ptr : nullptr;
  void* pb = b && b->Alive() ? b->ptr : nullptr;
  lua_pushboolean(L, pa == pb);
  return 1;
}

int ObjToString(lua_State* L) {
  LuaBox* b = LuaToBox(L, 1);
  if (!b || !b->Alive()) {
    lua_pushliteral(L, "null");
  } else if (b->cls->engineObject) {
    auto* o = static_cast<Object*>(b->ptr);
    lua_pushfstring(L, "%s (%s)", o->name().c_str(), b->cls->name.c_str());
  } else {
    lua_pushfstring(L, "%s: %p", b->cls->name.c_str(), b->ptr);
  }
  return 1;
}

// Upvalues: the qualified name, the count, the position of the first argument after the object, then for
// each overload its thunk, its matcher and its signature.
int OverloadDispatch(lua_State* L) {
  int n = static_cast<int>(lua_tointeger(L, lua_upvalueindex(2)));
  for (int i = 0; i < n; ++i) {
    auto match = reinterpret_cast<bool (*)(lua_State*)>(lua_touserdata(L, lua_upvalueindex(4 + 3 * i + 1)));
    if (match(L)) {
      lua_pushvalue(L, lua_upvalueindex(4 + 3 * i));
      lua_insert(L, 1);
      lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
      return lua_gettop(L);
    }
  }
  return NoOverload(L, n);
}

}  // namespace

// ---- errors and checks

void LuaLogError(const std::string& text) { Debug::LogError(text); }

int LuaUnbalancedCount() { return g_unbalanced.load(); }

LuaStackCheck::~LuaStackCheck() {
  int now = lua_gettop(L_);
  if (now != top_) {
    ++g_unbalanced;
    Debug::LogError(std::string("Lua stack unbalanced in ") + where_ + ": top " + std::to_string(top_) + " became " +
                    std::to_string(now));
    lua_settop(L_, top_);
  }
}

void LuaThrowArg(lua_State* L, int idx, const char* expected) {
  char buf[256];
  std::snprintf(buf, sizeof(buf), "bad argument #%d (%s expected, got %s)", idx, expected, luaL_typename(L, idx));
  throw LuaArgError(buf);
}

void LuaThrowDestroyed(const LuaClassInfo* cls) {
  throw NullReferenceError("The object of type '" + (cls ? cls->name : std::string("Object")) +
                           "' has been destroyed but you are still trying to access it.");
}

namespace lua_detail {

void CopyErrorText(char* out, const char* in) {
  std::snprintf(out, kMaxErrorText, "%s", in ? in : "");
}

int RaiseNative(lua_State* L, const char* text) {
  const char* where = lua_type(L, lua_upvalueindex(1)) == LUA_TSTRING ? lua_tostring(L, lua_upvalueindex(1)) : nullptr;
  if (where)
    lua_pushfstring(L, "%s: %s", where, text);
  else
    lua_pushstring(L, text);
  lua_error(L);
  __builtin_unreachable();
}

void PushThunk(lua_State* L, const std::string& qualified, const Overload& o) {
  lua_pushlstring(L, qualified.data(), qualified.size());
  void* ud = lua_newuserdata(L, o.bytes.size());
  std::memcpy(ud, o.bytes.data(), o.bytes.size());
  lua_pushcclosure(L, o.fn, 2);
  if (o.warnNil && o.objectArgs) {
    lua_pushlstring(L, qualified.data(), qualified.size());
    lua_insert(L, -2);
    lua_pushnumber(L, o.objectArgs);
    lua_pushcclosure(L, NilWarningCall, 3);
  }
}

void WriteOverloads(lua_State* L, int tableIdx, const std::string& qualified, const std::string& name,
                    const std::vector<Overload>& overloads, int first) {
  if (overloads.size() == 1) {
    PushThunk(L, qualified, overloads[0]);
  } else {
    lua_pushlstring(L, qualified.data(), qualified.size());
    lua_pushinteger(L, static_cast<lua_Integer>(overloads.size()));
    lua_pushinteger(L, first);
    for (auto& o : overloads) {
      PushThunk(L, qualified, o);
      lua_pushlightuserdata(L, reinterpret_cast<void*>(o.match));
      lua_pushlightuserdata(L, reinterpret_cast<void*>(o.describe));
    }
    lua_pushcclosure(L, OverloadDispatch, 3 + 3 * static_cast<int>(overloads.size()));
  }
  lua_setfield(L, tableIdx, name.c_str());
}

void PushPath(lua_State* L, const std::string& path) {
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  size_t start = 0;
  while (start <= path.size()) {
    size_t dot = path.find('.', start);
    std::string part = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    lua_getfield(L, -1, part.c_str());
    if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      lua_newtable(L);
      lua_pushvalue(L, -1);
      lua_setfield(L, -3, part.c_str());
    }
    lua_remove(L, -2);
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
}

// Pushes the maker of a class's __index: given the methods and getters tables, the function that looks a
// key up in the methods, then calls the getter of that name with the object.
void PushIndexFunction(lua_State* L) {
  static const char kSource[] =
      "local methods, getters = ...\n"
      "return function(self, key)\n"
      "  local m = methods[key]\n"
      "  if m ~= nil then return m end\n"
      "  local g = getters[key]\n"
      "  if g ~= nil then return g(self) end\n"
      "  return nil\n"
      "end\n";
  luaL_loadbuffer(L, kSource, sizeof(kSource) - 1, "=index");
}

void PushClassMeta(lua_State* L, const LuaClassInfo* cls) {
  lua_pushlightuserdata(L, const_cast<LuaClassInfo*>(cls));
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_istable(L, -1)) return;
  lua_pop(L, 1);
  lua_newtable(L);
  int mt = lua_gettop(L);
  for (const char* t : {"methods", "getters", "setters"}) {
    lua_newtable(L);
    lua_setfield(L, mt, t);
  }
  // __index is a Lua function: LuaJIT runs a Lua metamethod far faster than a C one, and a method
  // lookup is the hot path of every script call into native code.
  PushIndexFunction(L);
  lua_getfield(L, mt, "methods");
  lua_getfield(L, mt, "getters");
  lua_call(L, 2, 1);
  lua_setfield(L, mt, "__index");
  lua_getfield(L, mt, "setters");
  lua_getfield(L, mt, "getters");
  lua_pushstring(L, cls->name.c_str());
  lua_pushcclosure(L, ObjNewIndex, 3);
  lua_setfield(L, mt, "__newindex");
  lua_pushcfunction(L, ObjGc);
  lua_setfield(L, mt, "__gc");
  lua_pushcfunction(L, ObjEq);
  lua_setfield(L, mt, "__eq");
  lua_pushcfunction(L, ObjToString);
  lua_setfield(L, mt, "__tostring");
  lua_pushstring(L, cls->name.c_str());
  lua_setfield(L, mt, "__name");

  // The class table at its global path holds the static functions; static properties go through its
  // metatable.
  PushPath(L, cls->name);
  int ct = lua_gettop(L);
  lua_pushvalue(L, ct);
  lua_setfield(L, mt, "statics");
  lua_newtable(L);
  int cmt = lua_gettop(L);
  lua_newtable(L);
  lua_pushvalue(L, -1);
  lua_setfield(L, mt, "sgetters");
  lua_pushcclosure(L, StaticIndex, 1);
  lua_setfield(L, cmt, "__index");
  lua_newtable(L);
  lua_pushvalue(L, -1);
  lua_setfield(L, mt, "ssetters");
  lua_pushcclosure(L, StaticNewIndex, 1);
  lua_setfield(L, cmt, "__newindex");
  lua_setmetatable(L, ct);
  lua_settop(L, mt);

  lua_pushlightuserdata(L, const_cast<LuaClassInfo*>(cls));
  lua_pushvalue(L, mt);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

void PushMemberTable(lua_State* L, const LuaClassInfo* cls, const char* which) {
  PushClassMeta(L, cls);
  lua_getfield(L, -1, which);
  lua_remove(L, -2);
}

void InheritMembers(lua_State* L, const LuaClassInfo* cls, const LuaClassInfo* base) {
  int top = lua_gettop(L);
  lua_pushlightuserdata(L, const_cast<LuaClassInfo*>(base));
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (!lua_istable(L, -1)) {
    Debug::LogError("LuaClass: bind the base class before " + cls->name);
    lua_settop(L, top);
    return;
  }
  int bmt = lua_gettop(L);
  PushClassMeta(L, cls);
  int mt = lua_gettop(L);
  for (const char* t : {"methods", "getters", "setters"}) {
    lua_getfield(L, bmt, t);
    lua_getfield(L, mt, t);
    lua_pushnil(L);
    while (lua_next(L, -3)) {
      lua_pushvalue(L, -2);
      lua_rawget(L, -4);
      bool has = !lua_isnil(L, -1);
      lua_pop(L, 1);
      if (!has) {
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_rawset(L, -4);
      } else {
        lua_pop(L, 1);
      }
    }
    lua_pop(L, 2);
  }
  lua_settop(L, top);
}

}  // namespace lua_detail

// ---- objects

void LuaEnsureClass(lua_State* L, const LuaClassInfo* cls) {
  lua_detail::PushClassMeta(L, cls);
  lua_pop(L, 1);
}

void LuaRegisterDynamicClass(const std::type_index& t, const LuaClassInfo* cls) {
  std::lock_guard l(g_dynMutex);
  DynMap()[t] = cls;
}

const LuaClassInfo* LuaDynamicClass(const std::type_index& t) {
  std::lock_guard l(g_dynMutex);
  auto it = DynMap().find(t);
  return it == DynMap().end() ? nullptr : it->second;
}

bool LuaIsNull(lua_State* L, int idx) {
  if (lua_isnoneornil(L, idx)) return true;
  LuaBox* b = LuaToBox(L, idx);
  return b && !b->Alive();
}

namespace {

// Pushes the metatable of cls or of its nearest bound base in this state; false (nothing pushed) for none.
bool PushBoundMeta(lua_State* L, const LuaClassInfo*& cls) {
  for (; cls; cls = cls->base) {
    lua_pushlightuserdata(L, const_cast<LuaClassInfo*>(cls));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) return true;
    lua_pop(L, 1);
  }
  return false;
}

void PushBox(lua_State* L, void* ptr, const LuaClassInfo* cls, LifeHandle life,
             std::shared_ptr<void> keep) {
  lua_pushlightuserdata(L, &kObjectCacheKey);
  lua_rawget(L, LUA_REGISTRYINDEX);
  int cache = lua_gettop(L);
  lua_pushlightuserdata(L, ptr);
  lua_rawget(L, cache);
  if (LuaBox* b = LuaToBox(L, -1); b && b->ptr == ptr && b->life == life && b->Alive()) {
    lua_remove(L, cache);
    return;
  }
  lua_pop(L, 1);
  if (!PushBoundMeta(L, cls)) {
    lua_pop(L, 1);
    lua_pushnil(L);
    return;
  }
  int mt = lua_gettop(L);
  void* mem = lua_newuserdata(L, sizeof(LuaBox));
  auto* box = new (mem) LuaBox();
  box->cls = cls;
  box->ptr = ptr;
  box->life = std::move(life);
  box->keep = std::move(keep);
  lua_pushvalue(L, mt);
  lua_setmetatable(L, -2);
  lua_pushlightuserdata(L, ptr);
  lua_pushvalue(L, -2);
  lua_rawset(L, cache);
  lua_replace(L, cache);
  lua_settop(L, cache);
}

}  // namespace

void LuaPushObject(lua_State* L, Object* obj, const LuaClassInfo* staticClass) {
  if (!obj || !obj->IsAlive()) {
    lua_pushnil(L);
    return;
  }
  const LuaClassInfo* cls = LuaDynamicClass(typeid(*obj));
  if (!cls || !LuaClassIsA(cls, staticClass)) cls = staticClass;
  PushBox(L, obj, cls, obj->life(), nullptr);
}

void LuaPushPlain(lua_State* L, void* ptr, const LuaClassInfo* cls, std::shared_ptr<void> keep) {
  if (!ptr) {
    lua_pushnil(L);
    return;
  }
  PushBox(L, ptr, cls, LifeHandle(), std::move(keep));
}

void* LuaCheckBox(lua_State* L, int idx, const LuaClassInfo* target, bool self) {
  LuaBox* b = LuaToBox(L, idx);
  if (!b) {
    if (!self && lua_isnoneornil(L, idx)) return nullptr;
    LuaThrowArg(L, idx, target->name.empty() ? "object" : target->name.c_str());
  }
  if (!b->Alive()) {
    if (self) LuaThrowDestroyed(b->cls);
    return nullptr;
  }
  if (b->cls == target) [[likely]]
    return b->ptr;
  if (b->cls->engineObject) {
    if (LuaClassIsA(b->cls, target)) return b->ptr;
  } else {
    void* p = b->ptr;
    for (const LuaClassInfo* c = b->cls; c; c = c->base) {
      if (c == target) return p;
      if (!c->upcast) break;
      p = c->upcast(p);
    }
  }
  LuaThrowArg(L, idx, target->name.c_str());
}

void LuaPushVector(lua_State* L, const char* meta, const float* v, int n, const char* const* keys) {
  lua_createtable(L, 0, n);
  for (int i = 0; i < n; ++i) {
    lua_pushnumber(L, v[i]);
    lua_setfield(L, -2, keys[i]);
  }
  char key[32];
  std::snprintf(key, sizeof(key), "kestra.%s", meta);
  lua_getfield(L, LUA_REGISTRYINDEX, key);
  lua_setmetatable(L, -2);
}

bool LuaIsVector(lua_State* L, int idx, int n, const char* const* keys) {
  if (lua_type(L, idx) != LUA_TTABLE) return false;
  for (int i = 0; i < n; ++i) {
    lua_getfield(L, idx, keys[i]);
    bool ok = lua_type(L, -1) == LUA_TNUMBER || (i == 3 && keys[i][0] == 'a' && lua_isnil(L, -1));
    lua_pop(L, 1);
    if (!ok) return false;
  }
  return true;
}

void LuaCheckVector(lua_State* L, int idx, const char* what, float* out, int n, const char* const* keys) {
  if (lua_type(L, idx) != LUA_TTABLE) LuaThrowArg(L, idx, what);
  for (int i = 0; i < n; ++i) {
    lua_getfield(L, idx, keys[i]);
    int t = lua_type(L, -1);
    lua_Number v = lua_tonumber(L, -1);
    lua_pop(L, 1);
    if (t == LUA_TNUMBER)
      out[i] = static_cast<float>(v);
    else if (t == LUA_TNIL && i == 3 && keys[i][0] == 'a')
      out[i] = 1.0f;  // a colour without alpha is opaque
    else
      LuaThrowArg(L, idx, what);
  }
}

// ---- references

std::string LuaScriptWhere(lua_State* L) {
  lua_Debug ar;
  for (int level = 0; level < 32 && lua_getstack(L, level, &ar); ++level) {
    if (!lua_getinfo(L, "Sl", &ar)) break;
    if (ar.currentline > 0) return std::string(ar.short_src) + ":" + std::to_string(ar.currentline);
  }
  return {};
}

std::string LuaRunningBinding(lua_State* L) {
  lua_Debug ar;
  if (!lua_getstack(L, 0, &ar) || !lua_getinfo(L, "f", &ar)) return {};
  std::string name;
  // The binder's closures carry their qualified name as the first upvalue.
  if (lua_iscfunction(L, -1) && lua_getupvalue(L, -1, 1)) {
    if (lua_type(L, -1) == LUA_TSTRING) name = lua_tostring(L, -1);
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  return name;
}

LuaFunctionRef LuaFunctionRef::FromStack(lua_State* L, int idx, std::string site) {
  if (lua_type(L, idx) != LUA_TFUNCTION) return {};
  return Hold(L, idx, std::move(site));
}

LuaFunctionRef LuaFunctionRef::Hold(lua_State* L, int idx, std::string site) {
  if (lua_isnoneornil(L, idx)) return {};
  auto core = LuaCoreOf(L);
  if (!core) return {};
  if (site.empty()) {
    std::string by = LuaRunningBinding(L);
    std::string where = LuaScriptWhere(L);
    site = "callback";
    if (!by.empty()) site += " given to " + by;
    site += where.empty() ? " held by native code" : " at " + where;
  }
  LuaFunctionRef r;
  r.block_ = std::make_shared<Block>();
  lua_pushvalue(L, idx);
  Block& b = *r.block_;
  b.ref = luaL_ref(L, LUA_REGISTRYINDEX);
  b.site = std::move(site);
  b.core = core;
  b.next = core->held;
  if (core->held) core->held->prev = &b;
  core->held = &b;
  core->liveRefs++;
  ++g_liveRefs;
  return r;
}

LuaFunctionRef::Block::~Block() {
  if (!core) return;
  if (core->L) luaL_unref(core->L, LUA_REGISTRYINDEX, ref);
  (prev ? prev->next : core->held) = next;
  if (next) next->prev = prev;
  core->liveRefs--;
  --g_liveRefs;
}

lua_State* LuaFunctionRef::state() const { return *this ? block_->core->L : nullptr; }

void LuaFunctionRef::Push(lua_State* L) const {
  if (*this && (block_->core->L == L || block_->core->call == L))
    lua_rawgeti(L, LUA_REGISTRYINDEX, block_->ref);
  else if (*this && LuaCoreOf(L).get() == block_->core.get())
    lua_rawgeti(L, LUA_REGISTRYINDEX, block_->ref);
  else
    lua_pushnil(L);
}


int LuaFunctionRef::LiveCount() { return g_liveRefs.load(); }

// ---- calls

void LuaCallFailed(lua_State* L, const char* what, bool withHandler) {
  const char* msg = lua_tostring(L, -1);
  std::string text = msg ? msg : "(error without a message)";
  lua_pop(L, withHandler ? 2 : 1);
  Debug::LogError(std::string(what) + ": " + text);
}

bool LuaProtectedCall(lua_State* L, int nargs, int nresults, const char* what) {
  int fn = lua_gettop(L) - nargs;
  LuaPushTraceback(L);
  lua_insert(L, fn);
  int status = lua_pcall(L, nargs, nresults, fn);
  if (status != 0) [[unlikely]] {
    const char* msg = lua_tostring(L, -1);
    std::string text = msg ? msg : "(error without a message)";
    lua_settop(L, fn - 1);
    Debug::LogError(std::string(what) + ": " + text);
    return false;
  }
  lua_remove(L, fn);
  return true;
}

bool LuaIsCoroutine(lua_State* L) {
  bool main = lua_pushthread(L) != 0;
  lua_pop(L, 1);
  if (main) return false;
  auto core = LuaCoreOf(L);
  return !core || core->call != L;
}

std::shared_ptr<LuaCore> LuaCoreOf(lua_State* L) {
  lua_pushlightuserdata(L, &kCoreKey);
  lua_rawget(L, LUA_REGISTRYINDEX);
  auto* p = static_cast<LuaCore*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return p ? p->self.lock() : nullptr;
}

// ---- reader

LuaFileReader::LuaFileReader() { g_reader = this; }
LuaFileReader::~LuaFileReader() {
  if (g_reader == this) g_reader = nullptr;
}
LuaFileReader* LuaFileReader::Instance() { return g_reader; }

void LuaFileReader::AddSearchPath(std::string path) {
  if (!paths_.empty()) paths_ += '\n';
  paths_ += path;
}

std::optional<std::string> LuaFileReader::ReadFile(const std::string& fileName) {
  std::string file = fileName;
  if (file.size() < 4 || file.compare(file.size() - 4, 4, ".lua") != 0) file += ".lua";
  std::istringstream paths(paths_);
  std::string dir;
  while (std::getline(paths, dir)) {
    std::ifstream in(dir + "/" + file, std::ios::binary);
    if (!in) continue;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  return std::nullopt;
}

// ---- loading: source text only

namespace {

// The display name of a chunk: "@main.lua" and "=main" name main.lua and main.
std::string ChunkDisplayName(const char* chunkName) {
  if (!chunkName) return "?";
  return chunkName[0] == '@' || chunkName[0] == '=' ? chunkName + 1 : chunkName;
}

// The messages the VM gives for a precompiled chunk that it will not load (the mode refuses it, or it hides
// behind a "#" line), found by asking it once, so that they can be told apart from syntax errors.
bool IsRefusedBytecodeMessage(lua_State* L, const char* message) {
  static const std::pair<std::string, std::string> refusals = [L] {
    auto ask = [L](const char* chunk, size_t size) {
      luaL_loadbufferx(L, chunk, size, "=probe", "t");
      std::string text = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
      lua_pop(L, 1);
      return text;
    };
    return std::pair{ask("\x1bLJ", 3), ask("#\n\x1bLJ", 5)};
  }();
  return message && (refusals.first == message || refusals.second == message);
}

// Puts the script's name into the VM's refusal of bytecode (the error text on top of the stack).
void NameRefusedBytecode(lua_State* L, const std::string& name) {
  if (!IsRefusedBytecodeMessage(L, lua_tostring(L, -1))) return;
  lua_pop(L, 1);
  lua_pushfstring(L, "%s: precompiled bytecode is refused: scripts load as source text only", name.c_str());
}

// load and loadstring, text only: (chunk, chunkname, mode, env) with mode ignored. The VM's own function
// (upvalue 1) does the work.
int TextOnlyLoad(lua_State* L) {
  lua_settop(L, 4);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_pushvalue(L, 1);
  lua_pushvalue(L, 2);
  lua_pushliteral(L, "t");
  lua_pushvalue(L, 4);
  lua_call(L, 4, LUA_MULTRET);
  if (lua_isnil(L, 5) && lua_gettop(L) >= 6)
    NameRefusedBytecode(L, lua_type(L, 2) == LUA_TSTRING ? ChunkDisplayName(lua_tostring(L, 2)) : "(load)");
  return lua_gettop(L) - 4;
}

// loadfile, text only: (filename, mode, env) with mode ignored; upvalue 1 is the VM's own.
int TextOnlyLoadFile(lua_State* L) {
  lua_settop(L, 3);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_pushvalue(L, 1);
  lua_pushliteral(L, "t");
  lua_pushvalue(L, 3);
  lua_call(L, 3, LUA_MULTRET);
  if (lua_isnil(L, 4) && lua_gettop(L) >= 5)
    NameRefusedBytecode(L, lua_isstring(L, 1) ? lua_tostring(L, 1) : "stdin");
  return lua_gettop(L) - 3;
}

// dofile through the text-only loadfile (upvalue 1): raises what loadfile reports, else runs the chunk.
int TextOnlyDoFile(lua_State* L) {
  lua_settop(L, 1);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_pushvalue(L, 1);
  lua_call(L, 1, 2);
  if (lua_isnil(L, 2)) {
    lua_pushvalue(L, 3);
    return lua_error(L);
  }
  lua_pop(L, 1);
  lua_call(L, 0, LUA_MULTRET);
  return lua_gettop(L) - 1;
}

// Replaces the global loaders with their text-only forms, each wrapping the function it replaces.
void InstallTextOnlyLoaders(lua_State* L) {
  for (const char* name : {"load", "loadstring"}) {
    lua_getglobal(L, name);
    lua_pushcclosure(L, TextOnlyLoad, 1);
    lua_setglobal(L, name);
  }
  lua_getglobal(L, "loadfile");
  lua_pushcclosure(L, TextOnlyLoadFile, 1);
  lua_pushvalue(L, -1);
  lua_setglobal(L, "loadfile");
  lua_pushcclosure(L, TextOnlyDoFile, 1);
  lua_setglobal(L, "dofile");
}

}  // namespace

int LuaLoadText(lua_State* L, const char* text, size_t size, const char* chunkName) {
  int status = luaL_loadbufferx(L, text, size, chunkName, "t");
  if (status != 0) NameRefusedBytecode(L, ChunkDisplayName(chunkName));
  return status;
}

// ---- the host's time limit

namespace {

using DeadlineClock = std::chrono::steady_clock;
constexpr DeadlineClock::rep kNoDeadline = std::numeric_limits<DeadlineClock::rep>::max();
// Interpreted instructions between two looks at the clock.
constexpr int kDeadlineCheckInstructions = 100000;
// Compiled code never calls a count hook, so the VM's sampling profiler looks in: in line mode the
// compiled traces check for its tick at every new source line, and a tick (every 10 ms of CPU time) past
// the deadline makes the count hook fire at the next instruction.
constexpr const char* kDeadlineProfileMode = "li10";

std::atomic<DeadlineClock::rep> g_deadline{kNoDeadline};
std::mutex g_watchMutex;
std::vector<lua_State*> g_watchable;  // every open state, newest last
lua_State* g_profiled = nullptr;      // the state the profiler samples (one VM at a time)
int g_stoppedScripts = 0;
std::string g_firstStopPlace;

bool DeadlinePassed() {
  DeadlineClock::rep d = g_deadline.load(std::memory_order_relaxed);
  return d != kNoDeadline && DeadlineClock::now().time_since_epoch().count() >= d;
}

void DeadlineHook(lua_State* L, lua_Debug*) {
  if (!DeadlinePassed()) return;
  // Only a script that native code entered (protected) is stopped: the state's own set-up runs unprotected.
  auto core = LuaCoreOf(L);
  if (!core || core->depth == 0) return;
  // From now on every instruction stops, so that a script that catches the error cannot run on.
  lua_sethook(L, DeadlineHook, LUA_MASKCOUNT, 1);
  lua_Debug ar{};
  std::string place = "?";
  if (lua_getstack(L, 0, &ar) && lua_getinfo(L, "Sl", &ar)) {
    if (std::strcmp(ar.source, kRoutineWrapperChunk) == 0) return;
    place = std::string(ar.short_src) + ":" + std::to_string(ar.currentline);
  }
  {
    std::lock_guard lock(g_watchMutex);
    if (g_stoppedScripts++ == 0) g_firstStopPlace = place;
  }
  lua_pushfstring(L, "%s: the script ran past the host's time limit and was stopped", place.c_str());
  lua_error(L);
}

void DeadlineProfileTick(void*, lua_State* L, int, int) {
  if (DeadlinePassed()) lua_sethook(L, DeadlineHook, LUA_MASKCOUNT, 1);
}

// Under g_watchMutex.
void WatchLocked(lua_State* L) {
  lua_sethook(L, DeadlineHook, LUA_MASKCOUNT, kDeadlineCheckInstructions);
}

void UnwatchLocked(lua_State* L) { lua_sethook(L, nullptr, 0, 0); }

void ProfileLocked(lua_State* L) {
  if (g_profiled == L) return;
  if (g_profiled) luaJIT_profile_stop(g_profiled);
  g_profiled = L;
  if (L) luaJIT_profile_start(L, kDeadlineProfileMode, DeadlineProfileTick, nullptr);
}

void AddWatchable(lua_State* L) {
  std::lock_guard lock(g_watchMutex);
  g_watchable.push_back(L);
  if (g_deadline.load() == kNoDeadline) return;
  WatchLocked(L);
  ProfileLocked(L);
}

void RemoveWatchable(lua_State* L) {
  std::lock_guard lock(g_watchMutex);
  std::erase(g_watchable, L);
  if (g_profiled != L) return;
  luaJIT_profile_stop(L);
  g_profiled = nullptr;
  if (!g_watchable.empty()) ProfileLocked(g_watchable.back());
}

}  // namespace

void LuaState::SetDeadline(std::optional<std::chrono::steady_clock::time_point> deadline) {
  std::lock_guard lock(g_watchMutex);
  g_deadline = deadline ? deadline->time_since_epoch().count() : kNoDeadline;
  g_stoppedScripts = 0;
  g_firstStopPlace.clear();
  for (lua_State* L : g_watchable) deadline ? WatchLocked(L) : UnwatchLocked(L);
  ProfileLocked(deadline && !g_watchable.empty() ? g_watchable.back() : nullptr);
}

int LuaState::StoppedByDeadline() {
  std::lock_guard lock(g_watchMutex);
  return g_stoppedScripts;
}

std::string LuaState::FirstDeadlineStop() {
  std::lock_guard lock(g_watchMutex);
  return g_firstStopPlace;
}

// ---- state

LuaState::LuaState() : core_(std::make_shared<LuaCore>()) {
  lua_State* L = luaL_newstate();
  if (!L) {
    Debug::LogError("LuaState: cannot create a Lua state");
    return;
  }
  core_->L = L;
  core_->owner = this;
  core_->self = core_;
  lua_pushlightuserdata(L, &kCoreKey);
  lua_pushlightuserdata(L, core_.get());
  lua_rawset(L, LUA_REGISTRYINDEX);
  lua_pushcfunction(L, Traceback);
  if (luaL_ref(L, LUA_REGISTRYINDEX) != kLuaTracebackRef) Debug::LogError("LuaState: the message handler is misplaced");
  lua_pushcfunction(L, LookupPathFn);
  if (luaL_ref(L, LUA_REGISTRYINDEX) != kLookupRef) Debug::LogError("LuaState: the name lookup is misplaced");
  lua_pushlightuserdata(L, &kObjectCacheKey);
  lua_newtable(L);
  lua_newtable(L);
  lua_pushliteral(L, "v");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);

  luaL_openlibs(L);
  InstallTextOnlyLoaders(L);
  // ffi comes preloaded with LuaJIT: open it so that every state has it.
  lua_getglobal(L, "require");
  lua_pushliteral(L, "ffi");
  lua_call(L, 1, 0);

  // The C modules, linked into the program, so that one Lua runtime serves them all.
  lua_getglobal(L, "package");
  int package = lua_gettop(L);
  lua_getfield(L, package, "preload");
  for (const PreloadedModule& m : kPreloaded) {
    lua_pushcfunction(L, m.open);
    lua_setfield(L, -2, m.doc.name);
  }
  lua_pop(L, 1);
  // Modules come from the preloads and the script reader only: no search of the disk for Lua files or for
  // C libraries (which would bring a second runtime).
  lua_getfield(L, package, "loaders");
  lua_newtable(L);
  lua_rawgeti(L, -2, 1);  // the preload searcher
  lua_rawseti(L, -2, 1);
  lua_pushcfunction(L, ReaderSearcher);
  lua_rawseti(L, -2, 2);
  lua_setfield(L, package, "loaders");
  lua_pop(L, 1);
  lua_pushliteral(L, "");
  lua_setfield(L, package, "path");
  lua_pushliteral(L, "");
  lua_setfield(L, package, "cpath");
  lua_settop(L, 0);

  lua_pushcfunction(L, IsNullFn);
  lua_setglobal(L, "IsNull");
  OpenValueTypes(L);
  lua_settop(L, 0);

  // The call thread, anchored in the registry, with the handler at the bottom of its stack for good.
  lua_pushlightuserdata(L, &kCallThreadKey);
  core_->call = lua_newthread(L);
  lua_rawset(L, LUA_REGISTRYINDEX);
  LuaPushTraceback(core_->call);
  AddWatchable(L);
}

LuaState::~LuaState() {
  Dispose();
  if (core_) core_->owner = nullptr;
}

void LuaState::Start() { started_ = true; }

bool LuaState::DoFile(const std::string& name) {
  lua_State* L = this->L();
  if (!L) return false;
  LuaEntry entry(core_.get());
  LuaStackCheck check(L, "LuaState::DoFile");
  LuaFileReader* reader = LuaFileReader::Instance();
  std::optional<std::string> src = started_ && reader ? reader->ReadFile(name) : std::nullopt;
  if (!src) {
    Debug::LogError("LuaState::DoFile: cannot open " + name + (started_ ? "" : " (the state is not started)"));
    return false;
  }
  std::string chunk = "@" + name;
  if (chunk.size() < 5 || chunk.compare(chunk.size() - 4, 4, ".lua") != 0) chunk += ".lua";
  if (LuaLoadText(L, src->data(), src->size(), chunk.c_str()) != 0) {
    Debug::LogError(std::string("LuaState::DoFile: ") + lua_tostring(L, -1));
    lua_pop(L, 1);
    return false;
  }
  return LuaProtectedCall(L, 0, 0, "DoFile");
}

bool LuaState::DoString(const std::string& source, const std::string& chunkName) {
  lua_State* L = this->L();
  if (!L) return false;
  LuaEntry entry(core_.get());
  LuaStackCheck check(L, "LuaState::DoString");
  if (LuaLoadText(L, source.data(), source.size(), chunkName.c_str()) != 0) {
    Debug::LogError(std::string("LuaState::DoString: ") + lua_tostring(L, -1));
    lua_pop(L, 1);
    return false;
  }
  return LuaProtectedCall(L, 0, 0, "DoString");
}

bool LuaState::Require(const std::string& name) {
  lua_State* L = this->L();
  if (!L) return false;
  LuaEntry entry(core_.get());
  LuaStackCheck check(L, "LuaState::Require");
  lua_getglobal(L, "require");
  lua_pushlstring(L, name.data(), name.size());
  return LuaProtectedCall(L, 1, 0, "require");
}

void LuaReportMissingFunction(const LuaName& name) {
  Debug::LogWarning("Lua function not found: " + std::string(name.view()));
}

void LuaReportTooManyArguments(const char* what, const LuaName& name) {
  Debug::LogError(std::string(what) + ": too many arguments for " + std::string(name.view()));
}

namespace {
enum class Walk { kFound, kMiss, kNeedsMeta };

// Pushes the value at a plain or dotted path from the globals (kFound; nil when the last field is absent).
// A path through something that is not a table is a miss, with nothing pushed. Raw lookups, which cannot
// raise, stop with kNeedsMeta where a metamethod could supply an absent field; the others apply
// metamethods as scripts do.
Walk WalkPath(lua_State* L, std::string_view path, bool raw) {
  int base = lua_gettop(L);
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  size_t start = 0;
  while (lua_type(L, -1) == LUA_TTABLE) {
    size_t dot = path.find('.', start);
    std::string_view part = path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    lua_pushlstring(L, part.data(), part.size());
    if (raw) {
      lua_rawget(L, -2);
      if (lua_isnil(L, -1) && lua_getmetatable(L, -2)) {
        lua_settop(L, base);
        return Walk::kNeedsMeta;
      }
    } else {
      lua_gettable(L, -2);
    }
    lua_replace(L, -2);
    if (dot == std::string_view::npos) return Walk::kFound;
    start = dot + 1;
  }
  lua_settop(L, base);
  return Walk::kMiss;
}

// path -> the value there, or nil; run protected.
int LookupPathFn(lua_State* L) {
  size_t n = 0;
  const char* s = lua_tolstring(L, 1, &n);
  if (WalkPath(L, std::string_view(s, n), false) != Walk::kFound) lua_pushnil(L);
  return 1;
}
}  // namespace

bool LuaPushFunctionSlow(lua_State* L, const LuaName& name, bool reportMiss) {
  Walk walk = WalkPath(L, name.view(), true);
  if (walk == Walk::kNeedsMeta) {
    // A metamethod may raise (globals that refuse undeclared names): that lookup runs protected, and its
    // error is logged with the traceback like any script error.
    lua_rawgeti(L, LUA_REGISTRYINDEX, kLookupRef);
    lua_pushlstring(L, name.data(), name.size());
    if (!LuaProtectedCall(L, 1, 1, "Lua function lookup")) return false;
    walk = Walk::kFound;
  }
  if (walk == Walk::kFound) {
    if (lua_type(L, -1) == LUA_TFUNCTION) return true;
    lua_pop(L, 1);
  }
  if (reportMiss) LuaReportMissingFunction(name);
  return false;
}

bool LuaState::PushFunction(const LuaName& name, bool reportMiss) const {
  lua_State* L = this->L();
  return L && LuaPushFunction(L, name, reportMiss);
}

LuaFunctionRef LuaState::GetFunction(const std::string& name, bool reportMiss) const {
  lua_State* L = this->L();
  if (!L) return {};
  LuaEntry entry(core_.get());
  LuaStackCheck check(L, "LuaState::GetFunction");
  if (!PushFunction(name, reportMiss)) return {};
  LuaFunctionRef r = LuaFunctionRef::FromStack(L, -1, name);
  lua_pop(L, 1);
  return r;
}

void LuaState::Collect() {
  if (lua_State* L = this->L()) lua_gc(L, LUA_GCCOLLECT, 0);
}

int LuaState::MemoryKB() const {
  lua_State* L = this->L();
  return L ? lua_gc(L, LUA_GCCOUNT, 0) : 0;
}

void LuaState::Dispose() {
  if (!core_ || !core_->L) return;
  started_ = false;
  if (core_->depth > 0) {
    core_->closePending = true;
    core_->keepAlive = core_;
    return;
  }
  core_->CloseNow();
}

namespace {
// "the function at refs.lua:3 (callback given to Tests.Gadget.onHit at refs.lua:10); ..."
std::string HeldReferences(lua_State* L, const LuaHeldRef* held) {
  constexpr int kListed = 8;
  std::string out;
  int count = 0;
  for (const LuaHeldRef* h = held; h; h = h->next, ++count) {
    if (count >= kListed) continue;  // counted, not listed
    int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, h->ref);
    std::string what;
    lua_Debug ar;
    if (lua_type(L, -1) == LUA_TFUNCTION && lua_getinfo(L, ">S", &ar))  // pops the function
      what = ar.linedefined > 0 ? "the function at " + std::string(ar.short_src) + ":" + std::to_string(ar.linedefined)
                                : std::string("a native function");
    else
      what = std::string("a ") + luaL_typename(L, -1);
    lua_settop(L, top);
    out += (count ? "; " : "") + what + " (" + h->site + ")";
  }
  if (count > kListed) out += "; and " + std::to_string(count - kListed) + " more";
  return out;
}
}  // namespace

void LuaCore::CloseNow() {
  if (!L) return;
  closePending = false;
  // Holders that live inside the state (routine drivers) let go first.
  auto all = std::move(disposers);
  disposers.clear();
  for (auto& d : all) d();
  // Named while the state is open: each function by its source and line, and who took it.
  std::string still = liveRefs > 0 ? HeldReferences(L, held) : std::string();
  RemoveWatchable(L);
  lua_close(L);
  L = nullptr;
  call = nullptr;
  owner = nullptr;
  if (liveRefs > 0)
    Debug::LogWarning("LuaState disposed while " + std::to_string(liveRefs) +
                      " function references are still held (unbalanced): " + still);
}

lua_CFunction LuaCJsonOpener() { return &luaopen_cjson; }
lua_CFunction LuaCJsonSafeOpener() { return &luaopen_cjson_safe; }

int LuaState::LiveReferenceCount() { return LuaFunctionRef::LiveCount(); }

}  // namespace engine
