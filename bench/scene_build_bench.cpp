// Building objects from a scene document: a chain nested as deep as the builder allows against the same
// objects side by side, so that what depth costs shows as the ratio (1 when each level costs the same at any
// depth), with the allocations of each per object.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "AllocationHooks.h"
#include "PairedTiming.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/scene/SceneData.h"
#include "engine/scene/SceneManager.h"

namespace {

const char* kObject = R"({"name": "level", "transform": {"position": [0, 1, 0]})";

std::string Chain(int n) {
  std::string out = R"({"objects": [)";
  for (int i = 1; i < n; ++i) out += std::string(kObject) + R"(, "children": [)";
  out += std::string(kObject) + "}";
  for (int i = 1; i < n; ++i) out += "]}";
  return out + "]}";
}

std::string Flat(int n) {
  std::string out = R"({"objects": [)";
  for (int i = 0; i < n; ++i) out += (i ? ", " : "") + std::string(kObject) + "}";
  return out + "]}";
}

struct World {
  World() {
    engine::Debug::SetConsoleOutput(false);
    engine::EngineOptions o;
    o.clock = std::make_shared<engine::SteppedClock>(1.0 / 60.0);
    engine = std::make_unique<engine::Engine>(o);
    scene = engine->scenes().CreateScene("Bench");
  }
  // Builds the document's objects dormant and destroys them again.
  void BuildAndDrop(const engine::SceneDocument& doc) {
    auto built = engine::BuildObjects(doc, scene, nullptr, false);
    for (engine::GameObject* root : built.roots) engine::Object::DestroyImmediate(root);
  }
  std::unique_ptr<engine::Engine> engine;
  engine::Scene* scene = nullptr;
};

engine::SceneDocument Parse(const std::string& text) {
  engine::SceneDocument doc;
  std::string error;
  engine::ParseSceneDocument(text, "bench", doc, error);
  return doc;
}

void CountPerObject(benchmark::State& state, World& w, const engine::SceneDocument& doc, int objects) {
  long long before = bench_alloc::allocations.load();
  bench_alloc::peakBytes.store(bench_alloc::liveBytes.load());
  long long live = bench_alloc::liveBytes.load();
  w.BuildAndDrop(doc);
  state.counters["allocs_per_object"] = double(bench_alloc::allocations.load() - before) / objects;
  state.counters["peak_bytes_per_object"] = double(bench_alloc::peakBytes.load() - live) / objects;
}

// Builds and drops the objects of text (n of them) each iteration.
void BuildEach(benchmark::State& state, const std::string& text, int n) {
  World w;
  engine::SceneDocument doc = Parse(text);
  for (auto _ : state) w.BuildAndDrop(doc);
  state.SetItemsProcessed(state.iterations() * n);
  CountPerObject(state, w, doc, n);
}

void BM_BuildChain(benchmark::State& state) {
  BuildEach(state, Chain(static_cast<int>(state.range(0))), static_cast<int>(state.range(0)));
}
BENCHMARK(BM_BuildChain)->Arg(32)->Arg(engine::kMaxObjectDepth);

void BM_Baseline_BuildSiblings(benchmark::State& state) {
  BuildEach(state, Flat(static_cast<int>(state.range(0))), static_cast<int>(state.range(0)));
}
BENCHMARK(BM_Baseline_BuildSiblings)->Arg(32)->Arg(engine::kMaxObjectDepth);

void BM_Paired_DeepestChain_vs_Siblings(benchmark::State& state) {
  const int n = engine::kMaxObjectDepth;
  World w;
  engine::SceneDocument chain = Parse(Chain(n)), flat = Parse(Flat(n));
  kestra_bench::TimePaired(
      state, [&] { w.BuildAndDrop(chain); }, [&] { w.BuildAndDrop(flat); }, n);
}
BENCHMARK(BM_Paired_DeepestChain_vs_Siblings);

}  // namespace

BENCHMARK_MAIN();
