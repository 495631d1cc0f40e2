// 10,000 tweens running, one pass of the tweening library per frame: the cost per tween and the heap
// allocations per frame. The paired baseline does the same work on a flat array of records (the start, the
// end, the elapsed time of each local move, eased the same way and written to the same transforms); a second
// benchmark runs a mix of the kinds (moves, scales, rotations, curved paths) on its own.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "AllocationHooks.h"
#include "BenchEngine.h"
#include "PairedTiming.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/scene/SceneManager.h"
#include "engine/tween/Tween.h"

namespace {

using engine::tween::Ease;
using engine::tween::Tweens;

constexpr int kTweens = 10000;
constexpr float kFrame = 1.0f / 60.0f;
constexpr float kLong = 1e6f;  // none ends while the benchmark runs

struct World {
  std::unique_ptr<engine::Engine> engine;
  std::vector<engine::Transform*> transforms;
  World() {
    engine = kestra_bench::SteppedEngine(kFrame);
    for (int i = 0; i < kTweens; ++i) transforms.push_back(engine::GameObject::Create("t")->transform());
  }
  ~World() {
    Tweens::Clear();
    engine.reset();
  }
};

struct Plain {
  engine::Transform* t;
  engine::Vector3 from, to;
  float elapsed = 0, duration = kLong;
};

void BM_TweenPassPerTween(benchmark::State& state) {
  World w;
  for (int i = 0; i < kTweens; ++i)
    Tweens::LocalMove(w.transforms[static_cast<size_t>(i)], {static_cast<float>(i), 1, 2}, kLong).SetEase(Ease::OutQuad);
  Tweens::Update(kFrame);  // every tween starts
  std::vector<Plain> plain;
  for (int i = 0; i < kTweens; ++i)
    plain.push_back({w.transforms[static_cast<size_t>(i)], w.transforms[static_cast<size_t>(i)]->localPosition(),
                     {static_cast<float>(i), 1, 2}});
  long long frames = 0;
  const long long allocBefore = bench_alloc::allocations.load();
  kestra_bench::TimePaired(
      state,
      [&] {
        Tweens::Update(kFrame);
        ++frames;
      },
      [&] {
        for (Plain& p : plain) {
          p.elapsed += kFrame;
          float e = engine::tween::Evaluate(Ease::OutQuad, p.elapsed / p.duration);
          p.t->set_localPosition(p.from + (p.to - p.from) * e);
        }
      },
      kTweens);
  const long long allocs = bench_alloc::allocations.load() - allocBefore;
  state.counters["allocs_per_frame"] = frames ? static_cast<double>(allocs) / static_cast<double>(frames) : 0;
}
BENCHMARK(BM_TweenPassPerTween)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_MixedKindsPerTween(benchmark::State& state) {
  World w;
  for (int i = 0; i < kTweens; ++i) {
    engine::Transform* t = w.transforms[static_cast<size_t>(i)];
    switch (i % 4) {
      case 0: Tweens::LocalMove(t, {1, 2, 3}, kLong).SetEase(Ease::InOutSine); break;
      case 1: Tweens::Scale(t, {2, 2, 2}, kLong).SetEase(Ease::OutBack); break;
      case 2: Tweens::LocalRotate(t, {0, 180, 0}, kLong, engine::tween::RotateMode::Fast); break;
      case 3:
        Tweens::LocalPath(t, {{0, 0, 0}, {1, 2, 0}, {3, 0, 1}}, kLong, engine::tween::PathType::CatmullRom);
        break;
    }
  }
  Tweens::Update(kFrame);
  long long frames = 0;
  const long long allocBefore = bench_alloc::allocations.load();
  for (auto _ : state) {
    Tweens::Update(kFrame);
    ++frames;
  }
  const long long allocs = bench_alloc::allocations.load() - allocBefore;
  state.counters["ns_per_tween"] = benchmark::Counter(static_cast<double>(frames) * kTweens,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_frame"] = frames ? static_cast<double>(allocs) / static_cast<double>(frames) : 0;
}
BENCHMARK(BM_MixedKindsPerTween)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
