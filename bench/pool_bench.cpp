// The game pool's get and release of a template of 20 scene objects (3 components each: the transform
// and two behaviours with fields) against instantiating and destroying the same template, measured in the
// same run; and 100,000 get/release pairs on one pool, counting what the heap gains after the first pair.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "assets/GameObjectPool.h"
#include "assets/KestraGameObjectPool.h"
#include "core/Scheduler.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/scene/SceneData.h"
#include "engine/scene/SceneManager.h"

#include "AllocationHooks.h"

namespace {

long long RssKiB() {
  long long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%lld %lld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * 4;
}

class Spin : public engine::ScriptBehaviour {
 public:
  float speed = 1;
  engine::Vector3 axis{0, 1, 0};
};
class Label : public engine::ScriptBehaviour {
 public:
  int id = 0;
  std::string text = "label";
};

KESTRA_REGISTER_TYPE(Spin, "Bench.Spin", "ScriptBehaviour") {
  type.Field("speed", &Spin::speed);
  type.Field("axis", &Spin::axis);
}
KESTRA_REGISTER_TYPE(Label, "Bench.Label", "ScriptBehaviour") {
  type.Field("id", &Label::id);
  type.Field("text", &Label::text);
}

constexpr int kObjects = 20;

// One engine with the game scene's pool services and a template of kObjects objects.
struct World {
  std::unique_ptr<engine::Engine> engine;
  engine::GameObject* tpl = nullptr;
  Velk::GameObjectPool* pool = nullptr;

  World() {
    engine::Debug::SetConsoleOutput(false);
    engine::EngineOptions o;
    o.clock = std::make_shared<engine::SteppedClock>(1.0 / 60.0);
    o.fixedDeltaTime = 1.0f;
    engine = std::make_unique<engine::Engine>(o);
    engine->scenes().CreateScene("Bench");
    Kestra::Scheduler::CreateAtStart();
    engine::GameObject::Create("ResidentObjectManager")->AddComponent<Velk::ResidentObjectManager>();
    pool = engine::GameObject::Create("GameObjectPool")->AddComponent<Velk::GameObjectPool>();
    tpl = MakeObject("Monster", nullptr);
    int made = 1;
    for (int i = 0; made < kObjects; ++i) {
      engine::GameObject* limb = MakeObject("Limb" + std::to_string(i), tpl);
      ++made;
      for (int j = 0; j < 3 && made < kObjects; ++j, ++made) MakeObject("Part" + std::to_string(j), limb);
    }
    pool->RegisterPool(tpl);
    engine->Step();
  }
  static engine::GameObject* MakeObject(const std::string& name, engine::GameObject* parent) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->AddComponent<Spin>();
    go->AddComponent<Label>()->id = 7;
    if (parent) go->transform()->SetParent(parent->transform(), false);
    return go;
  }
  int Count(const engine::GameObject* root) const {
    int n = 0;
    root->VisitTree(true, [&](const engine::GameObject& go) {
      n += go.components().size() == 3;
      return true;
    });
    return n;
  }
};

double Since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
}

// This thread's CPU time in nanoseconds: on a loaded machine a wall-clock slice also counts the time the
// thread waited for a core, which is not what the frame spent.
double CpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// Batches of both, alternating, so that both see the same machine; frames run between batches, untimed.
void BM_PoolGetReleaseAgainstInstantiateDestroy(benchmark::State& state) {
  World w;
  if (w.Count(w.tpl) != kObjects) state.SkipWithError("template shape");
  constexpr int kPoolBatch = 512;
  constexpr int kInstantiateBatch = 16;
  double poolNs = 0, instantiateNs = 0;
  long long pairs = 0, copies = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kPoolBatch; ++i) {
      engine::GameObject* obj = w.pool->Get(w.tpl, nullptr);
      w.pool->Release(obj);
    }
    const double batch = Since(t0);
    poolNs += batch;
    pairs += kPoolBatch;
    state.SetIterationTime(batch * 1e-9);

    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kInstantiateBatch; ++i) {
      // The registered template is parked inactive: the copy is woken as a get's instance would be.
      engine::GameObject* copy = engine::Instantiate(w.tpl);
      copy->SetActive(true);
      engine::Object::DestroyImmediate(copy);
    }
    instantiateNs += Since(t0);
    copies += kInstantiateBatch;
    w.engine->Step();
  }
  state.counters["pool_ns"] = poolNs / static_cast<double>(pairs);
  state.counters["instantiate_ns"] = instantiateNs / static_cast<double>(copies);
  state.counters["speedup"] = (instantiateNs / static_cast<double>(copies)) / (poolNs / static_cast<double>(pairs));
  state.SetItemsProcessed(pairs);
}
BENCHMARK(BM_PoolGetReleaseAgainstInstantiateDestroy)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The framework's spawn pool on the same template, for comparison.
void BM_SpawnPoolSpawnFree(benchmark::State& state) {
  World w;
  Kestra::GameObjectPool* spawn = Kestra::GameObjectPool::Instance();
  for (auto _ : state) {
    engine::GameObject* obj = spawn->Spawn(w.tpl);
    spawn->Free(obj);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SpawnPoolSpawnFree);

// 100,000 pairs after one warm-up pair: allocations made, heap bytes kept and resident memory gained.
void BM_PoolHundredThousandPairsMemory(benchmark::State& state) {
  World w;
  constexpr int kPairs = 100000;
  for (auto _ : state) {
    w.pool->Release(w.pool->Get(w.tpl, nullptr));
    const long long allocs0 = bench_alloc::allocations.load();
    const long long live0 = bench_alloc::liveBytes.load();
    const long long rss0 = RssKiB();
    auto pairs = [&] {
      for (int i = 0; i < kPairs; ++i) {
        engine::GameObject* obj = w.pool->Get(w.tpl, nullptr);
        benchmark::DoNotOptimize(obj);
        w.pool->Release(obj);
      }
    };
    pairs();
    // Read before the counters are written: their map allocates too.
    const double allocations = static_cast<double>(bench_alloc::allocations.load() - allocs0);
    const double heapGained = static_cast<double>(bench_alloc::liveBytes.load() - live0);
    const long long rss1 = RssKiB();
    pairs();  // a second round: whatever the first left resident is reused, not added to
    const double heapGainedAgain = static_cast<double>(bench_alloc::liveBytes.load() - live0);
    const double rssGainedAgain = static_cast<double>(RssKiB() - rss1);
    state.counters["allocations"] = allocations;
    state.counters["heap_bytes_gained"] = heapGained;
    state.counters["rss_kib_gained"] = static_cast<double>(rss1 - rss0);
    state.counters["heap_bytes_gained_2nd"] = heapGainedAgain;
    state.counters["rss_kib_gained_2nd"] = rssGainedAgain;
    state.counters["idle"] = w.pool->FindPool(w.tpl)->IdleCount();
  }
  state.SetItemsProcessed(state.iterations() * 2 * kPairs);
}
BENCHMARK(BM_PoolHundredThousandPairsMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// A template of one object (the transform and the two behaviours) for the scale figures below.
engine::GameObject* SmallTemplate(World& w, const std::string& name) {
  engine::GameObject* tpl = World::MakeObject(name, nullptr);
  w.pool->RegisterPool(tpl);
  return tpl;
}

// Puts idle instances into the template's pool: gets them all, then releases them all.
void FillIdle(World& w, engine::GameObject* tpl, int idle) {
  std::vector<engine::GameObject*> out;
  out.reserve(static_cast<std::size_t>(idle));
  for (int i = 0; i < idle; ++i) out.push_back(w.pool->Get(tpl, nullptr));
  for (engine::GameObject* obj : out) w.pool->Release(obj);
}

// Get and release pairs on a pool with 10 or 100,000 idle instances (all children of the pool's transform,
// the handed-out one a child of the resident manager's): the cost per pair should not depend on the count.
void BM_PoolGetReleaseWithIdle(benchmark::State& state) {
  World w;
  engine::GameObject* tpl = SmallTemplate(w, "Coin");
  const int idle = static_cast<int>(state.range(0));
  FillIdle(w, tpl, idle);
  if (w.pool->FindPool(tpl)->IdleCount() != idle) state.SkipWithError("idle count");
  constexpr int kBatch = 4096;
  double ns = 0, cpuNs = 0;
  long long pairs = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = CpuNs();
    for (int i = 0; i < kBatch; ++i) {
      engine::GameObject* obj = w.pool->Get(tpl, nullptr);
      benchmark::DoNotOptimize(obj);
      w.pool->Release(obj);
    }
    cpuNs += CpuNs() - c0;
    const double batch = Since(t0);
    ns += batch;
    pairs += kBatch;
    state.SetIterationTime(batch * 1e-9);
    w.engine->Step();
  }
  state.counters["pair_ns"] = ns / static_cast<double>(pairs);
  state.counters["pair_cpu_ns"] = cpuNs / static_cast<double>(pairs);
  state.counters["idle"] = idle;
  state.SetItemsProcessed(pairs);
}
BENCHMARK(BM_PoolGetReleaseWithIdle)->Arg(10)->Arg(100000)->UseManualTime()->Unit(benchmark::kMicrosecond);

// One sweep pass run slice by slice as frames would run it (start, then step while it runs), each slice
// timed in wall and CPU time.
struct SliceTimes {
  double worstNs = 0, worstCpuNs = 0, medianCpuNs = 0;
  int slices = 0;
};
template <class Start, class Step, class Running>
SliceTimes TimeSlices(Start start, Step step, Running running) {
  SliceTimes out;
  std::vector<double> cpu;
  for (bool first = true; first || running(); first = false) {
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = CpuNs();
    if (first)
      start();
    else
      step();
    cpu.push_back(CpuNs() - c0);
    out.worstNs = std::max(out.worstNs, Since(t0));
  }
  out.slices = static_cast<int>(cpu.size());
  out.worstCpuNs = *std::max_element(cpu.begin(), cpu.end());
  std::nth_element(cpu.begin(), cpu.begin() + static_cast<std::ptrdiff_t>(cpu.size() / 2), cpu.end());
  out.medianCpuNs = cpu[cpu.size() / 2];
  return out;
}

void SetSliceCounters(benchmark::State& state, const SliceTimes& worst, double medianCpuNs, double wholeNs,
                      double wholeCpuNs) {
  state.counters["worst_frame_ms"] = worst.worstNs / 1e6;
  state.counters["worst_frame_cpu_ms"] = worst.worstCpuNs / 1e6;
  state.counters["median_frame_cpu_ms"] = medianCpuNs / 1e6;
  state.counters["whole_pass_ms"] = wholeNs / 1e6;
  state.counters["whole_pass_cpu_ms"] = wholeCpuNs / 1e6;
  state.counters["frames_per_pass"] = worst.slices;
  state.counters["ratio_to_0.5ms"] = worst.worstNs / 0.5e6;
  state.counters["cpu_ratio_to_0.5ms"] = worst.worstCpuNs / 0.5e6;
}

// The stale-entry sweep over 100,000 idle instances in 1,000 pools, one in ten destroyed elsewhere: the
// longest frame slice of one pass (target: 0.5 ms at most), the frames the pass takes, and the whole pass
// run at once (what a frame spent on it when the sweep was not spread) as the baseline.
void BM_StaleEntrySweepWorstFrame(benchmark::State& state) {
  World w;
  constexpr int kPools = 1000, kIdlePerPool = 100;
  std::vector<engine::GameObject*> templates;
  for (int p = 0; p < kPools; ++p) {
    templates.push_back(SmallTemplate(w, "Gem" + std::to_string(p)));
    FillIdle(w, templates.back(), kIdlePerPool);
  }
  // Every pool back to its full count of live idle instances, then one in ten destroyed elsewhere.
  auto destroySome = [&] {
    for (engine::GameObject* tpl : templates) FillIdle(w, tpl, kIdlePerPool);
    int n = 0;
    for (auto& child : w.pool->poolParent()->childObjects()) {
      if (w.pool->m_GameObjectPool.count(child->GetInstanceID())) continue;  // a template
      if (n++ % 10 == 0) engine::Object::Destroy(child.get());
    }
    w.engine->Step();  // the destroys happen at the frame's end
  };
  SliceTimes worst;
  double medianCpuNs = 0, wholeNs = 0, wholeCpuNs = 0;
  std::size_t entries = 0;
  for (auto _ : state) {
    destroySome();
    entries = w.pool->m_LookUp.size();
    const SliceTimes t = TimeSlices([&] { w.pool->recycleTrash(); }, [&] { w.pool->recycleTrashStep(); },
                                    [&] { return w.pool->IsRecyclingTrash(); });
    if (t.worstCpuNs > worst.worstCpuNs) worst = t;
    medianCpuNs = std::max(medianCpuNs, t.medianCpuNs);
    state.SetIterationTime(t.worstNs * 1e-9);

    // The baseline: the same pass with no frame bound, over as many entries with as many stale.
    destroySome();
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = CpuNs();
    w.pool->recycleTrash();
    while (w.pool->recycleTrashStep()) {
    }
    wholeCpuNs = std::max(wholeCpuNs, CpuNs() - c0);
    wholeNs = std::max(wholeNs, Since(t0));
  }
  SetSliceCounters(state, worst, medianCpuNs, wholeNs, wholeCpuNs);
  state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_StaleEntrySweepWorstFrame)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The framework spawn pool's instance sweep over 100,000 idle instances in 1,000 caches of templates that
// carry a strategy, none due yet: the longest frame slice of one pass, the frames it takes, and the whole
// pass in one frame (every cache swept at once, as before the sweep was spread) as the baseline.
void BM_SpawnPoolSweepFrame(benchmark::State& state) {
  World w;
  Kestra::GameObjectPool* spawn = Kestra::GameObjectPool::Instance();
  constexpr int kCaches = 1000, kIdlePerCache = 100;
  for (int c = 0; c < kCaches; ++c) {
    engine::GameObject* tpl = World::MakeObject("Shard" + std::to_string(c), nullptr);
    tpl->AddComponent<Kestra::PoolStrategy>()->instancePoolCount = kIdlePerCache;
    std::vector<engine::GameObject*> out;
    for (int i = 0; i < kIdlePerCache; ++i) out.push_back(spawn->Spawn(tpl));
    for (engine::GameObject* obj : out) spawn->Free(obj);
  }
  SliceTimes worst;
  double medianCpuNs = 0, wholeNs = 0, wholeCpuNs = 0;
  for (auto _ : state) {
    const SliceTimes t = TimeSlices([&] { spawn->Sweep(); }, [&] { spawn->SweepStep(); },
                                    [&] { return spawn->IsSweeping(); });
    if (t.worstCpuNs > worst.worstCpuNs) worst = t;
    medianCpuNs = std::max(medianCpuNs, t.medianCpuNs);
    state.SetIterationTime(t.worstNs * 1e-9);

    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = CpuNs();
    for (const auto& [id, cache] : spawn->ObjectCaches()) cache->SweepCache();
    wholeCpuNs = std::max(wholeCpuNs, CpuNs() - c0);
    wholeNs = std::max(wholeNs, Since(t0));
  }
  SetSliceCounters(state, worst, medianCpuNs, wholeNs, wholeCpuNs);
}
BENCHMARK(BM_SpawnPoolSweepFrame)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
