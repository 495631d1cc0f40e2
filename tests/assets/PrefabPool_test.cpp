#include "assets/PrefabPool.h"

#include <gtest/gtest.h>

#include "PoolWorld.h"
#include "assets/AssetManager.h"
#include "support/LogItemCapture.h"

namespace {

using Kestra::PrefabPool;

class PrefabPoolThreads : public kestra_test::PoolWorld {
 protected:
  PrefabPool& pool() { return PrefabPool::Instance(); }
};

// Two loads of one identity share one entry and one asset load; once both are freed the entry is dropped by
// the first sweep more than prefabReleaseAfterFree (120 s) later. A template without PoolStrategy stays.
TEST_F(PrefabPoolThreads, SharedByIdentityAndDroppedAfterItsDelay) {
  auto first = pool().Load(Unit("Gem"));
  auto second = pool().Load(Unit("Gem"));
  EXPECT_EQ(Kestra::AssetManager::PendingCount(), 1u) << "one asset load";
  ASSERT_TRUE(Wait(first));
  ASSERT_TRUE(Wait(second));
  ASSERT_NE(first->LoadedObject(), nullptr);
  EXPECT_EQ(first->LoadedObject(), second->LoadedObject());
  EXPECT_EQ(first->LoadedObject()->name(), "Gem");
  EXPECT_EQ(first->Error(), "");
  Kestra::PrefabCacheEntry* gem = pool().Find(Unit("Gem"));
  ASSERT_NE(gem, nullptr);
  EXPECT_EQ(gem->GetRefCount(), 2);
  ASSERT_NE(gem->GetStrategy(), nullptr);
  EXPECT_EQ(gem->GetStrategy()->PrefabReleaseAfterFree(), 120.0f);
  EXPECT_EQ(gem->GetLastFreeTime(), -1.0f);

  ASSERT_TRUE(Wait(pool().Load(Unit("Crate"))));
  pool().Free(Unit("Crate"));
  pool().Free(Unit("Gem"));
  EXPECT_EQ(gem->GetLastFreeTime(), -1.0f) << "noted only when the last reference goes";
  pool().Free(Unit("Gem"));
  EXPECT_EQ(gem->GetRefCount(), 0);
  EXPECT_NEAR(gem->GetLastFreeTime(), engine::Time::realtimeSinceStartup(), 1e-3);
  pool().Free(Unit("Unknown"));  // nothing

  Seconds(115);
  EXPECT_NE(pool().Find(Unit("Gem")), nullptr);
  Seconds(15);
  EXPECT_EQ(pool().Find(Unit("Gem")), nullptr);
  EXPECT_NE(pool().Find(Unit("Crate")), nullptr) << "no strategy: never dropped";

  auto again = pool().Load(Unit("Gem"));
  EXPECT_TRUE(pool().Find(Unit("Gem"))->IsLoading()) << "a later load makes a new entry";
  ASSERT_TRUE(Wait(again));
  ASSERT_NE(again->LoadedObject(), nullptr);
  EXPECT_EQ(again->LoadedObject()->name(), "Gem");
}

// A missing template or an asset of another type ends the wait with the asset manager's error; the
// callback form logs it and passes null; the next load of the identity tries again.
TEST_F(PrefabPoolThreads, FailedLoadsEndWithTheErrorAndLoadAgainLater) {
  kestra_test::ScopedLogItemCapture items;
  for (const char* name : {"Nobody", "notes"}) {
    SCOPED_TRACE(name);
    const std::string expected = std::string("Load asset bundle pools/units:") + name + " failed.";
    auto wait = pool().Load(Unit(name));
    ASSERT_TRUE(Wait(wait));
    EXPECT_EQ(wait->Error(), expected);
    EXPECT_EQ(wait->LoadedObject(), nullptr);

    bool called = false;
    engine::GameObject* got = engine::GameObject::Create("marker");
    pool().Load(Unit(name), [&](engine::GameObject* go) {
      called = true;
      got = go;
    });
    EXPECT_TRUE(pool().Find(Unit(name))->IsLoading()) << "the failed entry loads again";
    ASSERT_TRUE(RunUntil([&] { return called; }));
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(items->Count("PrefabPool", Kestra::LogSeverity::Error, expected), 1);
    EXPECT_EQ(pool().Find(Unit(name))->GetRefCount(), 2);
  }
}

}  // namespace
