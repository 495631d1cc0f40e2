#pragma once
// The list of binding functions that expose native classes to a state. Each XxxBinding.cpp adds its
// function with KESTRA_LUA_BINDING when its library's registration call runs (engine/core/Registration.h);
// BindAll runs them in order (bases before the classes built on them).
#include <lua.hpp>
#include <string>
#include <vector>

#include "engine/core/Registration.h"

namespace engine {

class LuaBinder {
 public:
  using BindFn = void (*)(lua_State*);
  static constexpr int kEngineBase = 0;      // Object, Component
  static constexpr int kEngineClasses = 10;  // GameObject, Transform, behaviours
  static constexpr int kFramework = 100;

  static int Add(int order, const char* name, BindFn fn);
  static void BindAll(lua_State* L);
  // The source file of each added function, in the order added (one entry a function).
  static std::vector<std::string> Sources();
};

}  // namespace engine

// KESTRA_LUA_BINDING(order) { LuaClass<Foo>(L, "Velk.Foo").Method(...); }
#define KESTRA_LUA_BINDING(order)                                                                      \
  static void KESTRA_LUA_CONCAT(kestraLuaBind_, __LINE__)(lua_State * L);                             \
  KESTRA_REGISTRATION_STEP_NAMED(KESTRA_LUA_CONCAT(kestraLuaBound_, __LINE__)) {                      \
    ::engine::LuaBinder::Add(order, __FILE__, &KESTRA_LUA_CONCAT(kestraLuaBind_, __LINE__));          \
  }                                                                                                   \
  static void KESTRA_LUA_CONCAT(kestraLuaBind_, __LINE__)([[maybe_unused]] lua_State * L)
#define KESTRA_LUA_CONCAT_INNER(a, b) a##b
#define KESTRA_LUA_CONCAT(a, b) KESTRA_LUA_CONCAT_INNER(a, b)
