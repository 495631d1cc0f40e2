// 1,000 actors with 6 triggers each (a move, a halt, a camera shake, a sound, a footstep and a flyer, each
// on its own event) receive all their animation events in one frame, through each animator's event
// dispatcher: the cost per event. The baseline delivers the same events to the same triggers (the parameter
// test, then the trigger's action) through a plain map of std::function lists per actor.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "AllocationHooks.h"
#include "BenchEngine.h"
#include "PairedTiming.h"
#include "engine/anim/Animator.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "world/ActorObject.h"
#include "world/AnimatorEvents.h"

namespace {

constexpr int kActors = 1000;
const char* kEvents[6] = {"dash", "stop", "shake", "voice", "step", "shoot"};

void BM_TriggerEventsPerEvent(benchmark::State& state) {
  auto e = kestra_bench::SteppedEngine(1.0 / 60.0);
  std::vector<Kestra::AnimatorEventDispatcher*> dispatchers;
  std::vector<Kestra::ActorObject*> actors;
  long long flyerCalls = 0;
  for (int i = 0; i < kActors; ++i) {
    engine::GameObject* go = engine::GameObject::Create("actor");
    go->SetActive(false);
    go->AddComponent<engine::Animator>();
    auto* a = go->AddComponent<Kestra::ActorObject>();
    a->autoInit = true;
    auto add = [](auto& list, const char* event) -> auto& {
      list.emplace_back().eventName = event;
      return list.back();
    };
    add(a->moves, kEvents[0]).time = 0;
    add(a->halts, kEvents[1]);
    add(a->cameraShakes, kEvents[2]);
    add(a->sounds, kEvents[3]);
    add(a->footsteps, kEvents[4]);
    add(a->effects, kEvents[5]).effectType = Kestra::ActorEffectTrigger::EffectType::Flyer;
    go->SetActive(true);
    a->ListenFlyerEvent([&flyerCalls](int, const std::string&, int) { ++flyerCalls; });
    dispatchers.push_back(Kestra::AnimatorExtensions::GetDispatcher(a->animator()));
    actors.push_back(a);
  }
  e->Step();

  // The baseline: per actor, the same triggers by event name behind std::function.
  struct Plain {
    std::unordered_map<std::string, std::vector<std::function<void(const std::string&)>>> handlers;
  };
  std::vector<Plain> plain(kActors);
  for (int i = 0; i < kActors; ++i) {
    Kestra::ActorObject* a = actors[static_cast<size_t>(i)];
    std::vector<Kestra::ActorEventTrigger*> triggers = {&a->moves[0], &a->halts[0], &a->cameraShakes[0],
                                                        &a->sounds[0], &a->footsteps[0], &a->effects[0]};
    for (Kestra::ActorEventTrigger* t : triggers)
      plain[static_cast<size_t>(i)].handlers[t->eventName].push_back([t](const std::string& param) {
        if (t->eventParam.empty() || t->eventParam == param) t->OnEventTriggered();
      });
  }
  const std::string param = "p";
  const engine::AnimatorStateInfo info{};
  const std::string names[6] = {kEvents[0], kEvents[1], kEvents[2], kEvents[3], kEvents[4], kEvents[5]};

  // Each side's own allocations, not the timing's bookkeeping between blocks.
  long long rounds = 0, oursAllocs = 0, baseAllocs = 0;
  kestra_bench::TimePaired(
      state,
      [&] {
        const long long before = bench_alloc::allocations.load();
        for (Kestra::AnimatorEventDispatcher* d : dispatchers)
          for (const std::string& n : names) d->DispatchEvent(n, param, info);
        oursAllocs += bench_alloc::allocations.load() - before;
        ++rounds;
      },
      [&] {
        const long long before = bench_alloc::allocations.load();
        for (Plain& p : plain)
          for (const std::string& n : names) {
            auto it = p.handlers.find(n);
            if (it == p.handlers.end()) continue;
            for (auto& h : it->second) h(param);
          }
        baseAllocs += bench_alloc::allocations.load() - before;
      },
      kActors * 6.0);
  const double events = static_cast<double>(rounds) * kActors * 6;
  state.counters["allocs_per_event"] = rounds ? static_cast<double>(oursAllocs) / events : 0;
  state.counters["base_allocs_per_event"] = rounds ? static_cast<double>(baseAllocs) / events : 0;
  benchmark::DoNotOptimize(flyerCalls);
  dispatchers.clear();
  e.reset();
}
BENCHMARK(BM_TriggerEventsPerEvent)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
