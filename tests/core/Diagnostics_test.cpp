#include <gtest/gtest.h>

#include "core/Diagnostics.h"
#include "engine/assets/AssetBundle.h"
#include "engine/core/GameObject.h"
#include "engine/gui/Gui.h"
#include "engine/input/Input.h"
#include "support/BundleContent.h"
#include "support/EngineFixture.h"

namespace {

using Kestra::DiagnosticsSystem;
using kestra_test::EngineTest;

class DiagnosticsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    clock().set_step(0.1);
    auto* go = engine::GameObject::Create("Diagnostics");
    go->SetActive(false);
    diag = go->AddComponent<DiagnosticsSystem>();
    diag->hotKeys = {"BackQuote"};
    diag->hotSpots = {{0, 0, 0.1f, 0.1f}};  // the top-left corner, 128 px on a 1280 x 720 screen
    go->SetActive(true);
    Frames(1);
  }
  // A tap released at (x, y) in top-left coordinates.
  void Tap(float x, float y) {
    engine::Touch t;
    t.phase = engine::TouchPhase::Ended;
    t.position = {x, static_cast<float>(engine::Screen::height()) - y};
    engine::Input::FeedTouch(t);
  }
  DiagnosticsSystem* diag = nullptr;
};

TEST_F(DiagnosticsTest, ThreeQuickTapsOnAHotSpotOpenTheBench) {
  Frames(10);  // past the first half second
  Tap(10, 10);
  Frames(1);
  Tap(10, 10);
  Frames(1);
  EXPECT_FALSE(diag->benchOpen) << "two taps are not enough";
  Tap(10, 10);
  Frames(1);
  EXPECT_TRUE(diag->benchOpen);
}

TEST_F(DiagnosticsTest, SlowTapsOrTapsOutsideNeverOpen) {
  Frames(10);
  for (int i = 0; i < 6; ++i) {
    Tap(10, 10);
    Frames(6);  // 0.6 s apart
  }
  EXPECT_FALSE(diag->benchOpen);
  for (int i = 0; i < 4; ++i) {
    Tap(500, 500);
    Frames(1);
  }
  EXPECT_FALSE(diag->benchOpen);
}

TEST_F(DiagnosticsTest, HotKeyOpensAndCloseButtonCloses) {
  engine::Input::FeedKey("BackQuote", true);
  Frames(2);
  EXPECT_TRUE(diag->benchOpen);
  EXPECT_TRUE(engine::GuiSystem::Shows("Diagnostics Bench"));
  EXPECT_TRUE(engine::GuiSystem::Shows("Generic"));
  engine::GuiSystem::Click("Close");  // the cross icon of the close button
  Frames(1);
  EXPECT_FALSE(diag->benchOpen);
}

TEST_F(DiagnosticsTest, DockShowsAnItemOnlyOnceItsAnchorIsChosen) {
  Frames(1);
  EXPECT_FALSE(engine::GuiSystem::Shows("CPU: ")) << "every dock item starts with the anchor None";
  engine::Input::FeedKey("BackQuote", true);
  Frames(1);
  engine::GuiSystem::Click("TopRight");  // the Generic tab's anchor toolbar, by its corner icon
  Frames(1);
  EXPECT_EQ(diag->generic.dockAnchor(), Kestra::DiagnosticsDockAnchor::TopRight);
  engine::GuiSystem::Click("Close");
  Frames(2);
  ASSERT_FALSE(diag->benchOpen);
  EXPECT_TRUE(engine::GuiSystem::Shows("CPU: ")) << "the Generic item is docked";
  EXPECT_TRUE(engine::GuiSystem::Shows("Screen: "));
  EXPECT_FALSE(engine::GuiSystem::Shows("FPS: ")) << "the FPS item stays undocked";
}

TEST_F(DiagnosticsTest, LogTabShowsAndFiltersEngineLogMessages) {
  engine::Input::FeedKey("BackQuote", true);
  Frames(1);
  engine::GuiSystem::Click("Log");
  Frames(1);
  engine::Debug::Log("alpha message");
  engine::Debug::LogWarning("Beta warning");
  engine::Debug::LogError("gamma error");
  Frames(1);
  EXPECT_TRUE(engine::GuiSystem::Shows("| alpha message"));
  EXPECT_TRUE(engine::GuiSystem::Shows("| gamma error"));
  std::vector<std::string> dots;
  for (const engine::GuiRecord& r : engine::GuiSystem::lastPass())
    if (r.kind == "Texture" && r.style == "LogIcon" && r.texture) dots.push_back(r.texture->name());
  EXPECT_EQ(dots, (std::vector<std::string>{"InfoDot", "WarningDot", "ErrorDot"})) << "one dot a line, by kind";

  engine::GuiSystem::SetText(0, "BETA");
  Frames(1);
  Frames(1);
  EXPECT_TRUE(engine::GuiSystem::Shows("Find 1 matching logs"));
  EXPECT_TRUE(engine::GuiSystem::Shows("| Beta warning"));
  EXPECT_FALSE(engine::GuiSystem::Shows("| alpha message"));
  engine::Debug::LogWarning("beta later");
  Frames(1);
  EXPECT_FALSE(engine::GuiSystem::Shows("| beta later")) << "a filtered list is a snapshot";
  engine::GuiSystem::Click("Warning");  // a switch changes: rebuilt
  Frames(1);
  engine::GuiSystem::Click("Warning");
  Frames(2);
  EXPECT_TRUE(engine::GuiSystem::Shows("| beta later"));
  EXPECT_TRUE(engine::GuiSystem::Shows("Find 2 matching logs"));
}

TEST_F(DiagnosticsTest, LogListShowsTheLastShowLimitItems) {
  engine::Input::FeedKey("BackQuote", true);
  Frames(1);
  engine::GuiSystem::Click("Log");
  Frames(1);
  diag->console.Clear();
  for (int i = 0; i < 250; ++i) engine::Debug::Log("line " + std::to_string(i) + ";");
  Frames(1);
  EXPECT_TRUE(engine::GuiSystem::Shows("Total 250 logs"));
  size_t dots = 0;
  for (const engine::GuiRecord* r : engine::GuiSystem::Find("Texture")) dots += r->style == "LogIcon";
  EXPECT_EQ(dots, 200u) << "one dot a shown line";
  EXPECT_FALSE(engine::GuiSystem::Shows("| line 49;"));
  EXPECT_TRUE(engine::GuiSystem::Shows("| line 50;"));
  EXPECT_TRUE(engine::GuiSystem::Shows("| line 249;"));
}

TEST_F(DiagnosticsTest, ErrorsMarkTheHotSpotsUntilTheBenchIsOpen) {
  engine::Debug::LogError("bad thing");
  EXPECT_TRUE(diag->console.newError());
  engine::Input::FeedKey("BackQuote", true);
  Frames(3);
  EXPECT_FALSE(diag->console.newError());
}

TEST(DiagnosticsConsoleStandalone, The2003rdMessageTrimsTo2000) {
  Kestra::DiagnosticsConsole c;
  for (int i = 0; i < 2003; ++i) c.OnLog("m" + std::to_string(i), "", engine::LogType::Log);
  EXPECT_EQ(c.totalCount(), 2000u);
  EXPECT_EQ(c.Shown().back().message, "m2002");
  EXPECT_EQ(c.Shown().front().message, "m3");
}

TEST_F(DiagnosticsTest, UnloadUnusedAssetsButtonReleasesUnreferencedAssets) {
  kestra_test::BuildTestBundles(*dir_ / "bundles");
  engine::AssetBundle* common = engine::AssetBundle::LoadFromFile(*dir_ / "bundles/common");
  ASSERT_NE(common, nullptr);
  // A released asset is made again by its next load: a new instance id tells that it went.
  const int shaderId = common->LoadAsset<engine::Shader>("Unlit")->GetInstanceID();
  engine::Ref<engine::Texture2D> logo(common->LoadAsset<engine::Texture2D>("logo"));
  engine::Input::FeedKey("BackQuote", true);
  Frames(1);
  engine::GuiSystem::Click("Memory");
  Frames(1);
  engine::GuiSystem::Click("Unload Unused Assets");
  Frames(1);
  EXPECT_NE(common->LoadAsset<engine::Shader>("Unlit")->GetInstanceID(), shaderId) << "nothing referred to the shader";
  EXPECT_TRUE(logo) << "a held texture stays";
  common->Unload(true);
}

TEST(DiagnosticsFps, ColoursAndSampling) {
  Kestra::DiagnosticsFpsProfiler p;
  struct Case {
    int fps;
    const char* colour;
  };
  for (Case c : {Case{51, "47FF6EFF"}, Case{50, "FFAD1CFF"}, Case{21, "FFAD1CFF"}, Case{20, "FF4747FF"}})
    EXPECT_EQ(p.ColorOf(c.fps), c.colour) << c.fps;
  p.counter.Reset();
  for (int i = 0; i < 30; ++i) p.counter.Sample(1.0f / 30);
  EXPECT_EQ(p.counter.current, 29) << "truncated, 30 frames over slightly more than a second";
  for (int i = 0; i < 61; ++i) p.counter.Sample(1.0f / 60);  // float sums need the 61st to cross the second
  EXPECT_EQ(p.counter.samples.size(), 2u);
  EXPECT_EQ(p.counter.minimum, 29);
  EXPECT_GE(p.counter.maximum, 59);
  EXPECT_EQ(p.counter.average, (p.counter.minimum + p.counter.maximum) / 2);
  p.counter.current = 50;
  p.counter.average = 40;
  p.counter.minimum = 10;
  p.counter.maximum = 60;
  EXPECT_EQ(p.DockText(),
            "<color=#FFAD1CFF><b>FPS: 50 [20.0ms] </b></color><color=#FFAD1CFF><b>AVG: 40</b></color>\n"
            "<color=#FF4747FF><b>MIN: 10</b></color> <color=#47FF6EFF><b>MAX: 60</b></color>");
  EXPECT_EQ(Kestra::DiagnosticsGeneric::ShaderLevelText(41), "4.1");
  EXPECT_EQ(Kestra::DiagnosticsGeneric::ShaderLevelText(35), "unknown");
}

}  // namespace
