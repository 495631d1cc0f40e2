// Feeds arbitrary UTF-8 to the label's colour mark-up parser: every step moves on and stays inside the text,
// a closing tag is exactly "[-]", an opening tag is six or eight hex digits in brackets with channels in 0..1,
// and everything else is one character to draw.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/render/Font.h"
#include "ui/meshui/MeshUILabelLayout.h"

using Layout = Pellux::MeshUILabelLayout;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u32string text;
  engine::Font::DecodeText(std::string(reinterpret_cast<const char*>(data), size), text);
  const auto channel = [](float v) { return v >= 0 && v <= 1.0001f; };
  size_t i = 0;
  while (i < text.size()) {
    const size_t at = i;
    engine::Color c{-1, -1, -1, -1};
    switch (Layout::ParseSymbol(text, i, c)) {
      case Layout::EncodingType::End:
        if (i != at + 3 || text.compare(at, 3, U"[-]") != 0) std::abort();
        break;
      case Layout::EncodingType::ColorChange: {
        const size_t digits = i - at - 2;
        if ((digits != 6 && digits != 8) || i > text.size() || text[at] != U'[' || text[i - 1] != U']') std::abort();
        for (size_t k = at + 1; k < i - 1; ++k)
          if (!Layout::IsHexDigit(text[k])) std::abort();
        if (!channel(c.r) || !channel(c.g) || !channel(c.b) || !channel(c.a)) std::abort();
        if (digits == 6 && c.a != 1) std::abort();
        break;
      }
      case Layout::EncodingType::ColorCommon:
        if (i != at + 1) std::abort();
        break;
      default:
        std::abort();
    }
  }
  if (i != text.size()) std::abort();
  return 0;
}
