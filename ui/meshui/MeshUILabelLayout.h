#pragma once
// A label's text as quads: the colour mark-up and the glyph layout of one line, with no widget around them.
//
// The mark-up: "[-]" closes the last colour, "[RRGGBB]" opens an opaque colour and "[RRGGBBAA]" one with
// alpha, hexadecimal digits only; every other character, a bracket included, is drawn. Text from players and
// the server goes through it, so a bracketed name is text, not a tag.
//
// The quads of one label, in order: for each effect layer one quad per drawn character, then one per drawn
// character for the glyphs themselves, which so come last and are drawn on top. A layer is made by copying
// the glyphs to the end of the lists and turning the copied-from vertices into the layer (moved, effect
// colour), so the next layer starts from the glyphs again.
#include <cstddef>
#include <string>
#include <string_view>

#include "engine/math/Math.h"
#include "ui/meshui/BetterList.h"

namespace engine {
class Font;
}

namespace Pellux {

class MeshUILabelLayout {
 public:
  // The result of parsing the mark-up at one place of the text.
  enum class EncodingType { End = 0, ColorCommon = 1, ColorChange = 2 };
  enum class Effect { None = 0, Shadow = 1, Outline = 2, Outline8 = 3 };

  // Below the pivot the baseline stands this fraction of the size above the widget's origin.
  static constexpr float kBaselineLift = 0.215f;
  static constexpr float kChannelScale = 0.003921569f;  // one 8-bit channel step

  // Parses the mark-up at index (code points) and advances index past what it read: one character, or the
  // whole tag. On ColorChange, change_color is the tag's colour.
  static EncodingType ParseSymbol(std::u32string_view text, size_t& index, engine::Color& change_color);
  // The colour of six (24) or eight (32) hexadecimal digits from offset; a character that is not a digit
  // counts as 15. The caller makes sure the digits are there.
  static engine::Color ParseColor24(std::u32string_view text, size_t offset);
  static engine::Color ParseColor32(std::u32string_view text, size_t offset);
  static bool IsHexDigit(char32_t c);

  // Layers an effect adds under the glyphs: 0, 1, 4 or 8 (0 for a value outside the enumeration).
  static int EffectLayers(Effect effect);

  struct Style {
    engine::Font* font = nullptr;
    int fontSize = 18;
    engine::Color color = engine::Color::white();
    Effect effectStyle = Effect::None;
    engine::Color effectColor{0, 0, 0, 0};
    engine::Vector2 effectDistance{0, 0};
    bool encoding = true;
    bool gradient = false;
    engine::Color gradientTop = engine::Color::white();
    engine::Color gradientBottom{0.5f, 0.5f, 0.5f, 1};
    engine::Vector2 pivotOffset{0.5f, 0.5f};  // the widget's pivot offset (px, py)
  };

  // Lays out the decoded text (chars, from Font::DecodeText) with the style: asks the font for the glyphs of
  // chars, appends the quads to verts (and, when both are given, the uvs and colours) and returns true with
  // width set to the pen's end. Nothing (false, width untouched) without a font, without text or
  // at a size of 0 or less. A character the font cannot give is left out (no quad, no advance) and logged
  // once per font, size and character.
  static bool Fill(const Style& style, std::u32string_view chars, BetterList<engine::Vector3>& verts,
                   BetterList<engine::Vector2>* uvs, BetterList<engine::Color>* colors, float& width);
};

}  // namespace Pellux
