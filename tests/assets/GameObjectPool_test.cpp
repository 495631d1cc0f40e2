#include "assets/GameObjectPool.h"

#include <gtest/gtest.h>

#include "PoolWorld.h"
#include "engine/core/Transform.h"
#include "engine/scene/SceneManager.h"

namespace {

using Velk::GameObjectPool;
using Strategy = Velk::GameObjectPool::PoolStrategy;

class GameObjectPoolThreads : public kestra_test::PoolWorld {
 protected:
  void SetUp() override {
    PoolWorld::SetUp();
    pool_ = MakePool();
  }

  // An asynchronous get, run until its callback came.
  engine::GameObject* GetLater(const Kestra::AssetID& id) {
    bool called = false;
    engine::GameObject* got = nullptr;
    pool_->Get(id, [&](engine::GameObject* obj) {
      called = true;
      got = obj;
    }, false);
    EXPECT_TRUE(RunUntil([&] { return called; }));
    return got;
  }
  // The registration callback's text, once the template is there or failed.
  std::string Register(const Kestra::AssetID& id) {
    std::string error = "unset";
    pool_->RegisterPool(id, false, [&](const std::string& e) { error = e; });
    EXPECT_TRUE(RunUntil([&] { return error != "unset"; }));
    return error;
  }
  // n instances handed out at once, then all released.
  std::vector<engine::GameObject*> FillIdle(const Kestra::AssetID& id, int n) {
    std::vector<engine::GameObject*> out;
    for (int i = 0; i < n; ++i) out.push_back(pool_->Get(id, nullptr));
    for (auto* o : out) pool_->Release(o);
    return out;
  }
  static int Alive(const std::vector<engine::Ref<engine::GameObject>>& refs) {
    int n = 0;
    for (auto& r : refs) n += static_cast<bool>(r);
    return n;
  }
  static std::vector<engine::Ref<engine::GameObject>> Refs(const std::vector<engine::GameObject*>& objs) {
    return {objs.begin(), objs.end()};
  }

  GameObjectPool* pool_ = nullptr;
};

// The main road: a get by identity loads the template, hands out a resident copy named like it, a release
// parks it under the pool, and the next get gives back the very same object, its placement kept.
TEST_F(GameObjectPoolThreads, GetReleaseAndReuseTheSameInstance) {
  engine::GameObject* orc = GetLater(Unit("Orc"));
  ASSERT_NE(orc, nullptr);
  EXPECT_EQ(orc->name(), "Orc") << "no copy suffix";
  EXPECT_TRUE(orc->activeSelf());
  EXPECT_EQ(orc->transform()->parent(), resident_->transform()) << "handed-out instances are resident";
  EXPECT_EQ(orc->transform()->childCount(), 1);
  auto* p = pool_->FindPool(Unit("Orc"));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->RefCount(), 0) << "a get holds the pool only while it waits";
  ASSERT_NE(p->Strategy(), nullptr);
  EXPECT_EQ(p->Strategy()->CacheMinCount(), 2) << "the template's PoolStrategyComponent";

  orc->transform()->set_position({5, 6, 7});
  pool_->Release(orc);
  EXPECT_FALSE(orc->activeSelf());
  EXPECT_EQ(orc->transform()->parent(), pool_->poolParent());
  EXPECT_EQ(orc->transform()->position(), engine::Vector3(5, 6, 7)) << "re-parenting keeps the world pose";
  EXPECT_EQ(p->IdleCount(), 1);

  engine::GameObject* parent = engine::GameObject::Create("Holder");
  EXPECT_EQ(pool_->Get(Unit("Orc"), parent->transform()), orc);
  EXPECT_EQ(orc->transform()->parent(), parent->transform());
  EXPECT_TRUE(orc->activeSelf());
  EXPECT_EQ(p->IdleCount(), 0);
  // A template without a strategy component takes the pool's default.
  ASSERT_NE(GetLater(Unit("Rock")), nullptr);
  EXPECT_EQ(pool_->FindPool(Unit("Rock"))->Strategy()->PoolReleaseTime(), 60);
}

// Idle instances under the three kinds of strategy: swept one per period down to cacheMinCount (a release
// meanwhile caches), bounded at return when no sweep runs, or unbounded.
TEST_F(GameObjectPoolThreads, StrategiesBoundAndSweepTheIdleCache) {
  ASSERT_EQ(Register(Unit("Orc")), "");  // (10, 2, 30) from the template
  auto swept = Refs(FillIdle(Unit("Orc"), 5));
  auto* orcs = pool_->FindPool(Unit("Orc"));
  EXPECT_EQ(orcs->IdleCount(), 5) << "a release while the sweep runs always caches";
  Seconds(10);
  EXPECT_EQ(orcs->IdleCount(), 4);
  Seconds(10);
  EXPECT_EQ(orcs->IdleCount(), 3);
  Seconds(10);
  EXPECT_EQ(orcs->IdleCount(), 2);
  Seconds(30);
  EXPECT_EQ(orcs->IdleCount(), 2) << "cacheMinCount stay";
  Frames(1);
  EXPECT_EQ(Alive(swept), 2) << "swept instances are destroyed";

  struct Case {
    Strategy strategy;
    int idleAfterFive;
  };
  for (const Case& c : {Case{{0, 2, 30}, 2}, Case{{0, -1, 30}, 5}, Case{{10, -1, 30}, 5}}) {
    SCOPED_TRACE(std::to_string(c.strategy.cacheReleaseTime) + "/" + std::to_string(c.strategy.cacheMinCount));
    ASSERT_EQ(Register(Unit("Rock")), "");
    pool_->SetPoolStrategy(Unit("Rock"), &c.strategy);
    auto* rocks = pool_->FindPool(Unit("Rock"));
    auto refs = Refs(FillIdle(Unit("Rock"), 5));
    EXPECT_EQ(rocks->IdleCount(), c.idleAfterFive);
    Seconds(40);
    EXPECT_EQ(rocks->IdleCount(), c.idleAfterFive) << "no sweep";
    EXPECT_EQ(Alive(refs), c.idleAfterFive) << "a release that finds the cache full destroys the returned object";
    pool_->UnregisterPool(Unit("Rock"));
    Seconds(31);
    EXPECT_EQ(pool_->FindPool(Unit("Rock")), nullptr);
  }
}

// A pool whose count reached 0 ends after poolReleaseTime (0: at once; negative: never); an instance
// released after its pool ended is destroyed; a new registration stops the countdown.
TEST_F(GameObjectPoolThreads, UnregisteredPoolEndsUnderItsStrategy) {
  engine::GameObject* orc = GetLater(Unit("Orc"));  // (10, 2, 30), nobody registered
  ASSERT_NE(orc, nullptr);
  Seconds(29);
  ASSERT_NE(pool_->FindPool(Unit("Orc")), nullptr);
  pool_->RegisterPool(Unit("Orc"), false, nullptr);
  Seconds(10);
  EXPECT_NE(pool_->FindPool(Unit("Orc")), nullptr) << "a registration cancels the countdown";
  pool_->UnregisterPool(Unit("Orc"));
  Seconds(29);
  EXPECT_NE(pool_->FindPool(Unit("Orc")), nullptr);
  Seconds(1.5);
  EXPECT_EQ(pool_->FindPool(Unit("Orc")), nullptr) << "ended 30 seconds after the count reached 0";
  engine::Ref<engine::GameObject> late(orc);
  pool_->Release(orc);
  Frames(1);
  EXPECT_FALSE(late) << "its pool is gone, so the instance is destroyed";

  const Strategy atOnce{0, 2, 0}, never{0, 2, -1};
  ASSERT_EQ(Register(Unit("Rock")), "");
  pool_->SetPoolStrategy(Unit("Rock"), &atOnce);
  pool_->UnregisterPool(Unit("Rock"));
  EXPECT_EQ(pool_->FindPool(Unit("Rock")), nullptr);

  ASSERT_EQ(Register(Unit("Rock")), "");
  pool_->SetPoolStrategy(Unit("Rock"), &never);
  pool_->UnregisterPool(Unit("Rock"));
  Seconds(600);
  EXPECT_NE(pool_->FindPool(Unit("Rock")), nullptr);
}

// Registrations count; a pool registered by a template object has no strategy unless one is set, so its
// last unregistration ends it at once and its idle cache is unbounded; the template goes to the scene root.
TEST_F(GameObjectPoolThreads, RegistrationsByIdentityAndByTemplateObject) {
  ASSERT_EQ(Register(Unit("Orc")), "");
  pool_->RegisterPool(Unit("Orc"), false, nullptr);
  pool_->UnregisterPool(Unit("Orc"));
  Seconds(60);
  ASSERT_NE(pool_->FindPool(Unit("Orc")), nullptr) << "twice registered, once unregistered";
  EXPECT_EQ(pool_->FindPool(Unit("Orc"))->RefCount(), 1);

  engine::GameObject* holder = engine::GameObject::Create("Holder");
  engine::GameObject* tpl = engine::GameObject::Create("Spark");
  tpl->transform()->SetParent(holder->transform());
  pool_->RegisterPool(tpl);
  pool_->RegisterPool(tpl);
  auto* sparks = pool_->FindPool(tpl);
  ASSERT_NE(sparks, nullptr);
  EXPECT_FALSE(tpl->activeSelf());
  EXPECT_EQ(tpl->transform()->parent(), pool_->poolParent()) << "the template waits with the idle instances";
  EXPECT_EQ(sparks->Strategy(), nullptr);
  EXPECT_TRUE(sparks->AssetID().IsEmpty());
  std::vector<engine::GameObject*> copies;
  for (int i = 0; i < 8; ++i) copies.push_back(pool_->Get(tpl, nullptr));
  for (auto* c : copies) {
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->name(), "Spark");
    EXPECT_TRUE(c->activeSelf()) << "copies of the parked template are handed out active";
  }
  EXPECT_EQ(pool_->FindPool(copies[0]), sparks) << "an instance finds its pool";
  for (auto* c : copies) pool_->Release(c);
  EXPECT_EQ(sparks->IdleCount(), 8) << "no strategy, no bound";
  auto refs = Refs(copies);

  pool_->UnregisterPool(tpl);
  EXPECT_EQ(tpl->transform()->parent(), pool_->poolParent()) << "still registered once";
  pool_->UnregisterPool(tpl);
  EXPECT_EQ(tpl->transform()->parent(), nullptr) << "the last unregistration detaches the template";
  EXPECT_EQ(pool_->FindPool(tpl), nullptr) << "no strategy: ended at once";
  Frames(1);
  EXPECT_TRUE(tpl->IsAlive()) << "the template itself is never destroyed";
  EXPECT_EQ(Alive(refs), 0) << "idle instances go with the pool";
}

// Resident pools are registered once and survive a single scene load with their instances; an instance
// placed under a scene object goes with the scene and leaves the lookup at the next stale-entry sweep.
TEST_F(GameObjectPoolThreads, ResidentPoolsAcrossASceneLoad) {
  engine::Object::DestroyImmediate(pool_->gameObject());
  pool_ = MakePool({30, 5, 60}, {Unit("Orc"), Unit("Rock")}, 5);
  pool_->LoadResident();
  pool_->LoadResident();
  ASSERT_TRUE(RunUntil([&] {
    auto* a = pool_->FindPool(Unit("Orc"));
    auto* b = pool_->FindPool(Unit("Rock"));
    return a && b && a->IsLoaded() && b->IsLoaded();
  }));
  EXPECT_EQ(pool_->FindPool(Unit("Orc"))->RefCount(), 1) << "registered once per run";

  engine::GameObject* kept = pool_->Get(Unit("Orc"), nullptr);
  engine::GameObject* idle = pool_->Get(Unit("Rock"), nullptr);
  pool_->Release(idle);
  engine::GameObject* sceneParent = engine::GameObject::Create("Scene Holder");
  engine::GameObject* placed = pool_->Get(Unit("Orc"), sceneParent->transform());
  ASSERT_TRUE(kept && idle && placed);
  engine::Ref<engine::GameObject> placedRef(placed);
  const std::size_t lookups = pool_->m_LookUp.size();

  bool loaded = false;
  Velk::ResourceManager::LoadLevel("Town", [&](const std::string& e) { loaded = e.empty(); }, engine::LoadSceneMode::Single, false);
  ASSERT_TRUE(RunUntil([&] { return loaded; }));
  Frames(1);
  ASSERT_NE(engine::GameObject::Find("Town Root"), nullptr);
  EXPECT_TRUE(kept->IsAlive() && kept->activeSelf()) << "resident instances survive";
  EXPECT_TRUE(idle->IsAlive()) << "idle instances live under the pool";
  EXPECT_EQ(pool_->Get(Unit("Rock"), nullptr), idle);
  EXPECT_FALSE(placedRef) << "went with its scene parent";
  EXPECT_EQ(pool_->m_LookUp.size(), lookups);
  Seconds(5);
  EXPECT_EQ(pool_->m_LookUp.size(), lookups - 1) << "the stale entry is swept";
  EXPECT_EQ(pool_->FindPool(Unit("Orc"))->RefCount(), 1);
}

// Gets and registrations made while the template downloads wait and complete, in order, when it arrives.
TEST_F(GameObjectPoolThreads, WaitsForATemplateStillLoading) {
  std::vector<std::string> order;
  std::vector<engine::GameObject*> got;
  pool_->Get(Remote(), [&](engine::GameObject* o) {
    order.push_back("get1");
    got.push_back(o);
  }, false);
  pool_->RegisterPool(Remote(), false, [&](const std::string& e) { order.push_back("registered:" + e); });
  pool_->Get(Remote(), [&](engine::GameObject* o) {
    order.push_back("get2");
    got.push_back(o);
  }, false);
  EXPECT_EQ(pool_->WaitCount(), 3u);
  EXPECT_TRUE(pool_->FindPool(Remote())->IsLoading());
  ASSERT_TRUE(RunUntil([&] { return order.size() == 3; }));
  EXPECT_EQ(order, (std::vector<std::string>{"get1", "get2", "registered:"})) << "gets first, then registrations";
  ASSERT_EQ(got.size(), 2u);
  ASSERT_TRUE(got[0] && got[1]);
  EXPECT_NE(got[0], got[1]);
  EXPECT_EQ(got[0]->name(), "Runner");
  EXPECT_EQ(pool_->FindPool(Remote())->RefCount(), 1) << "the two gets gave their counts back";
  EXPECT_EQ(server_.Count("remote/units"), 1);
  EXPECT_EQ(pool_->WaitCount(), 0u);
}

// Releasing an instance that is already idle does nothing (a warning), so one object is never cached twice
// and handed to two users.
TEST_F(GameObjectPoolThreads, ReleasingAnIdleInstanceAgainDoesNothing) {
  ASSERT_EQ(Register(Unit("Rock")), "");
  engine::GameObject* rock = pool_->Get(Unit("Rock"), nullptr);
  pool_->Release(rock);
  log_->Clear();
  pool_->Release(rock);
  EXPECT_EQ(log_->Count("GameObjectPool:Release warning!obj is already in its pool!obj=Rock"), 1);
  EXPECT_EQ(pool_->FindPool(Unit("Rock"))->IdleCount(), 1);
  engine::GameObject* a = pool_->Get(Unit("Rock"), nullptr);
  engine::GameObject* b = pool_->Get(Unit("Rock"), nullptr);
  EXPECT_EQ(a, rock);
  EXPECT_NE(b, rock) << "the second user gets its own instance";
  Frames(1);
  EXPECT_TRUE(rock->IsAlive());

  engine::GameObject* stranger = engine::GameObject::Create("Stranger");
  engine::Ref<engine::GameObject> gone(stranger);
  pool_->Release(stranger);
  pool_->Release(nullptr);
  Frames(1);
  EXPECT_FALSE(gone) << "an object no pool knows is destroyed";
}

// A template that fails (missing, or not a template) answers with the error text and null; the next
// request asks again, and succeeds once the cause has gone.
TEST_F(GameObjectPoolThreads, FailedTemplatesAnswerAndAreAskedForAgain) {
  EXPECT_EQ(Register(Unit("Nobody")), "PoolObj Loaded failed!AssetID=pools/units: Nobody");
  EXPECT_EQ(Register(Unit("notes")), "PoolObj Loaded is not GameObject!AssetID=pools/units: notes");
  EXPECT_EQ(GetLater(Unit("Nobody")), nullptr);
  EXPECT_EQ(pool_->FindPool(Unit("Nobody"))->RefCount(), 1) << "the get gave its count back";

  server_.SetFault("remote/units", kestra_test::BundleServer::Fault::NotFound);
  EXPECT_EQ(GetLater(Remote()), nullptr);
  EXPECT_EQ(pool_->FindPool(Remote()), nullptr) << "a failed pool nobody registered ends";
  EXPECT_EQ(Register(Remote()), "PoolObj Loaded failed!AssetID=remote/units: Runner");
  server_.SetFault("remote/units", kestra_test::BundleServer::Fault::None);
  Seconds(31);  // the bundle manager forgets its failed bundle after its release time
  EXPECT_EQ(Register(Remote()), "") << "the failed pool loads again";
  EXPECT_EQ(pool_->FindPool(Remote())->RefCount(), 2);
  engine::GameObject* runner = GetLater(Remote());
  ASSERT_NE(runner, nullptr);
  EXPECT_EQ(runner->name(), "Runner");
}

// A pool that ends while waits still await its template ends them (the registration with an error, the get
// with null) and no count goes below 0; the pool component going away ends its waits the same way.
TEST_F(GameObjectPoolThreads, EndedPoolsEndTheirWaits) {
  std::string error = "unset";
  pool_->RegisterPool(Remote(), false, [&](const std::string& e) { error = e; });
  pool_->UnregisterPool(Remote());  // no strategy before the template: ends at once
  EXPECT_EQ(pool_->FindPool(Remote()), nullptr);
  Frames(1);
  EXPECT_EQ(error, "PoolObj ended before its template loaded!AssetID=remote/units: Runner");

  // A get holds a count while it waits; an unregistration that takes the count to 0 ends the pool, and the
  // get ends with null without giving back a count that went with the pool.
  bool answered = false;
  engine::GameObject* waited = engine::GameObject::Create("marker");
  pool_->Get(Remote(), [&](engine::GameObject* o) {
    answered = true;
    waited = o;
  }, false);
  auto ending = pool_->FindPool(Remote())->shared_from_this();
  pool_->UnregisterPool(Remote());
  EXPECT_EQ(pool_->FindPool(Remote()), nullptr);
  Frames(1);
  EXPECT_TRUE(answered);
  EXPECT_EQ(waited, nullptr);
  EXPECT_EQ(ending->RefCount(), 0);
  EXPECT_EQ(pool_->WaitCount(), 0u);

  ASSERT_EQ(Register(Unit("Orc")), "");
  auto* orcs = pool_->FindPool(Unit("Orc"));
  pool_->UnregisterPool(Unit("Orc"));
  log_->Clear();
  pool_->UnregisterPool(Unit("Orc"));
  EXPECT_EQ(orcs->RefCount(), 0) << "an extra unregistration does not go below 0";
  EXPECT_EQ(log_->Count("pool has no registration"), 1);

  bool called = false;
  engine::GameObject* got = engine::GameObject::Create("marker");
  std::string created = "unset";
  pool_->Get(Remote(), [&](engine::GameObject* o) {
    called = true;
    got = o;
  }, false);
  pool_->RegisterPool(Remote(), false, [&](const std::string& e) { created = e; });
  auto held = pool_->FindPool(Remote())->shared_from_this();
  engine::Object::DestroyImmediate(pool_->gameObject());
  EXPECT_TRUE(called);
  EXPECT_EQ(got, nullptr);
  EXPECT_EQ(created, "PoolObj ended before its template loaded!AssetID=remote/units: Runner");
  EXPECT_EQ(held->RefCount(), 0);
  EXPECT_EQ(GameObjectPool::Singleton(), nullptr);
  ASSERT_TRUE(RunUntil([&] { return Kestra::AssetManager::ABCount() > 0 && server_.Count("remote/units") > 0; }));
  Frames(20);
  EXPECT_FALSE(held->IsLoaded()) << "a template arriving after the pool ended is ignored";
}

}  // namespace

namespace {

// Idle instances destroyed elsewhere count for nothing: not in the idle count, not against the bound at
// return (a live instance is cached in their place), and not against cacheMinCount in the sweep (which
// would destroy a live instance while fewer than cacheMinCount live ones are idle).
TEST_F(GameObjectPoolThreads, DestroyedIdleInstancesDoNotCount) {
  ASSERT_EQ(Register(Unit("Rock")), "");
  const Strategy bounded{0, 2, 30}, swept{10, 2, 30};
  pool_->SetPoolStrategy(Unit("Rock"), &bounded);
  auto* rocks = pool_->FindPool(Unit("Rock"));
  std::vector<engine::GameObject*> out;
  for (int i = 0; i < 3; ++i) out.push_back(pool_->Get(Unit("Rock"), nullptr));
  pool_->Release(out[0]);
  pool_->Release(out[1]);
  engine::Object::DestroyImmediate(out[0]);
  EXPECT_EQ(rocks->IdleCount(), 1);
  engine::Ref<engine::GameObject> third(out[2]);
  pool_->Release(out[2]);
  Frames(1);
  EXPECT_TRUE(third) << "cached: only one live instance was idle";
  EXPECT_EQ(rocks->IdleCount(), 2);

  // Three idle, the oldest destroyed: two live ones remain, which is cacheMinCount, so the sweep keeps both.
  pool_->SetPoolStrategy(Unit("Rock"), &swept);
  engine::GameObject* extra = pool_->Get(Unit("Rock"), nullptr);
  engine::GameObject* another = pool_->Get(Unit("Rock"), nullptr);
  engine::GameObject* newest = pool_->Get(Unit("Rock"), nullptr);
  for (auto* o : {extra, another, newest}) pool_->Release(o);
  ASSERT_EQ(rocks->IdleCount(), 3);
  engine::Object::DestroyImmediate(extra);
  auto live = Refs({another, newest});
  Seconds(10.5);
  EXPECT_EQ(rocks->IdleCount(), 2);
  EXPECT_EQ(Alive(live), 2) << "the sweep destroyed a live instance";
}

// The stale-entry sweep over a large lookup goes on over several frames, a bounded share of the lookup
// each, and still removes every entry whose instance was destroyed elsewhere.
TEST_F(GameObjectPoolThreads, StaleEntrySweepIsSpreadOverFrames) {
  engine::GameObject* tpl = engine::GameObject::Create("Pebble");
  pool_->RegisterPool(tpl);
  std::vector<engine::GameObject*> out;
  for (int i = 0; i < 20000; ++i) out.push_back(pool_->Get(tpl, nullptr));
  for (auto* o : out) pool_->Release(o);
  for (std::size_t i = 0; i < out.size(); i += 2) engine::Object::Destroy(out[i]);
  Frames(1);
  ASSERT_EQ(pool_->m_LookUp.size(), 20000u);
  ASSERT_GT(pool_->m_LookUp.bucket_count(), GameObjectPool::kTrashBucketsPerFrame * 2);
  pool_->recycleTrash();
  EXPECT_TRUE(pool_->IsRecyclingTrash()) << "the first slice does not cover the lookup";
  EXPECT_GT(pool_->m_LookUp.size(), 10000u);
  int frames = 0;
  while (pool_->IsRecyclingTrash() && frames < 1000) {
    Frames(1);
    ++frames;
  }
  EXPECT_GT(frames, 1);
  EXPECT_FALSE(pool_->IsRecyclingTrash());
  EXPECT_EQ(pool_->m_LookUp.size(), 10000u);
  EXPECT_EQ(pool_->FindPool(tpl)->IdleCount(), 10000);
}

}  // namespace
