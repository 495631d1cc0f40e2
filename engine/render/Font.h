#pragma once
// A font asset. A dynamic font renders glyphs on demand into its character texture; nothing is drawn here,
// the texture is the set of characters requested so far at each size and style.
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "engine/core/Object.h"

namespace engine {

enum class FontStyle { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };

class Font final : public Object {
 public:
  bool dynamic = true;
  int fontSize = 16;  // the default size; 0 in a request means this one

  // Puts the characters (UTF-8) into the character texture.
  void RequestCharactersInTexture(const std::string& characters, int size = 0, FontStyle style = FontStyle::Normal);
  // Whether the character (a code point) is in the texture at that size and style.
  bool HasCharacter(char32_t ch, int size = 0, FontStyle style = FontStyle::Normal) const;
  size_t characterCount() const { return texture_.size(); }

 private:
  std::set<std::tuple<int, int, char32_t>> texture_;  // size, style, code point
};

}  // namespace engine
