#include "assets/KestraGameObjectPool.h"

#include <gtest/gtest.h>

#include "PoolWorld.h"
#include "engine/core/Transform.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "support/LogItemCapture.h"

namespace {

using Kestra::GameObjectPool;

// A component the type registry does not know, so copies of a template leave it out.
class Unlisted : public engine::ScriptBehaviour {};

class KestraGameObjectPoolThreads : public kestra_test::PoolWorld {
 protected:
  GameObjectPool* pool() { return GameObjectPool::Instance(); }
  engine::GameObject* Spawned(const Kestra::AssetID& id) {
    auto wait = pool()->Spawn(id);
    EXPECT_TRUE(Wait(wait));
    return wait->Instance();
  }
  static int Alive(const std::vector<engine::Ref<engine::GameObject>>& refs) {
    int n = 0;
    for (auto& r : refs) n += static_cast<bool>(r);
    return n;
  }
};

// Spawn by identity through the template pool, free, and spawn the very same instance again; the cache
// keeps at most instancePoolCount (5) idle instances, and one idle for more than 60 seconds is swept.
TEST_F(KestraGameObjectPoolThreads, SpawnFreeReuseBoundAndSweep) {
  engine::GameObject* gem = Spawned(Unit("Gem"));
  ASSERT_NE(gem, nullptr);
  EXPECT_EQ(gem->name(), "Gem(Clone)") << "the engine's copy name is kept";
  gem->transform()->set_position({4, 5, 6});
  pool()->Free(gem);
  EXPECT_FALSE(gem->activeSelf());
  EXPECT_EQ(gem->transform()->parent(), pool()->transform());
  EXPECT_EQ(gem->transform()->position(), engine::Vector3(4, 5, 6));
  auto* cache = pool()->AssetCahces().at(Unit("Gem")).get();
  EXPECT_EQ(cache->CachedCount(), 1);
  EXPECT_EQ(Spawned(Unit("Gem")), gem);
  EXPECT_TRUE(gem->activeSelf());
  EXPECT_EQ(gem->transform()->parent(), nullptr) << "detached to the scene root";
  EXPECT_EQ(Kestra::PrefabPool::Instance().Find(Unit("Gem"))->GetRefCount(), 1) << "one template reference";

  std::vector<engine::GameObject*> gems{gem};
  for (int i = 0; i < 5; ++i) gems.push_back(Spawned(Unit("Gem")));
  std::vector<engine::Ref<engine::GameObject>> refs(gems.begin(), gems.end());
  for (auto* g : gems) pool()->Free(g);
  Frames(1);
  EXPECT_EQ(cache->CachedCount(), 5);
  EXPECT_EQ(Alive(refs), 5) << "the sixth returned instance is destroyed";

  Seconds(55);
  EXPECT_EQ(cache->CachedCount(), 5);
  Seconds(16);  // past 60 seconds idle and past the next sweep
  EXPECT_EQ(cache->CachedCount(), 0);
  Frames(1);
  EXPECT_EQ(Alive(refs), 0);
}

// A template without PoolStrategy (spawned from a template object here) is neither bounded nor swept.
TEST_F(KestraGameObjectPoolThreads, TemplatesWithoutStrategyAreUnbounded) {
  engine::GameObject* tpl = engine::GameObject::Create("Crate");
  std::vector<engine::GameObject*> crates;
  for (int i = 0; i < 8; ++i) crates.push_back(pool()->Spawn(tpl));
  for (auto* c : crates) ASSERT_NE(c, nullptr);
  EXPECT_EQ(pool()->Spawn(static_cast<engine::GameObject*>(nullptr)), nullptr);
  for (auto* c : crates) pool()->Free(c);
  auto* cache = pool()->ObjectCaches().at(tpl->GetInstanceID()).get();
  EXPECT_EQ(cache->CachedCount(), 8);
  Seconds(200);
  EXPECT_EQ(cache->CachedCount(), 8);
  EXPECT_EQ(pool()->Spawn(tpl), crates.back()) << "the most recently returned first";
}

// A second Free of an idle instance warns and leaves it in the cache (it is handed out once); an object the
// pool never made is destroyed with a warning.
TEST_F(KestraGameObjectPoolThreads, DoubleFreeNeverDestroysAnIdleInstance) {
  kestra_test::ScopedLogItemCapture items;
  engine::GameObject* tpl = engine::GameObject::Create("Crate");
  engine::GameObject* crate = pool()->Spawn(tpl);
  pool()->Free(crate);
  pool()->Free(crate);
  Frames(1);
  EXPECT_TRUE(crate->IsAlive());
  EXPECT_EQ(items->Count("GameObjectPool", Kestra::LogSeverity::Warning,
                         "Try to free an instance that is already free in this pool: Crate(Clone)"), 1);
  EXPECT_EQ(pool()->ObjectCaches().at(tpl->GetInstanceID())->CachedCount(), 1);
  engine::GameObject* a = pool()->Spawn(tpl);
  engine::GameObject* b = pool()->Spawn(tpl);
  EXPECT_EQ(a, crate);
  EXPECT_NE(b, crate);

  engine::GameObject* stranger = engine::GameObject::Create("Stranger");
  engine::Ref<engine::GameObject> gone(stranger);
  pool()->Free(stranger);
  Frames(1);
  EXPECT_FALSE(gone);
  EXPECT_EQ(items->Count("GameObjectPool", Kestra::LogSeverity::Warning,
                         "Try to free an instance not allocated by this pool."), 1);
}

// A spawn whose template fails ends with the load's error and no instance; the next spawn loads again.
TEST_F(KestraGameObjectPoolThreads, FailedTemplateEndsTheSpawnAndLoadsAgain) {
  auto wait = pool()->Spawn(Unit("Nobody"));
  ASSERT_TRUE(Wait(wait));
  EXPECT_EQ(wait->Instance(), nullptr);
  EXPECT_EQ(wait->Error(), "Load asset bundle pools/units:Nobody failed.");
  auto* cache = pool()->AssetCahces().at(Unit("Nobody")).get();
  EXPECT_FALSE(cache->IsLoading());
  EXPECT_EQ(Kestra::PrefabPool::Instance().Find(Unit("Nobody"))->GetRefCount(), 0) << "the failed reference went back";
  auto again = pool()->Spawn(Unit("Nobody"));
  EXPECT_TRUE(cache->IsLoading());
  ASSERT_TRUE(Wait(again));
  EXPECT_EQ(again->Error(), "Load asset bundle pools/units:Nobody failed.");
}

// A typed spawn gives the copy's component; one that finds none logs and destroys the copy it made.
TEST_F(KestraGameObjectPoolThreads, TypedSpawnDestroysACopyWithoutTheComponent) {
  kestra_test::ScopedLogItemCapture items;
  engine::GameObject* tpl = engine::GameObject::Create("Lamp");
  auto* strategy = tpl->AddComponent<Kestra::PoolStrategy>();
  strategy->instancePoolCount = 2;
  auto* unlisted = tpl->AddComponent<Unlisted>();

  Kestra::PoolStrategy* copied = pool()->Spawn(strategy);
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied, strategy);
  EXPECT_EQ(copied->InstancePoolCount(), 2);
  EXPECT_EQ(copied->gameObject()->name(), "Lamp(Clone)");

  EXPECT_EQ(pool()->Spawn(unlisted), nullptr);
  EXPECT_EQ(items->Count("GameObjectPool", Kestra::LogSeverity::Error, "Can not load prefab with componet: Unlisted"), 1);
  Frames(1);
  int lamps = 0;
  for (auto* root : engine::SceneManager::GetActiveScene()->GetRootGameObjects()) lamps += root->name() == "Lamp(Clone)";
  EXPECT_EQ(lamps, 1) << "only the copy that was handed out is left";
}

}  // namespace

namespace {

// A pool destroyed while a spawn waits for its template: the wait ends with the pool's error and no
// instance, and nothing reaches into the pool that went (a sanitizer run sees any such read).
TEST_F(KestraGameObjectPoolThreads, SpawnWaitingWhenThePoolIsDestroyedEndsWithAnError) {
  auto wait = pool()->Spawn(Unit("Gem"));
  ASSERT_TRUE(wait->keepWaiting()) << "the template is still loading";
  engine::Object::DestroyImmediate(pool()->gameObject());
  ASSERT_TRUE(Wait(wait));
  EXPECT_EQ(wait->Instance(), nullptr);
  EXPECT_EQ(wait->Error(), Kestra::WaitSpawnGameObject::kPoolGone);
}

// Caches spawned from a template object take the template's strategy: at most instancePoolCount idle, and
// each idle instance swept once it waited instanceReleaseAfterFree (60 s) and the 10 s sweep came.
TEST_F(KestraGameObjectPoolThreads, TemplateObjectCachesFollowTheTemplatesStrategy) {
  engine::GameObject* tpl = engine::GameObject::Create("Barrel");
  auto* strategy = tpl->AddComponent<Kestra::PoolStrategy>();
  strategy->instancePoolCount = 2;
  std::vector<engine::GameObject*> barrels;
  for (int i = 0; i < 4; ++i) barrels.push_back(pool()->Spawn(tpl));
  std::vector<engine::Ref<engine::GameObject>> refs(barrels.begin(), barrels.end());
  for (auto* b : barrels) pool()->Free(b);
  Frames(1);
  auto* cache = pool()->ObjectCaches().at(tpl->GetInstanceID()).get();
  EXPECT_EQ(cache->GetPoolStrategy(), strategy);
  EXPECT_EQ(cache->CachedCount(), 2);
  EXPECT_EQ(Alive(refs), 2) << "the returns past the cap are destroyed";
  Seconds(55);
  EXPECT_EQ(cache->CachedCount(), 2);
  Seconds(16);
  EXPECT_EQ(cache->CachedCount(), 0);
  Frames(1);
  EXPECT_EQ(Alive(refs), 0);
}

// Idle instances destroyed elsewhere neither count as cached nor take the place of live ones under the cap.
TEST_F(KestraGameObjectPoolThreads, DestroyedIdleInstancesDoNotFillTheCache) {
  engine::GameObject* tpl = engine::GameObject::Create("Torch");
  tpl->AddComponent<Kestra::PoolStrategy>()->instancePoolCount = 2;
  std::vector<engine::GameObject*> torches;
  for (int i = 0; i < 4; ++i) torches.push_back(pool()->Spawn(tpl));
  pool()->Free(torches[0]);
  pool()->Free(torches[1]);
  engine::Object::DestroyImmediate(torches[0]);
  auto* cache = pool()->ObjectCaches().at(tpl->GetInstanceID()).get();
  EXPECT_EQ(cache->CachedCount(), 1);
  engine::Ref<engine::GameObject> third(torches[2]), fourth(torches[3]);
  pool()->Free(torches[2]);
  pool()->Free(torches[3]);
  Frames(1);
  EXPECT_TRUE(third) << "a live instance is cached in the place of the destroyed one";
  EXPECT_FALSE(fourth) << "the cap counts live instances";
  EXPECT_EQ(cache->CachedCount(), 2);
}

// The instance sweep over more idle instances than a frame's share goes on over the next frames, and
// removes every instance that waited long enough, across caches.
TEST_F(KestraGameObjectPoolThreads, InstanceSweepIsSpreadOverFrames) {
  const std::size_t perFrame = GameObjectPool::kSweepInstancesPerFrame;
  std::vector<Kestra::GameObjectCache*> caches;
  for (const char* name : {"Ember", "Ash"}) {
    engine::GameObject* tpl = engine::GameObject::Create(name);
    tpl->AddComponent<Kestra::PoolStrategy>()->instancePoolCount = 1000;
    std::vector<engine::GameObject*> out;
    for (std::size_t i = 0; i < perFrame * 2; ++i) out.push_back(pool()->Spawn(tpl));
    for (auto* o : out) {
      pool()->Free(o);
      o->GetComponent<Kestra::PoolStrategy>()->SetLastFreeTime(-1000);  // idle long enough
    }
    caches.push_back(pool()->ObjectCaches().at(tpl->GetInstanceID()).get());
  }
  pool()->Sweep();
  EXPECT_TRUE(pool()->IsSweeping());
  EXPECT_EQ(caches[0]->CachedCount() + caches[1]->CachedCount(), static_cast<int>(perFrame * 3))
      << "one frame's share went";
  int frames = 0;
  while (pool()->IsSweeping() && frames < 100) {
    Frames(1);
    ++frames;
  }
  EXPECT_EQ(frames, 3);
  EXPECT_EQ(caches[0]->CachedCount(), 0);
  EXPECT_EQ(caches[1]->CachedCount(), 0);
}

}  // namespace
