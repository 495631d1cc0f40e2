#include "assets/SpritePool.h"

#include <gtest/gtest.h>

#include "PoolWorld.h"
#include "assets/AssetManager.h"

namespace kestra_test {
KESTRA_REGISTER_TYPE(PoolConfig, "Tests.PoolConfig", "ScriptableObject") { type.Field("level", &PoolConfig::level); }
}  // namespace kestra_test

namespace {

using Kestra::ScriptablePool;
using Kestra::SpritePool;

class SpritePoolThreads : public kestra_test::PoolWorld {};

// Two loads of one sprite give the same sprite from one asset load; frees count down, past 0 too, and
// change nothing else; an identity never loaded is not affected by a free.
TEST_F(SpritePoolThreads, SharedByIdentityWithCounts) {
  auto first = SpritePool::Instance().Load(Unit("Icon"));
  auto second = SpritePool::Instance().Load(Unit("Icon"));
  EXPECT_EQ(Kestra::AssetManager::PendingCount(), 1u) << "one asset load";
  ASSERT_TRUE(Wait(first));
  ASSERT_TRUE(Wait(second));
  ASSERT_NE(first->LoadedObject(), nullptr);
  EXPECT_EQ(first->LoadedObject(), second->LoadedObject());
  EXPECT_EQ(first->LoadedObject()->texture->width(), 2);
  Kestra::SpriteCacheEntry* entry = SpritePool::Instance().Find(Unit("Icon"));
  EXPECT_EQ(entry->GetRefCount(), 2);

  engine::Sprite* viaCallback = nullptr;
  SpritePool::Instance().Load(Unit("Icon"), [&](engine::Sprite* s) { viaCallback = s; });
  ASSERT_TRUE(RunUntil([&] { return viaCallback != nullptr; }));
  EXPECT_EQ(viaCallback, first->LoadedObject());

  SpritePool::Instance().Free(Unit("Never"));
  EXPECT_EQ(SpritePool::Instance().Find(Unit("Never")), nullptr);
  for (int i = 0; i < 5; ++i) SpritePool::Instance().Free(Unit("Icon"));
  EXPECT_EQ(entry->GetRefCount(), -2);
  EXPECT_EQ(entry->GetSprite(), first->LoadedObject()) << "the counts act on nothing";
}

// A scriptable object loads as its own subtype and is shared the same way.
TEST_F(SpritePoolThreads, ScriptableObjectsLoadAsTheirType) {
  auto wait = ScriptablePool::Instance().Load(Unit("Config"));
  ASSERT_TRUE(Wait(wait));
  EXPECT_EQ(wait->Error(), "");
  auto* config = dynamic_cast<kestra_test::PoolConfig*>(wait->LoadedObject());
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(config->level, 7);
  engine::ScriptableObject* viaCallback = nullptr;
  ScriptablePool::Instance().Load(Unit("Config"), [&](engine::ScriptableObject* o) { viaCallback = o; });
  ASSERT_TRUE(RunUntil([&] { return viaCallback != nullptr; }));
  EXPECT_EQ(viaCallback, config);
  EXPECT_EQ(ScriptablePool::Instance().Find(Unit("Config"))->ReferenceCount(), 2);
  EXPECT_TRUE(ScriptablePool::Instance().Find(Unit("Config"))->HasLoaded());
}

// A missing asset or one of another type ends the waits of both pools with an error and null (the callback
// forms pass null) instead of waiting for ever, and the next load of that identity tries again.
TEST_F(SpritePoolThreads, FailedLoadsEndTheirWaitsAndLoadAgain) {
  for (const char* name : {"Nobody", "notes", "Config"}) {
    SCOPED_TRACE(name);
    const std::string expected = std::string("Load asset bundle pools/units:") + name + " failed.";
    auto sprite = SpritePool::Instance().Load(Unit(name));
    ASSERT_TRUE(Wait(sprite));
    EXPECT_EQ(sprite->LoadedObject(), nullptr);
    EXPECT_EQ(sprite->Error(), expected);
    bool called = false;
    engine::Sprite* got = nullptr;
    SpritePool::Instance().Load(Unit(name), [&](engine::Sprite* s) {
      called = true;
      got = s;
    });
    EXPECT_TRUE(SpritePool::Instance().Find(Unit(name))->IsLoading()) << "loads again";
    ASSERT_TRUE(RunUntil([&] { return called; }));
    EXPECT_EQ(got, nullptr);
  }
  for (const char* name : {"Nobody", "Icon"}) {
    SCOPED_TRACE(name);
    auto wait = ScriptablePool::Instance().Load(Unit(name));
    ASSERT_TRUE(Wait(wait));
    EXPECT_EQ(wait->LoadedObject(), nullptr);
    EXPECT_EQ(wait->Error(), std::string("Load asset bundle pools/units:") + name + " failed.");
    Kestra::ScriptableCache* cache = ScriptablePool::Instance().Find(Unit(name));
    EXPECT_TRUE(cache->HasLoaded());
    EXPECT_EQ(cache->Error(), wait->Error());
    bool called = false;
    ScriptablePool::Instance().Load(Unit(name), [&](engine::ScriptableObject* o) { called = o == nullptr; });
    EXPECT_TRUE(cache->IsLoading()) << "loads again";
    ASSERT_TRUE(RunUntil([&] { return called; }));
  }
}

}  // namespace
