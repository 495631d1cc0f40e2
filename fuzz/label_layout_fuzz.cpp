// Lays out arbitrary UTF-8 as a label with a real dynamic font. The first three bytes choose the effect,
// the mark-up and gradient switches, the size and the pivot; the rest is the text. The quads must match the
// characters the font can give (each skipped one leaves no quad), with the layers the effect asks for, finite
// positions, texture coordinates inside the font texture, and the positions-only layout the same.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/render/Font.h"
#include "ui/meshui/MeshUILabelLayout.h"

using Layout = Pellux::MeshUILabelLayout;

namespace {

constexpr size_t kMaxGlyphsKept = 3000;  // a fresh face past this, so the texture stays small

// The face's bytes: DejaVu Sans as the scripts install it, else the tests' hand-made face.
const std::vector<uint8_t>& FaceBytes() {
  static const std::vector<uint8_t> bytes = [] {
    for (const std::string& path : {std::string("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
                                   std::string(KESTRA_SOURCE_DIR) + "/tests/data/fonts/square.ttf"}) {
      std::ifstream in(path, std::ios::binary);
      std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (!b.empty()) return b;
    }
    std::abort();
  }();
  return bytes;
}

engine::Font& TheFont() {
  static engine::Font* font = [] {
    engine::Debug::SetConsoleOutput(false);
    auto* f = new engine::Font();
    if (!f->LoadFromMemory(FaceBytes())) std::abort();
    return f;
  }();
  // Loading the face again empties the texture, which would otherwise grow with every new character.
  if (font->characterCount() > kMaxGlyphsKept && !font->LoadFromMemory(FaceBytes())) std::abort();
  return *font;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  engine::Font& font = TheFont();
  Layout::Style style;
  style.font = &font;
  style.effectStyle = static_cast<Layout::Effect>(data[0] & 3);
  style.encoding = (data[0] & 4) != 0;
  style.gradient = (data[0] & 8) != 0;
  style.effectDistance = {static_cast<float>(data[0] >> 4), 1.5f};
  style.fontSize = static_cast<int>(data[1] % 48) - 2;  // a few sizes of 0 and less too
  const float pivots[3] = {0, 0.5f, 1};
  style.pivotOffset = {pivots[data[2] % 3], pivots[(data[2] / 3) % 3]};
  const std::string utf8(reinterpret_cast<const char*>(data + 3), size - 3);
  std::u32string chars;
  engine::Font::DecodeText(utf8, chars);

  Pellux::BetterList<engine::Vector3> verts, only;
  Pellux::BetterList<engine::Vector2> uvs;
  Pellux::BetterList<engine::Color> cols;
  float width = -7, widthOnly = -7;
  const bool laidOut = Layout::Fill(style, chars, verts, &uvs, &cols, width);
  Layout::Fill(style, chars, only, nullptr, nullptr, widthOnly);
  if (!laidOut) {
    if (!verts.empty() || width != -7) std::abort();
    return 0;
  }
  // The characters that should be drawn, counted apart from the layout.
  size_t drawn = 0;
  for (size_t i = 0; i < chars.size();) {
    const char32_t c = chars[i];
    engine::Color tag;
    if (style.encoding) {
      if (Layout::ParseSymbol(chars, i, tag) != Layout::EncodingType::ColorCommon) continue;
    } else {
      ++i;
    }
    if (font.HasCharacter(c, style.fontSize)) ++drawn;
  }
  const size_t layers = static_cast<size_t>(Layout::EffectLayers(style.effectStyle)) + 1;
  if (static_cast<size_t>(verts.size()) != 4 * drawn * layers || uvs.size() != verts.size() ||
      cols.size() != verts.size() || only.size() != verts.size())
    std::abort();
  if (widthOnly != width || !std::isfinite(width)) std::abort();
  for (int k = 0; k < verts.size(); ++k)
    if (only[k] != verts[k] || !std::isfinite(verts[k].x) || !std::isfinite(verts[k].y) || verts[k].z != 0) std::abort();
  for (const auto& uv : uvs)
    if (!(uv.x >= 0 && uv.x <= 1 && uv.y >= 0 && uv.y <= 1)) std::abort();
  return 0;
}
