#include "ui/meshui/MeshUILabel.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Font.h"
#include "engine/render/RenderPass.h"
#include "MeshUIFixture.h"
#include "TestFonts.h"
#include "ui/meshui/MeshUIDrawCall.h"
#include "ui/meshui/MeshUIObject.h"

namespace {

using engine::Color;
using engine::Vector3;
using Pellux::MeshUI;
using Pellux::MeshUILabel;
using Effect = MeshUILabel::Effect;

// Boards (root objects) in front of the camera with labels below, on DejaVu Sans.
class MeshUILabelTest : public kestra_test::MeshUITest {
 protected:
  void SetUp() override {
    MeshUITest::SetUp();
    dejavu_ = LoadFont(kestra_test::kDejaVuSans);
  }
  void TearDown() override {
    MeshUITest::TearDown();
    fonts_.clear();
  }
  engine::Font* LoadFont(const std::string& path) {
    fonts_.push_back(kestra_test::LoadTestFont(path));
    return fonts_.back().get();
  }
  MeshUILabel* MakeLabel(const std::string& text, Vector3 at = {0, 0, 10}) {
    boards_.push_back(MakeRoot(at, "board"));
    engine::GameObject* go = engine::GameObject::Create("label");
    go->transform()->SetParent(boards_.back()->transform(), false);
    auto* label = go->AddComponent<MeshUILabel>();
    label->SetFont(dejavu_);
    label->SetText(text);
    return label;
  }
  // One frame, after which every board in view is drawing.
  void Show() {
    Frames(1);
    for (Pellux::MeshUIObject* b : boards_) ASSERT_TRUE(b->Drawing());
  }
  const engine::DrawRecord* DrawOf(const MeshUILabel* label) {
    return label->DrawCall() ? MeshUITest::DrawOf(label->DrawCall()) : nullptr;
  }
  engine::Font* dejavu_ = nullptr;
  std::vector<std::unique_ptr<engine::Font>> fonts_;
  std::vector<Pellux::MeshUIObject*> boards_;
};

// Per drawn character: 4 vertices, 8 with a shadow, 20 with an outline, 36 with the eight-way outline; the
// tags draw nothing, the draw call draws two triangles a quad.
TEST_F(MeshUILabelTest, VertexCountsPerEffectInTheDrawCall) {
  MeshUILabel* label = MakeLabel("[ff0000]Kes[-]tra");
  Show();
  struct Case {
    Effect effect;
    int perChar;
  };
  for (const Case c : {Case{Effect::None, 4}, Case{Effect::Shadow, 8}, Case{Effect::Outline, 20},
                       Case{Effect::Outline8, 36}}) {
    label->SetEffectStyle(c.effect);
    label->SetEffectDistance({1, 1});
    Frames(1);
    const engine::DrawRecord* draw = DrawOf(label);
    ASSERT_NE(draw, nullptr) << static_cast<int>(c.effect);
    EXPECT_EQ(draw->vertexCount, 6 * c.perChar) << static_cast<int>(c.effect);
    EXPECT_EQ(draw->indexCount, 6 * c.perChar / 4 * 6) << static_cast<int>(c.effect);
  }
}

TEST_F(MeshUILabelTest, TextWidthFollowsTheNextUpdateAndKeepsItsValueForNothingToDraw) {
  MeshUILabel* label = MakeLabel("Kestra");
  EXPECT_EQ(label->TextWidth(), 0);
  Show();
  const float kestra = label->TextWidth();
  EXPECT_GT(kestra, 0);
  label->SetText("Kestra Kestra");
  EXPECT_EQ(label->TextWidth(), kestra) << "the layout comes with the root's update";
  Frames(1);
  EXPECT_GT(label->TextWidth(), 2 * kestra);
  const float both = label->TextWidth();
  label->SetText("");
  Frames(1);
  EXPECT_EQ(label->TextWidth(), both);
  EXPECT_EQ(label->Geometry().VertCount(), 0);
  label->SetText("[ff0000]Kestra[-]");
  label->SetFontSize(0);
  Frames(1);
  EXPECT_EQ(label->TextWidth(), both);
  label->SetFontSize(18);
  Frames(1);
  EXPECT_EQ(label->TextWidth(), kestra) << "tags take no width";
}

// The pivot is a positions-only rebuild: the same quads, moved, with the same uvs and colours.
TEST_F(MeshUILabelTest, PivotMovesThePositionsOnly) {
  MeshUILabel* label = MakeLabel("[00ff0080]AB");
  Show();
  const Pellux::MeshUIGeometry before = label->Geometry();
  const Pellux::BetterList<Vector3> localBefore = label->LocalVerts();
  label->SetPivotPos(Pellux::MeshUIWidget::Pivot::BottomLeft);
  EXPECT_EQ(label->PendingRebuild(), MeshUI::RebuildType::VertsOnly);
  Frames(1);
  const Pellux::BetterList<Vector3>& local = label->LocalVerts();
  ASSERT_EQ(local.size(), localBefore.size());
  const float w = label->TextWidth();
  for (int k = 0; k < local.size(); ++k) {
    EXPECT_NEAR(local[k].x, localBefore[k].x + w / 2, 1e-4f) << k;
    EXPECT_NEAR(local[k].y, localBefore[k].y + 9, 1e-4f) << k;
  }
  ASSERT_EQ(label->Geometry().colors.size(), before.colors.size());
  for (int k = 0; k < before.colors.size(); ++k) {
    EXPECT_EQ(label->Geometry().colors[k], before.colors[k]);
    EXPECT_EQ(label->Geometry().uvs[k], before.uvs[k]);
  }
  EXPECT_NEAR(before.colors[0].a, 128 * 0.003921569f, 1e-6f);
}

// Every setter raises a full rebuild, without comparing with the old value.
TEST_F(MeshUILabelTest, SettersRaiseAFullRebuild) {
  MeshUILabel* label = MakeLabel("AB");
  Show();
  const std::vector<std::function<void()>> setters = {
      [&] { label->SetText("AB"); },
      [&] { label->SetFontSize(label->FontSize()); },
      [&] { label->SetEffectStyle(label->EffectStyle()); },
      [&] { label->SetEffectColor(label->EffectColor()); },
      [&] { label->SetEffectDistance(label->EffectDistance()); },
      [&] { label->SetEncoding(label->Encoding()); },
      [&] { label->SetGradient(label->Gradient()); },
      [&] { label->SetGradientTop(label->GradientTop()); },
      [&] { label->SetGradientBottom(label->GradientBottom()); },
      [&] { label->SetFont(label->Font()); },
  };
  for (size_t i = 0; i < setters.size(); ++i) {
    ASSERT_EQ(label->PendingRebuild(), MeshUI::RebuildType::None) << i;
    setters[i]();
    EXPECT_EQ(label->PendingRebuild(), MeshUI::RebuildType::Full) << i;
    Frames(1);
  }
}

// A font texture that had to grow moves every glyph: the enabled labels of that font rebuild in full, the
// others and the disabled ones do not.
TEST_F(MeshUILabelTest, AFontTextureRebuildRebuildsTheLabelsOfThatFont) {
  engine::Font* other = LoadFont(kestra_test::kDejaVuSans);
  MeshUILabel* a = MakeLabel("Kestra");
  MeshUILabel* b = MakeLabel("Kestra", {1, 0, 10});
  MeshUILabel* off = MakeLabel("Kestra", {2, 0, 10});
  MeshUILabel* elsewhere = MakeLabel("Kestra", {3, 0, 10});
  elsewhere->SetFont(other);
  Show();
  off->set_enabled(false);
  EXPECT_EQ(MeshUILabel::labelsCache().count(off), 0u);
  EXPECT_EQ(MeshUILabel::labelsCache().count(a), 1u);
  const engine::Vector2 uvBefore = a->Geometry().uvs[0];
  // Many large glyphs: the 256 x 256 texture must grow.
  std::string many;
  for (char32_t c = 0x41; c < 0x41 + 58; ++c) many += static_cast<char>(c);
  b->SetText(many);
  b->SetFontSize(60);
  Frames(1);
  EXPECT_GT(dejavu_->texture()->width() * dejavu_->texture()->height(), 256 * 256);
  EXPECT_EQ(a->PendingRebuild(), MeshUI::RebuildType::Full) << "raised during b's layout, after a's";
  EXPECT_EQ(elsewhere->PendingRebuild(), MeshUI::RebuildType::None);
  EXPECT_EQ(off->PendingRebuild(), MeshUI::RebuildType::None) << "a disabled label does not follow";
  Frames(1);
  EXPECT_NE(a->Geometry().uvs[0], uvBefore);
  engine::CharacterInfo k;
  ASSERT_TRUE(dejavu_->GetCharacterInfo(U'K', k, 18));
  EXPECT_EQ(a->Geometry().uvs[0], k.uvBottomLeft);
}

// A label whose font changes to one with another material leaves its draw call for one of the new
// material; the old one goes back to the pool when it is empty. Without a font it draws nothing.
TEST_F(MeshUILabelTest, ChangingTheFontRebatchesTheLabel) {
  MeshUILabel* label = MakeLabel("Kestra");
  Show();
  Pellux::MeshUIDrawCall* first = label->DrawCall();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Material(), dejavu_->material());
  engine::Font* other = LoadFont(std::string(KESTRA_TEST_DATA) + "/fonts/square.ttf");
  label->SetFont(other);
  Pellux::MeshUIDrawCall* second = label->DrawCall();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Material(), other->material());
  EXPECT_EQ(first->Material(), nullptr) << "pooled";
  label->SetFont(nullptr);
  EXPECT_EQ(label->DrawCall(), nullptr);
  Frames(1);
  EXPECT_EQ(DrawOf(label), nullptr);
}

// Names and chat lines from players go through the mark-up: a bracketed name of six letters is drawn as
// text, a real colour tag is not.
TEST_F(MeshUILabelTest, ABracketedNameIsDrawnAsText) {
  MeshUILabel* name = MakeLabel("[Knight]");
  MeshUILabel* tag = MakeLabel("[abcdef]", {1, 0, 10});
  Show();
  EXPECT_EQ(name->Geometry().VertCount(), 8 * 4);
  EXPECT_EQ(tag->Geometry().VertCount(), 0);
  EXPECT_EQ(DrawOf(name)->vertexCount, 8 * 4);
}

}  // namespace
