#include "engine/render/Font.h"

#include "engine/core/TypeRegistry.h"

namespace engine {

namespace {
// Decodes UTF-8; a malformed byte stands for itself so that no input is lost or read past its end.
std::u32string Decode(const std::string& s) {
  std::u32string out;
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    char32_t cp = extra == 3 ? (c & 0x07) : extra == 2 ? (c & 0x0F) : extra == 1 ? (c & 0x1F) : c;
    bool ok = i + extra < s.size();
    for (size_t k = 1; ok && k <= extra; ++k) {
      unsigned char n = static_cast<unsigned char>(s[i + k]);
      ok = (n & 0xC0) == 0x80;
      cp = (cp << 6) | (n & 0x3F);
    }
    if (!ok) {
      out.push_back(c);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += extra + 1;
  }
  return out;
}
}  // namespace

void Font::RequestCharactersInTexture(const std::string& characters, int size, FontStyle style) {
  if (!dynamic) return;
  int s = size > 0 ? size : fontSize;
  for (char32_t ch : Decode(characters)) texture_.insert({s, static_cast<int>(style), ch});
}

bool Font::HasCharacter(char32_t ch, int size, FontStyle style) const {
  int s = size > 0 ? size : fontSize;
  return texture_.count({s, static_cast<int>(style), ch}) > 0;
}

KESTRA_REGISTER_TYPE(Font, "Font", "Object") {
  type.Field("dynamic", &Font::dynamic);
  type.Field("fontSize", &Font::fontSize);
}

}  // namespace engine
