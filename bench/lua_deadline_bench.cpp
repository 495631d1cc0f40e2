// What the host's time limit costs the scripts: a frame's worth of script work (a loop of bound method
// calls, tables and strings made in a loop, a recursive function), called by name as the frame loop calls
// Update, with a deadline set (the count hook and the profiler's line checks in compiled code) against the
// same work without one, in the same run.
//   BM_Deadline_Off / BM_Deadline_On: separate benchmarks, the deadline set once (steady state); run with
//   --benchmark_repetitions=N --benchmark_enable_random_interleaving and compare medians.
//   BM_Paired_Deadline_On_vs_Off: alternating blocks, each of which first sets or clears the deadline (so
//   that both start from flushed traces), with the median block of each and their ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>

#include "PairedTiming.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/scene/SceneManager.h"
#include "script/LuaManager.h"

namespace {

constexpr int kWork = 1000;        // iterations of each loop of one unit of work
constexpr int kUnitsPerBlock = 50;

class Counter : public engine::ScriptBehaviour {
 public:
  double total = 0;
  __attribute__((noinline)) double Add(double a, double b) {
    total += a;
    return a + b;
  }
};

// The state is the state owner's, made when its component wakes, as in the game.
struct World {
  std::unique_ptr<engine::Engine> engine;
  Velk::LuaManager* manager = nullptr;
  engine::LuaState* lua = nullptr;
  World() {
    engine::Debug::SetConsoleOutput(false);
    engine::EngineOptions o;
    o.clock = std::make_shared<engine::SteppedClock>(1.0 / 60.0);
    engine = std::make_unique<engine::Engine>(o);
    engine->scenes().CreateScene("Bench");
    auto* counter = engine::GameObject::Create("counter")->AddComponent<Counter>();
    manager = engine::GameObject::Create("LuaManager")->AddComponent<Velk::LuaManager>();
    lua = manager->lua.get();
    lua_State* L = lua->L();
    engine::LuaClass<Counter>(L, "Counter").Base<engine::ScriptBehaviour>().Method<&Counter::Add>("Add");
    engine::LuaValue<Counter*>::Push(L, counter);
    lua_setglobal(L, "counter");
    lua->Start();
    lua->DoString(R"(
      local function fib(k) if k < 2 then return k end return fib(k - 1) + fib(k - 2) end
      function frameWork(n)
        local o, s = counter, 0
        for i = 1, n do s = s + o:Add(i, 2) end
        local t = {}
        for i = 1, n do t[#t + 1] = { id = i, name = "unit" .. (i % 10) } end
        return s + #t + fib(15)
      end
    )");
  }
  ~World() {
    engine::LuaState::SetDeadline(std::nullopt);
    manager->Close();
    engine.reset();
  }
};

World& TheWorld() {
  static World w;
  return w;
}

void Unit() { TheWorld().lua->CallFunction("frameWork", false, kWork); }

void SetDeadline(bool on) {
  engine::LuaState::SetDeadline(on ? std::optional(std::chrono::steady_clock::now() + std::chrono::hours(1))
                                   : std::nullopt);
}

template <bool kOn>
void Single(benchmark::State& state) {
  TheWorld();
  SetDeadline(kOn);
  for (int i = 0; i < 20; ++i) Unit();  // the traces are compiled before the timing starts
  for (auto _ : state) Unit();
  SetDeadline(false);
  state.SetItemsProcessed(state.iterations());
}

void Paired(benchmark::State& state) {
  TheWorld();
  const auto block = [](bool on) {
    return [on] {
      SetDeadline(on);
      for (int i = 0; i < kUnitsPerBlock; ++i) Unit();
    };
  };
  kestra_bench::TimePaired(state, block(true), block(false), kUnitsPerBlock);
  SetDeadline(false);
}

}  // namespace

BENCHMARK(Single<false>)->Name("BM_Deadline_Off");
BENCHMARK(Single<true>)->Name("BM_Deadline_On");
BENCHMARK(Paired)->Name("BM_Paired_Deadline_On_vs_Off");

BENCHMARK_MAIN();
