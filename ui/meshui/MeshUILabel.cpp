/*
 * Draws a string as a mesh UI widget, laying out its glyphs as vertices, uvs and colours with the
 * font's material. Setters hand new values to Store, and both fill callbacks go through Layout,
 * which gathers the current fields into a style and decodes the text. Enabled labels are kept in a
 * shared set, through which a font texture rebuild reaches the labels using that font.
 */
#include "ui/meshui/MeshUILabel.h"

#include "engine/core/TypeRegistry.h"

namespace Pellux {

KESTRA_REGISTER_TYPE(MeshUILabel, "Pellux.MeshUILabel", "Pellux.MeshUIWidget") {
  type.Field("text", &MeshUILabel::text);
  type.Field("font", &MeshUILabel::font);
  type.Field("fontSize", &MeshUILabel::fontSize);
  type.Field("effectStyle", &MeshUILabel::effectStyle);
  type.Field("effectColor", &MeshUILabel::effectColor);
  type.Field("effectDistance", &MeshUILabel::effectDistance);
  type.Field("encoding", &MeshUILabel::encoding);
  type.Field("gradient", &MeshUILabel::gradient);
  type.Field("gradientTop", &MeshUILabel::gradientTop);
  type.Field("gradientBottom", &MeshUILabel::gradientBottom);
}

std::unordered_set<MeshUILabel*>& MeshUILabel::Cache() {
  static std::unordered_set<MeshUILabel*> labels;
  return labels;
}

// The static local registers the listener once, when the first label is constructed, however many
// labels follow.
MeshUILabel::MeshUILabel() {
  // The class follows font texture rebuilds from its first use on.
  static const int listener = engine::Font::AddTextureRebuiltListener(&MeshUILabel::OnFontRebuild);
  (void)listener;
}

// Erasing here as well as in OnDisable keeps a dangling pointer out of the set that OnFontRebuild
// walks; a second erase does nothing.
MeshUILabel::~MeshUILabel() { Cache().erase(this); }

void MeshUILabel::SetText(const std::string& value) { Store(text, value); }
void MeshUILabel::SetFont(engine::Font* value) {
  Store(font, engine::Ref<engine::Font>(value));
  // The material comes from the font and draw calls are grouped by material, so a new font can
  // mean another draw call. A label outside the set skips this.
  if (Cache().count(this)) RebuildDrawcall();
}

void MeshUILabel::SetFontSize(int value) { Store(fontSize, value); }
void MeshUILabel::SetEffectStyle(Effect value) { Store(effectStyle, value); }
void MeshUILabel::SetEffectColor(engine::Color value) { Store(effectColor, value); }
void MeshUILabel::SetEffectDistance(engine::Vector2 value) { Store(effectDistance, value); }
void MeshUILabel::SetEncoding(bool value) { Store(encoding, value); }
void MeshUILabel::SetGradient(bool value) { Store(gradient, value); }
void MeshUILabel::SetGradientTop(engine::Color value) { Store(gradientTop, value); }
void MeshUILabel::SetGradientBottom(engine::Color value) { Store(gradientBottom, value); }

void MeshUILabel::OnEnable() {
  MeshUIWidget::OnEnable();
  Cache().insert(this);
}

void MeshUILabel::OnDisable() {
  MeshUIWidget::OnDisable();
  Cache().erase(this);
}

engine::Material* MeshUILabel::GetMaterial() {
  engine::Font* f = font.Get();
  return f ? f->material() : nullptr;
}

void MeshUILabel::Layout(BetterList<engine::Vector3>& verts, BetterList<engine::Vector2>* uvs,
                         BetterList<engine::Color>* cols) {
  MeshUILabelLayout::Style style;
  style.font = font.Get();
  style.fontSize = fontSize;
  style.color = color;
  style.effectStyle = effectStyle;
  style.effectColor = effectColor;
  style.effectDistance = effectDistance;
  style.encoding = encoding;
  style.gradient = gradient;
  style.gradientTop = gradientTop;
  style.gradientBottom = gradientBottom;
  style.pivotOffset = pivotOffset();
  // Decoded at every layout, so a text set through the field (a scene file) is read as well.
  engine::Font::DecodeText(text, chars_);
  MeshUILabelLayout::Fill(style, chars_, verts, uvs, cols, textwidth);
}

void MeshUILabel::OnFill(BetterList<engine::Vector3>& verts, BetterList<engine::Vector2>& uvs,
                         BetterList<engine::Color>& cols) {
  Layout(verts, &uvs, &cols);
}

// Null lists leave the uvs and colours as they were last filled. Sharing Layout with OnFill keeps
// the positions matched to them, vertex by vertex.
void MeshUILabel::OnFillVerts(BetterList<engine::Vector3>& verts) { Layout(verts, nullptr, nullptr); }

// A rebuilt texture can move glyphs, so new positions alone would leave stale uvs; hence Full.
// Nothing called in the loop may enable or disable a label, as that changes the set being walked.
void MeshUILabel::OnFontRebuild(engine::Font* rebuilt) {
  for (MeshUILabel* label : Cache())
    if (label->font.Get() == rebuilt) label->SetDirty(MeshUI::RebuildType::Full);
}

}  // namespace Pellux
