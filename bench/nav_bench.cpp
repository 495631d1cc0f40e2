// Path queries on a built navigation mesh: NavMesh::CalculatePath (start and end found on the mesh, the
// polygon path, its corners) for 1,000 pairs of points across a 60 x 60 floor with a grid of pillars,
// against the same four Detour calls made directly on a mesh of the same data, in alternating blocks of the
// same run. Heap allocations per query are counted, Detour's own included.
#include <benchmark/benchmark.h>

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cstring>
#include <memory>
#include <vector>

#include "AllocationHooks.h"
#include "PairedTiming.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshBuilder.h"
#include "engine/nav/NavMeshData.h"
#include "engine/physics/Physics.h"
#include "engine/scene/SceneManager.h"

namespace {

constexpr int kQueries = 1000;

void* DetourAlloc(size_t n, dtAllocHint) { return bench_alloc::Allocate(n); }
void DetourFree(void* p) { bench_alloc::Free(p); }

void BM_CalculatePath(benchmark::State& state) {
  dtAllocSetCustom(DetourAlloc, DetourFree);
  engine::Debug::SetConsoleOutput(false);
  engine::EngineOptions o;
  o.clock = std::make_shared<engine::SteppedClock>(1.0 / 60.0);
  auto e = std::make_unique<engine::Engine>(o);
  e->scenes().CreateScene("Bench");
  auto* floor = engine::GameObject::Create("Floor");
  floor->transform()->set_position({30, -0.5f, 30});
  floor->AddComponent<engine::BoxCollider>()->set_size({60, 1, 60});
  for (int x = 0; x < 10; ++x)
    for (int z = 0; z < 10; ++z) {
      auto* pillar = engine::GameObject::Create("Pillar");
      pillar->transform()->set_position({6.0f * x + 3, 1.5f, 6.0f * z + 3});
      pillar->AddComponent<engine::BoxCollider>()->set_size({2, 3, 2});
    }
  engine::NavMeshGeometry geometry;
  engine::CollectNavMeshGeometry(engine::SceneManager::GetActiveScene()->GetRootGameObjects(), -1, geometry);
  std::vector<uint8_t> data;
  std::string error;
  if (!engine::BuildNavMeshData(geometry, {}, data, error)) return state.SkipWithError(error.c_str());
  const int id = engine::NavMesh::AddNavMeshData(data);

  // The baseline's own mesh of the same tile.
  engine::NavMeshDataContent content;
  engine::ReadNavMeshData(data.data(), data.size(), content, error);
  auto* tile = static_cast<unsigned char*>(dtAlloc(content.tile.size(), DT_ALLOC_PERM));
  std::memcpy(tile, content.tile.data(), content.tile.size());
  dtNavMesh* mesh = dtAllocNavMesh();
  mesh->init(tile, static_cast<int>(content.tile.size()), DT_TILE_FREE_DATA);
  dtNavMeshQuery* query = dtAllocNavMeshQuery();
  query->init(mesh, 4096);
  dtQueryFilter filter;
  filter.setIncludeFlags(0xffff);

  // Points between the pillars, so that every start and end is on the mesh and every path complete.
  std::vector<std::pair<engine::Vector3, engine::Vector3>> pairs;
  uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return 1 + static_cast<int>((seed >> 8) % 9);  // off the floor's edges
  };
  for (int i = 0; i < kQueries; ++i)
    pairs.push_back({{6.0f * next(), 0, 6.0f * next() + 3}, {6.0f * next() + 3, 0, 6.0f * next()}});

  engine::NavMeshPath path;
  int complete = 0;
  long long oursAllocs = 0, baseAllocs = 0;
  const auto ours = [&] {
    const long long before = bench_alloc::allocations.load();
    for (auto& [a, b] : pairs)
      complete += engine::NavMesh::CalculatePath(a, b, engine::NavMesh::AllAreas, path) &&
                  path.status == engine::NavMeshPathStatus::PathComplete;
    oursAllocs += bench_alloc::allocations.load() - before;
  };
  std::vector<engine::Vector3> corners;
  const float ext[3] = {0.5f, 2, 0.5f};
  const auto base = [&] {
    const long long before = bench_alloc::allocations.load();
    for (auto& [a, b] : pairs) {
      const float s[3] = {a.x, a.y, a.z}, t[3] = {b.x, b.y, b.z};
      dtPolyRef startRef = 0, endRef = 0;
      float sp[3], ep[3];
      query->findNearestPoly(s, ext, &filter, &startRef, sp);
      query->findNearestPoly(t, ext, &filter, &endRef, ep);
      dtPolyRef polys[512];
      int count = 0;
      query->findPath(startRef, endRef, sp, ep, &filter, polys, &count, 512);
      float straight[512 * 3];
      int n = 0;
      query->findStraightPath(sp, ep, polys, count, straight, nullptr, nullptr, &n, 512);
      corners.clear();
      for (int i = 0; i < n; ++i) corners.push_back({straight[3 * i], straight[3 * i + 1], straight[3 * i + 2]});
      benchmark::DoNotOptimize(corners.data());
    }
    baseAllocs += bench_alloc::allocations.load() - before;
  };
  ours();  // warm: the path's corner list reaches its size
  base();
  complete = 0;
  oursAllocs = baseAllocs = 0;
  kestra_bench::TimePaired(state, ours, base, kQueries);
  const double queries = static_cast<double>(kQueries) * static_cast<double>(state.iterations());
  state.counters["queries_per_s"] = 1e9 / state.counters["ours_ns"];
  state.counters["allocs_per_query"] = static_cast<double>(oursAllocs) / queries;
  state.counters["base_allocs_per_query"] = static_cast<double>(baseAllocs) / queries;
  state.counters["complete_share"] = static_cast<double>(complete) / queries;
  dtFreeNavMeshQuery(query);
  dtFreeNavMesh(mesh);
  engine::NavMesh::RemoveNavMeshData(id);
  e.reset();
}
BENCHMARK(BM_CalculatePath)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
