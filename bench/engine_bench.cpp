// The engine's per-frame costs against plain baselines measured in the same run: each as separate
// benchmarks, and as one BM_Paired_* benchmark that times ours and the baseline in alternating blocks (one
// frame or one pass each) and reports the median block of each, per item, and their ratio.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

#include "PairedTiming.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/scene/SceneManager.h"

namespace {

// Each benchmark builds a fresh engine with one scene, fills it with components or coroutines, and
// then times either whole frames or a loop over the same objects; the std::function baseline needs
// no engine. The loops live in shared helpers, so a separate benchmark and its paired twin run
// identical code. The engine has to be made first and kept to the end of the function, because the
// objects created after it are held only through raw pointers or refs.
constexpr int kCount = 10000;

class Empty : public engine::ScriptBehaviour {
 public:
  int value = 1;
  // Neither noinline nor the empty asm does any work; together they keep the compiler from
  // removing the call, so its cost stays measurable.
  __attribute__((noinline)) void Update() override { asm volatile(""); }
};

std::unique_ptr<engine::Engine> MakeEngine() {
  engine::Debug::SetConsoleOutput(false);
  engine::EngineOptions o;
  o.clock = std::make_shared<engine::SteppedClock>(1.0 / 60.0);
  o.fixedDeltaTime = 1.0f;  // no fixed steps in these frames
  auto e = std::make_unique<engine::Engine>(o);
  e->scenes().CreateScene("Bench");
  return e;
}

std::vector<Empty*> MakeComponents(int n) {
  std::vector<Empty*> out;
  for (int i = 0; i < n; ++i) out.push_back(engine::GameObject::Create("o")->AddComponent<Empty>());
  return out;
}

// The loops the figures compare, each shared by its separate and its paired benchmark.
void CallUpdates(const std::vector<engine::ScriptBehaviour*>& base) {
  // Calling through the base pointer keeps this a virtual dispatch on a type the loop does not
  // know.
  for (engine::ScriptBehaviour* b : base) b->Update();
  benchmark::ClobberMemory();
}

void SumThroughRefs(const std::vector<engine::Ref<Empty>>& refs) {
  long sum = 0;
  for (const auto& r : refs)
    if (Empty* p = r.Get()) sum += p->value;
  // Without a use of the sum the compiler could drop the whole loop; with every value at 1 it
  // comes to 10,000 per pass.
  benchmark::DoNotOptimize(sum);
}

void SumThroughPointers(const std::vector<Empty*>& comps) {
  long sum = 0;
  // The null test stays in the baseline too, so the two sums differ only in how the pointer is
  // obtained.
  for (Empty* p : comps)
    if (p) sum += p->value;
  benchmark::DoNotOptimize(sum);
}

void CallAll(std::vector<std::function<void()>>& fns) {
  for (auto& f : fns) f();
  benchmark::ClobberMemory();
}

void BM_FrameWith10kEmptyUpdates(benchmark::State& state) {
  auto e = MakeEngine();
  MakeComponents(kCount);
  // One frame runs before timing, so work done only once for new components is not counted.
  e->Step();
  for (auto _ : state) e->Step();
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_FrameWith10kEmptyUpdates);

void BM_Baseline_VirtualCallLoop10k(benchmark::State& state) {
  auto e = MakeEngine();
  auto comps = MakeComponents(kCount);
  std::vector<engine::ScriptBehaviour*> base(comps.begin(), comps.end());
  for (auto _ : state) CallUpdates(base);
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Baseline_VirtualCallLoop10k);

void BM_RefTestAndDeref10k(benchmark::State& state) {
  auto e = MakeEngine();
  auto comps = MakeComponents(kCount);
  std::vector<engine::Ref<Empty>> refs(comps.begin(), comps.end());
  for (auto _ : state) SumThroughRefs(refs);
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_RefTestAndDeref10k);

void BM_Baseline_RawPointerDeref10k(benchmark::State& state) {
  auto e = MakeEngine();
  auto comps = MakeComponents(kCount);
  for (auto _ : state) SumThroughPointers(comps);
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Baseline_RawPointerDeref10k);

// Never finishes: each resume adds one and suspends until the next frame. The counter is held by
// pointer, so it must outlive the last frame stepped.
engine::Routine Forever(long* counter) {
  for (;;) {
    ++*counter;
    co_await engine::NextFrame{};
  }
}

void BM_Resume10kRoutines(benchmark::State& state) {
  auto e = MakeEngine();
  auto* host = engine::GameObject::Create("host")->AddComponent<engine::ScriptBehaviour>();
  long counter = 0;
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) host->StartCoroutine(Forever(&counter));
  e->Step();
  for (auto _ : state) e->Step();
  benchmark::DoNotOptimize(counter);
  // With n at 0 this reports zero items, so for that run only the time per iteration means
  // anything.
  state.SetItemsProcessed(state.iterations() * n);
}
// Arg 0 is the frame without routines: what of the other figures is not resuming.
BENCHMARK(BM_Resume10kRoutines)->Arg(kCount)->Arg(1000)->Arg(0);

void BM_Baseline_Call10kStdFunctions(benchmark::State& state) {
  long counter = 0;
  std::vector<std::function<void()>> fns;
  // Does the same single increment as one resume of Forever, leaving the call mechanism as the
  // difference.
  for (int i = 0; i < kCount; ++i) fns.emplace_back([&counter] { ++counter; });
  for (auto _ : state) CallAll(fns);
  benchmark::DoNotOptimize(counter);
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Baseline_Call10kStdFunctions);

void BM_Paired_EmptyUpdates_vs_VirtualCallLoop(benchmark::State& state) {
  auto e = MakeEngine();
  auto comps = MakeComponents(kCount);
  std::vector<engine::ScriptBehaviour*> base(comps.begin(), comps.end());
  e->Step();
  // Our side is a whole frame, so its per-item figure includes the frame's fixed cost: 10
  // microseconds of it would add 1 ns to each of the 10,000 items.
  kestra_bench::TimePaired(state, [&] { e->Step(); }, [&] { CallUpdates(base); }, kCount);
}
BENCHMARK(BM_Paired_EmptyUpdates_vs_VirtualCallLoop);

void BM_Paired_RefTestAndDeref_vs_RawPointer(benchmark::State& state) {
  auto e = MakeEngine();
  auto comps = MakeComponents(kCount);
  std::vector<engine::Ref<Empty>> refs(comps.begin(), comps.end());
  // Both sides visit the same components in the same order, so they read the same value fields.
  kestra_bench::TimePaired(state, [&] { SumThroughRefs(refs); }, [&] { SumThroughPointers(comps); }, kCount);
}
BENCHMARK(BM_Paired_RefTestAndDeref_vs_RawPointer);

void BM_Paired_Resume10kRoutines_vs_StdFunctions(benchmark::State& state) {
  auto e = MakeEngine();
  auto* host = engine::GameObject::Create("host")->AddComponent<engine::ScriptBehaviour>();
  long counter = 0;
  for (int i = 0; i < kCount; ++i) host->StartCoroutine(Forever(&counter));
  std::vector<std::function<void()>> fns;
  for (int i = 0; i < kCount; ++i) fns.emplace_back([&counter] { ++counter; });
  e->Step();
  kestra_bench::TimePaired(state, [&] { e->Step(); }, [&] { CallAll(fns); }, kCount);
  benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_Paired_Resume10kRoutines_vs_StdFunctions);

}  // namespace

// Expands to main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
