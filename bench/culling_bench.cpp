// Custom culling: 10,000 registered framework renderers with 4 boxes each, culled against a camera's 6 planes
// and switched on again (one camera's pass), against a plain loop doing the same box-plane tests over a
// flat array of the same boxes, timed in alternating blocks of the same run. Then a whole frame's render
// pass with that culling camera, for its cost and its allocations per frame once the scene is steady.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

#include "AllocationHooks.h"
#include "PairedTiming.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderPass.h"
#include "engine/render/Renderer.h"
#include "engine/scene/SceneManager.h"
#include "render/KestraRenderer.h"
#include "world/CullingManager.h"

namespace {

constexpr int kRenderers = 10000;
constexpr int kBoxes = 4;

struct Scene {
  std::unique_ptr<engine::Engine> engine;
  engine::Camera* camera = nullptr;
  std::vector<engine::Bounds> flat;  // the same boxes, renderer after renderer
  std::vector<KestraRenderer*> renderers;
};

// Renderers scattered around a camera at the origin looking along +Z, each with 4 small boxes near its
// centre: in a cube around the camera (9 in 10 culled), or in a slab in front of it (about half culled).
std::unique_ptr<Scene> MakeScene(bool inFront) {
  auto s = std::make_unique<Scene>();
  engine::Debug::SetConsoleOutput(false);
  engine::EngineOptions o;
  o.clock = std::make_shared<engine::SteppedClock>(1.0 / 60.0);
  s->engine = std::make_unique<engine::Engine>(o);
  s->engine->scenes().CreateScene("Bench");
  engine::GameObject* cam = engine::GameObject::Create("camera");
  s->camera = cam->AddComponent<engine::Camera>();
  s->camera->farClipPlane = 300;
  cam->AddComponent<Brackmoor::CullingCamera>();
  uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  for (int i = 0; i < kRenderers; ++i) {
    engine::GameObject* go = engine::GameObject::Create("r");
    const engine::Vector3 c = inFront ? engine::Vector3{next() * 300 - 150, next() * 160 - 80, next() * 300}
                                      : engine::Vector3{next() * 400 - 200, next() * 400 - 200, next() * 400 - 200};
    go->transform()->set_position(c);
    go->AddComponent<engine::MeshRenderer>();
    auto* k = go->AddComponent<KestraRenderer>();
    std::vector<engine::Bounds> boxes;
    for (int b = 0; b < kBoxes; ++b)
      boxes.push_back({c + engine::Vector3{next() * 10 - 5, next() * 10 - 5, next() * 10 - 5}, {1, 1, 1}});
    s->flat.insert(s->flat.end(), boxes.begin(), boxes.end());
    k->SetCustomBounds(std::move(boxes));
    s->renderers.push_back(k);
  }
  return s;
}

void BM_CullRegisteredRenderers(benchmark::State& state) {
  auto s = MakeScene(state.range(0) != 0);
  std::array<engine::Plane, 6> planes{};
  GeometryUtilityHelper::ExtractPlanes(planes, *s->camera);
  auto& manager = Kestra::CullingManager::Instance();
  std::vector<uint8_t> off(kRenderers, 0);
  size_t culled = 0, baseCulled = 0;
  const auto ours = [&] {
    manager.CullingRenderers(planes);
    culled = manager.culledCount();
    manager.RestoreRenderers();
  };
  // The same tests and the same early stop, over boxes side by side in one array, marking flags.
  const auto base = [&] {
    baseCulled = 0;
    for (int i = 0; i < kRenderers; ++i) {
      const engine::Bounds* boxes = &s->flat[static_cast<size_t>(i) * kBoxes];
      bool seen = false;
      for (int b = 0; b < kBoxes && !seen; ++b) seen = engine::GeometryUtility::TestPlanesAABB(planes, boxes[b]);
      if (!seen) {
        off[i] = 1;
        ++baseCulled;
      }
    }
    for (uint8_t& f : off) f = 0;
    benchmark::DoNotOptimize(off.data());
  };
  ours();  // the culled list reaches its size once
  // Counted apart from the timing, whose own lists of times grow.
  const long long allocBefore = bench_alloc::allocations.load();
  for (int i = 0; i < 100; ++i) ours();
  state.counters["allocs_per_pass"] = static_cast<double>(bench_alloc::allocations.load() - allocBefore) / 100;
  kestra_bench::TimePaired(state, ours, base, kRenderers);
  base();
  state.counters["culled_share"] = static_cast<double>(culled) / kRenderers;
  state.counters["same_result"] = culled == baseCulled ? 1 : 0;
  s->engine.reset();
}
BENCHMARK(BM_CullRegisteredRenderers)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// A whole frame with the culling camera: the player loop, the render pass with its callbacks, the custom
// culling, the engine's culling of the 10,000 renderers and the record of what is drawn.
void BM_FrameWithCullingCamera(benchmark::State& state) {
  auto s = MakeScene(true);
  s->engine->RunFrames(3);  // the record's buffers reach their size
  const long long allocBefore = bench_alloc::allocations.load();
  long long frames = 0;
  for (auto _ : state) {
    s->engine->Step();
    ++frames;
  }
  const engine::CameraRecord* rec = engine::RenderRecord::Of(s->camera);
  state.counters["draws"] = rec ? static_cast<double>(rec->draws.size()) : 0;
  state.counters["allocs_per_frame"] = static_cast<double>(bench_alloc::allocations.load() - allocBefore) / static_cast<double>(frames);
  s->engine.reset();
}
BENCHMARK(BM_FrameWithCullingCamera)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
