/*
 * Rasterises characters with FreeType into one shared texture and keeps their metrics and texture
 * coordinates. LoadFromMemory must succeed first; RequestCharactersInTexture then draws each new
 * character, places it on a shelf (a row of glyphs) and copies its pixels in. When no place is
 * left, the whole set is packed again, in a larger texture if need be, and listeners hear when the
 * size changed. GetCharacterInfo and HasCharacter only look up what was requested before. Glyphs
 * are keyed by size, style and character, so each combination takes its own place.
 */
#include "engine/render/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_ERRORS_H

#include <algorithm>

#include "engine/core/Debug.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

namespace {
constexpr int kInitialSide = 256;
constexpr int kMaxSide = 4096;  // 4096 x 4096 is the most pixels a texture may hold
constexpr int kPadding = 1;     // empty pixels around each glyph, so sampling does not bleed into its neighbours
constexpr int kMaxGlyphSize = 2048;

// FT_Error_String returns null when FreeType was built without its error texts, so the number is
// the fallback.
std::string FreeTypeError(FT_Error e) {
  const char* text = FT_Error_String(e);
  return text ? text : "FreeType error " + std::to_string(e);
}

// One list for all fonts; the listener is told which font changed by its argument.
std::map<int, Font::RebuiltListener>& RebuiltListeners() {
  static std::map<int, Font::RebuiltListener> listeners;
  return listeners;
}
int g_nextListener = 1;

FT_Face FaceOf(void* f) { return static_cast<FT_Face>(f); }
}  // namespace

// Decodes UTF-8: the first byte gives the number of bytes that follow, and each of those adds six
// bits. C3 A9 becomes (0x03 << 6) | 0x29 = 0xE9.
void Font::DecodeText(const std::string& s, std::u32string& out) {
  out.clear();
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    char32_t cp = extra == 3 ? (c & 0x07) : extra == 2 ? (c & 0x0F) : extra == 1 ? (c & 0x1F) : c;
    // A sequence cut off by the end of the string is refused before its missing bytes are read.
    bool ok = i + extra < s.size();
    for (size_t k = 1; ok && k <= extra; ++k) {
      unsigned char n = static_cast<unsigned char>(s[i + k]);
      ok = (n & 0xC0) == 0x80;
      cp = (cp << 6) | (n & 0x3F);
    }
    if (!ok) {
      // A malformed byte stands for itself and decoding goes on at the next one, so bad input
      // neither stops the loop nor swallows the text after it.
      out.push_back(c);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += extra + 1;
  }
}

Font::Font() {
  texture_ = std::make_unique<Texture2D>(0, 0, TextureFormat::RGBA32, false);
  texture_->set_name("Font Texture");
  material_ = std::make_unique<Material>(Shader::Find("GUI/Text Shader"));
  material_->set_name("Font Material");
  material_->set_mainTexture(texture_.get());
}

// The face goes before the library, since FT_Done_FreeType also frees the faces it still owns.
// Both go before the bytes, a member that outlives this body.
Font::~Font() {
  if (face_) FT_Done_Face(FaceOf(face_));
  if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

// Replaces the font only once the new face has passed every check; until then the old face, bytes
// and glyphs stay usable. Success empties the glyph cache, so characters must be requested again.
bool Font::LoadFromMemory(std::vector<uint8_t> bytes, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (bytes.empty()) return fail("the font file is empty");
  FT_Library library = static_cast<FT_Library>(library_);
  // The library is started once and kept for later loads, even if this one fails.
  if (!library) {
    if (FT_Error e = FT_Init_FreeType(&library)) return fail("FreeType does not start: " + FreeTypeError(e));
    library_ = library;
  }
  FT_Face face = nullptr;
  if (FT_Error e = FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face))
    return fail("not a font FreeType can read: " + FreeTypeError(e));
  if (!(face->face_flags & FT_FACE_FLAG_SCALABLE)) {
    FT_Done_Face(face);
    return fail("the font has no outlines (only fixed-size bitmaps), so it can not be drawn at any size");
  }
  if (FT_Select_Charmap(face, FT_ENCODING_UNICODE)) {
    FT_Done_Face(face);
    return fail("the font has no Unicode character map");
  }
  // The old face is released while its bytes are still there. Moving the vector then keeps its
  // buffer in place, so the new face's pointer into it stays valid.
  if (face_) FT_Done_Face(FaceOf(face_));
  face_ = face;
  bytes_ = std::move(bytes);  // FreeType reads the face from these bytes for as long as it lives
  glyphs_.clear();
  order_.clear();
  missing_.clear();
  shelves_.clear();
  texture_->Reinitialize(kInitialSide, kInitialSide);
  return true;
}

// Fills out with pixels and metrics but gives it no place in the texture. False means the
// character can not be drawn: the font lacks it (index 0 is the missing glyph), FreeType failed,
// or it is too large.
bool Font::Rasterise(char32_t ch, int size, FontStyle style, Glyph& out) {
  FT_Face face = FaceOf(face_);
  FT_UInt index = FT_Get_Char_Index(face, ch);
  if (index == 0) return false;
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size))) return false;
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP)) return false;
  FT_GlyphSlot slot = face->glyph;
  int extraAdvance = 0;
  const bool bold = style == FontStyle::Bold || style == FontStyle::BoldAndItalic;
  const bool italic = style == FontStyle::Italic || style == FontStyle::BoldAndItalic;
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    // A face without the style gets it made up: thicker strokes, a slanted outline.
    if (bold && !(face->style_flags & FT_STYLE_FLAG_BOLD)) {
      // In 1/64 pixel: a 24th of the size, at least one pixel. Size 48 gives 128, two pixels, and
      // the advance grows by the same two so that bold letters do not run together.
      FT_Pos strength = std::max<FT_Pos>(64, static_cast<FT_Pos>(size) * 64 / 24);
      if (!FT_Outline_Embolden(&slot->outline, strength)) extraAdvance = static_cast<int>((strength + 32) >> 6);
    }
    if (italic && !(face->style_flags & FT_STYLE_FLAG_ITALIC)) {
      FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};  // x += 0.21 y
      FT_Outline_Transform(&slot->outline, &shear);
    }
  }
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL)) return false;
  const FT_Bitmap& bm = slot->bitmap;
  // The copy below takes one byte per pixel, so other bitmap formats are refused unless they are
  // empty.
  if (bm.pixel_mode != FT_PIXEL_MODE_GRAY && bm.rows != 0 && bm.width != 0) return false;
  out.width = static_cast<int>(bm.width);
  out.height = static_cast<int>(bm.rows);
  // A bitmap with no rows or no columns has no pixels: its box is empty both ways, never as wide as the width.
  if (out.width == 0 || out.height == 0) out.width = out.height = 0;
  if (out.width + 2 * kPadding > kMaxSide || out.height + 2 * kPadding > kMaxSide) return false;
  out.coverage.resize(static_cast<size_t>(out.width) * out.height);
  for (int row = 0; row < out.height; ++row) {
    // Coverage is stored top row first. With a negative pitch the bitmap's memory starts at the
    // bottom row, so rows are counted from the other end.
    const unsigned char* src = bm.pitch >= 0 ? bm.buffer + static_cast<ptrdiff_t>(row) * bm.pitch
                                             : bm.buffer + static_cast<ptrdiff_t>(out.height - 1 - row) * -bm.pitch;
    std::copy(src, src + out.width, out.coverage.begin() + static_cast<ptrdiff_t>(row) * out.width);
  }
  CharacterInfo& info = out.info;
  info.index = ch;
  info.size = size;
  info.style = style;
  // The box is in pixels relative to the pen position on the baseline, y upwards; minY is negative
  // for letters that reach below the line.
  info.minX = slot->bitmap_left;
  info.maxX = slot->bitmap_left + out.width;
  info.maxY = slot->bitmap_top;
  info.minY = slot->bitmap_top - out.height;
  // FreeType's advance is in 1/64 pixel; adding 32 rounds it to the nearest: 800 (12.5 pixels)
  // gives 13.
  info.advance = static_cast<int>((slot->advance.x + 32) >> 6) + extraAdvance;
  return true;
}

// Finds a place and sets x and y, without touching the texture. The lowest shelf that is tall
// enough wins, to waste little height; if none has room, a new one opens above the last.
bool Font::Place(Glyph& g, int width, int height) {
  g.x = g.y = 0;
  if (g.width == 0 || g.height == 0) return true;  // a space: a box of no pixels
  // Padding is added on one side only, as shelves start one pixel in. A glyph 10 wide and 12 high
  // takes 11 x 13: the first sits at x = 1, the next at x = 12, and the next shelf starts at y =
  // 14.
  const int w = g.width + kPadding, h = g.height + kPadding;
  Shelf* best = nullptr;
  for (Shelf& s : shelves_)
    if (h <= s.height && s.used + w <= width && (!best || s.height < best->height)) best = &s;
  if (!best) {
    const int top = shelves_.empty() ? kPadding : shelves_.back().y + shelves_.back().height;
    if (top + h > height || kPadding + w > width) return false;
    shelves_.push_back({top, h, kPadding});
    best = &shelves_.back();
  }
  g.x = best->used;
  g.y = best->y;
  best->used += w;
  return true;
}

// Places every glyph anew, so earlier positions are lost. After false only some glyphs have new
// places, and the caller must pack again before drawing.
bool Font::PackAll(int width, int height) {
  shelves_.clear();
  // Taller glyphs first fill the shelves more tightly; request order breaks ties so packing is repeatable.
  std::vector<Glyph*> sorted;
  sorted.reserve(order_.size());
  for (const Key& k : order_) sorted.push_back(&glyphs_.at(k));
  std::stable_sort(sorted.begin(), sorted.end(), [](const Glyph* a, const Glyph* b) { return a->height > b->height; });
  for (Glyph* g : sorted)
    if (!Place(*g, width, height)) return false;
  return true;
}

// White everywhere with the coverage as alpha. Row 0 is the glyph's top, so at height 3 it lands
// on y + 2.
void Font::Blit(const Glyph& g) {
  for (int row = 0; row < g.height; ++row) {
    const int ty = g.y + g.height - 1 - row;  // the texture's rows run from the bottom up
    for (int col = 0; col < g.width; ++col)
      texture_->SetPixel(g.x + col, ty, Color32{255, 255, 255, g.coverage[static_cast<size_t>(row) * g.width + col]});
  }
}

// Divides by the current texture size, so it must run again whenever the texture is resized or the
// glyph moves.
void Font::SetUvs(Glyph& g) const {
  const float W = static_cast<float>(texture_->width()), H = static_cast<float>(texture_->height());
  const float u0 = g.x / W, v0 = g.y / H, u1 = (g.x + g.width) / W, v1 = (g.y + g.height) / H;
  g.info.uvBottomLeft = {u0, v0};
  g.info.uvBottomRight = {u1, v0};
  g.info.uvTopLeft = {u0, v1};
  g.info.uvTopRight = {u1, v1};
}

void Font::RequestCharactersInTexture(const std::string& characters, int size, FontStyle style) {
  DecodeText(characters, requestChars_);
  RequestCharactersInTexture(std::u32string_view(requestChars_), size, style);
}

void Font::RequestCharactersInTexture(std::u32string_view characters, int size, FontStyle style) {
  if (!dynamic || !face_) return;
  // Lookups pass their size through SizeOf too, so a request and its later lookup meet at the same
  // key.
  const int s = SizeOf(size);
  if (s > kMaxGlyphSize) {
    Debug::LogError("Font '" + name() + "': characters of size " + std::to_string(s) + " are too large for the font texture");
    return;
  }
  std::vector<Key> added;
  bool full = false;
  for (char32_t ch : characters) {
    Key key{s, static_cast<int>(style), ch};
    // Also skips a character repeated within this request, since the first one is already stored.
    if (glyphs_.count(key) || missing_.count(key)) continue;
    Glyph g;
    if (!Rasterise(ch, s, style, g)) {
      // Remembered until the next LoadFromMemory, so a character the font can not draw is not
      // tried again at each request.
      missing_.insert(key);
      continue;
    }
    Glyph& placed = glyphs_.emplace(key, std::move(g)).first->second;
    order_.push_back(key);
    added.push_back(key);
    // Glyphs found after the texture filled up are still rasterised and stored, so that one repack
    // takes them all.
    if (full) continue;  // the whole set is packed again below
    if (Place(placed, texture_->width(), texture_->height())) {
      Blit(placed);
      SetUvs(placed);
    } else {
      full = true;
    }
  }
  if (!full) return;
  int w = texture_->width(), h = texture_->height();
  // The present size is tried first, as sorting by height may make room. Then the smaller side
  // doubles: 256 x 256, 512 x 256, 512 x 512, up to 4096 x 4096.
  while (!PackAll(w, h)) {
    if (w >= kMaxSide && h >= kMaxSide) {
      // Even the largest texture can not take them: this request's characters stay out.
      Debug::LogError("Font '" + name() + "': the font texture is full; " + std::to_string(added.size()) +
                      " characters were not added");
      // Drops the whole request, including glyphs that had found a place before the texture filled
      // up. Their keys are the last ones in order_, so shortening it removes exactly those.
      for (const Key& k : added) glyphs_.erase(k);
      order_.resize(order_.size() - added.size());
      PackAll(w, h);
      break;
    }
    (w <= h ? w : h) *= 2;
  }
  // Must be worked out before Reinitialize, which changes the size it compares with.
  const bool grew = w != texture_->width() || h != texture_->height();
  texture_->Reinitialize(w, h);
  for (auto& [key, g] : glyphs_) {
    Blit(g);
    SetUvs(g);
  }
  if (!grew) return;
  auto listeners = RebuiltListeners();  // a listener may add or remove listeners
  for (auto& [handle, listener] : listeners) listener(this);
}

// Never rasterises: a character not yet requested at this size and style gives false and leaves
// info as it was.
bool Font::GetCharacterInfo(char32_t ch, CharacterInfo& info, int size, FontStyle style) const {
  auto it = glyphs_.find({SizeOf(size), static_cast<int>(style), ch});
  if (it == glyphs_.end()) return false;
  info = it->second.info;
  return true;
}

bool Font::HasCharacter(char32_t ch, int size, FontStyle style) const {
  return glyphs_.count({SizeOf(size), static_cast<int>(style), ch}) > 0;
}

// Zero without a face or with fontSize out of range. Setting the face's size here does not disturb
// rasterising, which sets its own each time; the result is rounded from 1/64 pixel.
int Font::ascent() const {
  if (!face_ || fontSize <= 0 || fontSize > kMaxGlyphSize) return 0;
  FT_Face face = FaceOf(face_);
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(fontSize))) return 0;
  return static_cast<int>((face->size->metrics.ascender + 32) >> 6);
}

int Font::lineHeight() const {
  if (!face_ || fontSize <= 0 || fontSize > kMaxGlyphSize) return 0;
  FT_Face face = FaceOf(face_);
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(fontSize))) return 0;
  return static_cast<int>((face->size->metrics.height + 32) >> 6);
}

// Handles count up from 1 and are not reused; keep the handle, as it is the only way to remove the
// listener.
int Font::AddTextureRebuiltListener(RebuiltListener listener) {
  const int handle = g_nextListener++;
  RebuiltListeners()[handle] = std::move(listener);
  return handle;
}

void Font::RemoveTextureRebuiltListener(int handle) { RebuiltListeners().erase(handle); }

KESTRA_REGISTER_TYPE(Font, "Font", "Object") {
  type.Field("dynamic", &Font::dynamic);
  type.Field("fontSize", &Font::fontSize);
}

}  // namespace engine
