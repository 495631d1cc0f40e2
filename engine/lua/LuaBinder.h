#pragma once
// The list of binding functions that expose native classes to a state. Each XxxBinding.cpp adds its
// function from a static initialiser; BindAll runs them in order (bases before the classes built on them).
#include <lua.hpp>

namespace engine {

class LuaBinder {
 public:
  using BindFn = void (*)(lua_State*);
  static constexpr int kEngineBase = 0;      // Object, Component
  static constexpr int kEngineClasses = 10;  // GameObject, Transform, behaviours
  static constexpr int kFramework = 100;

  static int Add(int order, const char* name, BindFn fn);
  static void BindAll(lua_State* L);
};

}  // namespace engine

// KESTRA_LUA_BINDING(order) { LuaClass<Foo>(L, "Velk.Foo").Method(...); }
#define KESTRA_LUA_BINDING(order)                                                                    \
  static void KESTRA_LUA_CONCAT(kestraLuaBind_, __LINE__)(lua_State * L);                           \
  [[maybe_unused]] static const int KESTRA_LUA_CONCAT(kestraLuaBound_, __LINE__) =                  \
      ::engine::LuaBinder::Add(order, __FILE__, &KESTRA_LUA_CONCAT(kestraLuaBind_, __LINE__));      \
  static void KESTRA_LUA_CONCAT(kestraLuaBind_, __LINE__)([[maybe_unused]] lua_State * L)
#define KESTRA_LUA_CONCAT_INNER(a, b) a##b
#define KESTRA_LUA_CONCAT(a, b) KESTRA_LUA_CONCAT_INNER(a, b)
