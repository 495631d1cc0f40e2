#include "audio/KestraAudioManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "AudioWorld.h"
#include "engine/core/GameObject.h"

namespace {

using Kestra::AudioItem;
using Kestra::AudioManager;
using Kestra::AudioPlayMode;
using Kestra::IAudioPlayer;
using Player = std::shared_ptr<IAudioPlayer>;

class AudioManagerTest : public kestra_test::AudioWorld {
 protected:
  // The variant of each of n starts, each player stopped and released before the next start.
  std::vector<int> Picks(AudioItem* item, int n) {
    std::vector<int> out;
    for (int i = 0; i < n; ++i) {
      Player p = AudioManager::Play(item);
      out.push_back(VariantOf(p));
      p->Stop();
      Frames(1);
    }
    return out;
  }
};

// Each play mode over its variants, across starts; the picks are shared by every user of the item.
TEST_F(AudioManagerTest, PlayModesPickTheirVariants) {
  struct Case {
    const char* name;
    AudioPlayMode mode;
    std::vector<float> weights;
    int starts;
    std::function<void(const std::vector<int>&)> check;
  };
  const std::vector<Case> cases = {
      {"sequence pick goes round", AudioPlayMode::SequencePick, {0, 0, 0}, 7,
       [](const std::vector<int>& v) { EXPECT_EQ(v, (std::vector<int>{0, 1, 2, 0, 1, 2, 0})); }},
      {"shuffle pick plays each once per pass", AudioPlayMode::ShufflePick, {0, 0, 0, 0}, 12,
       [](const std::vector<int>& v) {
         for (int pass = 0; pass < 3; ++pass) {
           std::set<int> seen(v.begin() + pass * 4, v.begin() + pass * 4 + 4);
           EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3})) << "pass " << pass;
         }
       }},
      {"random pick without weights is uniform", AudioPlayMode::RandomPick, {0, 0, 0}, 300,
       [](const std::vector<int>& v) {
         for (int k = 0; k < 3; ++k) EXPECT_GT(std::count(v.begin(), v.end(), k), 60) << "variant " << k;
       }},
      {"random pick never takes a weight of 0 before a weight", AudioPlayMode::RandomPick, {0, 1}, 100,
       [](const std::vector<int>& v) { EXPECT_EQ(std::count(v.begin(), v.end(), 1), 100); }},
      {"random pick by weight", AudioPlayMode::RandomPick, {3, 1}, 400,
       [](const std::vector<int>& v) {
         const auto first = std::count(v.begin(), v.end(), 0);
         EXPECT_GT(first, 250);
         EXPECT_LT(first, 350);
       }},
      {"sequence loop of one variant loops it", AudioPlayMode::SequenceLoop, {0}, 1,
       [](const std::vector<int>& v) { EXPECT_EQ(v, (std::vector<int>{0})); }},
      {"shuffle loop plays nothing", AudioPlayMode::ShuffleLoop, {0, 0}, 2,
       [](const std::vector<int>& v) { EXPECT_EQ(v, (std::vector<int>{-1, -1})); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AudioItem* item = Item(c.mode, static_cast<int>(c.weights.size()));
    for (size_t i = 0; i < c.weights.size(); ++i) item->subItems[i].weight = c.weights[i];
    c.check(Picks(item, c.starts));
    EXPECT_EQ(item->playingCount, 0) << "every player gave its count back";
  }
}

TEST_F(AudioManagerTest, SequenceLoopOfOneVariantLoopsOnTheSource) {
  AudioItem* item = Item(AudioPlayMode::SequenceLoop, 1, 0.5f);
  Player p = AudioManager::Play(item);
  ASSERT_NE(SourceOf(p), nullptr);
  EXPECT_TRUE(SourceOf(p)->loop());
  Seconds(2);
  EXPECT_TRUE(p->IsPlaying()) << "past the clip's end";
  EXPECT_EQ(p->ToString(), "Item");
}

// Two variants alternate; each fades out over its last fadeOutTime seconds, then the next one starts.
TEST_F(AudioManagerTest, SequenceLoopAlternatesWithFadeOutAtEachEnd) {
  AudioItem* item = Item(AudioPlayMode::SequenceLoop, 2, 1.0f);
  for (auto& s : item->subItems) s.fadeOutTime = 0.4f;
  Player p = AudioManager::Play(item);
  engine::AudioSource* source = SourceOf(p);
  ASSERT_NE(source, nullptr);
  EXPECT_FALSE(source->loop());
  std::vector<int> order;
  float lowest = 1;
  for (int i = 0; i < 45; ++i) {
    if (order.empty() || order.back() != VariantOf(p)) order.push_back(VariantOf(p));
    if (source->time() > 0.7f) lowest = std::min(lowest, source->volume());
    Frames(1);
  }
  EXPECT_EQ(order, (std::vector<int>{0, 1, 0, 1, 0}));
  EXPECT_LT(lowest, 0.5f) << "faded during the last 0.4 s";
  EXPECT_TRUE(p->IsPlaying());
  p->Stop();
  Seconds(1);
  EXPECT_FALSE(p->IsPlaying());
  EXPECT_EQ(item->playingCount, 0);
}

// An interval refuses starts until it passed (also right at start-up, as the item never played); maxCount
// refuses a start while as many players live, until one is released.
TEST_F(AudioManagerTest, IntervalAndMaxCountGateTheStarts) {
  AudioItem* timed = Item(AudioPlayMode::SequencePick, 1, 10, "Timed");
  timed->interval = 2;
  ASSERT_LT(engine::Time::realtimeSinceStartup(), 1.0f);
  EXPECT_FALSE(IsNull(AudioManager::Play(timed))) << "the first start at start-up";
  Seconds(0.5);
  EXPECT_TRUE(IsNull(AudioManager::Play(timed)));
  Seconds(0.4);
  EXPECT_TRUE(IsNull(AudioManager::Play(timed)));
  Seconds(1.1);
  EXPECT_FALSE(IsNull(AudioManager::Play(timed))) << "two seconds after the first";

  AudioItem* single = Item(AudioPlayMode::SequencePick, 2, 10, "Single");
  single->maxCount = 1;
  Player first = AudioManager::Play(single);
  EXPECT_FALSE(IsNull(first));
  EXPECT_EQ(single->playingCount, 1);
  EXPECT_TRUE(IsNull(AudioManager::Play(single)));
  first->Stop();
  EXPECT_TRUE(IsNull(AudioManager::Play(single))) << "stopped, not yet released";
  Frames(1);
  EXPECT_EQ(single->playingCount, 0);
  EXPECT_FALSE(IsNull(AudioManager::Play(single)));

  // A start that yields the do-nothing player holds no count, so it never blocks the item.
  AudioItem* nothing = Item(AudioPlayMode::ShuffleLoop, 2, 10, "Nothing");
  nothing->maxCount = 1;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(IsNull(AudioManager::Play(nothing)));
  EXPECT_EQ(nothing->playingCount, 0);
  EXPECT_GT(nothing->lastPlayTime, 0) << "it counts as started";
}

TEST_F(AudioManagerTest, ItemsWithoutVariantsOrMissingPlayNothing) {
  AudioItem* empty = Item(AudioPlayMode::SequencePick, 0);
  EXPECT_TRUE(IsNull(AudioManager::Play(empty)));
  EXPECT_TRUE(IsNull(AudioManager::Play(nullptr)));
  EXPECT_TRUE(log_->Contains("the audio item is missing"));
  Player none = AudioManager::Play(empty);
  EXPECT_FALSE(none->IsPlaying());
  EXPECT_EQ(none->WaitFinish(), nullptr);
  none->Stop();
  Frames(1);
  EXPECT_EQ(AudioManager::Instance()->ActivePlayerCount(), 0u) << "dropped on the next frame";
  EXPECT_EQ(AudioManager::Instance()->SourcePool()->FreeCount(), 0u) << "no source taken";
}

// Stopping a variant with a 1.5 s fade-out: it plays on for 1.5 s, its volume falling linearly, then its
// source goes back to the pool.
TEST_F(AudioManagerTest, FadeOutKeepsPlayingThenReturnsTheSource) {
  AudioItem* item = Item(AudioPlayMode::SequencePick, 1);
  item->subItems[0].fadeOutTime = 1.5f;
  item->subItems[0].volume = 0.8f;
  Player p = AudioManager::Play(item, engine::Vector3{1, 2, 3});
  engine::AudioSource* source = SourceOf(p);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->transform()->position(), (engine::Vector3{1, 2, 3}));
  EXPECT_EQ(source->gameObject()->name(), "Item");
  Frames(2);
  auto wait = p->WaitFinish();
  ASSERT_NE(wait, nullptr);
  p->Stop();
  std::vector<float> volumes;
  for (int i = 0; i < 14; ++i) {
    Frames(1);
    EXPECT_TRUE(p->IsPlaying()) << "frame " << i;
    EXPECT_TRUE(wait->keepWaiting());
    volumes.push_back(source->volume());
  }
  for (size_t i = 0; i < volumes.size(); ++i)
    EXPECT_NEAR(volumes[i], 0.8f * (1.5f - 0.1f * static_cast<float>(i + 1)) / 1.5f, 0.02f) << "frame " << i;
  Frames(2);
  EXPECT_FALSE(p->IsPlaying());
  EXPECT_FALSE(wait->keepWaiting());
  EXPECT_EQ(source->gameObject()->name(), "Free Audio Source");
  EXPECT_FALSE(source->gameObject()->activeSelf());
  EXPECT_EQ(source->clip(), nullptr);
  EXPECT_EQ(AudioManager::Instance()->SourcePool()->FreeCount(), 1u);
  EXPECT_EQ(AudioManager::Instance()->ActivePlayerCount(), 0u);

  // Warm: the next start takes that source again.
  Player again = AudioManager::Play(item);
  EXPECT_EQ(SourceOf(again), source);
  EXPECT_TRUE(source->gameObject()->activeSelf());
  EXPECT_EQ(source->gameObject()->name(), "Item");
}

// A variant with a delay of 1 s and a fade-in of 0.5 s is heard from its start at full volume: the fade ran
// during the delay.
TEST_F(AudioManagerTest, FadeInRunsDuringTheDelay) {
  AudioItem* item = Item(AudioPlayMode::SequencePick, 1);
  item->subItems[0].delay = 1;
  item->subItems[0].fadeInTime = 0.5f;
  Player p = AudioManager::Play(item);
  engine::AudioSource* source = SourceOf(p);
  Frames(3);
  EXPECT_TRUE(p->IsPlaying()) << "playing during the delay";
  EXPECT_NEAR(source->volume(), 0.6f, 0.02f);
  EXPECT_FLOAT_EQ(source->time(), 0);
  Seconds(1);
  EXPECT_FLOAT_EQ(source->volume(), 1);
  EXPECT_GT(source->time(), 0);
}

// A sound attached to a transform follows it; once the transform is gone it stays where it was.
TEST_F(AudioManagerTest, FollowsItsTransform) {
  AudioItem* item = Item(AudioPlayMode::SequencePick, 1);
  engine::GameObject* walker = engine::GameObject::Create("Walker");
  walker->transform()->set_position({5, 0, 0});
  Player p = AudioManager::Play(item, walker->transform());
  Frames(1);
  engine::AudioSource* source = SourceOf(p);
  EXPECT_EQ(source->transform()->position(), (engine::Vector3{5, 0, 0}));
  walker->transform()->set_position({6, 1, 0});
  Frames(1);
  EXPECT_EQ(source->transform()->position(), (engine::Vector3{6, 1, 0}));
  engine::Object::DestroyImmediate(walker);
  Frames(2);
  EXPECT_EQ(source->transform()->position(), (engine::Vector3{6, 1, 0}));
  EXPECT_TRUE(p->IsPlaying());
}

// The manager's own objects, and its destroy giving every count back to the shared items.
TEST_F(AudioManagerTest, DestroyReleasesThePlayers) {
  AudioItem* item = Item(AudioPlayMode::SequencePick, 1);
  item->maxCount = 2;
  AudioManager::Play(item);
  AudioManager::Play(item);
  AudioManager* manager = AudioManager::Instance();
  EXPECT_EQ(manager->gameObject()->name(), "AudioManager");
  EXPECT_EQ(manager->transform()->childCount(), 3) << "the pool and two sources";
  EXPECT_EQ(item->playingCount, 2);
  engine::Object::DestroyImmediate(manager->gameObject());
  EXPECT_FALSE(AudioManager::InstanceExisted());
  EXPECT_EQ(item->playingCount, 0);
  EXPECT_FALSE(IsNull(AudioManager::Play(item))) << "a new manager plays the item";
  EXPECT_EQ(item->playingCount, 1);
  engine::Object::Destroy(AudioManager::Instance()->gameObject());
  Frames(1);
  EXPECT_FALSE(AudioManager::InstanceExisted());
  EXPECT_EQ(item->playingCount, 0) << "a destroy at the end of the frame too";
}

}  // namespace
