#pragma once
// The asset road of tests/data/pools (templates, a sprite, a scriptable object, a texture and a material
// in packaged bundles, one template only on the server, a level), booted, with the game scene's services:
// the resource manager, the resident-object manager and the game's pool. The framework's plain pools start
// empty. Time runs in quarter seconds a frame, so that strategies of tens of seconds pass in a few frames.
#include <gtest/gtest.h>

#include <string>

#include "assets/GameObjectPool.h"
#include "assets/PrefabPool.h"
#include "assets/ResourceManager.h"
#include "assets/SpritePool.h"
#include "engine/assets/Assets.h"
#include "engine/core/TypeRegistry.h"
#include "support/AssetWorld.h"

namespace kestra_test {

// The scriptable object of the content.
class PoolConfig : public engine::ScriptableObject {
 public:
  int level = 0;
};

class PoolWorld : public AssetWorld {
 protected:
  static constexpr double kStep = 0.25;

  std::string BuildFile() const override { return std::string(KESTRA_TEST_DATA) + "/pools/build.json"; }

  void SetUp() override {
    AssetWorld::SetUp();
    ResetPlainPools();
    Boot();
    resources_ = Service<Velk::ResourceManager>("ResourceManager");
    resident_ = Service<Velk::ResidentObjectManager>("ResidentObjectManager");
    clock().set_step(kStep);
  }

  void TearDown() override {
    ResetPlainPools();
    AssetWorld::TearDown();
  }

  static void ResetPlainPools() {
    Kestra::PrefabPool::Instance().Reset();
    Kestra::SpritePool::Instance().Reset();
    Kestra::ScriptablePool::Instance().Reset();
  }

  template <class T>
  T* Service(const std::string& name) {
    return engine::GameObject::Create(name)->AddComponent<T>();
  }

  // The game's pool, its fields set before it wakes, as a scene would set them.
  Velk::GameObjectPool* MakePool(Velk::GameObjectPool::PoolStrategy defaultStrategy = {30, 5, 60},
                                 std::vector<Kestra::AssetID> resident = {}, float trashInterval = 10) {
    engine::GameObject* go = engine::GameObject::Create("GameObjectPool");
    go->SetActive(false);
    auto* pool = go->AddComponent<Velk::GameObjectPool>();
    pool->defaultPoolStrategy = defaultStrategy;
    pool->m_AlwaysInPool = std::move(resident);
    pool->m_TrashRecycleInterval = trashInterval;
    go->SetActive(true);
    return pool;
  }

  // Frames covering that much game time.
  void Seconds(double seconds) { Frames(static_cast<int>(seconds / kStep + 0.5)); }

  static Kestra::AssetID Unit(const std::string& name) { return Kestra::AssetID("pools/units", name); }
  static Kestra::AssetID Remote() { return Kestra::AssetID("remote/units", "Runner"); }

  Velk::ResourceManager* resources_ = nullptr;
  Velk::ResidentObjectManager* resident_ = nullptr;
};

}  // namespace kestra_test
