// The level filter's two modes against every level, fixed levels, when a refresh happens and when it does
// not, and the class-wide refresh.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "render/EffectLevelFilter.h"
#include "support/EngineFixture.h"

namespace {

using Velk::EffectLevelFilter;
using Level = EffectLevelFilter::LevelType;
using Mode = EffectLevelFilter::Mode;

class EffectLevelFilterTest : public kestra_test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    EffectLevelFilter::Level = Level::High;
  }
  void TearDown() override {
    EffectLevelFilter::Level = Level::High;
    EngineTest::TearDown();
  }

  // A filter over three groups of one object each; it wakes (and refreshes) when active is set.
  EffectLevelFilter* Make(Mode mode, bool active = true) {
    root_ = engine::GameObject::Create("Effect");
    root_->SetActive(false);
    mid_ = Child(root_, "Mid");
    high_ = Child(root_, "High");
    above_ = Child(root_, "Above");
    auto* f = root_->AddComponent<EffectLevelFilter>();
    f->mode = mode;
    f->middles = {engine::Ref<engine::GameObject>(mid_)};
    f->highs = {engine::Ref<engine::GameObject>(high_)};
    f->aboveHighs = {engine::Ref<engine::GameObject>(above_)};
    if (active) root_->SetActive(true);
    return f;
  }
  std::string Shown() const {
    return std::string(mid_->activeSelf() ? "M" : "-") + (high_->activeSelf() ? "H" : "-") +
           (above_->activeSelf() ? "A" : "-");
  }

  engine::GameObject* root_ = nullptr;
  engine::GameObject* mid_ = nullptr;
  engine::GameObject* high_ = nullptr;
  engine::GameObject* above_ = nullptr;
};

// A filter woken at the default level High, then refreshed at each level.
TEST_F(EffectLevelFilterTest, LevelByModeTable) {
  struct Case {
    int level;
    const char* simple;
    const char* complex;
  } cases[] = {
      {-1, "---", "-H-"},  // None: Simple hides everything, Complex changes nothing
      {0, "---", "---"},
      {1, "M--", "M--"},
      {2, "MH-", "-H-"},
      {3, "MHA", "--A"},
      {7, "MHA", "-H-"},  // a number past the levels: Complex changes nothing
  };
  for (const Case& k : cases) {
    for (Mode mode : {Mode::Simple, Mode::Complex}) {
      SCOPED_TRACE(testing::Message() << "level " << k.level << " mode " << static_cast<int>(mode));
      EffectLevelFilter* f = Make(mode);
      EXPECT_EQ(Shown(), mode == Mode::Simple ? "MH-" : "-H-");
      EffectLevelFilter::Level = static_cast<Level>(k.level);
      f->Refresh();
      EXPECT_EQ(Shown(), mode == Mode::Simple ? k.simple : k.complex);
      EXPECT_EQ(static_cast<int>(f->curShowLevel), k.level) << "recorded as shown, even where nothing changed";
      engine::Object::DestroyImmediate(root_);
      EffectLevelFilter::Level = Level::High;
    }
  }
  // A new filter has shown None already: woken at None it touches nothing.
  EffectLevelFilter::Level = Level::None;
  Make(Mode::Simple);
  EXPECT_EQ(Shown(), "MHA");
}

TEST_F(EffectLevelFilterTest, AFixedLevelPinsTheFilterAndNoneFollowsTheGlobalLevelAgain) {
  EffectLevelFilter* f = Make(Mode::Complex);
  EXPECT_EQ(Shown(), "-H-");
  f->SetFixedLevel(Level::AboveHigh);
  EXPECT_EQ(Shown(), "--A");
  EffectLevelFilter::Level = Level::Low;
  f->Refresh();
  EXPECT_EQ(Shown(), "--A") << "pinned";
  f->SetFixedLevel(Level::None);
  EXPECT_EQ(Shown(), "---");
}

TEST_F(EffectLevelFilterTest, NothingHappensAtTheLevelAlreadyShown) {
  EffectLevelFilter* f = Make(Mode::Simple);
  ASSERT_EQ(Shown(), "MH-");
  above_->SetActive(true);
  f->Refresh();
  EXPECT_EQ(Shown(), "MHA") << "someone else's switch stays";
  f->set_enabled(false);
  mid_->SetActive(false);
  f->set_enabled(true);
  EXPECT_EQ(Shown(), "-HA") << "enabled again at the same level";
  // A new global level reaches the filter only at its next refresh.
  EffectLevelFilter::Level = Level::Middle;
  EXPECT_EQ(Shown(), "-HA");
  f->set_enabled(false);
  f->set_enabled(true);
  EXPECT_EQ(Shown(), "M--");
}

TEST_F(EffectLevelFilterTest, AFixedLevelOnAnInactiveFilterWaitsForItsEnable) {
  EffectLevelFilter* f = Make(Mode::Complex, false);
  f->SetFixedLevel(Level::Middle);
  EXPECT_EQ(Shown(), "MHA");
  root_->SetActive(true);
  EXPECT_EQ(Shown(), "M--");
  f->set_enabled(false);
  f->SetFixedLevel(Level::High);
  EXPECT_EQ(Shown(), "M--");
  f->set_enabled(true);
  EXPECT_EQ(Shown(), "-H-");
}

TEST_F(EffectLevelFilterTest, AnObjectInTwoGroups) {
  // Complex: active when one of its groups is the chosen one.
  EffectLevelFilter* f = Make(Mode::Complex, false);
  f->highs.push_back(engine::Ref<engine::GameObject>(mid_));
  root_->SetActive(true);
  EXPECT_EQ(Shown(), "MH-");
  // Simple: the last group written (middles, highs, then aboveHighs) decides.
  f->mode = Mode::Simple;
  f->highs = {engine::Ref<engine::GameObject>(high_)};
  f->aboveHighs.push_back(engine::Ref<engine::GameObject>(mid_));
  f->SetFixedLevel(Level::Middle);
  EXPECT_EQ(Shown(), "---");
  f->SetFixedLevel(Level::AboveHigh);
  EXPECT_EQ(Shown(), "MHA");
}

TEST_F(EffectLevelFilterTest, RefreshAllSkipsInactiveObjectsAndDestroyedEntries) {
  EffectLevelFilter* on = Make(Mode::Simple);
  engine::GameObject* onMid = mid_;
  engine::Object::DestroyImmediate(above_);  // a destroyed entry is skipped
  EffectLevelFilter* off = Make(Mode::Simple);
  root_->SetActive(false);
  EffectLevelFilter::Level = Level::Low;
  EffectLevelFilter::RefreshAll();
  EXPECT_FALSE(onMid->activeSelf());
  EXPECT_EQ(on->curShowLevel, Level::Low);
  EXPECT_EQ(off->curShowLevel, Level::High);
  EXPECT_TRUE(mid_->activeSelf());
  // Objects kept across scene loads are searched too.
  engine::Object::DontDestroyOnLoad(on->gameObject());
  EffectLevelFilter::Level = Level::Middle;
  EffectLevelFilter::RefreshAll();
  EXPECT_TRUE(onMid->activeSelf());
}

TEST_F(EffectLevelFilterTest, TheScriptFunctionIgnoresAMissingFilter) {
  EffectLevelFilter* f = Make(Mode::Complex);
  Velk::EffectLevelFilterFunction::SetLevel(f, 1);
  EXPECT_EQ(Shown(), "M--");
  Velk::EffectLevelFilterFunction::SetLevel(nullptr, 3);
  EXPECT_EQ(Shown(), "M--");
}

}  // namespace
