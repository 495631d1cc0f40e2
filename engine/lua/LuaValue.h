#pragma once
// Conversions between C++ values and the Lua stack: LuaValue<T>::Push (always exactly one value),
// ::Check (throws LuaArgError on a value of the wrong kind) and ::Is (the strict test used to choose
// between overloads).
//
// Native objects reach Lua as a full userdata holding a LuaBox: the object's pointer, its bound class, and
// either the engine object's life token (engine objects, reached through Ref<T>) or a shared owner (plain
// objects given by shared_ptr). One object has one userdata per state (a weak cache keyed by its address and
// checked against the life token), so == and table keys work. A destroyed engine object is pushed as nil and
// read back as a null pointer; a userdata that Lua still holds for it answers IsNull(obj) with true,
// compares equal to any other destroyed object, prints as "null", and raises a Lua error on a method call.
// Lua 5.1 never calls __eq between a userdata and nil, so `obj == nil` stays false: scripts test IsNull(obj).
// Vectors, quaternions and colours are Lua tables {x, y, z, ...} copied by value at the boundary.
#include <lua.hpp>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Object.h"
#include "engine/lua/LuaCore.h"
#include "engine/math/Math.h"

namespace engine {

// A bad argument or value at the boundary; bound calls turn it into a Lua error after the catch block.
class LuaArgError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Bytes handed to or from scripts; a Lua string on the Lua side.
struct LuaByteBuffer {
  std::string bytes;

  // Absent bytes stay absent (nil on the Lua side).
  static std::optional<LuaByteBuffer> Of(const std::optional<std::vector<uint8_t>>& b) {
    if (!b) return std::nullopt;
    return LuaByteBuffer{std::string(b->begin(), b->end())};
  }
  std::vector<uint8_t> ToVector() const { return {bytes.begin(), bytes.end()}; }
};

// The binder's description of one bound native class, one per C++ type for the whole process.
struct LuaClassInfo {
  std::string name;                  // full Lua name ("Velk.LuaManager")
  const LuaClassInfo* base = nullptr;
  void* (*upcast)(void*) = nullptr;  // this class's pointer to the base's (plain classes)
  bool engineObject = false;
};

template <class T>
LuaClassInfo& LuaClassOf() {
  static LuaClassInfo info;
  return info;
}

// Records the class bound for a dynamic C++ type, so that an object pushed through a base pointer gets the
// metatable of its own class.
void LuaRegisterDynamicClass(const std::type_index& t, const LuaClassInfo* cls);
const LuaClassInfo* LuaDynamicClass(const std::type_index& t);

struct LuaBox {
  static constexpr uint32_t kMagic = 0x4b4c4278;  // marks userdata made by the binder
  uint32_t magic = kMagic;
  const LuaClassInfo* cls = nullptr;
  void* ptr = nullptr;                    // Object* for engine objects, else the class's own pointer
  LifeHandle life;                        // engine objects
  std::shared_ptr<void> keep;             // plain objects owned by Lua
  bool Alive() const { return ptr && (!life || life->alive); }
};

inline bool LuaClassIsA(const LuaClassInfo* c, const LuaClassInfo* target) {
  for (; c; c = c->base)
    if (c == target) return true;
  return false;
}

// The box at idx, or null when the value is not a binder userdata.
inline LuaBox* LuaToBox(lua_State* L, int idx) {
  // touserdata is null for all but userdata; objlen is 0 for a light userdata, the size for a full one.
  auto* b = static_cast<LuaBox*>(lua_touserdata(L, idx));
  if (!b || lua_objlen(L, idx) != sizeof(LuaBox)) return nullptr;
  return b->magic == LuaBox::kMagic ? b : nullptr;
}

// True for nil, a destroyed engine object, and an empty box: the engine's null test.
bool LuaIsNull(lua_State* L, int idx);

// Pushes an engine object (nil when null or destroyed) with the metatable of its most derived bound class.
void LuaPushObject(lua_State* L, Object* obj, const LuaClassInfo* staticClass);
// Pushes a plain object; keep owns it (empty for a borrowed pointer that outlives the state's use of it).
void LuaPushPlain(lua_State* L, void* ptr, const LuaClassInfo* cls, std::shared_ptr<void> keep);

[[noreturn]] void LuaThrowArg(lua_State* L, int idx, const char* expected);
[[noreturn]] void LuaThrowDestroyed(const LuaClassInfo* cls);

// The pointer held at idx as the given class: null for nil and for a destroyed object; throws for a value
// of another kind. With self set, null and destroyed raise the engine's destroyed-object error instead.
void* LuaCheckBox(lua_State* L, int idx, const LuaClassInfo* target, bool self);

template <class T>
T* LuaCheckPtr(lua_State* L, int idx, bool self) {
  const LuaClassInfo* target = &LuaClassOf<T>();
  void* p;
  // The common case inline: a live object of exactly this class.
  if (LuaBox* b = LuaToBox(L, idx); b && b->cls == target && b->Alive()) [[likely]]
    p = b->ptr;
  else
    p = LuaCheckBox(L, idx, target, self);
  if (!p) return nullptr;
  if constexpr (std::is_base_of_v<Object, T>)
    return static_cast<T*>(static_cast<Object*>(p));
  else
    return static_cast<T*>(p);
}

void LuaPushVector(lua_State* L, const char* meta, const float* v, int n, const char* const* keys);
void LuaCheckVector(lua_State* L, int idx, const char* what, float* out, int n, const char* const* keys);
bool LuaIsVector(lua_State* L, int idx, int n, const char* const* keys);

class LuaFunctionRef;

template <class T, class Enable = void>
struct LuaValue;

// Numbers. Is accepts only numbers (integral ones for integer types); Check also takes numeric strings.
template <class T>
struct LuaValue<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
  static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
  static bool Is(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TNUMBER) return false;
    if constexpr (std::is_integral_v<T>) {
      lua_Number n = lua_tonumber(L, idx);
      return n == std::floor(n);
    }
    return true;
  }
  static T Check(lua_State* L, int idx) {
    lua_Number n = lua_tonumber(L, idx);  // 0 for anything that is not a number or a numeric string
    if (n == 0 && !lua_isnumber(L, idx)) [[unlikely]]
      LuaThrowArg(L, idx, "number");
    if constexpr (std::is_integral_v<T>) {
      // Converting a double beyond the 64-bit range is undefined: such a number is a bad argument.
      if constexpr (std::is_unsigned_v<T> && sizeof(T) == sizeof(long long))
        if (n >= 9223372036854775808.0 && n < 18446744073709551616.0) return static_cast<T>(n);
      if (!(n >= -9223372036854775808.0 && n < 9223372036854775808.0)) [[unlikely]]
        LuaThrowArg(L, idx, "number in the 64-bit range");
      return static_cast<T>(static_cast<long long>(n));
    }
    return static_cast<T>(n);
  }
};

template <>
struct LuaValue<bool> {
  static void Push(lua_State* L, bool v) { lua_pushboolean(L, v); }
  static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TBOOLEAN; }
  static bool Check(lua_State* L, int idx) { return lua_toboolean(L, idx) != 0; }
};

template <class E>
struct LuaValue<E, std::enable_if_t<std::is_enum_v<E>>> {
  using U = std::underlying_type_t<E>;
  static void Push(lua_State* L, E v) { lua_pushnumber(L, static_cast<lua_Number>(static_cast<U>(v))); }
  static bool Is(lua_State* L, int idx) { return LuaValue<U>::Is(L, idx); }
  static E Check(lua_State* L, int idx) { return static_cast<E>(LuaValue<U>::Check(L, idx)); }
};

template <>
struct LuaValue<std::string> {
  static void Push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
  static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING; }
  static std::string Check(lua_State* L, int idx) {
    size_t n = 0;
    const char* s = (lua_type(L, idx) == LUA_TSTRING || lua_isnumber(L, idx)) ? lua_tolstring(L, idx, &n) : nullptr;
    if (!s) LuaThrowArg(L, idx, "string");
    return std::string(s, n);
  }
};

template <>
struct LuaValue<std::string_view> {
  static void Push(lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
  static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING; }
  // Valid while the value stays on the stack.
  static std::string_view Check(lua_State* L, int idx) {
    size_t n = 0;
    const char* s = (lua_type(L, idx) == LUA_TSTRING || lua_isnumber(L, idx)) ? lua_tolstring(L, idx, &n) : nullptr;
    if (!s) LuaThrowArg(L, idx, "string");
    return std::string_view(s, n);
  }
};

template <>
struct LuaValue<const char*> {
  static void Push(lua_State* L, const char* v) {
    if (v)
      lua_pushstring(L, v);
    else
      lua_pushnil(L);
  }
  static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING; }
  static const char* Check(lua_State* L, int idx) { return LuaValue<std::string_view>::Check(L, idx).data(); }
};

template <size_t N>
struct LuaValue<char[N]> : LuaValue<const char*> {};

template <>
struct LuaValue<std::nullptr_t> {
  static void Push(lua_State* L, std::nullptr_t) { lua_pushnil(L); }
  static bool Is(lua_State* L, int idx) { return lua_isnil(L, idx); }
  static std::nullptr_t Check(lua_State*, int) { return nullptr; }
};

template <>
struct LuaValue<LuaByteBuffer> {
  static void Push(lua_State* L, const LuaByteBuffer& v) { lua_pushlstring(L, v.bytes.data(), v.bytes.size()); }
  static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TSTRING; }
  static LuaByteBuffer Check(lua_State* L, int idx) { return {LuaValue<std::string>::Check(L, idx)}; }
};

// Value types, as tables with the type's metatable.
#define KESTRA_LUA_VECTOR(Type, Meta, N, ...)                                                        \
  template <>                                                                                        \
  struct LuaValue<Type> {                                                                            \
    static constexpr const char* kKeys[N] = {__VA_ARGS__};                                           \
    static constexpr const char* kLuaType = Meta;                                                    \
    static void Push(lua_State* L, const Type& v) {                                                  \
      float f[N];                                                                                    \
      Store(v, f);                                                                                   \
      LuaPushVector(L, Meta, f, N, kKeys);                                                           \
    }                                                                                                \
    static bool Is(lua_State* L, int idx) { return LuaIsVector(L, idx, N, kKeys); }                  \
    static Type Check(lua_State* L, int idx) {                                                       \
      float f[N];                                                                                    \
      LuaCheckVector(L, idx, Meta, f, N, kKeys);                                                     \
      return Load(f);                                                                                \
    }                                                                                                \
    static void Store(const Type& v, float* f);                                                      \
    static Type Load(const float* f);                                                                \
  };
KESTRA_LUA_VECTOR(Vector2, "Vector2", 2, "x", "y")
KESTRA_LUA_VECTOR(Vector3, "Vector3", 3, "x", "y", "z")
KESTRA_LUA_VECTOR(Vector4, "Vector4", 4, "x", "y", "z", "w")
KESTRA_LUA_VECTOR(Quaternion, "Quaternion", 4, "x", "y", "z", "w")
KESTRA_LUA_VECTOR(Color, "Color", 4, "r", "g", "b", "a")
#undef KESTRA_LUA_VECTOR
inline void LuaValue<Vector2>::Store(const Vector2& v, float* f) { f[0] = v.x, f[1] = v.y; }
inline Vector2 LuaValue<Vector2>::Load(const float* f) { return {f[0], f[1]}; }
inline void LuaValue<Vector3>::Store(const Vector3& v, float* f) { f[0] = v.x, f[1] = v.y, f[2] = v.z; }
inline Vector3 LuaValue<Vector3>::Load(const float* f) { return {f[0], f[1], f[2]}; }
inline void LuaValue<Vector4>::Store(const Vector4& v, float* f) { f[0] = v.x, f[1] = v.y, f[2] = v.z, f[3] = v.w; }
inline Vector4 LuaValue<Vector4>::Load(const float* f) { return {f[0], f[1], f[2], f[3]}; }
inline void LuaValue<Quaternion>::Store(const Quaternion& v, float* f) { f[0] = v.x, f[1] = v.y, f[2] = v.z, f[3] = v.w; }
inline Quaternion LuaValue<Quaternion>::Load(const float* f) { return Quaternion(f[3], f[0], f[1], f[2]); }
inline void LuaValue<Color>::Store(const Color& v, float* f) { f[0] = v.r, f[1] = v.g, f[2] = v.b, f[3] = v.a; }
inline Color LuaValue<Color>::Load(const float* f) { return {f[0], f[1], f[2], f[3]}; }

// Engine objects by pointer or Ref; plain bound classes by pointer (borrowed) or shared_ptr (owned by Lua).
template <class T>
struct LuaValue<T*, std::enable_if_t<std::is_class_v<T>>> {
  using U = std::remove_const_t<T>;
  static void Push(lua_State* L, T* v) {
    if constexpr (std::is_base_of_v<Object, U>)
      LuaPushObject(L, const_cast<U*>(v), &LuaClassOf<U>());
    else
      LuaPushPlain(L, const_cast<U*>(v), &LuaClassOf<U>(), nullptr);
  }
  static bool Is(lua_State* L, int idx) {
    if (lua_isnil(L, idx)) return true;
    LuaBox* b = LuaToBox(L, idx);
    return b && LuaClassIsA(b->cls, &LuaClassOf<U>());
  }
  static T* Check(lua_State* L, int idx) { return LuaCheckPtr<U>(L, idx, false); }
};

template <class T>
struct LuaValue<Ref<T>> {
  static void Push(lua_State* L, const Ref<T>& v) { LuaPushObject(L, v.Get(), &LuaClassOf<T>()); }
  static bool Is(lua_State* L, int idx) { return LuaValue<T*>::Is(L, idx); }
  static Ref<T> Check(lua_State* L, int idx) { return Ref<T>(LuaCheckPtr<T>(L, idx, false)); }
};

template <class T>
struct LuaValue<std::shared_ptr<T>> {
  static void Push(lua_State* L, const std::shared_ptr<T>& v) {
    LuaPushPlain(L, v.get(), &LuaClassOf<T>(), std::static_pointer_cast<void>(v));
  }
  static bool Is(lua_State* L, int idx) { return LuaValue<T*>::Is(L, idx); }
  static std::shared_ptr<T> Check(lua_State* L, int idx) {
    T* p = LuaCheckPtr<T>(L, idx, false);
    if (!p) return nullptr;
    LuaBox* b = LuaToBox(L, idx);
    return std::shared_ptr<T>(b->keep, p);  // aliases the owner; empty owner for borrowed objects
  }
};

template <class T>
struct LuaValue<std::optional<T>> {
  static void Push(lua_State* L, const std::optional<T>& v) {
    if (v)
      LuaValue<T>::Push(L, *v);
    else
      lua_pushnil(L);
  }
  static bool Is(lua_State* L, int idx) { return lua_isnil(L, idx) || LuaValue<T>::Is(L, idx); }
  static std::optional<T> Check(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return std::nullopt;
    return LuaValue<T>::Check(L, idx);
  }
};

template <class T>
struct LuaValue<std::vector<T>> {
  static void Push(lua_State* L, const std::vector<T>& v) {
    lua_createtable(L, static_cast<int>(v.size()), 0);
    for (size_t i = 0; i < v.size(); ++i) {
      LuaValue<T>::Push(L, v[i]);
      lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
  }
  static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TTABLE; }
  static std::vector<T> Check(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TTABLE) LuaThrowArg(L, idx, "table");
    idx = idx < 0 && idx > LUA_REGISTRYINDEX ? lua_gettop(L) + idx + 1 : idx;
    std::vector<T> out;
    int n = static_cast<int>(lua_objlen(L, idx));
    out.reserve(n);
    for (int i = 1; i <= n; ++i) {
      lua_rawgeti(L, idx, i);
      struct Pop {
        lua_State* L;
        ~Pop() { lua_pop(L, 1); }
      } pop{L};
      out.push_back(LuaValue<T>::Check(L, -1));
    }
    return out;
  }
};

template <class M>
struct LuaMapValue {
  using K = typename M::key_type;
  using V = typename M::mapped_type;
  static void Push(lua_State* L, const M& m) {
    lua_createtable(L, 0, static_cast<int>(m.size()));
    for (auto& [k, v] : m) {
      LuaValue<K>::Push(L, k);
      LuaValue<V>::Push(L, v);
      lua_rawset(L, -3);
    }
  }
  static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TTABLE; }
  static M Check(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TTABLE) LuaThrowArg(L, idx, "table");
    idx = idx < 0 && idx > LUA_REGISTRYINDEX ? lua_gettop(L) + idx + 1 : idx;
    M out;
    struct Restore {
      lua_State* L;
      int top;
      ~Restore() { lua_settop(L, top); }
    } restore{L, lua_gettop(L)};
    lua_pushnil(L);
    while (lua_next(L, idx)) {
      if (LuaValue<K>::Is(L, -2)) out.emplace(LuaValue<K>::Check(L, -2), LuaValue<V>::Check(L, -1));
      lua_pop(L, 1);
    }
    return out;
  }
};
template <class K, class V>
struct LuaValue<std::map<K, V>> : LuaMapValue<std::map<K, V>> {};
template <class K, class V>
struct LuaValue<std::unordered_map<K, V>> : LuaMapValue<std::unordered_map<K, V>> {};

// A registry reference to a Lua function, shared by its copies and released with the last of them. A call
// runs through the protected call with debug.traceback: an error is logged and the call reports failure.
// A reference whose state was disposed reads as empty and calls nothing.
class LuaFunctionRef {
 public:
  LuaFunctionRef() = default;
  // A reference to the function at idx; empty for anything else. site names the holder in the errors of
  // its calls and in the dispose report of references still held; without one it is the bound function
  // that took it and the script's location ("callback given to Tests.Gadget.onHit at main.lua:12").
  static LuaFunctionRef FromStack(lua_State* L, int idx, std::string site = {});
  // A reference to any value at idx (the binding layer holds Lua threads this way); empty for nil.
  static LuaFunctionRef Hold(lua_State* L, int idx, std::string site = {});

  explicit operator bool() const { return block_ && block_->core->L; }  // a block always has its core
  bool operator==(const LuaFunctionRef& o) const { return block_ == o.block_; }
  lua_State* state() const;
  int ref() const { return block_ ? block_->ref : LUA_NOREF; }
  // Pushes the function (nil when empty or its state is gone).
  void Push(lua_State* L) const;
  void Reset() { block_.reset(); }

  // Calls with any arguments; false when empty or the function raised an error (logged with traceback).
  template <class... A>
  bool Call(const A&... args) const;
  // Calls and converts the first result; nullopt on failure or a result of the wrong kind (logged).
  template <class R, class... A>
  std::optional<R> Invoke(const A&... args) const;

  // Process-wide live references (held by native code).
  static int LiveCount();

 private:
  struct Block : LuaHeldRef {
    std::shared_ptr<LuaCore> core;
    ~Block();
  };
  std::shared_ptr<Block> block_;
};

template <>
struct LuaValue<LuaFunctionRef> {
  static void Push(lua_State* L, const LuaFunctionRef& v) { v.Push(L); }
  static bool Is(lua_State* L, int idx) { return lua_isnil(L, idx) || lua_type(L, idx) == LUA_TFUNCTION; }
  static LuaFunctionRef Check(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return {};
    if (lua_type(L, idx) != LUA_TFUNCTION) LuaThrowArg(L, idx, "function");
    return LuaFunctionRef::FromStack(L, idx);
  }
};

// The delegate factory: a script function as a native callback of any signature. The callback holds the
// function for as long as it lives; a call after the state was disposed does nothing (and returns R{}).
// A native callback handed to Lua is a "Delegate" userdata that converts back to the same callback.
void LuaEnsureClass(lua_State* L, const LuaClassInfo* cls);

template <class R, class... A>
struct LuaValue<std::function<R(A...)>> {
  using F = std::function<R(A...)>;
  static const LuaClassInfo* Class() {
    static const LuaClassInfo* info = [] {
      LuaClassInfo& i = LuaClassOf<F>();
      i.name = "Delegate";
      return &i;
    }();
    return info;
  }
  static void Push(lua_State* L, const F& f) {
    if (!f) {
      lua_pushnil(L);
      return;
    }
    LuaEnsureClass(L, Class());
    auto owned = std::make_shared<F>(f);
    LuaPushPlain(L, owned.get(), Class(), owned);
  }
  static bool Is(lua_State* L, int idx) {
    LuaBox* b = LuaToBox(L, idx);
    return (b && b->cls == Class()) || LuaValue<LuaFunctionRef>::Is(L, idx);
  }
  static F Check(lua_State* L, int idx) {
    if (LuaBox* b = LuaToBox(L, idx); b && b->cls == Class() && b->ptr) return *static_cast<F*>(b->ptr);
    return Make(LuaValue<LuaFunctionRef>::Check(L, idx));
  }
  static F Make(LuaFunctionRef fn) {
    if (!fn) return {};
    return [fn = std::move(fn)](A... args) -> R {
      if constexpr (std::is_void_v<R>) {
        fn.Call(args...);
      } else {
        return fn.template Invoke<R>(args...).value_or(R{});
      }
    };
  }
};

namespace lua_detail {
inline void PushAll(lua_State*) {}
template <class A, class... Rest>
void PushAll(lua_State* L, const A& a, const Rest&... rest) {
  LuaValue<std::decay_t<A>>::Push(L, a);
  PushAll(L, rest...);
}
}  // namespace lua_detail

// The call paths below push one value per argument (every LuaValue<T>::Push pushes exactly one).

// Calls the global function of that name (plain or dotted) through the protected call; false when it is
// missing (reported when reportMiss) or raised an error (logged as "<what>: ..." with the traceback). The
// stack is as before either way. pushArgs(L) pushes the nargs arguments onto the thread L of the call.
template <class PushArgs>
bool LuaCallFunctionWith(LuaCore* core, const LuaName& name, bool reportMiss, const char* what, int nargs,
                         PushArgs&& pushArgs) {
  LuaCall call(core);
  lua_State* L = call.L();
  // The stack has room for a few values without asking (LUA_MINSTACK).
  if (nargs > LUA_MINSTACK - 4 && !lua_checkstack(L, nargs + 2)) [[unlikely]] {
    LuaReportTooManyArguments(what, name);
    return false;
  }
  if (!LuaPushFunction(L, name, reportMiss)) [[unlikely]]
    return false;
  pushArgs(L);
  return call.Run(nargs, 0, what);
}

template <class... A>
bool LuaCallFunction(LuaCore* core, const LuaName& name, bool reportMiss, const char* what, const A&... args) {
  return LuaCallFunctionWith(core, name, reportMiss, what, static_cast<int>(sizeof...(A)),
                             [&](lua_State* L) { lua_detail::PushAll(L, args...); });
}

template <class... A>
bool LuaFunctionRef::Call(const A&... args) const {
  if (!*this) [[unlikely]]
    return false;
  LuaCall call(block_->core.get());
  lua_State* L = call.L();
  lua_rawgeti(L, LUA_REGISTRYINDEX, block_->ref);
  lua_detail::PushAll(L, args...);
  return call.Run(static_cast<int>(sizeof...(A)), 0, block_->site.c_str());
}

template <class R, class... A>
std::optional<R> LuaFunctionRef::Invoke(const A&... args) const {
  if (!*this) [[unlikely]]
    return std::nullopt;
  LuaCall call(block_->core.get());
  lua_State* L = call.L();
  lua_rawgeti(L, LUA_REGISTRYINDEX, block_->ref);
  lua_detail::PushAll(L, args...);
  if (!call.Run(static_cast<int>(sizeof...(A)), 1, block_->site.c_str())) return std::nullopt;
  std::optional<R> out;
  try {
    out = LuaValue<R>::Check(L, -1);
  } catch (const std::exception& e) {
    void LuaLogError(const std::string&);
    LuaLogError(block_->site + ": bad result: " + e.what());
  }
  lua_pop(L, 1);
  return out;
}

}  // namespace engine
