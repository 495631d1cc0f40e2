// The binding layer's call paths against hand-written C API code measured in the same run:
//   a Lua loop calling a bound method with two numbers, against a hand-written lua_CFunction reached the
//   same way (a method of the same class) and one reached as a global function;
//   a call of a global function by name with one argument from C++ through the state owner
//   (Velk::LuaManager::CallFunction) and through the state object, against lua_getglobal + lua_pcall;
//   a call through a held LuaFunctionRef, against lua_rawgeti of a registry reference + lua_pcall;
//   and, with no baseline, a bound method that returns an engine object (the push of an object);
//   a frame's worth of script work (bound method calls, tables and strings made in a loop, a recursive
//   function) called by name as the frame loop calls Update, with the host's deadline set (the count hook
//   and the profiler's line checks in compiled code) against the same work without one: separately
//   (BM_Deadline_On, BM_Deadline_Off, the deadline set once) and in alternating blocks
//   (BM_Paired_Deadline_On_vs_Off, each block first setting or clearing it, so both start from flushed traces).
// The raw baselines pass no message handler. The "...Traceback" variants are the same raw code with the
// traceback handler pushed from the registry and popped again, as a call that logs its error with a
// traceback would do on every call; the binding layer does that only for a call nested in running script
// code, an outermost call finds the handler on its call thread.
// Each comparison runs two ways: as separate benchmarks (BM_MethodCall_*, BM_CallByName_*, BM_HeldRef_*;
// run with --benchmark_repetitions=N --benchmark_enable_random_interleaving and compare medians), and as
// one BM_Paired_* benchmark that times the two in alternating blocks, so that both see the same load on
// a shared machine, and reports the median time per call of each and their ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PairedTiming.h"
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

class Counter : public engine::ScriptBehaviour {
 public:
  double total = 0;
  __attribute__((noinline)) double Add(double a, double b) {
    total += a;
    return a + b;
  }
  __attribute__((noinline)) Counter* Self() { return this; }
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
        .Base<engine::ScriptBehaviour>()
        .Method<&Counter::Add>("Add")
        .Method<&Counter::Self>("Self")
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
      function returnsObject(n) local o = counter; for i = 1, n do o = o:Self() end; return 0 end
      if os.getenv("LUA_BENCH_JIT_OFF") then jit.off() end
      sink = 0
      function take(x) sink = x end
    )");
  }
  ~World() {
    manager->Close();
    engine.reset();
  }
  lua_State* L() const { return lua->L(); }
};

// Set once before any case runs, so that the baselines reach the state as directly as hand-written code
// would: no lookups inside the timed calls but those the binding layer itself makes.
World* g_world = nullptr;
lua_State* g_L = nullptr;
// The registry reference that hand-written code calls: the held reference's own slot, so that both
// calls read the same registry entry (an entry in the hash part of the registry costs more to reach than
// one in its array part, whichever code holds it).
int g_rawTakeRef = LUA_NOREF;
const engine::LuaFunctionRef* g_heldTake = nullptr;
const std::string kTake = "take";
double g_arg = 0;

void Setup() {
  if (g_world) return;
  static World w;
  static const engine::LuaFunctionRef held = w.lua->GetFunction("take");
  g_world = &w;
  g_L = w.L();
  g_heldTake = &held;
  g_rawTakeRef = held.ref();
}

// One unit of each case: a Lua loop of kLoop method calls, or one call from C++.
void Loop(const char* fn) {
  lua_getglobal(g_L, fn);
  lua_pushnumber(g_L, kLoop);
  lua_call(g_L, 1, 1);
  benchmark::DoNotOptimize(lua_tonumber(g_L, -1));
  lua_pop(g_L, 1);
}
void Bound() { Loop("bound"); }
void HandWrittenMethod() { Loop("byHand"); }
void HandWrittenGlobal() { Loop("global"); }
void ReturnsObject() { Loop("returnsObject"); }

void CallFunction() { g_world->manager->CallFunction(kTake, g_arg += 1); }
void StateCallFunction() { g_world->lua->CallFunction("take", false, g_arg += 1); }
void RawGetGlobalPcall() {
  lua_getglobal(g_L, "take");
  lua_pushnumber(g_L, g_arg += 1);
  if (lua_pcall(g_L, 1, 0, 0) != 0) lua_pop(g_L, 1);
}
void RawGetGlobalPcallTraceback() {
  engine::LuaPushTraceback(g_L);
  lua_getglobal(g_L, "take");
  lua_pushnumber(g_L, g_arg += 1);
  if (lua_pcall(g_L, 1, 0, -3) != 0) lua_pop(g_L, 1);
  lua_pop(g_L, 1);
}

void LuaFunctionRefCall() { g_heldTake->Call(g_arg += 1); }
void RawRegistryPcall() {
  lua_rawgeti(g_L, LUA_REGISTRYINDEX, g_rawTakeRef);
  lua_pushnumber(g_L, g_arg += 1);
  if (lua_pcall(g_L, 1, 0, 0) != 0) lua_pop(g_L, 1);
}
void RawRegistryPcallTraceback() {
  engine::LuaPushTraceback(g_L);
  lua_rawgeti(g_L, LUA_REGISTRYINDEX, g_rawTakeRef);
  lua_pushnumber(g_L, g_arg += 1);
  if (lua_pcall(g_L, 1, 0, -3) != 0) lua_pop(g_L, 1);
  lua_pop(g_L, 1);
}

template <void (*Unit)(), int kCalls>
void Single(benchmark::State& state) {
  Setup();
  for (auto _ : state) Unit();
  state.SetItemsProcessed(state.iterations() * kCalls);
}

// Blocks of units of ours and of the baseline in turn; the median block of each, per call.
template <void (*Ours)(), void (*Base)(), int kUnits, int kCalls>
void Paired(benchmark::State& state) {
  Setup();
  const auto block = [](void (*unit)()) {
    return [unit] {
      for (int i = 0; i < kUnits; ++i) unit();
    };
  };
  kestra_bench::TimePaired(state, block(Ours), block(Base), kUnits * kCalls);
}

constexpr int kCallsPerBlock = 100;

// The frame's work and the deadline.
void SetupFrameWork() {
  Setup();
  static const bool defined = g_world->lua->DoString(R"(
    local function fib(k) if k < 2 then return k end return fib(k - 1) + fib(k - 2) end
    function frameWork(n)
      local s = bound(n)
      local t = {}
      for i = 1, n do t[#t + 1] = { id = i, name = "unit" .. (i % 10) } end
      return s + #t + fib(15)
    end
  )");
  (void)defined;
}
void FrameWork() { g_world->lua->CallFunction("frameWork", false, kLoop); }
void SetDeadline(bool on) {
  engine::LuaState::SetDeadline(on ? std::optional(std::chrono::steady_clock::now() + std::chrono::hours(1))
                                   : std::nullopt);
}

template <bool kOn>
void Deadline(benchmark::State& state) {
  SetupFrameWork();
  SetDeadline(kOn);
  for (int i = 0; i < 20; ++i) FrameWork();  // the traces are compiled before the timing starts
  for (auto _ : state) FrameWork();
  SetDeadline(false);
  state.SetItemsProcessed(state.iterations());
}

void PairedDeadline(benchmark::State& state) {
  SetupFrameWork();
  constexpr int kUnits = 50;
  const auto block = [](bool on) {
    return [on] {
      SetDeadline(on);
      for (int i = 0; i < kUnits; ++i) FrameWork();
    };
  };
  kestra_bench::TimePaired(state, block(true), block(false), kUnits);
  SetDeadline(false);
}

}  // namespace

BENCHMARK(Single<Bound, kLoop>)->Name("BM_MethodCall_Bound");
BENCHMARK(Single<HandWrittenMethod, kLoop>)->Name("BM_MethodCall_HandWrittenMethod");
BENCHMARK(Single<HandWrittenGlobal, kLoop>)->Name("BM_MethodCall_HandWrittenGlobal");
BENCHMARK(Single<ReturnsObject, kLoop>)->Name("BM_MethodCall_ReturnsObject");
BENCHMARK(Single<CallFunction, 1>)->Name("BM_CallByName_CallFunction");
BENCHMARK(Single<StateCallFunction, 1>)->Name("BM_CallByName_StateCallFunction");
BENCHMARK(Single<RawGetGlobalPcall, 1>)->Name("BM_CallByName_RawGetGlobalPcall");
BENCHMARK(Single<RawGetGlobalPcallTraceback, 1>)->Name("BM_CallByName_RawGetGlobalPcallTraceback");
BENCHMARK(Single<LuaFunctionRefCall, 1>)->Name("BM_HeldRef_LuaFunctionRef");
BENCHMARK(Single<RawRegistryPcall, 1>)->Name("BM_HeldRef_RawRegistryPcall");
BENCHMARK(Single<RawRegistryPcallTraceback, 1>)->Name("BM_HeldRef_RawRegistryPcallTraceback");

BENCHMARK(Paired<Bound, HandWrittenMethod, 1, kLoop>)->Name("BM_Paired_MethodCall_Bound_vs_HandWrittenMethod");
BENCHMARK(Paired<CallFunction, RawGetGlobalPcall, kCallsPerBlock, 1>)
    ->Name("BM_Paired_CallByName_CallFunction_vs_RawGetGlobalPcall");
BENCHMARK(Paired<StateCallFunction, RawGetGlobalPcall, kCallsPerBlock, 1>)
    ->Name("BM_Paired_CallByName_StateCallFunction_vs_RawGetGlobalPcall");
BENCHMARK(Paired<CallFunction, RawGetGlobalPcallTraceback, kCallsPerBlock, 1>)
    ->Name("BM_Paired_CallByName_CallFunction_vs_RawGetGlobalPcallTraceback");
BENCHMARK(Paired<LuaFunctionRefCall, RawRegistryPcall, kCallsPerBlock, 1>)
    ->Name("BM_Paired_HeldRef_LuaFunctionRef_vs_RawRegistryPcall");
BENCHMARK(Paired<LuaFunctionRefCall, RawRegistryPcallTraceback, kCallsPerBlock, 1>)
    ->Name("BM_Paired_HeldRef_LuaFunctionRef_vs_RawRegistryPcallTraceback");
BENCHMARK(Deadline<false>)->Name("BM_Deadline_Off");
BENCHMARK(Deadline<true>)->Name("BM_Deadline_On");
BENCHMARK(PairedDeadline)->Name("BM_Paired_Deadline_On_vs_Off");
BENCHMARK_MAIN();
