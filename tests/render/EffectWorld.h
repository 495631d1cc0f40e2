#pragma once
// The effects of tests/data/effects in packaged bundles ("Effects/Eff1001", "Eff1002", "Eff2001"; Eff3001
// only on the bundle server), booted, with the pool services and an effect manager whose resource paths
// are "Effects/Eff{0}". Frames are a quarter second.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/PoolWorld.h"
#include "render/EffectLevelFilter.h"
#include "render/EffectManager.h"

namespace kestra_test {

class EffectWorld : public PoolWorld {
 protected:
  std::string BuildFile() const override { return std::string(KESTRA_TEST_DATA) + "/effects/build.json"; }

  void SetUp() override {
    PoolWorld::SetUp();
    Velk::EffectLevelFilter::Level = Velk::EffectLevelFilter::LevelType::High;
    pool_ = MakePool();
  }
  void TearDown() override {
    Velk::EffectLevelFilter::Level = Velk::EffectLevelFilter::LevelType::High;
    PoolWorld::TearDown();
  }

  // A manager with its scene fields set before it wakes.
  Velk::EffectManager* MakeManager(std::vector<std::pair<int, int>> weights = {},
                                   std::vector<Velk::EffectManager::IntervalData> intervals = {},
                                   Velk::EffectManager::Level level = Velk::EffectManager::Level::High) {
    engine::GameObject* go = engine::GameObject::Create("EffectManager");
    go->SetActive(false);
    auto* m = go->AddComponent<Velk::EffectManager>();
    m->m_ResPath = "Effects/Eff{0}";
    for (auto [id, w] : weights) m->m_IndependentWidget[id] = w;
    m->m_IntervalWidget = std::move(intervals);
    m->m_FilterLevel = level;
    go->SetActive(true);
    return m;
  }

  // Gets an effect and steps frames until its callback ran; null when it delivered none.
  engine::GameObject* Get(int id, bool force = false,
                          Velk::EffectLevelFilter::LevelType fixed = Velk::EffectLevelFilter::LevelType::None) {
    bool done = false;
    engine::GameObject* got = nullptr;
    Velk::EffectManager::Singleton()->GetEffect(
        id, [&](engine::GameObject* obj) {
          done = true;
          got = obj;
        }, force, false, fixed);
    EXPECT_TRUE(RunUntil([&] { return done; })) << "effect " << id << " never came";
    return got;
  }

  static Kestra::AssetID Effect(int id) {
    return Kestra::AssetID("effects/eff" + std::to_string(id), "Eff" + std::to_string(id));
  }
  int Idle(int id) const {
    Velk::GameObjectPool::Pool* p = pool_->FindPool(Effect(id));
    return p ? p->IdleCount() : -1;
  }

  Velk::GameObjectPool* pool_ = nullptr;
};

}  // namespace kestra_test
