/*
 * Drives the diagnostics overlay as a user would and checks what it drew. The fixture tests feed
 * touches, keys, clicks or log messages, run frames so that the overlay takes them in, and then
 * read the records of the last GUI pass. Time moves 0.1 s a frame, which makes tap spacing and the
 * blinking of the markers predictable. The console and frame-rate tests at the end use the objects
 * alone, without the fixture, and the last one feeds a console from three threads while the main
 * thread reads it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <deque>
#include <optional>
#include <thread>
#include <vector>

#include "core/Diagnostics.h"
#include "engine/assets/AssetBundle.h"
#include "engine/core/GameObject.h"
#include "engine/gui/Gui.h"
#include "engine/input/Input.h"
#include "engine/core/Time.h"
#include "engine/math/Math.h"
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
    // The object stays inactive while the hot key and hot spot are set, so both are in place when
    // it is switched on.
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
    // Touch positions count y from the bottom of the screen, so 10 from the top of a 720 px screen
    // becomes 710.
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
    // These four taps are quick enough, but (500, 500) lies outside the 128 px spot.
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
  // The anchor toolbar can be clicked only after a frame has drawn the open bench.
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
  // The records are walked in sequence, so the comparison below checks the order of the dots as
  // well as their kinds.
  for (const engine::GuiRecord& r : engine::GuiSystem::lastPass())
    if (r.kind == "Texture" && r.style == "LogIcon" && r.texture) dots.push_back(r.texture->name());
  EXPECT_EQ(dots, (std::vector<std::string>{"InfoDot", "WarningDot", "ErrorDot"})) << "one dot a line, by kind";

  // The search ignores case: "BETA" finds "Beta warning", and later "beta later".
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
  // The second click puts the switch back where it was. The filter is therefore unchanged, and
  // only the rebuild accounts for the new line appearing.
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
  // Drops whatever was logged before, so that the total is exactly 250.
  diag->console.Clear();
  for (int i = 0; i < 250; ++i) engine::Debug::Log("line " + std::to_string(i) + ";");
  Frames(1);
  EXPECT_TRUE(engine::GuiSystem::Shows("Total 250 logs"));
  size_t dots = 0;
  // Each comparison adds 0 or 1, which counts the records drawn in the log icon's style.
  for (const engine::GuiRecord* r : engine::GuiSystem::Find("Texture")) dots += r->style == "LogIcon";
  // Of 250 lines the last 200 are drawn, which are 50 to 249. The total above still counts them
  // all.
  EXPECT_EQ(dots, 200u) << "one dot a shown line";
  EXPECT_FALSE(engine::GuiSystem::Shows("| line 49;"));
  EXPECT_TRUE(engine::GuiSystem::Shows("| line 50;"));
  EXPECT_TRUE(engine::GuiSystem::Shows("| line 249;"));
}

// The hot-spot markers of the last pass: one white texture per hot spot, in the colour it was drawn with.
std::vector<const engine::GuiRecord*> Markers() {
  std::vector<const engine::GuiRecord*> out;
  // A marker is recognised by its width of 128 and its place at the left edge. That fits the
  // fixture's single spot on a 1280 px wide screen and would miss spots elsewhere.
  for (auto* r : engine::GuiSystem::Find("Texture"))
    if (r->texture && r->rect.width == 128 && r->rect.x == 0) out.push_back(r);
  return out;
}

TEST_F(DiagnosticsTest, ErrorsMarkTheHotSpotsUntilTheBenchIsOpen) {
  // Near t = 2 s the error blink sin(4t) - 0.5 is well above 0; the plain blink sin(t) - 0.5 at 2.3 s.
  while (engine::Time::time() < 1.95f) Frames(1);
  engine::Debug::LogError("bad thing");
  // The flag is up as soon as the error is logged, before any frame has run.
  EXPECT_TRUE(diag->console.newError());
  Frames(1);
  float t = engine::Time::time();
  auto markers = Markers();
  ASSERT_EQ(markers.size(), 1u);
  EXPECT_FLOAT_EQ(markers[0]->color.r, 1);
  EXPECT_FLOAT_EQ(markers[0]->color.g, 0);
  EXPECT_FLOAT_EQ(markers[0]->color.b, 0);
  // At t = 2.0, sin(8) is about 0.989, so the alpha is (0.989 - 0.5) * 0.6, about 0.29. The clamp
  // hides the marker while the sine is below 0.5.
  EXPECT_NEAR(markers[0]->color.a, engine::math::Clamp01(std::sin(4 * t) - 0.5f) * 0.6f, 1e-5);
  EXPECT_GT(markers[0]->color.a, 0.05f) << "t = " << t;
  // Both sides are 0.1 * 1280 = 128, so the spot is square. Scaling the height by 720 would give
  // 72.
  EXPECT_EQ(markers[0]->rect, (engine::Rect{0, 0, 128, 128})) << "the spot in units of the longer side";

  engine::Input::FeedKey("BackQuote", true);
  Frames(3);
  // Opening the bench counts as having seen the error and lowers the flag.
  EXPECT_FALSE(diag->console.newError());
  while (engine::Time::time() < 2.25f) Frames(1);
  t = engine::Time::time();
  // The list is fetched again because more frames have been drawn since the first one.
  markers = Markers();
  ASSERT_EQ(markers.size(), 1u);
  EXPECT_EQ(markers[0]->color.g, 1) << "the plain tip is white once the error was seen";
  // The calm blink is four times slower: at t = 2.3, sin(2.3) is about 0.746, which gives an alpha
  // near 0.15.
  EXPECT_NEAR(markers[0]->color.a, engine::math::Clamp01(std::sin(t) - 0.5f) * 0.6f, 1e-5);
  EXPECT_GT(markers[0]->color.a, 0.05f) << "t = " << t;

  diag->generic.hotspotTips = false;
  Frames(1);
  EXPECT_TRUE(Markers().empty()) << "no tips, no markers";
}

// Where each docked text lands on the screen, at a portrait screen scaled up and at the reference size.
TEST_F(DiagnosticsTest, DockTextsLandInTheirCornersAtEveryScreenSize) {
  struct Size {
    int w, h;
  };
  // Two portrait screens and one landscape, so both the width and the height get to be the longer
  // side.
  for (Size size : {Size{1080, 1920}, Size{768, 1280}, Size{1920, 1080}}) {
    engine::Screen::SetResolution(size.w, size.h);
    // The anchors are set directly, without the bench. Each item gets a corner of its own, so the
    // texts can be told apart by where they land.
    diag->generic.anchor = Kestra::DiagnosticsDockAnchor::BottomRight;
    diag->fps.anchor = Kestra::DiagnosticsDockAnchor::TopRight;
    diag->memory.anchor = Kestra::DiagnosticsDockAnchor::BottomLeft;
    Frames(1);
    const float w = static_cast<float>(size.w), h = static_cast<float>(size.h);
    // Gives the screen point of the first label that contains the text, or nothing if no label
    // does, so a missing item fails as missing and not as misplaced.
    auto landing = [&](const std::string& part) -> std::optional<engine::Vector2> {
      for (auto* r : engine::GuiSystem::Find("Label"))
        if (r->text.find(part) != std::string::npos) return engine::GuiSystem::TextPoint(*r);
      return std::nullopt;
    };
    auto fps = landing("FPS: ");
    ASSERT_TRUE(fps) << size.w;
    EXPECT_NEAR(fps->x, w, 0.5f) << "the top-right text ends at the right edge, " << size.w << "x" << size.h;
    EXPECT_LT(fps->y, h / 4);
    auto screen = landing("Screen: ");  // the last line of the Generic item
    ASSERT_TRUE(screen);
    EXPECT_NEAR(screen->x, w, 0.5f) << size.w << "x" << size.h;
    EXPECT_NEAR(screen->y, h, 0.5f) << "the bottom-right item's last line sits on the bottom edge";
    auto cpu = landing("CPU: ");
    ASSERT_TRUE(cpu);
    EXPECT_GT(cpu->y, h / 2);
    EXPECT_LT(cpu->y, screen->y) << "the item's lines keep their order upwards from the bottom";
    for (auto* r : engine::GuiSystem::Find("Label")) {
      engine::Vector2 p = engine::GuiSystem::TextPoint(*r);
      // Half a pixel of slack on every side leaves room for float rounding when GUI coordinates
      // are scaled to the screen.
      EXPECT_TRUE(p.x >= -0.5f && p.x <= w + 0.5f && p.y >= -0.5f && p.y <= h + 0.5f)
          << r->text << " lands at " << p.x << "," << p.y << " on " << size.w << "x" << size.h;
    }
  }
}

TEST(DiagnosticsConsoleStandalone, The2003rdMessageTrimsTo2000) {
  Kestra::DiagnosticsConsole c;
  // Trimming waits until the count is three above the limit, then cuts back to the limit itself.
  // Here m0, m1 and m2 go, which leaves m3 as the oldest.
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
  // The Ref keeps the texture in use. For the shader only the id number was kept, and that holds
  // nothing alive.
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
  // The values sit on both sides of each border: above 50 is the first colour, 21 to 50 the
  // second, 20 and below the third.
  for (Case c : {Case{51, "47FF6EFF"}, Case{50, "FFAD1CFF"}, Case{21, "FFAD1CFF"}, Case{20, "FF4747FF"}})
    EXPECT_EQ(p.ColorOf(c.fps), c.colour) << c.fps;
  p.counter.Reset();
  // As floats, thirty steps of 1/30 add up to a little over 1, so the rate is just under 30 and
  // truncates to 29.
  for (int i = 0; i < 30; ++i) p.counter.Sample(1.0f / 30);
  EXPECT_EQ(p.counter.current, 29) << "truncated, 30 frames over slightly more than a second";
  for (int i = 0; i < 61; ++i) p.counter.Sample(1.0f / 60);  // float sums need the 61st to cross the second
  EXPECT_EQ(p.counter.samples.size(), 2u);
  EXPECT_EQ(p.counter.minimum, 29);
  EXPECT_GE(p.counter.maximum, 59);
  // With exactly two samples the mean equals half of minimum plus maximum, in whole numbers.
  EXPECT_EQ(p.counter.average, (p.counter.minimum + p.counter.maximum) / 2);
  // The fields are set by hand to fix the text: 1000 / 50 gives the 20.0 ms, and 50, 40, 10 and 60
  // between them use all three colours.
  p.counter.current = 50;
  p.counter.average = 40;
  p.counter.minimum = 10;
  p.counter.maximum = 60;
  EXPECT_EQ(p.DockText(),
            "<color=#FFAD1CFF><b>FPS: 50 [20.0ms] </b></color><color=#FFAD1CFF><b>AVG: 40</b></color>\n"
            "<color=#FF4747FF><b>MIN: 10</b></color> <color=#47FF6EFF><b>MAX: 60</b></color>");
  EXPECT_EQ(Kestra::DiagnosticsGeneric::ShaderLevelText(41), "4.1");

  // A sample that closes with no time passed (an interval of 0 and a stalled clock) is a rate of 0.
  Kestra::DiagnosticsFpsCounter stalled;
  // With an interval of 0 every call closes a sample, even one in which no time passed, and the
  // rate must not come from dividing by that zero.
  stalled.sampleInterval = 0;
  stalled.Reset();
  stalled.Sample(0);
  stalled.Sample(0);
  EXPECT_EQ(stalled.current, 0);
  EXPECT_EQ(stalled.samples, (std::deque<int>{0, 0}));
  EXPECT_EQ(stalled.maximum, 0);
  // 35 is a level with no text of its own, unlike 41, which is split into "4.1".
  EXPECT_EQ(Kestra::DiagnosticsGeneric::ShaderLevelText(35), "unknown");
}

// The overlay is fed from any thread that logs (the socket thread among them) while the main thread draws
// and filters the list.
TEST(DiagnosticsThreads, LogListTakesMessagesFromThreadsWhileTheMainThreadReadsIt) {
  Kestra::DiagnosticsConsole c;
  // A small limit makes the 6000 messages trim the list over and over while it is being read.
  c.memoryLimit = 50;
  std::atomic<bool> done{false};
  std::vector<std::thread> feeders;
  for (int t = 0; t < 3; ++t)
    feeders.emplace_back([&c, t] {
      // Indices divisible by 3 are errors, so the new-error flag is raised again and again while
      // the main thread clears it.
      for (int i = 0; i < 2000; ++i)
        c.OnLog("t" + std::to_string(t) + " #" + std::to_string(i), "", i % 3 ? engine::LogType::Log : engine::LogType::Error);
    });
  size_t seen = 0;
  for (int i = 0; i < 300; ++i) {
    // Switching between a filter and none makes the main thread rebuild the shown list while
    // messages arrive.
    c.SetFilter(i % 2 ? "t1" : "");
    seen += c.Shown().size();
    if (c.newError()) c.ClearNewError();
    if (i % 50 == 0) c.Clear();
  }
  // All feeders must have finished before the totals are compared, or a late message could come
  // between the two counts.
  for (auto& f : feeders) f.join();
  done = true;
  // The count may stand up to two above the limit before a trim, so 50 allows 52.
  EXPECT_LE(c.totalCount(), 52u);
  c.SetFilter("");
  // With no filter, every stored message is shown, since 52 is well below the number of lines the
  // list will show.
  EXPECT_EQ(c.Shown().size(), c.totalCount());
  EXPECT_GT(seen + c.totalCount(), 0u);
}

}  // namespace
