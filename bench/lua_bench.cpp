// The binding layer's call paths against hand-written C API code measured in the same run:
//   a Lua loop calling a bound method with two numbers, against a hand-written lua_CFunction reached the
//   same way (a method of the same class) and one reached as a global function;
//   a call of a global function by name with one argument from C++ through the state owner
//   (Velk::LuaManager::CallFunction) and through the state object, against lua_getglobal + lua_pcall;
//   a call through a held LuaFunctionRef, against lua_rawgeti of a registry reference + lua_pcall.
// The raw baselines pass no message handler. The "...Traceback" variants are the same raw code with the
// traceback handler pushed from the registry and popped again, the least that a call logging its error
// with a traceback must add; they show what of the difference is that handler.
// The machine may be shared: run with --benchmark_repetitions=N --benchmark_enable_random_interleaving
// and compare medians.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/scene/SceneManager.h"
#include "script/LuaManager.h"

namespace {

constexpr int kLoop = 1000;  // calls per Lua loop

class Counter : public engine::MonoBehaviour {
 public:
  double total = 0;
  __attribute__((noinline)) double Add(double a, double b) {
    total += a;
    return a + b;
  }
};

Counter* SelfOf(lua_State* L) {
  auto* box = static_cast<engine::LuaBox*>(lua_touserdata(L, 1));
  return static_cast<Counter*>(static_cast<engine::Object*>(box->ptr));
}

int AddByHand(lua_State* L) {
  Counter* self = SelfOf(L);
  lua_pushnumber(L, self->Add(luaL_checknumber(L, 2), luaL_checknumber(L, 3)));
  return 1;
}

// The state is the state owner's, made when its component wakes, as in the game.
struct World {
  std::unique_ptr<engine::Engine> engine;
  Velk::LuaManager* manager = nullptr;
  engine::LuaState* lua = nullptr;
  Counter* counter = nullptr;
  World() {
    engine::Debug::SetConsoleOutput(false);
    engine::EngineOptions o;
    o.clock = std::make_shared<engine::SteppedClock>(1.0 / 60.0);
    engine = std::make_unique<engine::Engine>(o);
    engine->scenes().CreateScene("Bench");
    counter = engine::GameObject::Create("counter")->AddComponent<Counter>();
    manager = engine::GameObject::Create("LuaManager")->AddComponent<Velk::LuaManager>();
    lua = manager->lua.get();
    lua_State* L = lua->L();
    engine::LuaClass<Counter>(L, "Counter")
        .Base<engine::MonoBehaviour>()
        .Method<&Counter::Add>("Add")
        .RawMethod("AddByHand", &AddByHand);
    lua_pushcfunction(L, &AddByHand);
    lua_setglobal(L, "AddGlobal");
    engine::LuaValue<Counter*>::Push(L, counter);
    lua_setglobal(L, "counter");
    lua->Start();
    lua->DoString(R"(
      function bound(n) local o, s = counter, 0; for i = 1, n do s = s + o:Add(i, 2) end; return s end
      function byHand(n) local o, s = counter, 0; for i = 1, n do s = s + o:AddByHand(i, 2) end; return s end
      function global(n) local o, s, f = counter, 0, AddGlobal; for i = 1, n do s = s + f(o, i, 2) end; return s end
      if os.getenv("LUA_BENCH_JIT_OFF") then jit.off() end
      sink = 0
      function take(x) sink = x end
    )");
  }
  ~World() {
    manager->Close();
    engine.reset();
  }
  void Loop(const char* fn) {
    lua_State* L = lua->L();
    lua_getglobal(L, fn);
    lua_pushnumber(L, kLoop);
    lua_call(L, 1, 1);
    benchmark::DoNotOptimize(lua_tonumber(L, -1));
    lua_pop(L, 1);
  }
};

World& Get() {
  static World w;
  return w;
}

void LoopBench(benchmark::State& state, const char* fn) {
  World& w = Get();
  for (auto _ : state) w.Loop(fn);
  state.SetItemsProcessed(state.iterations() * kLoop);
}

void BM_MethodCall_Bound(benchmark::State& s) { LoopBench(s, "bound"); }
void BM_MethodCall_HandWrittenMethod(benchmark::State& s) { LoopBench(s, "byHand"); }
void BM_MethodCall_HandWrittenGlobal(benchmark::State& s) { LoopBench(s, "global"); }

const std::string kTake = "take";

void BM_CallByName_CallFunction(benchmark::State& state) {
  World& w = Get();
  double x = 0;
  for (auto _ : state) w.manager->CallFunction(kTake, x += 1);
}

void BM_CallByName_StateCallFunction(benchmark::State& state) {
  World& w = Get();
  double x = 0;
  for (auto _ : state) w.lua->CallFunction("take", false, x += 1);
}

void BM_CallByName_RawGetGlobalPcall(benchmark::State& state) {
  World& w = Get();
  lua_State* L = w.lua->L();
  double x = 0;
  for (auto _ : state) {
    lua_getglobal(L, "take");
    lua_pushnumber(L, x += 1);
    if (lua_pcall(L, 1, 0, 0) != 0) lua_pop(L, 1);
  }
}

void BM_CallByName_RawGetGlobalPcallTraceback(benchmark::State& state) {
  World& w = Get();
  lua_State* L = w.lua->L();
  double x = 0;
  for (auto _ : state) {
    engine::LuaPushTraceback(L);
    lua_getglobal(L, "take");
    lua_pushnumber(L, x += 1);
    if (lua_pcall(L, 1, 0, -3) != 0) lua_pop(L, 1);
    lua_pop(L, 1);
  }
}

void BM_HeldRef_LuaFunctionRef(benchmark::State& state) {
  World& w = Get();
  engine::LuaFunctionRef fn = w.lua->GetFunction("take");
  double x = 0;
  for (auto _ : state) fn.Call(x += 1);
}

void BM_HeldRef_RawRegistryPcall(benchmark::State& state) {
  World& w = Get();
  lua_State* L = w.lua->L();
  lua_getglobal(L, "take");
  int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  double x = 0;
  for (auto _ : state) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_pushnumber(L, x += 1);
    if (lua_pcall(L, 1, 0, 0) != 0) lua_pop(L, 1);
  }
  luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

void BM_HeldRef_RawRegistryPcallTraceback(benchmark::State& state) {
  World& w = Get();
  lua_State* L = w.lua->L();
  lua_getglobal(L, "take");
  int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  double x = 0;
  for (auto _ : state) {
    engine::LuaPushTraceback(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_pushnumber(L, x += 1);
    if (lua_pcall(L, 1, 0, -3) != 0) lua_pop(L, 1);
    lua_pop(L, 1);
  }
  luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

}  // namespace

BENCHMARK(BM_MethodCall_Bound);
BENCHMARK(BM_MethodCall_HandWrittenMethod);
BENCHMARK(BM_MethodCall_HandWrittenGlobal);
BENCHMARK(BM_CallByName_CallFunction);
BENCHMARK(BM_CallByName_StateCallFunction);
BENCHMARK(BM_CallByName_RawGetGlobalPcall);
BENCHMARK(BM_CallByName_RawGetGlobalPcallTraceback);
BENCHMARK(BM_HeldRef_LuaFunctionRef);
BENCHMARK(BM_HeldRef_RawRegistryPcall);
BENCHMARK(BM_HeldRef_RawRegistryPcallTraceback);
BENCHMARK_MAIN();
