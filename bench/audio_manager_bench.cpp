// 1,000 audio sources playing through the framework audio manager, per frame on the stepped clock, half of
// them attached to moving transforms.
// - BM_AudioFramePerSource: the whole frame with the manager driving its players, against the same frame
//   with the manager switched off (the engine's own sources still play): the manager's cost per source is
//   the difference.
// - BM_AudioPlayersPerSource: the manager's pass alone (each player asked whether it plays, then ticked:
//   follow, fader), against a flat array doing the same reads and writes on the same engine sources.
// Allocations are counted over the blocks of both sides.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "AllocationHooks.h"
#include "BenchEngine.h"
#include "PairedTiming.h"
#include "audio/KestraAudioManager.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/scene/SceneManager.h"

namespace {

constexpr int kSources = 1000;
constexpr float kFrame = 1.0f / 60.0f;

struct AudioWorld {
  AudioWorld() {
    e = kestra_bench::SteppedEngine(kFrame);
    clip = engine::AudioClip::Create("loop", 8000 * 600, 1, 8000);
    item = std::make_unique<Kestra::AudioItem>();
    item->set_name("Engine");
    Kestra::AudioSubItem sub;
    sub.audioClip = clip.get();
    sub.fadeOutTime = 0.5f;
    item->subItems.push_back(sub);
    for (int i = 0; i < kSources; ++i) {
      if (i % 2) {
        auto* target = engine::GameObject::Create("walker")->transform();
        targets.emplace_back(target);
        players.push_back(Kestra::AudioManager::Play(item.get(), target));
      } else {
        players.push_back(Kestra::AudioManager::Play(item.get(), engine::Vector3{static_cast<float>(i), 0, 0}));
      }
    }
    manager = Kestra::AudioManager::Instance();
    e->Step();
  }
  ~AudioWorld() {
    players.clear();
    e.reset();
  }
  void MoveTargets() {
    for (auto& t : targets) t->set_position(t->position() + engine::Vector3{0.01f, 0, 0});
  }

  std::unique_ptr<engine::Engine> e;
  std::shared_ptr<engine::AudioClip> clip;
  std::unique_ptr<Kestra::AudioItem> item;
  std::vector<std::shared_ptr<Kestra::IAudioPlayer>> players;
  std::vector<engine::Ref<engine::Transform>> targets;
  Kestra::AudioManager* manager = nullptr;
};

// Both sides run once per frame counted.
void Report(benchmark::State& state, long long allocs, long long baseAllocs, long long frames, AudioWorld& w) {
  const double n = frames ? static_cast<double>(frames) : 1;
  state.counters["allocs_per_frame"] = static_cast<double>(allocs) / n;
  state.counters["base_allocs_per_frame"] = static_cast<double>(baseAllocs) / n;
  state.counters["players"] = static_cast<double>(w.manager->ActivePlayerCount());
}

void BM_AudioFramePerSource(benchmark::State& state) {
  AudioWorld w;
  long long frames = 0, allocs = 0, baseAllocs = 0;
  kestra_bench::TimePaired(
      state,
      [&] {
        w.manager->set_enabled(true);
        w.MoveTargets();
        bench_alloc::Counted(allocs, [&] { w.e->Step(); });
        ++frames;
      },
      [&] {
        w.manager->set_enabled(false);
        w.MoveTargets();
        bench_alloc::Counted(baseAllocs, [&] { w.e->Step(); });
      },
      kSources);
  Report(state, allocs, baseAllocs, frames, w);
}
BENCHMARK(BM_AudioFramePerSource)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// What one tick of a player does, on a flat array: ask the source, copy the target's pose, run the fader's
// tests.
struct Plain {
  engine::Ref<engine::AudioSource> source;
  engine::Ref<engine::Transform> target;
  float fadeInStart = -1, fadeOutStart = -1, fadeInTime = 0, fadeOutTime = 0.5f, baseVolume = 1;
};

void BM_AudioPlayersPerSource(benchmark::State& state) {
  AudioWorld w;
  std::vector<Plain> plain;
  for (size_t i = 0; i < w.players.size(); ++i) {
    auto* pooled = dynamic_cast<Kestra::PooledAudioPlayer*>(w.players[i].get());
    plain.push_back(Plain{pooled->source, pooled->followTarget});
  }
  long long frames = 0, allocs = 0, baseAllocs = 0;
  long long stopped = 0;
  kestra_bench::TimePaired(
      state,
      [&] {
        bench_alloc::Counted(allocs, [&] { w.manager->Update(); });
        ++frames;
      },
      [&] {
        bench_alloc::Counted(baseAllocs, [&] {
          const float now = engine::Time::realtimeSinceStartup();
          for (Plain& p : plain) {
            engine::AudioSource* s = p.source.Get();
            if (!s || !s->isPlaying()) {
              ++stopped;
              continue;
            }
            if (engine::Transform* t = p.target.Get()) {
              engine::Transform* st = s->transform();
              st->set_position(t->position());
              st->set_rotation(t->rotation());
              st->set_localScale(t->localScale());
            }
            if (p.fadeOutStart > 0 && p.fadeOutTime - (now - p.fadeOutStart) <= 0) s->Stop();
            if (p.fadeInStart > 0 && p.fadeInTime - (now - p.fadeInStart) <= 0) s->set_volume(p.baseVolume);
          }
        });
      },
      kSources);
  benchmark::DoNotOptimize(stopped);
  Report(state, allocs, baseAllocs, frames, w);
}
BENCHMARK(BM_AudioPlayersPerSource)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
