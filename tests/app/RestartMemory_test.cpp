// What a run holds over restarts of the boot's script game and over repeated loads of an asset that is
// loaded already: live heap allocations, counted by this program's replaced operators new and delete, and
// live engine objects, and the live bytes. After the first restart (or load), which fills caches that last for the process,
// neither may grow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameBootWorld.h"
#include "app/GameManager.h"
#include "assets/AssetManager.h"
#include "assets/ResourceManager.h"
#include "core/Diagnostics.h"
#include "engine/assets/AssetBundle.h"
#include "engine/core/Object.h"

#include "bench/AllocationHooks.h"

namespace {

struct Held {
  long long allocations;
  long long bytes;
  long long objects;
};

Held Now() { return Held{bench_alloc::liveAllocations.load(), bench_alloc::liveBytes.load(), engine::Object::LiveCount()}; }

class RestartMemoryTest : public kestra_test::GameBootWorld {
 protected:
  // A restart through the game manager, and frames until main ran again and the old managers are gone.
  void Restart() {
    Velk::GameManager* gm = Velk::GameManager::Singleton();
    ASSERT_NE(gm, nullptr);
    log_->Clear();
    gm->Restart();
    ASSERT_TRUE(MainRan());
    Frames(3);
    // The logs kept on purpose (a bounded list each) would hide what the run itself holds.
    log_->Clear();
    if (auto* overlay = Kestra::DiagnosticsSystem::Instance()) overlay->console.Clear();
  }
};

TEST_F(RestartMemoryTest, RestartsHoldNothingMoreAfterTheFirst) {
  eng().scenes().LoadNow("Boot", engine::LoadSceneMode::Single);
  ASSERT_TRUE(MainRan());
  constexpr int kRestarts = 50;
  // Reserved ahead: this list grows a record each restart and is counted too, so its doublings would read
  // as growth of the run.
  std::vector<Held> after;
  after.reserve(kRestarts);
  for (int run = 0; run < kRestarts; ++run) {
    ASSERT_NO_FATAL_FAILURE(Restart());
    after.push_back(Now());
  }
  std::string seen;
  for (const Held& h : after)
    seen += std::to_string(h.allocations) + "/" + std::to_string(h.bytes) + "/" + std::to_string(h.objects) + " ";
  // From the second restart on: in the first two the frame's GUI record lists (two, swapped each frame,
  // reused) reach the size of the overlay's longest frame and keep it.
  for (std::size_t i = 2; i < after.size(); ++i) {
    EXPECT_LE(after[i].allocations, after[1].allocations) << "restart " << i + 1 << "; allocations/bytes/objects: " << seen;
    EXPECT_LE(after[i].bytes, after[1].bytes) << "restart " << i + 1 << "; allocations/bytes/objects: " << seen;
    EXPECT_LE(after[i].objects, after[1].objects) << "restart " << i + 1 << "; allocations/bytes/objects: " << seen;
  }
}

// Loads of an asset that is loaded already, synchronous and asynchronous, through the asset manager and the
// resource manager, with the bundle held by nobody else (each load takes its count to 0 and back, which
// restarts the bundle's release countdown): after the first, they hold nothing more.
class RepeatedLoadMemoryTest : public kestra_test::AssetWorld {};

TEST_F(RepeatedLoadMemoryTest, LoadingALoadedAssetHoldsNothingMore) {
  Boot();
  ASSERT_NE(Kestra::AssetManager::LoadBundleSync("chars/hero"), nullptr);
  Kestra::AssetManager::UnloadAsseBundle("chars/hero");
  engine::GameObject* go = engine::GameObject::Create("ResourceManager");
  auto* rm = go->AddComponent<Velk::ResourceManager>();
  engine::Object* hero = Kestra::AssetManager::LoadObjectSync("chars/hero", "Hero");
  ASSERT_NE(hero, nullptr);
  Frames(1);
  log_->Clear();

  const Held before = Now();
  for (int i = 0; i < 10000; ++i) ASSERT_EQ(Kestra::AssetManager::LoadObjectSync("chars/hero", "Hero"), hero);
  for (int i = 0; i < 10000; ++i) ASSERT_EQ(rm->LoadObjectSync("chars/hero", "Hero"), hero);
  const Held sync = Now();
  EXPECT_EQ(sync.allocations, before.allocations) << "synchronous loads";
  EXPECT_EQ(sync.bytes, before.bytes) << "synchronous loads";
  EXPECT_EQ(sync.objects, before.objects) << "synchronous loads";

  // Asynchronous loads in rounds of 100, each round run until every callback came.
  auto round = [&] {
    int done = 0;
    for (int i = 0; i < 100; ++i)
      Kestra::AssetManager::LoadObject("chars/hero", "Hero", nullptr, [&](engine::Object* obj, const std::string& error) {
        EXPECT_EQ(obj, hero);
        EXPECT_EQ(error, "");
        ++done;
      });
    EXPECT_TRUE(RunUntil([&] { return done == 100; }));
    Frames(1);
  };
  round();
  const Held firstRound = Now();
  for (int i = 0; i < 20; ++i) round();
  EXPECT_LE(Now().allocations, firstRound.allocations) << "asynchronous loads";
  EXPECT_LE(Now().bytes, firstRound.bytes) << "asynchronous loads";
  EXPECT_EQ(Now().objects, firstRound.objects) << "asynchronous loads";
  engine::Object::DestroyImmediate(go);
}

}  // namespace
