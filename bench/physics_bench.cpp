// Ray casts against scenes of box colliders: 1,000 rays, each against 10 and against 10,000 boxes, as
// rays per second and heap allocations per ray (Bullet's own allocations counted too). The world holds one
// scene at a time, so the two sizes are separate benchmarks of the same run; their rays/s ratio shows how
// the cost grows with the collider count.
#include <benchmark/benchmark.h>

#include <LinearMath/btAlignedAllocator.h>

#include <memory>
#include <vector>

#include "AllocationHooks.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "engine/scene/SceneManager.h"

namespace {

constexpr int kRays = 1000;

void* BulletAlloc(size_t n) { return bench_alloc::Allocate(n); }
void BulletFree(void* p) { bench_alloc::Free(p); }

// Boxes of size 1 on a square grid 3 units apart in the x-z plane, rays from above at random grid points
// going down and slanted, so that each ray passes many cells but hits at most a few boxes.
void BM_Raycast1000(benchmark::State& state) {
  btAlignedAllocSetCustom(BulletAlloc, BulletFree);
  engine::Debug::SetConsoleOutput(false);
  engine::EngineOptions o;
  o.clock = std::make_shared<engine::SteppedClock>(1.0 / 60.0);
  auto e = std::make_unique<engine::Engine>(o);
  e->scenes().CreateScene("Bench");
  const int n = static_cast<int>(state.range(0));
  int side = 1;
  while (side * side < n) ++side;
  for (int i = 0; i < n; ++i) {
    auto* go = engine::GameObject::Create("box");
    go->transform()->set_position({3.0f * static_cast<float>(i % side), 0, 3.0f * static_cast<float>(i / side)});
    go->AddComponent<engine::BoxCollider>();
  }
  const float extent = 3.0f * static_cast<float>(side);
  std::vector<engine::Ray> rays;
  uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  for (int i = 0; i < kRays; ++i)
    rays.push_back({{next() * extent, 10, next() * extent}, {next() - 0.5f, -1, next() - 0.5f}});
  engine::Physics::SyncTransforms();  // the scene's first placement is not part of the rays' cost
  int hits = 0;
  const long long allocBefore = bench_alloc::allocations.load();
  long long raysCast = 0;
  for (auto _ : state) {
    for (const engine::Ray& r : rays) {
      engine::RaycastHit hit;
      hits += engine::Physics::Raycast(r, hit, 100.0f) ? 1 : 0;
    }
    raysCast += kRays;
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(raysCast);
  state.counters["rays_per_s"] = benchmark::Counter(static_cast<double>(raysCast), benchmark::Counter::kIsRate);
  state.counters["allocs_per_ray"] =
      static_cast<double>(bench_alloc::allocations.load() - allocBefore) / static_cast<double>(raysCast);
  state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(raysCast);
  e.reset();
}
BENCHMARK(BM_Raycast1000)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
