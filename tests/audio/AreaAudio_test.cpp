#include "audio/AreaAudio.h"

#include <gtest/gtest.h>

#include "AudioWorld.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/GameObject.h"

namespace {

using Kestra::AmbienceAudio;
using Kestra::AreaAudio;
using Kestra::AudioPlayMode;

class AreaAudioTest : public kestra_test::AudioWorld {
 protected:
  void SetUp() override {
    AudioWorld::SetUp();
    ear_ = engine::GameObject::Create("Ear");
    ear_->AddComponent<engine::AudioListener>();
  }
  // An area of boxes (centre, size) on one object, its fields set before it wakes, as a scene would.
  AreaAudio* Area(const std::vector<std::pair<engine::Vector3, engine::Vector3>>& boxes) {
    engine::GameObject* go = engine::GameObject::Create("River");
    go->SetActive(false);
    for (auto& [centre, size] : boxes) {
      auto* box = go->AddComponent<engine::BoxCollider>();
      box->set_center(centre);
      box->set_size(size);
    }
    auto* area = go->AddComponent<AreaAudio>();
    area->audioItem = Item(AudioPlayMode::SequenceLoop, 1);
    go->SetActive(true);
    return area;
  }
  engine::Vector3 HeardAt(AreaAudio* area, engine::Vector3 ear) {
    ear_->transform()->set_position(ear);
    Frames(2);
    EXPECT_EQ(SourceOf(area->areaPlayer)->transform()->position(), area->sourceAnchor->position());
    return area->sourceAnchor->position();
  }
  engine::GameObject* ear_ = nullptr;
};

// Two boxes: inside one the sound is at the listener; outside both on the nearer box's surface; at equal
// distances on the box that comes first.
TEST_F(AreaAudioTest, SoundSitsAtTheNearestPointOfTheBoxes) {
  AreaAudio* area = Area({{{-5, 0, 0}, {2, 2, 2}}, {{5, 0, 0}, {2, 2, 2}}});
  ASSERT_NE(area->areaPlayer, nullptr);
  EXPECT_TRUE(area->areaPlayer->IsPlaying());
  EXPECT_EQ(area->colliders.size(), 2u);
  EXPECT_EQ(area->sourceAnchor->gameObject()->name(), "Audio Source");
  EXPECT_EQ(area->sourceAnchor->parent(), area->transform());
  struct Case {
    engine::Vector3 ear, heard;
  };
  for (const Case& c : std::vector<Case>{{{-5, 0.5f, 0}, {-5, 0.5f, 0}},
                                         {{5.5f, 0, 0.5f}, {5.5f, 0, 0.5f}},
                                         {{1, 0, 0}, {4, 0, 0}},
                                         {{-2, 3, 0}, {-4, 1, 0}},
                                         {{0, 3, 0}, {-4, 1, 0}}}) {
    EXPECT_EQ(HeardAt(area, c.ear), c.heard) << engine::math::ToString(c.ear);
  }
}

TEST_F(AreaAudioTest, AnAreaWithoutCollidersSoundsAtTheOrigin) {
  AreaAudio* area = Area({});
  EXPECT_EQ(HeardAt(area, {3, 3, 3}), (engine::Vector3{0, 0, 0}));
}

// Disabling stops the player (it fades out on its own); enabling starts a new one on the same anchor.
TEST_F(AreaAudioTest, DisableStopsAndEnableStartsAgain) {
  AreaAudio* area = Area({{{0, 0, 0}, {1, 1, 1}}});
  auto first = area->areaPlayer;
  engine::Transform* anchor = area->sourceAnchor.Get();
  area->set_enabled(false);
  EXPECT_EQ(area->areaPlayer, nullptr);
  Frames(1);
  EXPECT_FALSE(first->IsPlaying());
  area->set_enabled(true);
  ASSERT_NE(area->areaPlayer, nullptr);
  EXPECT_NE(area->areaPlayer, first);
  EXPECT_EQ(area->sourceAnchor.Get(), anchor);
}

TEST_F(AreaAudioTest, WithoutAListenerItSaysSoAndStaysPut) {
  engine::Object::DestroyImmediate(ear_);
  AreaAudio* area = Area({{{5, 0, 0}, {1, 1, 1}}});
  EXPECT_TRUE(log_->Contains("no audio listener"));
  Frames(2);
  EXPECT_EQ(area->sourceAnchor->position(), area->transform()->position());
}

// Enabled at creation it starts exactly one player; disabling and enabling stops the old one (still fading)
// and starts a new one at once.
TEST_F(AreaAudioTest, AmbienceRestartsOnEnable) {
  engine::GameObject* go = engine::GameObject::Create("Wind");
  go->SetActive(false);
  auto* ambience = go->AddComponent<AmbienceAudio>();
  Kestra::AudioItem* item = Item(AudioPlayMode::SequenceLoop, 1);
  item->subItems[0].fadeOutTime = 1;
  ambience->ambienceSFX = item;
  go->SetActive(true);
  Frames(1);
  EXPECT_EQ(item->playingCount, 1);
  auto first = ambience->ambienceSound;
  ASSERT_NE(first, nullptr);
  ambience->set_enabled(false);
  ambience->set_enabled(true);
  EXPECT_NE(ambience->ambienceSound, first);
  EXPECT_TRUE(first->IsPlaying()) << "fading out";
  EXPECT_EQ(item->playingCount, 2);
  Seconds(1.2);
  EXPECT_FALSE(first->IsPlaying());
  EXPECT_EQ(item->playingCount, 1);
  engine::Object::DestroyImmediate(go);
  Seconds(1.2);
  EXPECT_EQ(item->playingCount, 0);
}

}  // namespace
