#pragma once
// What the scripts can reach, described for people: the names of C++ types as scripts see them, the
// signature of each bound function (used by the overload error and the reference), and the record that the
// generated reference (docs/lua-api.md, written by tools/kestra-lua-api) is made from.
//
// The class binder notes every class, member and enum it binds while a LuaApiRecord is installed; nothing
// is noted otherwise, so a state costs the same to set up. Plain globals (functions installed with
// lua_setglobal, modules, the hooks that native code calls by name) are listed beside the code that
// installs or calls them with KESTRA_LUA_GLOBALS.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/core/Registration.h"

#include "engine/lua/LuaValue.h"

namespace engine {

// The Lua path of an enumeration bound with LuaEnum (empty until it is bound).
template <class E>
std::string& LuaEnumPathOf() {
  static std::string path;
  return path;
}

// The name of a type as scripts see it. A class's name is read when asked (a class gets its Lua name when it
// is bound), so these are functions. A LuaValue specialisation of a project's own may name its type with
// `static constexpr const char* kLuaType`; other unknown types read as "any".
template <class T, class Enable = void>
struct LuaTypeName {
  static std::string Get() {
    if constexpr (requires { LuaValue<T>::kLuaType; })
      return LuaValue<T>::kLuaType;
    else
      return "any";
  }
};

namespace lua_detail {
inline std::string ClassNameOr(const LuaClassInfo& c) { return c.name.empty() ? "object" : c.name; }
template <class... A>
std::string TypeList() {
  std::string s;
  ((s += (s.empty() ? "" : ", ") + LuaTypeName<std::remove_cv_t<std::remove_reference_t<A>>>::Get()), ...);
  return s;
}
}  // namespace lua_detail

template <class T>
struct LuaTypeName<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
  static std::string Get() { return std::is_integral_v<T> ? "integer" : "number"; }
};
template <>
struct LuaTypeName<bool> {
  static std::string Get() { return "boolean"; }
};
template <class E>
struct LuaTypeName<E, std::enable_if_t<std::is_enum_v<E>>> {
  static std::string Get() { return LuaEnumPathOf<E>().empty() ? "integer" : LuaEnumPathOf<E>(); }
};
template <class T>
struct LuaStringTypeName {
  static std::string Get() { return "string"; }
};
template <>
struct LuaTypeName<std::string> : LuaStringTypeName<std::string> {};
template <>
struct LuaTypeName<std::string_view> : LuaStringTypeName<std::string_view> {};
template <>
struct LuaTypeName<const char*> : LuaStringTypeName<const char*> {};
template <size_t N>
struct LuaTypeName<char[N]> : LuaStringTypeName<char[N]> {};
template <>
struct LuaTypeName<LuaByteBuffer> : LuaStringTypeName<LuaByteBuffer> {};
template <>
struct LuaTypeName<std::nullptr_t> {
  static std::string Get() { return "nil"; }
};
template <>
struct LuaTypeName<LuaFunctionRef> {
  static std::string Get() { return "function"; }
};
template <class T>
struct LuaTypeName<T*, std::enable_if_t<std::is_class_v<T>>> {
  static std::string Get() { return lua_detail::ClassNameOr(LuaClassOf<std::remove_const_t<T>>()); }
};
template <class T>
struct LuaTypeName<Ref<T>> : LuaTypeName<T*> {};
template <class T>
struct LuaTypeName<std::shared_ptr<T>> : LuaTypeName<T*> {};
template <class T>
struct LuaTypeName<std::optional<T>> {
  static std::string Get() { return LuaTypeName<T>::Get() + "?"; }
};
template <class T>
struct LuaTypeName<std::vector<T>> {
  static std::string Get() { return LuaTypeName<T>::Get() + "[]"; }
};
template <class K, class V>
struct LuaMapTypeName {
  static std::string Get() { return "table<" + LuaTypeName<K>::Get() + ", " + LuaTypeName<V>::Get() + ">"; }
};
template <class K, class V>
struct LuaTypeName<std::map<K, V>> : LuaMapTypeName<K, V> {};
template <class K, class V>
struct LuaTypeName<std::unordered_map<K, V>> : LuaMapTypeName<K, V> {};
template <class R, class... A>
struct LuaTypeName<std::function<R(A...)>> {
  static std::string Get() {
    std::string s = "function(" + lua_detail::TypeList<A...>() + ")";
    if constexpr (!std::is_void_v<R>) s += " -> " + LuaTypeName<std::remove_cv_t<std::remove_reference_t<R>>>::Get();
    return s;
  }
};

// "(integer, string) -> string": the arguments a bound function takes from Lua and what it gives back.
template <class R, class Args>
struct LuaSignature;
template <class R, class... A>
struct LuaSignature<R, std::tuple<A...>> {
  static std::string Get() {
    std::string s = "(" + lua_detail::TypeList<A...>() + ")";
    if constexpr (!std::is_void_v<R>) s += " -> " + LuaTypeName<std::remove_cv_t<std::remove_reference_t<R>>>::Get();
    return s;
  }
};

using LuaDescribeFn = std::string (*)();

// One member of a bound class as the reference shows it.
struct LuaApiMember {
  enum class Kind { Method, Function, Property, StaticProperty };  // Function: called on the class table
  Kind kind = Kind::Method;
  std::string name;
  std::vector<LuaDescribeFn> overloads;  // methods and functions, in the order the dispatcher tries them
  bool raw = false;                      // hand-written: takes and gives whatever it checks itself
  LuaDescribeFn type = nullptr;          // properties and fields
  bool writable = false;
  std::string doc;
};

struct LuaApiClass {
  std::string name;
  const LuaClassInfo* info = nullptr;
  std::string doc;
  std::vector<LuaApiMember> members;
  LuaApiMember& Member(LuaApiMember::Kind kind, const std::string& name);
};

struct LuaApiEnum {
  std::string path;
  std::vector<std::pair<std::string, long long>> values;
  std::string doc;
};

// The record that bindings note into while it is installed (one at a time, on the thread that binds).
class LuaApiRecord {
 public:
  LuaApiRecord();
  ~LuaApiRecord();
  LuaApiRecord(const LuaApiRecord&) = delete;
  LuaApiRecord& operator=(const LuaApiRecord&) = delete;

  // The installed record, or null (bindings then note nothing).
  static LuaApiRecord* Current();

  LuaApiClass& Class(const std::string& name);
  LuaApiEnum& Enum(const std::string& path);

  std::map<std::string, LuaApiClass> classes;
  std::map<std::string, LuaApiEnum> enums;

 private:
  LuaApiRecord* previous_;
};

// A plain global as the reference shows it: a function or table installed by native code, a module for
// require, or a hook (a global function that the scripts define and native code calls by name).
struct LuaGlobalDoc {
  enum class Kind { Function, Table, Module, Hook };
  Kind kind;
  const char* name;
  const char* signature;  // "(seconds: number)"; empty for tables and modules
  const char* doc;
  const char* group;  // the heading it is listed under ("Frame routines")
};

// Adds the entries to the process-wide list; returns 0 (for a static initialiser).
int LuaAddGlobalDocs(const LuaGlobalDoc* docs, size_t count);
const std::vector<LuaGlobalDoc>& LuaGlobalDocs();
// The same for a table of what is installed, each entry with its LuaGlobalDoc as the member doc.
template <class Entry, size_t N>
int LuaAddGlobalDocsOf(const Entry (&entries)[N]) {
  for (const Entry& e : entries) LuaAddGlobalDocs(&e.doc, 1);
  return 0;
}

}  // namespace engine

// KESTRA_LUA_GLOBALS(array): lists the LuaGlobalDoc entries of a constant array in the reference.
#define KESTRA_LUA_GLOBALS(array)                                                                  \
  KESTRA_REGISTRATION_STEP_NAMED(KESTRA_LUA_GLOBALS_CONCAT(kestraLuaGlobals_, __LINE__)) {          \
    ::engine::LuaAddGlobalDocs(array, sizeof(array) / sizeof((array)[0]));                          \
  }                                                                                                \
  static_assert(true)
#define KESTRA_LUA_GLOBALS_CONCAT_INNER(a, b) a##b
#define KESTRA_LUA_GLOBALS_CONCAT(a, b) KESTRA_LUA_GLOBALS_CONCAT_INNER(a, b)
