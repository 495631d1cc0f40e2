#include "ui/meshui/MeshUILabelLayout.h"

#include <cstdio>
#include <set>
#include <tuple>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/render/Font.h"

namespace Pellux {

namespace {

bool AllHex(std::u32string_view text, size_t from, size_t count) {
  for (size_t k = from; k < from + count; ++k)
    if (!MeshUILabelLayout::IsHexDigit(text[k])) return false;
  return true;
}

int HexValue(char32_t c) {
  if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
  if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a') + 10;
  if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A') + 10;
  return 15;
}

constexpr size_t kMaxMissingReported = 4096;

// Logs, once for each font, size and character, that the font has no glyph for it.
void ReportMissingGlyph(const engine::Font& font, int size, char32_t ch) {
  // Keyed by the font's instance id, which is never reused, so a new font at an old address logs again.
  // Text from the server can hold any number of characters: past the limit the rest go unreported.
  static std::set<std::tuple<int, int, char32_t>> reported;
  if (reported.size() >= kMaxMissingReported) return;
  if (!reported.emplace(font.GetInstanceID(), size, ch).second) return;
  if (reported.size() == kMaxMissingReported)
    engine::Debug::LogWarning("MeshUILabel::OnFill error!too many characters without glyphs, the rest are not logged");
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(ch));
  engine::Debug::LogWarning("MeshUILabel::OnFill error!the font has no glyph for the character, it is left out. char=" +
                            std::string(code) + " font=" + font.name() + " size=" + std::to_string(size));
}

// The offsets of the effect layers, in drawing order, before scaling by the effect distance.
constexpr engine::Vector2 kLayerOffsets[8] = {{1, -1}, {-1, 1}, {1, 1}, {-1, -1}, {-1, 0}, {1, 0}, {0, 1}, {0, -1}};

float Channel(std::u32string_view text, size_t at) {
  return static_cast<float>(16 * HexValue(text[at]) + HexValue(text[at + 1])) * MeshUILabelLayout::kChannelScale;
}

}  // namespace

bool MeshUILabelLayout::IsHexDigit(char32_t c) {
  return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F');
}

MeshUILabelLayout::EncodingType MeshUILabelLayout::ParseSymbol(std::u32string_view text, size_t& index,
                                                               engine::Color& change_color) {
  const size_t i = index, n = text.size();
  // Anything that is not a whole tag is one character to draw.
  auto common = [&] {
    index = i + 1;
    return EncodingType::ColorCommon;
  };
  if (i >= n || text[i] != U'[' || i + 2 >= n) return common();
  if (text[i + 1] == U'-' && text[i + 2] == U']') {
    index = i + 3;
    return EncodingType::End;
  }
  if (i + 8 > n) return common();
  if (text[i + 7] == U']') {
    // Only hex digits open a colour: a bracketed six-letter name from a player stays text.
    if (!AllHex(text, i + 1, 6)) return common();
    change_color = ParseColor24(text, i + 1);
    index = i + 8;
    return EncodingType::ColorChange;
  }
  if (i + 10 > n || text[i + 9] != U']' || !AllHex(text, i + 1, 8)) return common();
  change_color = ParseColor32(text, i + 1);
  index = i + 10;
  return EncodingType::ColorChange;
}

engine::Color MeshUILabelLayout::ParseColor24(std::u32string_view text, size_t offset) {
  return {Channel(text, offset), Channel(text, offset + 2), Channel(text, offset + 4), 1};
}

engine::Color MeshUILabelLayout::ParseColor32(std::u32string_view text, size_t offset) {
  return {Channel(text, offset), Channel(text, offset + 2), Channel(text, offset + 4), Channel(text, offset + 6)};
}

int MeshUILabelLayout::EffectLayers(Effect effect) {
  switch (effect) {
    case Effect::Shadow: return 1;
    case Effect::Outline: return 4;
    case Effect::Outline8: return 8;
    default: return 0;
  }
}


bool MeshUILabelLayout::Fill(const Style& style, std::u32string_view chars, BetterList<engine::Vector3>& verts,
                             BetterList<engine::Vector2>* uvs, BetterList<engine::Color>* colors, float& width) {
  using engine::Color;
  using engine::Vector3;
  if (!style.font || chars.empty() || style.fontSize <= 0) return false;
  engine::Font& font = *style.font;
  font.RequestCharactersInTexture(chars, style.fontSize, engine::FontStyle::Normal);
  const bool full = uvs && colors;
  const int start = verts.size();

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
      ReportMissingGlyph(font, style.fontSize, c);
      continue;
    }
    const float l = x + static_cast<float>(glyph.minX), r = x + static_cast<float>(glyph.maxX);
    const float b = static_cast<float>(glyph.minY), t = static_cast<float>(glyph.maxY);
    verts.Add(Vector3{l, b, 0});
    verts.Add(Vector3{l, t, 0});
    verts.Add(Vector3{r, t, 0});
    verts.Add(Vector3{r, b, 0});
    x += static_cast<float>(glyph.advance);
    if (!full) continue;
    const Color bottom = style.gradient ? style.gradientBottom : stack.back();
    const Color top = style.gradient ? style.gradientTop : stack.back();
    colors->Add(bottom);
    colors->Add(top);
    colors->Add(top);
    colors->Add(bottom);
    uvs->Add(glyph.uvBottomLeft);
    uvs->Add(glyph.uvTopLeft);
    uvs->Add(glyph.uvTopRight);
    uvs->Add(glyph.uvBottomRight);
  }

  // The pivot: the pen's end across, the baseline by the size.
  const float size = static_cast<float>(style.fontSize);
  const Vector3 shift{-x * style.pivotOffset.x, size * kBaselineLift - style.pivotOffset.y * size, 0};
  const int end = verts.size();
  if (shift != Vector3{0, 0, 0})
    for (int k = start; k < end; ++k) verts[k] += shift;
  width = x;

  // Each layer: the glyphs copied to the end, the copied-from vertices moved and given the effect colour.
  const Color layerColor{style.effectColor.r, style.effectColor.g, style.effectColor.b, style.color.a};
  int from = start, to = end;
  const int layers = EffectLayers(style.effectStyle);
  for (int layer = 0; layer < layers; ++layer) {
    const Vector3 offset{kLayerOffsets[layer].x * style.effectDistance.x, kLayerOffsets[layer].y * style.effectDistance.y,
                         0};
    for (int k = from; k < to; ++k) {
      // The list's Add keeps its own item alive while it grows.
      verts.Add(verts[k]);
      verts[k] += offset;
      if (!full) continue;
      uvs->Add((*uvs)[k]);
      colors->Add((*colors)[k]);
      (*colors)[k] = layerColor;
    }
    from = to;
    to = verts.size();
  }
  return true;
}

}  // namespace Pellux
