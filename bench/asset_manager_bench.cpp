// The asset manager on the test content (tests/data/assetmgr, built into a package in a temporary folder):
// - synchronous loads of one asset from an open bundle through the facade, next to the engine layer's own
//   load of the same asset from the same bundle in the same run (counters: ns per load of each, ratio);
// - the memory that 1,000 loads queued in the resource manager hold while they are pending, counted by
//   this program's allocation hooks (counters: bytes per pending load, and at the peak while they drain).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "assets/AssetManager.h"
#include "assets/BundleFileInfoFormat.h"
#include "assets/ResourceManager.h"
#include "assets/StreamingAssets.h"
#include "core/Scheduler.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleBuilder.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

#include "AllocationHooks.h"
#include "PackageWorld.h"

namespace {

namespace fs = std::filesystem;
constexpr int kSyncLoads = 10000;
constexpr int kQueuedLoads = 1000;

// An engine with the scheduler, a package built from the test content, and the asset manager booted on it.
class World : public kestra_bench::PackageWorld {
 public:
  World() : PackageWorld("tests/data/assetmgr/build.json", "asset") {
    ok_ = ok_ && !Kestra::AssetManager::GetBundleMd5("chars/hero").empty();
  }
};

double Since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t).count();
}

// The facade acquires the bundle, loads the asset and gives the reference back on every call. Argument 1:
// the bundle is held open by a reference taken before (as a resident bundle is); 0: the bundle is open with
// no other reference, so every call takes the count to 0, which starts its release timer, and the next call
// cancels it.
void BM_SyncLoadsAgainstTheEngine(benchmark::State& state) {
  World world;
  engine::AssetBundle* bundle = Kestra::AssetManager::LoadBundleSync("chars/hero");
  if (!world.ok() || !bundle) {
    state.SkipWithError("the asset world did not boot");
    return;
  }
  if (state.range(0) == 0) Kestra::AssetManager::UnloadAsseBundle("chars/hero");
  const auto* type = static_cast<const engine::TypeInfo*>(nullptr);
  double facade = 0, engineOnly = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kSyncLoads; ++i)
      benchmark::DoNotOptimize(Kestra::AssetManager::LoadObjectSync("chars/hero", "Hero", type));
    const double ours = Since(start);
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < kSyncLoads; ++i) benchmark::DoNotOptimize(bundle->LoadAsset("Hero", type));
    engineOnly += Since(start);
    facade += ours;
    state.SetIterationTime(ours / 1e9);
  }
  const double loads = static_cast<double>(state.iterations()) * kSyncLoads;
  state.counters["facade_ns"] = facade / loads;
  state.counters["engine_ns"] = engineOnly / loads;
  state.counters["ratio"] = facade / engineOnly;
  state.SetItemsProcessed(static_cast<int64_t>(loads));
}
BENCHMARK(BM_SyncLoadsAgainstTheEngine)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// 20,000 synchronous loads of one template that is loaded already, in one frame (argument as above): the
// heap bytes and allocations still held after them, counted from the first load on, per load.
void BM_RepeatedSyncLoadsMemory(benchmark::State& state) {
  World world;
  if (!world.ok() || !Kestra::AssetManager::LoadBundleSync("chars/hero")) {
    state.SkipWithError("the asset world did not boot");
    return;
  }
  if (state.range(0) == 0) Kestra::AssetManager::UnloadAsseBundle("chars/hero");
  constexpr int kLoads = 20000;
  double heldBytes = 0, heldAllocations = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Kestra::AssetManager::LoadObjectSync("chars/hero", "Hero"));
    const long long bytes0 = bench_alloc::liveBytes.load();
    const long long allocations0 = bench_alloc::liveAllocations.load();
    for (int i = 0; i < kLoads; ++i) benchmark::DoNotOptimize(Kestra::AssetManager::LoadObjectSync("chars/hero", "Hero"));
    heldBytes += static_cast<double>(bench_alloc::liveBytes.load() - bytes0);
    heldAllocations += static_cast<double>(bench_alloc::liveAllocations.load() - allocations0);
    world.Until([] { return false; }, 1);
  }
  const double loads = static_cast<double>(state.iterations()) * kLoads;
  state.counters["held_bytes_per_load"] = heldBytes / loads;
  state.counters["held_allocations"] = heldAllocations / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RepeatedSyncLoadsMemory)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

// 1,000 loads queued in the resource manager (six in flight, the rest waiting for a slot), counted before
// a frame runs; then the frames until all have called back, with the peak of live bytes meanwhile. The
// bundle is open before the count starts, so only the loads' own bookkeeping is measured.
void BM_QueuedLoadsMemory(benchmark::State& state) {
  World world;
  if (!world.ok() || !Kestra::AssetManager::LoadBundleSync("chars/hero")) {
    state.SkipWithError("the asset world did not boot");
    return;
  }
  engine::GameObject* go = engine::GameObject::Create("ResourceManager");
  auto* rm = go->AddComponent<Velk::ResourceManager>();
  const Kestra::AssetID id("chars/hero", "Hero");
  double pendingBytes = 0, peakBytes = 0;
  for (auto _ : state) {
    int done = 0;
    const long long before = bench_alloc::liveBytes.load();
    for (int i = 0; i < kQueuedLoads; ++i) rm->LoadObject(id, [&done](engine::Object*) { ++done; }, false);
    const long long pending = bench_alloc::liveBytes.load() - before;
    bench_alloc::peakBytes.store(bench_alloc::liveBytes.load());
    const bool drained = world.Until([&] { return done == kQueuedLoads; });
    const long long peak = bench_alloc::peakBytes.load() - before;
    if (!drained) {
      state.SkipWithError("the queued loads did not end");
      break;
    }
    pendingBytes += static_cast<double>(pending);
    peakBytes += static_cast<double>(peak);
  }
  const double n = static_cast<double>(state.iterations()) * kQueuedLoads;
  state.counters["bytes_per_pending_load"] = pendingBytes / n;
  state.counters["peak_bytes_per_load"] = peakBytes / n;
  engine::Object::DestroyImmediate(go);
}
BENCHMARK(BM_QueuedLoadsMemory)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
