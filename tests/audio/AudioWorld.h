#pragma once
// An engine on a stepped clock of tenth seconds with the framework audio manager, and audio items made in
// code over clips of known lengths, each clip named after its variant ("v0", "v1", ...), so that the clip a
// source holds tells which variant a player took.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/AudioItem.h"
#include "audio/AudioPlayer.h"
#include "audio/KestraAudioManager.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Random.h"
#include "support/EngineFixture.h"

namespace kestra_test {

class AudioWorld : public EngineTest {
 protected:
  static constexpr double kStep = 0.1;
  static constexpr int kFrequency = 1000;

  void SetUp() override {
    EngineTest::SetUp();
    engine::Debug::SetConsoleOutput(false);
    clock().set_step(kStep);
    engine::Random::InitState(20);
    Frames(1);
  }
  void TearDown() override {
    items_.clear();
    EngineTest::TearDown();
    clips_.clear();
  }

  engine::AudioClip* Clip(const std::string& name, float seconds) {
    clips_.push_back(engine::AudioClip::Create(name, static_cast<int>(seconds * kFrequency), 1, kFrequency));
    return clips_.back().get();
  }
  // An item of count variants, each over a clip of seconds length named "v<i>".
  Kestra::AudioItem* Item(Kestra::AudioPlayMode mode, int count, float seconds = 10, const std::string& name = "Item") {
    auto item = std::make_unique<Kestra::AudioItem>();
    item->set_name(name);
    item->playMode = mode;
    for (int i = 0; i < count; ++i) {
      Kestra::AudioSubItem sub;
      sub.audioClip = Clip("v" + std::to_string(i), seconds);
      item->subItems.push_back(sub);
    }
    items_.push_back(std::move(item));
    return items_.back().get();
  }
  // The source a player took; null for the do-nothing player.
  static engine::AudioSource* SourceOf(const std::shared_ptr<Kestra::IAudioPlayer>& player) {
    auto* pooled = dynamic_cast<Kestra::PooledAudioPlayer*>(player.get());
    return pooled ? pooled->source.Get() : nullptr;
  }
  // Which variant a player plays: the digits of its clip's name, or -1.
  static int VariantOf(const std::shared_ptr<Kestra::IAudioPlayer>& player) {
    engine::AudioSource* s = SourceOf(player);
    if (!s || !s->clip()) return -1;
    return std::stoi(s->clip()->name().substr(1));
  }
  static bool IsNull(const std::shared_ptr<Kestra::IAudioPlayer>& player) {
    return player == Kestra::NullAudioPlayer::Instance();
  }
  void Seconds(double seconds) { Frames(static_cast<int>(seconds / kStep + 0.5)); }

  std::vector<std::shared_ptr<engine::AudioClip>> clips_;
  std::vector<std::unique_ptr<Kestra::AudioItem>> items_;
};

}  // namespace kestra_test
