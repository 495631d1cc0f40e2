/*
 * Runs a small immediate-mode panel through the engine's GUI and checks both directions: what a
 * pass records, and how scripted input reaches the script. Each frame calls OnGUI, whose controls
 * are recorded with their rectangles; input queued between frames is answered by the matching
 * control in the next pass. Frames must therefore run before anything is looked up and again after
 * input is given.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/gui/Gui.h"
#include "support/EngineFixture.h"

namespace {

using kestra_test::EngineTest;

class Panel : public engine::ScriptBehaviour {
 public:
  int clears = 0;
  bool toggle = true;
  int tab = 0;
  float slider = 1;
  std::string filter;
  // Each control takes the current value and returns the new one, so the fields hold the state
  // between passes.
  void OnGUI() override {
    using engine::GUILayout;
    GUILayout::BeginArea({50, 50, 600, 400});
    GUILayout::BeginHorizontal();
    if (GUILayout::Button("Clear", nullptr, {GUILayout::Width(60)})) ++clears;
    filter = GUILayout::TextField(filter, {GUILayout::Height(20)});
    toggle = GUILayout::Toggle(toggle, "Error", nullptr, {GUILayout::Width(80)});
    GUILayout::EndHorizontal();
    tab = GUILayout::Toolbar(tab, {"Generic", "FPS", "Memory", "Log"});
    GUILayout::Space(10);
    slider = GUILayout::HorizontalSlider(slider, 0.1f, 10);
    GUILayout::Label("Total 3 logs");
    GUILayout::EndArea();
  }
};

class GuiTest : public EngineTest {};

TEST_F(GuiTest, RecordsLayoutAndAnswersScriptedInput) {
  auto* p = engine::GameObject::Create("gui")->AddComponent<Panel>();
  Frames(1);
  ASSERT_TRUE(engine::GuiSystem::Shows("Total 3 logs"));
  auto buttons = engine::GuiSystem::Find("Button");
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(buttons[0]->rect, (engine::Rect{50, 50, 60, 20}));
  auto toggles = engine::GuiSystem::Find("Toggle");
  ASSERT_EQ(toggles.size(), 1u);
  EXPECT_EQ(toggles[0]->rect.x, 50 + 60 + 100) << "after the button and the text field";
  auto toolbar = engine::GuiSystem::Find("Toolbar");
  ASSERT_EQ(toolbar.size(), 1u);
  EXPECT_EQ(toolbar[0]->rect.y, 70) << "below the horizontal row";
  // The toolbar starts at 70 and is 20 high, so with the space the slider starts at 70 + 20 + 10 =
  // 100.
  EXPECT_EQ(engine::GuiSystem::Find("Slider")[0]->rect.y, 100) << "after 10 units of space";

  engine::GuiSystem::Click("Clear");
  engine::GuiSystem::Click("Error");
  // This names one caption of the toolbar, and the tab becomes that caption's index, 3.
  engine::GuiSystem::Click("Log");
  engine::GuiSystem::SetText(0, "warn");
  engine::GuiSystem::SetSlider(0, 42);
  Frames(1);
  EXPECT_EQ(p->clears, 1);
  EXPECT_FALSE(p->toggle);
  EXPECT_EQ(p->tab, 3);
  EXPECT_EQ(p->filter, "warn");
  EXPECT_EQ(p->slider, 10) << "clamped to the slider's range";
  Frames(1);
  EXPECT_EQ(p->clears, 1) << "a click answers one pass";
  engine::GuiSystem::Click("Nothing here");
  Frames(2);
  EXPECT_EQ(p->clears, 1);
}

}  // namespace
