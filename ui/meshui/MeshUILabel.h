#pragma once
// The mesh-UI widget that draws one line of text with a dynamic font (names and titles above characters):
// the colour mark-up, a vertical two-colour gradient, and shadow or outline layers under the glyphs (the
// layout is MeshUILabelLayout's). Labels are batched by the font's material; the width and height of the
// widget are not used. TextWidth is measured by the layout, so it is valid after the root object's next
// update following a change.
#include <string>
#include <string_view>
#include <unordered_set>

#include "engine/render/Font.h"
#include "ui/meshui/MeshUILabelLayout.h"
#include "ui/meshui/MeshUIWidget.h"

namespace Pellux {

class MeshUILabel : public MeshUIWidget {
 public:
  using Effect = MeshUILabelLayout::Effect;
  using EncodingType = MeshUILabelLayout::EncodingType;

  MeshUILabel();
  ~MeshUILabel() override;

  // The enabled labels, the ones that follow font texture rebuilds.
  static const std::unordered_set<MeshUILabel*>& labelsCache() { return Cache(); }

  // Setters store the value and raise the pending rebuild to Full, without comparing with the old value.
  const std::string& Text() const { return text; }
  void SetText(const std::string& value);
  engine::Font* Font() const { return font.Get(); }
  // Also re-batches an enabled label: the material may have changed.
  void SetFont(engine::Font* value);
  int FontSize() const { return fontSize; }
  void SetFontSize(int value);
  Effect EffectStyle() const { return effectStyle; }
  void SetEffectStyle(Effect value);
  engine::Color EffectColor() const { return effectColor; }
  void SetEffectColor(engine::Color value);
  engine::Vector2 EffectDistance() const { return effectDistance; }
  void SetEffectDistance(engine::Vector2 value);
  bool Encoding() const { return encoding; }
  void SetEncoding(bool value);
  bool Gradient() const { return gradient; }
  void SetGradient(bool value);
  engine::Color GradientTop() const { return gradientTop; }
  void SetGradientTop(engine::Color value);
  engine::Color GradientBottom() const { return gradientBottom; }
  void SetGradientBottom(engine::Color value);
  // The width of the text at the last layout.
  float TextWidth() const { return textwidth; }

  void OnEnable() override;
  void OnDisable() override;
  void OnFill(BetterList<engine::Vector3>& verts, BetterList<engine::Vector2>& uvs,
              BetterList<engine::Color>& cols) override;
  void OnFillVerts(BetterList<engine::Vector3>& verts) override;
  // The font's material; none without a font.
  engine::Material* GetMaterial() override;

  // Every enabled label of the font rebuilds in full: its glyphs' texture coordinates have moved.
  static void OnFontRebuild(engine::Font* rebuilt);

  static EncodingType ParseSymbol(std::u32string_view text, size_t& index, engine::Color& change_color) {
    return MeshUILabelLayout::ParseSymbol(text, index, change_color);
  }
  static engine::Color ParseColor24(std::u32string_view text, size_t offset) {
    return MeshUILabelLayout::ParseColor24(text, offset);
  }
  static engine::Color ParseColor32(std::u32string_view text, size_t offset) {
    return MeshUILabelLayout::ParseColor32(text, offset);
  }

  std::string text;
  engine::Ref<engine::Font> font;
  int fontSize = 18;
  Effect effectStyle = Effect::None;
  engine::Color effectColor{0, 0, 0, 0};
  engine::Vector2 effectDistance{0, 0};
  bool encoding = true;
  float textwidth = 0;
  bool gradient = false;
  engine::Color gradientTop = engine::Color::white();
  engine::Color gradientBottom{0.5f, 0.5f, 0.5f, 1};

 private:
  static std::unordered_set<MeshUILabel*>& Cache();
  // Lays the text out into verts (and uvs and colours when given).
  void Layout(BetterList<engine::Vector3>& verts, BetterList<engine::Vector2>* uvs, BetterList<engine::Color>* cols);

  std::u32string chars_;  // text decoded at the last layout; keeps its storage
};

}  // namespace Pellux
