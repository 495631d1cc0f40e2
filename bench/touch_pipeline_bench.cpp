// The camera manager's touch pipeline in the fixed camera mode, one frame at a time: 10 fingers, each down
// for 20 frames (down, 18 moves, up) and staggered so that fingers go down and come up every other frame,
// over a scene of 100 box colliders and 20 UI widgets. Against a plain loop doing the same work in the
// same run: the same touches fed and taken by the input, the same UI hit tests and the same scene rays
// (at down, every eighth move and up) into a flat per-finger array. Then the heap allocations per frame
// once the pools are warm.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>

#include "AllocationHooks.h"
#include "BenchEngine.h"
#include "PairedTiming.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneManager.h"
#include "engine/uikit/UICamera.h"
#include "engine/uikit/UIWidget.h"
#include "engine/vcam/VirtualCamera.h"
#include "presentation/CameraManager.h"
#include "world/SceneDataHolder.h"

namespace {

constexpr int kFingers = 10;
constexpr int kColliders = 100;
constexpr int kLife = 20;  // frames a finger stays down
constexpr int kMask = (1 << 13) | (1 << 14) | (1 << 9);

struct World {
  std::unique_ptr<engine::Engine> engine;
  CameraManager* manager = nullptr;
  engine::Camera* camera = nullptr;
  // Each side plays its own run of frames, so that neither misses a phase of a finger.
  long long oursFrame = 0, baseFrame = 0;
};

std::unique_ptr<World> MakeWorld() {
  auto w = std::make_unique<World>();
  w->engine = kestra_bench::SteppedEngine(1.0 / 60.0);
  engine::Screen::Configure(1280, 720, 160);
  auto* cam = engine::GameObject::Create("Main Camera");
  cam->set_tag("MainCamera");
  w->camera = cam->AddComponent<engine::Camera>();
  cam->AddComponent<engine::VirtualCameraBrain>()->m_DefaultBlend = 0;
  auto* fixed = engine::GameObject::Create("FixedCamera")->AddComponent<engine::VirtualCamera>();
  fixed->transform()->set_position({0, 0, -10});
  // A 10 × 10 grid of boxes in front of the camera, with gaps, so that some rays miss.
  for (int i = 0; i < kColliders; ++i) {
    auto* go = engine::GameObject::Create("Box");
    go->set_layer(13);
    go->transform()->set_position({(i % 10 - 4.5f) * 3, (i / 10 - 4.5f) * 2, 20});
    go->AddComponent<engine::BoxCollider>()->set_size({2.2f, 1.5f, 1});
  }
  // UI widgets along the screen's bottom edge, below the fingers.
  for (int i = 0; i < 20; ++i) {
    auto* go = engine::GameObject::Create("Widget");
    go->transform()->set_position({32.0f + 64 * i, 20, 0});
    auto* widget = go->AddComponent<uikit::UITexture>();
    widget->width = 60;
    widget->height = 30;
  }
  engine::GameObject::Create("SceneData")->AddComponent<Velk::SceneDataHolder>();
  w->manager = engine::GameObject::Create("CameraManager")->AddComponent<CameraManager>();
  w->manager->m_CameraGroup["FixedCamera"] = engine::Ref<engine::VirtualCameraBase>(fixed);
  w->engine->RunFrames(2);
  w->manager->SetCameraMode("FixedCamera");
  w->engine->RunFrames(1);
  return w;
}

// Feeds the 10 fingers of frame f and starts the input's frame.
void FeedFrame(long long f) {
  for (int i = 0; i < kFingers; ++i) {
    const long long age = (f + 2 * i) % kLife;
    const engine::TouchPhase phase = age == 0 ? engine::TouchPhase::Began
                                     : age == kLife - 1 ? engine::TouchPhase::Ended
                                                        : engine::TouchPhase::Moved;
    const float x = 120.0f + 100 * i + static_cast<float>(age), y = 150.0f + 40 * (i % 3) + static_cast<float>(age);
    engine::Input::FeedTouch({i, {x, y}, {0, 0}, phase, 1});
  }
  engine::Input::BeginFrame();
}

struct PlainFinger {
  engine::Vector2 position{0, 0};
  int moves = 0;
  bool ui = false;
  bool touched = false;
  engine::Vector3 point{0, 0, 0};
};

void BM_TouchPipelineFrame(benchmark::State& state) {
  auto w = MakeWorld();
  std::array<PlainFinger, kFingers> plain{};
  long long hits = 0;
  const auto ray = [&](engine::Vector2 p, engine::Vector3& out) {
    engine::RaycastHit hit;
    if (!engine::Physics::Raycast(w->camera->ScreenPointToRay({p.x, p.y, 0}), hit, 300, kMask)) return false;
    out = hit.point;
    ++hits;
    return true;
  };
  const auto ours = [&] {
    FeedFrame(w->oursFrame++);
    w->manager->Update();
  };
  const auto base = [&] {
    FeedFrame(w->baseFrame++);
    for (const engine::Touch& t : engine::Input::touches()) {
      PlainFinger& f = plain[static_cast<size_t>(t.fingerId)];
      f.position = t.position;
      if (t.phase == engine::TouchPhase::Began) {
        f.ui = uikit::UICamera::IsOverUI(t.position);
        f.moves = 0;
        if (!f.ui) f.touched = ray(t.position, f.point);
      } else if (t.phase == engine::TouchPhase::Ended) {
        if (!f.ui && !f.touched) ray(t.position, f.point);
      } else if (!f.ui && ++f.moves == 8) {
        f.moves = 0;
        ray(t.position, f.point);
      }
    }
    benchmark::DoNotOptimize(plain.data());
  };
  for (int i = 0; i < 4 * kLife; ++i) ours();  // every pool reaches its size
  // Counted apart from the timing, whose own lists of times grow.
  const long long allocBefore = bench_alloc::allocations.load();
  constexpr int kCounted = 1000;
  for (int i = 0; i < kCounted; ++i) ours();
  state.counters["allocs_per_frame"] = static_cast<double>(bench_alloc::allocations.load() - allocBefore) / kCounted;
  state.counters["pooled_records"] = MouseOrTouch::PoolCount();
  kestra_bench::TimePaired(state, ours, base, 1);
  state.counters["base_rays_hit"] = static_cast<double>(hits);
  w->engine.reset();
}
BENCHMARK(BM_TouchPipelineFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
