// 1,000 animators, each playing a looping state with a timeline behaviour whose event reaches a listener
// through the object's event dispatcher, run frame by frame by the player loop: the cost per animator and
// the heap allocations per frame. The baseline does the same work on a flat array: each record advances its
// normalised time, runs the same event test and calls its listener through a map of names.
#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "AllocationHooks.h"
#include "PairedTiming.h"
#include "engine/anim/AnimationAssets.h"
#include "engine/anim/Animator.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "world/AnimatorEvents.h"

namespace {

constexpr int kAnimators = 1000;
constexpr float kFrame = 1.0f / 60.0f;
constexpr float kClipLength = 0.25f;  // an event every 15 frames per animator

const char* kController = R"({"layers": [{"name": "Base", "states": [{"name": "Loop", "clip": {"asset": "Loop"},
  "behaviours": [{"type": "Kestra.AnimatorTimelineBehaviour", "fields": {"timelineEvents": [
    {"normalizedTime": 0.5, "action": {"eventName": "hit", "eventParam": "light"}}]}}]}]}]})";

// The baseline's record: the state's time and the behaviour's one event, and the listeners by name.
struct Plain {
  float time = 0;
  float triggered = -1;
  std::unordered_map<std::string, std::function<void(const std::string&, float)>> listeners;
};

void BM_AnimatorsPerFrame(benchmark::State& state) {
  engine::Debug::SetConsoleOutput(false);
  engine::EngineOptions o;
  auto clock = std::make_shared<engine::SteppedClock>(kFrame);
  o.clock = clock;
  auto e = std::make_unique<engine::Engine>(o);
  e->scenes().CreateScene("Bench");
  engine::AnimationClip clip;
  clip.set_name("Loop");
  clip.length = kClipLength;
  clip.isLooping = true;
  engine::FieldReader reader;
  reader.assets = [&](const std::string&, const std::string&, const engine::TypeInfo*) { return &clip; };
  std::string error;
  std::unique_ptr<engine::Object> controller =
      engine::ParseAnimationAsset(engine::AssetKind::AnimatorController, kController, reader, error);
  if (!controller) {
    state.SkipWithError(error.c_str());
    return;
  }
  long long events = 0;
  for (int i = 0; i < kAnimators; ++i) {
    auto* go = engine::GameObject::Create("actor");
    auto* a = go->AddComponent<engine::Animator>();
    a->set_runtimeAnimatorController(static_cast<engine::RuntimeAnimatorController*>(controller.get()));
    a->Play("Loop", 0, static_cast<float>(i) / kAnimators);  // spread, so that events fire in every frame
    Kestra::AnimatorExtensions::ListenEvent(a, "hit", [&events](const std::string&, const engine::AnimatorStateInfo&) { ++events; });
  }
  e->Step();

  std::vector<Plain> plain(kAnimators);
  long long plainEvents = 0;
  for (int i = 0; i < kAnimators; ++i) {
    plain[static_cast<size_t>(i)].time = static_cast<float>(i) / kAnimators;
    plain[static_cast<size_t>(i)].listeners["hit"] = [&plainEvents](const std::string&, float) { ++plainEvents; };
  }
  const std::string hit = "hit", light = "light";
  auto base = [&] {
    for (Plain& p : plain) {
      p.time += kFrame / kClipLength;
      const float t = p.time, tt = p.triggered;
      if (t - tt < 1 || t - (tt > 0 ? std::ceil(tt) : 0.0f) < 0.5f) continue;
      p.triggered = t;
      if (auto it = p.listeners.find(hit); it != p.listeners.end()) it->second(light, t);
    }
  };

  long long frames = 0;
  const long long allocBefore = bench_alloc::allocations.load();
  kestra_bench::TimePaired(
      state,
      [&] {
        e->Step();
        ++frames;
      },
      base, kAnimators);
  const long long allocs = bench_alloc::allocations.load() - allocBefore;
  benchmark::DoNotOptimize(plainEvents);
  state.counters["allocs_per_frame"] = frames ? static_cast<double>(allocs) / static_cast<double>(frames) : 0;
  state.counters["events_per_frame"] = frames ? static_cast<double>(events) / static_cast<double>(frames + 1) : 0;
  e.reset();
}
BENCHMARK(BM_AnimatorsPerFrame)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
