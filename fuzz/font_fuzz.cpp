// Feeds arbitrary bytes to the font loader: a refusal gives a reason and leaves no face; a face it takes
// gives glyphs whose texture coordinates lie inside the font texture, in every style.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/render/Font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (engine::Debug::SetConsoleOutput(false), true);
  (void)quiet;
  engine::Font font;
  std::string error;
  if (!font.LoadFromMemory(std::vector<uint8_t>(data, data + size), &error)) {
    if (error.empty() || font.hasFace()) std::abort();
    return 0;
  }
  const std::string text = "AB g\xC3\xA9";
  for (int style = 0; style < 4; ++style) {
    for (int px : {9, 40}) {
      font.RequestCharactersInTexture(text, px, static_cast<engine::FontStyle>(style));
      for (char32_t ch : {U'A', U'B', U' ', U'g', U'\u00E9'}) {
        engine::CharacterInfo info;
        if (!font.GetCharacterInfo(ch, info, px, static_cast<engine::FontStyle>(style))) continue;
        if (info.glyphWidth() < 0 || info.glyphHeight() < 0) std::abort();
        for (engine::Vector2 uv : {info.uvBottomLeft, info.uvTopRight})
          if (!(uv.x >= 0 && uv.x <= 1 && uv.y >= 0 && uv.y <= 1)) std::abort();
      }
    }
  }
  (void)font.ascent();
  (void)font.lineHeight();
  return 0;
}
