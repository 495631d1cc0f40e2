#include "ui/meshui/MeshUILabelLayout.h"

#include <cstdio>
#include <set>
#include <tuple>

#include "engine/core/Debug.h"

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

namespace label_detail {

void ReportMissingGlyph(const engine::Font& font, int size, char32_t ch) {
  // Keyed by the font's instance id, which is never reused, so a new font at an old address logs again.
  static std::set<std::tuple<int, int, char32_t>> reported;
  if (!reported.emplace(font.GetInstanceID(), size, ch).second) return;
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(ch));
  engine::Debug::LogWarning("MeshUILabel::OnFill error!the font has no glyph for the character, it is left out. char=" +
                            std::string(code) + " font=" + font.name() + " size=" + std::to_string(size));
}

}  // namespace label_detail

}  // namespace Pellux
