// The template half of MeshUILabelLayout.h: the glyph layout, written once for the mesh UI's growable lists
// and for plain vectors.
#pragma once

#include "engine/render/Font.h"

namespace Pellux {

namespace label_detail {

// The growable lists of the mesh UI count with size() or a size field and add with Add; vectors push_back.
template <class L>
size_t Count(const L& list) {
  if constexpr (requires { list.size(); })
    return static_cast<size_t>(list.size());
  else
    return static_cast<size_t>(list.size);
}
template <class L, class T>
void Add(L& list, const T& item) {
  if constexpr (requires { list.Add(item); })
    list.Add(item);
  else
    list.push_back(item);
}

// Logs, once for each font, size and character, that the font has no glyph for it.
void ReportMissingGlyph(const engine::Font& font, int size, char32_t ch);

// The offsets of the effect layers, in drawing order, before scaling by the effect distance.
inline constexpr engine::Vector2 kLayerOffsets[8] = {{1, -1}, {-1, 1}, {1, 1}, {-1, -1},
                                                     {-1, 0}, {1, 0},  {0, 1}, {0, -1}};

}  // namespace label_detail

template <class Verts, class Uvs, class Colors>
bool MeshUILabelLayout::Fill(const Style& style, const std::string& utf8, std::u32string_view chars,
                             Out<Verts, Uvs, Colors> out, float& width) {
  using engine::Color;
  using engine::Vector3;
  if (!style.font || chars.empty() || style.fontSize <= 0) return false;
  engine::Font& font = *style.font;
  font.RequestCharactersInTexture(utf8, style.fontSize, engine::FontStyle::Normal);
  const bool full = out.uvs && out.colors;
  const size_t start = label_detail::Count(out.verts);

  // The open colours; the widget's colour stays at the bottom. Main thread only, so one shared stack.
  static std::vector<Color> stack;
  stack.clear();
  stack.push_back(style.color);
  float x = 0;
  size_t i = 0;
  while (i < chars.size()) {
    const char32_t c = chars[i];
    if (style.encoding) {
      Color tag;
      const EncodingType type = ParseSymbol(chars, i, tag);
      if (type == EncodingType::End) {
        if (stack.size() > 1) stack.pop_back();
        continue;
      }
      if (type == EncodingType::ColorChange) {
        stack.push_back(tag);
        continue;
      }
    } else {
      ++i;
    }
    engine::CharacterInfo glyph;
    if (!font.GetCharacterInfo(c, glyph, style.fontSize, engine::FontStyle::Normal)) {
      label_detail::ReportMissingGlyph(font, style.fontSize, c);
      continue;
    }
    const float l = x + static_cast<float>(glyph.minX), r = x + static_cast<float>(glyph.maxX);
    const float b = static_cast<float>(glyph.minY), t = static_cast<float>(glyph.maxY);
    label_detail::Add(out.verts, Vector3{l, b, 0});
    label_detail::Add(out.verts, Vector3{l, t, 0});
    label_detail::Add(out.verts, Vector3{r, t, 0});
    label_detail::Add(out.verts, Vector3{r, b, 0});
    x += static_cast<float>(glyph.advance);
    if (!full) continue;
    const Color bottom = style.gradient ? style.gradientBottom : stack.back();
    const Color top = style.gradient ? style.gradientTop : stack.back();
    label_detail::Add(*out.colors, bottom);
    label_detail::Add(*out.colors, top);
    label_detail::Add(*out.colors, top);
    label_detail::Add(*out.colors, bottom);
    label_detail::Add(*out.uvs, glyph.uvBottomLeft);
    label_detail::Add(*out.uvs, glyph.uvTopLeft);
    label_detail::Add(*out.uvs, glyph.uvTopRight);
    label_detail::Add(*out.uvs, glyph.uvBottomRight);
  }

  // The pivot: the pen's end across, the baseline by the size.
  const float size = static_cast<float>(style.fontSize);
  const Vector3 shift{-x * style.pivotOffset.x, size * kBaselineLift - style.pivotOffset.y * size, 0};
  const size_t end = label_detail::Count(out.verts);
  if (shift != Vector3{0, 0, 0})
    for (size_t k = start; k < end; ++k) out.verts[k] += shift;
  width = x;

  // Each layer: the glyphs copied to the end, the copied-from vertices moved and given the effect colour.
  const Color layerColor{style.effectColor.r, style.effectColor.g, style.effectColor.b, style.color.a};
  size_t from = start, to = end;
  const int layers = EffectLayers(style.effectStyle);
  for (int layer = 0; layer < layers; ++layer) {
    const Vector3 offset{label_detail::kLayerOffsets[layer].x * style.effectDistance.x,
                         label_detail::kLayerOffsets[layer].y * style.effectDistance.y, 0};
    for (size_t k = from; k < to; ++k) {
      label_detail::Add(out.verts, Vector3(out.verts[k]));
      out.verts[k] += offset;
      if (!full) continue;
      label_detail::Add(*out.uvs, engine::Vector2((*out.uvs)[k]));
      label_detail::Add(*out.colors, Color((*out.colors)[k]));
      (*out.colors)[k] = layerColor;
    }
    from = to;
    to = label_detail::Count(out.verts);
  }
  return true;
}

}  // namespace Pellux
