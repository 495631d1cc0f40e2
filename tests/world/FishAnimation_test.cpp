// The flip-book: names 1-1, 1-2, 1-3, 1-1 ..., a picture at least 0.17 s, the first 0.17 s after the start.
#include "world/FishAnimation.h"

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/uikit/UIWidget.h"
#include "support/EngineFixture.h"

namespace {

class FishAnimTest : public kestra_test::EngineTest {};

TEST_F(FishAnimTest, NamesRunThroughThreePicturesAtMostEveryMoveTime) {
  clock().set_step(0.1);
  Frames(1);
  auto* go = engine::GameObject::Create("fish");
  auto* sprite = go->AddComponent<uikit::UISprite>();
  sprite->spriteName = "start";
  go->AddComponent<FishAnimation::FishAnim>();
  std::vector<std::string> names;
  for (int i = 0; i < 10; ++i) {
    Frames(1);
    names.push_back(sprite->spriteName);
  }
  // 0.1 s frames: the timer reaches 0.2 every second frame (0.17 is not enough after one), then starts again.
  EXPECT_EQ(names, (std::vector<std::string>{"start", "1-1", "1-1", "1-2", "1-2", "1-3", "1-3", "1-1", "1-1", "1-2"}));
}

}  // namespace
