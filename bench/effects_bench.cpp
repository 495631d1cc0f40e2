// Effects on the path the game takes, over the effects of tests/data/effects built into a package in a
// temporary folder and booted with the pool services and an effect manager ("Effects/Eff{0}"):
// - 1,000 effects (Eff1001: 3 particle systems each) playing at once, each one starting its life again
//   from its finish handler, as game code does: the per-frame lifecycle step of their controls, per effect,
//   beside the particle systems' own step for the same effects (counters: ns per effect of each, their
//   ratio, heap allocations per effect and frame of each);
// - get and recycle of Eff1001 through the effect manager against instantiating and destroying the same
//   template, in alternating blocks of the same run (counters: ns per pair of each, ratio; target at least
//   20 times faster, so ratio at most 0.05; heap allocations per pair of each).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "assets/GameObjectPool.h"
#include "assets/ResourceManager.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/scene/SceneData.h"
#include "render/EffectControl.h"
#include "render/EffectManager.h"

#include "AllocationHooks.h"
#include "PackageWorld.h"
#include "PairedTiming.h"

namespace {

constexpr int kEffectId = 1001;
constexpr int kPlaying = 1000;
constexpr int kPairsPerBlock = 100;

class World : public kestra_bench::PackageWorld {
 public:
  World() : PackageWorld("tests/data/effects/build.json", "effects", std::make_shared<engine::SteppedClock>(1.0 / 60.0)) {
    engine::GameObject::Create("ResourceManager")->AddComponent<Velk::ResourceManager>();
    engine::GameObject::Create("ResidentObjectManager")->AddComponent<Velk::ResidentObjectManager>();
    pool_ = engine::GameObject::Create("GameObjectPool")->AddComponent<Velk::GameObjectPool>();
    engine::GameObject* go = engine::GameObject::Create("EffectManager");
    go->SetActive(false);
    manager_ = go->AddComponent<Velk::EffectManager>();
    manager_->m_ResPath = "Effects/Eff{0}";
    go->SetActive(true);
    // The first get loads the template.
    engine::GameObject* first = nullptr;
    manager_->GetEffect(kEffectId, [&](engine::GameObject* obj) { first = obj; }, false, false,
                        Velk::EffectLevelFilter::LevelType::None);
    ok_ = ok_ && Until([&] { return first != nullptr; });
    if (first) manager_->RecycleEffect(first);
  }
  Velk::EffectManager* manager() const { return manager_; }
  engine::GameObject* Template() const {
    auto id = Velk::ResourceManager::pathToAssetID(manager_->getResPath(kEffectId));
    Velk::GameObjectPool::Pool* p = pool_->FindPool(id);
    return p ? p->Template() : nullptr;
  }
  // An instance now (the template is loaded, so the pool answers at once).
  engine::GameObject* Get() {
    engine::GameObject* got = nullptr;
    manager_->GetEffect(kEffectId, [&got](engine::GameObject* obj) { got = obj; }, false, false,
                        Velk::EffectLevelFilter::LevelType::None);
    return got;
  }

 private:
  Velk::GameObjectPool* pool_ = nullptr;
  Velk::EffectManager* manager_ = nullptr;
};

// Reset, subscribe, play: the game's pattern; the finish handler starts the next life the same way.
void Run(Kestra::EffectControl* c) {
  c->Reset();
  c->FinishEvent.Add([c] { Run(c); });
  c->Play();
}

void BM_LifecycleStepOf1000Effects(benchmark::State& state) {
  World world;
  if (!world.ok()) {
    state.SkipWithError("the effects world did not boot");
    return;
  }
  std::vector<Kestra::EffectControl*> controls;
  std::vector<engine::ParticleSystem*> systems;
  for (int i = 0; i < kPlaying; ++i) {
    engine::GameObject* eff = world.Get();
    if (!eff) {
      state.SkipWithError("no effect from the manager");
      return;
    }
    auto* c = eff->GetComponent<Kestra::EffectControl>();
    controls.push_back(c);
    for (auto& ps : c->GetParticleSystems()) systems.push_back(ps.Get());
    Run(c);
    world.Frames(1);  // staggered: their events fall on different frames
  }
  if (systems.size() != 3u * kPlaying) {
    state.SkipWithError("the effect does not have 3 particle systems");
    return;
  }
  const float dt = engine::Time::deltaTime();
  long long allocations = 0, baseAllocations = 0, steps = 0;
  kestra_bench::TimePaired(
      state,
      [&] {
        const long long before = bench_alloc::allocations.load();
        for (Kestra::EffectControl* c : controls) c->Update();
        allocations += bench_alloc::allocations.load() - before;
        ++steps;
      },
      [&] {
        const long long before = bench_alloc::allocations.load();
        for (engine::ParticleSystem* ps : systems) ps->Advance(dt * ps->main.simulationSpeed);
        baseAllocations += bench_alloc::allocations.load() - before;
      },
      kPlaying);
  const double effectFrames = static_cast<double>(steps) * kPlaying;
  state.counters["allocs_per_effect_frame"] = static_cast<double>(allocations) / effectFrames;
  state.counters["base_allocs_per_effect_frame"] = static_cast<double>(baseAllocations) / effectFrames;
}
BENCHMARK(BM_LifecycleStepOf1000Effects)->Iterations(2000)->Unit(benchmark::kMillisecond);

void BM_GetRecycleAgainstInstantiateDestroy(benchmark::State& state) {
  World world;
  engine::GameObject* tpl = world.Template();
  if (!world.ok() || !tpl) {
    state.SkipWithError("the effects world did not boot");
    return;
  }
  Velk::EffectManager* m = world.manager();
  long long allocations = 0, baseAllocations = 0, pairs = 0;
  kestra_bench::TimePaired(
      state,
      [&] {
        const long long before = bench_alloc::allocations.load();
        for (int i = 0; i < kPairsPerBlock; ++i) m->RecycleEffect(world.Get());
        allocations += bench_alloc::allocations.load() - before;
        pairs += kPairsPerBlock;
      },
      [&] {
        const long long before = bench_alloc::allocations.load();
        for (int i = 0; i < kPairsPerBlock; ++i) engine::Object::DestroyImmediate(engine::Instantiate(tpl));
        baseAllocations += bench_alloc::allocations.load() - before;
      },
      kPairsPerBlock);
  state.counters["allocs_per_pair"] = static_cast<double>(allocations) / static_cast<double>(pairs);
  state.counters["base_allocs_per_pair"] = static_cast<double>(baseAllocations) / static_cast<double>(pairs);
}
BENCHMARK(BM_GetRecycleAgainstInstantiateDestroy)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
