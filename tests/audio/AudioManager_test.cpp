/*
 * Drives the game's audio manager at three levels: music and effects from items made in code, the
 * listener list behind its switches, and requests by path or identity that load from packaged
 * bundles. Playing an item directly takes effect within the call, whereas a bundle request
 * finishes some frames later and may by then be outdated or switched off. The tests therefore hold
 * on to the returned players, step frames, and then check both what sounds and what was left
 * alone. The scriptable pool is shared by the whole process, so the bundle fixture empties it on
 * both sides of a test.
 */
#include "audio/AudioManager.h"

#include <gtest/gtest.h>

#include <thread>

#include "AudioWorld.h"
#include "assets/ResourceManager.h"
#include "assets/SpritePool.h"
#include "support/AssetWorld.h"

namespace {

using Kestra::AssetID;
using Kestra::AudioItem;
using Kestra::AudioPlayMode;
using Velk::AudioManager;

// Music and effects without bundles: items made in code.
class GameAudioTest : public kestra_test::AudioWorld {
 protected:
  void SetUp() override {
    AudioWorld::SetUp();
    manager_ = engine::GameObject::Create("AudioManager")->AddComponent<AudioManager>();
  }
  // Belongs to its game object, so it must not be used once that object is destroyed.
  AudioManager* manager_ = nullptr;
};

TEST_F(GameAudioTest, MusicByItemReplacesTheCurrentMusic) {
  AudioItem* town = Item(AudioPlayMode::SequenceLoop, 1, 10, "Town");
  AudioItem* battle = Item(AudioPlayMode::SequenceLoop, 1, 10, "Battle");
  manager_->PlayBg(town);
  auto first = manager_->BgPlayer();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->ToString(), "Town");
  manager_->PlayBg(battle);
  EXPECT_EQ(manager_->BgPlayer()->ToString(), "Battle");
  // Each accepted request moves the index on by one: Town made it 1, Battle 2. Loads that finish
  // later are judged against it.
  EXPECT_EQ(manager_->BgLoadIndex(), 2);
  Frames(1);
  EXPECT_FALSE(first->IsPlaying());
  EXPECT_TRUE(manager_->BgPlayer()->IsPlaying());

  manager_->SetBgFlag(false);
  EXPECT_EQ(manager_->BgPlayer(), nullptr);
  manager_->PlayBg(town);
  EXPECT_EQ(manager_->BgPlayer(), nullptr) << "the switch is off";
  manager_->SetBgFlag(true);
  EXPECT_EQ(manager_->BgPlayer(), nullptr) << "switching on brings no music back";
  // Switching off, the refused request and switching on together move the index by just one step,
  // from 2 to 3.
  EXPECT_EQ(manager_->BgLoadIndex(), 3);
}

// The manager's destroy ends its music.
TEST_F(GameAudioTest, DestroyStopsTheMusic) {
  manager_->PlayBg(Item(AudioPlayMode::SequenceLoop, 1, 10, "Town"));
  auto music = manager_->BgPlayer();
  // Makes sure the manager is destroyed while a listener is still registered.
  manager_->OnEffectFlagChange().Add([](bool) {});
  Frames(1);
  ASSERT_TRUE(music->IsPlaying());
  engine::Object::DestroyImmediate(manager_->gameObject());
  EXPECT_EQ(AudioManager::Singleton(), nullptr);
  Frames(1);
  EXPECT_FALSE(music->IsPlaying());
}

TEST_F(GameAudioTest, EffectsFollowTheEffectSwitch) {
  AudioItem* hit = Item(AudioPlayMode::SequencePick, 1, 10, "Hit");
  engine::GameObject* hero = engine::GameObject::Create("Hero");
  hero->transform()->set_position({2, 0, 0});
  auto origin = manager_->PlayEffect(hit);
  // The three forms differ in where the sound sits: the first has no place given, this one a fixed
  // point, and the next the position of an object.
  auto placed = manager_->PlayEffect(hit, engine::Vector3{0, 0, 7});
  auto attached = Velk::AudioManagerFunction::PlayTransEffectByAudioItemWithPlayer(hit, hero);
  for (auto& p : {origin, placed, attached}) {
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->IsPlaying());
  }
  Frames(1);
  EXPECT_EQ(SourceOf(placed->audioPlayer)->transform()->position(), (engine::Vector3{0, 0, 7}));
  EXPECT_EQ(SourceOf(attached->audioPlayer)->transform()->position(), (engine::Vector3{2, 0, 0}));
  placed->Stop();
  Frames(1);
  EXPECT_FALSE(placed->IsPlaying());
  EXPECT_TRUE(origin->IsPlaying()) << "only that one stopped";

  Velk::AudioManagerFunction::SetEffectFlag(0);
  EXPECT_FALSE(manager_->EffectFlag());
  // A switched-off effect gives null, unlike one refused by its item's limit further down, which
  // gives a handle that can be used. Callers have to expect both.
  EXPECT_EQ(manager_->PlayEffect(hit), nullptr);
  EXPECT_EQ(manager_->PlayEffect(hit, hero->transform()), nullptr);
  EXPECT_TRUE(origin->IsPlaying()) << "switching off stops nothing that sounds";
  // Refused by its gate, an effect still gives a handle, over the do-nothing player.
  manager_->SetEffectFlag(true);
  // Two earlier effects of this item still sound, so a limit of 1 is already used up and the next
  // request is refused.
  hit->maxCount = 1;
  auto refused = manager_->PlayEffect(hit);
  ASSERT_NE(refused, nullptr);
  EXPECT_FALSE(refused->IsPlaying());
  EXPECT_EQ(refused->WaitFinish(), nullptr);
}

// The effect switch raises its event on every set, changed or not; the music switch raises none.
TEST_F(GameAudioTest, SwitchListenersHearEverySet) {
  std::vector<bool> a, b, bg;
  const int ida = manager_->OnEffectFlagChange().Add([&](bool v) { a.push_back(v); });
  manager_->OnEffectFlagChange().Add([&](bool v) { b.push_back(v); });
  manager_->OnBgFlagChange().Add([&](bool v) { bg.push_back(v); });
  manager_->SetEffectFlag(true);
  manager_->SetEffectFlag(true);
  manager_->OnEffectFlagChange().Remove(ida);
  // An id that was never handed out is ignored and removes nobody else.
  manager_->OnEffectFlagChange().Remove(12345);
  manager_->SetEffectFlag(false);
  manager_->SetBgFlag(false);
  // The first listener was removed before the third set, so it has two entries where the second
  // one has three.
  EXPECT_EQ(a, (std::vector<bool>{true, true}));
  EXPECT_EQ(b, (std::vector<bool>{true, true, false}));
  EXPECT_TRUE(bg.empty());
  EXPECT_EQ(manager_->OnEffectFlagChange().Count(), 1u);
}

// Adding and removing from many threads at once loses no listener and keeps no removed one.
TEST(FlagListenerThreads, ConcurrentAddAndRemove) {
  Velk::FlagListener event;
  constexpr int kThreads = 4, kEach = 300;
  std::vector<std::thread> threads;
  std::atomic<int> calls{0};
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      std::vector<int> ids;
      // Each thread removes only ids it was given itself. If two threads ever got the same id, one
      // would remove the other's listener and the count below would be wrong.
      for (int i = 0; i < kEach; ++i) ids.push_back(event.Add([&](bool) { ++calls; }));
      for (int i = 0; i < kEach; i += 2) event.Remove(ids[static_cast<size_t>(i)]);
    });
  for (auto& t : threads) t.join();
  // 4 threads add 300 each, 1200 in all, and each removes the 150 at even positions, which leaves
  // 600. Invoke must then make exactly 600 calls.
  EXPECT_EQ(event.Count(), static_cast<size_t>(kThreads * kEach / 2));
  event.Invoke(true);
  EXPECT_EQ(calls.load(), kThreads * kEach / 2);
  event.Clear();
  EXPECT_FALSE(event.HasListeners());
}

// Music and effects by path and identity from packaged bundles, through the resource manager and the
// scriptable pool.
class GameAudioBundleThreads : public kestra_test::AssetWorld {
 protected:
  std::string BuildFile() const override { return std::string(KESTRA_TEST_DATA) + "/audio/build.json"; }
  void SetUp() override {
    AssetWorld::SetUp();
    // Entries left by an earlier test would answer a load without going to the bundles, so the
    // pool is emptied before the start.
    Kestra::ScriptablePool::Instance().Reset();
    Boot();
    engine::GameObject::Create("ResourceManager")->AddComponent<Velk::ResourceManager>();
    manager_ = engine::GameObject::Create("AudioManager")->AddComponent<AudioManager>();
  }
  void TearDown() override {
    Kestra::ScriptablePool::Instance().Reset();
    AssetWorld::TearDown();
  }
  bool LoadsDone() {
    Velk::ResourceManager* r = Velk::ResourceManager::Singleton();
    // The count reaches 0 before everything that follows from a load need have happened, so two
    // more frames are run. If the wait fails they are skipped and the result is false; otherwise
    // the comma expression makes it true.
    return RunUntil([&] { return r->m_NormalLoadingCount == 0; }) && (Frames(2), true);
  }
  AudioManager* manager_ = nullptr;
};

// A later request supersedes one still loading: by path the stale completion is dropped silently, by
// identity it is logged with the stale identity.
TEST_F(GameAudioBundleThreads, TheLatestMusicRequestWins) {
  manager_->PlayBg(std::string("audio/music/Town"));
  manager_->PlayBg(std::string("audio/music/Battle"));
  ASSERT_TRUE(LoadsDone());
  ASSERT_NE(manager_->BgPlayer(), nullptr);
  EXPECT_EQ(manager_->BgPlayer()->ToString(), "Battle");
  EXPECT_TRUE(manager_->BgPlayer()->IsPlaying()) << "its clip loops";
  EXPECT_EQ(Kestra::AudioManager::Instance()->ActivePlayerCount(), 1u) << "the stale load started nothing";
  EXPECT_FALSE(log_->Contains("load index error"));

  manager_->PlayBg(AssetID("audio/music/town", "Town"));
  manager_->PlayBg(AssetID("audio/music/battle", "Battle"));
  // The first and last requests name the same identity, yet the first still counts as outdated:
  // the load index decides, not the name. That is why one message is expected for Town as well as
  // one for Battle.
  manager_->PlayBg(AssetID("audio/music/town", "Town"));
  ASSERT_TRUE(LoadsDone());
  EXPECT_EQ(manager_->BgPlayer()->ToString(), "Town");
  EXPECT_TRUE(manager_->BgPlayer()->IsPlaying());
  EXPECT_EQ(log_->Count("load index error!!in audiomanager====audio/music/town: Town"), 1);
  EXPECT_EQ(log_->Count("load index error!!in audiomanager====audio/music/battle: Battle"), 1);
}

TEST_F(GameAudioBundleThreads, MusicSwitchedOffWhileLoadingPlaysNothing) {
  manager_->PlayBg(AssetID("audio/music/town", "Town"));
  auto old = manager_->BgPlayer();
  // The load is still under way here, so its completion finds the switch off and must not start
  // the music.
  manager_->SetBgFlag(false);
  ASSERT_TRUE(LoadsDone());
  EXPECT_EQ(manager_->BgPlayer(), nullptr);
  manager_->SetBgFlag(true);
  Frames(2);
  EXPECT_EQ(manager_->BgPlayer(), nullptr);
  // A missing asset and an object that is no audio item play nothing either.
  manager_->PlayBg(AssetID("audio/sfx", "NotASound"));
  manager_->PlayBg(std::string("audio/music/Nowhere"));
  ASSERT_TRUE(LoadsDone());
  EXPECT_EQ(manager_->BgPlayer(), nullptr);
}

// Effects by identity load through the scriptable pool, play once, and free the identity; an identity that
// is no audio item plays nothing and is freed as well.
TEST_F(GameAudioBundleThreads, EffectsByIdentityLoadPlayAndFree) {
  manager_->PlayEffect(AssetID("audio/sfx", "Hit"), engine::Vector3{1, 0, 0});
  manager_->PlayEffect(AssetID("audio/sfx", "NotASound"));
  Kestra::AudioManager* framework = Kestra::AudioManager::Instance();
  ASSERT_TRUE(RunUntil([&] {
    auto* hit = Kestra::ScriptablePool::Instance().Find(AssetID("audio/sfx", "Hit"));
    auto* other = Kestra::ScriptablePool::Instance().Find(AssetID("audio/sfx", "NotASound"));
    // The entries do not exist at first, hence the null checks. A count back at 0 means that the
    // load was requested and its identity freed again; the entry itself stays in the pool, so it
    // can still be looked up below.
    return hit && other && hit->ReferenceCount() == 0 && other->ReferenceCount() == 0;
  }));
  auto* hit = dynamic_cast<AudioItem*>(Kestra::ScriptablePool::Instance().Find(AssetID("audio/sfx", "Hit"))->GetObject());
  ASSERT_NE(hit, nullptr);
  ASSERT_EQ(hit->subItems.size(), 1u);
  EXPECT_FLOAT_EQ(hit->subItems[0].pitch, 1.5f) << "read from the asset";
  EXPECT_FLOAT_EQ(hit->subItems[0].volume, 1) << "a field left out keeps its default";
  EXPECT_EQ(hit->maxCount, 4);
  EXPECT_GE(hit->lastPlayTime, 0) << "it was started";
  Frames(2);
  // The object that is no audio item never took a source, so only the one used by "Hit" is in the
  // pool.
  EXPECT_EQ(framework->SourcePool()->FreeCount(), 1u) << "one source taken and given back";
  manager_->SetEffectFlag(false);
  manager_->PlayEffect(AssetID("audio/sfx", "Hit"));
  Frames(3);
  // A load would have raised the count, as it did for the first request.
  EXPECT_EQ(Kestra::ScriptablePool::Instance().Find(AssetID("audio/sfx", "Hit"))->ReferenceCount(), 0)
      << "no load while the switch is off";
}

}  // namespace
