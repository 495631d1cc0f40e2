#pragma once
// A font asset. A dynamic font rasterises glyphs on demand (FreeType) into its character texture; the texture
// holds the characters requested so far at each size and style, packed in shelves. When a request does not
// fit, the texture doubles and every glyph is packed again, so earlier texture coordinates move: the
// class-wide texture-rebuilt listeners hear of it once per request that grew it.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <set>
#include <tuple>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Math.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"

namespace engine {

enum class FontStyle { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };

// A glyph in the texture: its box in whole pixels relative to the pen position and the baseline (y up), the
// pen advance, and the texture coordinates of the box's corners.
struct CharacterInfo {
  char32_t index = 0;
  int size = 0;
  FontStyle style = FontStyle::Normal;
  int minX = 0, maxX = 0, minY = 0, maxY = 0;
  int advance = 0;
  Vector2 uvBottomLeft, uvBottomRight, uvTopLeft, uvTopRight;
  int glyphWidth() const { return maxX - minX; }
  int glyphHeight() const { return maxY - minY; }
};

class Font final : public Object {
 public:
  Font();
  ~Font() override;
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  bool dynamic = true;
  int fontSize = 16;  // the default size; 0 in a request means this one

  // Takes a TrueType/OpenType face from memory (the bytes are kept). False with FreeType's reason when it
  // refuses them; the font is then left as it was.
  bool LoadFromMemory(std::vector<uint8_t> bytes, std::string* error = nullptr);
  bool hasFace() const { return face_ != nullptr; }

  // Puts the characters (UTF-8) into the character texture. Characters the face lacks are left out.
  void RequestCharactersInTexture(const std::string& characters, int size = 0, FontStyle style = FontStyle::Normal);
  // The same for characters already decoded (DecodeText), for callers that hold them anyway.
  void RequestCharactersInTexture(std::u32string_view characters, int size = 0, FontStyle style = FontStyle::Normal);
  // The glyph of a requested character; false when it was not requested or the face lacks it.
  bool GetCharacterInfo(char32_t ch, CharacterInfo& info, int size = 0, FontStyle style = FontStyle::Normal) const;
  // Whether the character (a code point) is in the texture at that size and style.
  bool HasCharacter(char32_t ch, int size = 0, FontStyle style = FontStyle::Normal) const;
  size_t characterCount() const { return glyphs_.size(); }
  // The code points of UTF-8 text as requests read them: a malformed byte stands for itself, so that no input
  // is lost or read past its end. Callers that look glyphs up decode the same way. Keeps out's storage.
  static void DecodeText(const std::string& utf8, std::u32string& out);

  // The character texture (white, coverage in alpha) and the material that draws with it.
  Texture2D* texture() const { return texture_.get(); }
  Material* material() const { return material_.get(); }
  // At fontSize, in pixels: from the baseline to the top of the face's tallest glyphs, and between lines.
  int ascent() const;
  int lineHeight() const;

  // Class-wide: called with the font after a request that had to grow its texture. Returns a handle.
  using RebuiltListener = std::function<void(Font*)>;
  static int AddTextureRebuiltListener(RebuiltListener listener);
  static void RemoveTextureRebuiltListener(int handle);

 private:
  struct Glyph {
    CharacterInfo info;
    int width = 0, height = 0;      // bitmap size
    std::vector<uint8_t> coverage;  // top row first, as FreeType gives it
    int x = 0, y = 0;               // place in the texture (bottom-left)
  };
  using Key = std::tuple<int, int, char32_t>;  // size, style, code point

  bool Rasterise(char32_t ch, int size, FontStyle style, Glyph& out);
  bool Place(Glyph& g, int width, int height);
  bool PackAll(int width, int height);
  void Blit(const Glyph& g);
  void SetUvs(Glyph& g) const;
  int SizeOf(int requested) const { return requested > 0 ? requested : fontSize; }

  void* library_ = nullptr;  // FT_Library and FT_Face, kept out of this header
  void* face_ = nullptr;
  std::vector<uint8_t> bytes_;
  std::map<Key, Glyph> glyphs_;
  std::set<Key> missing_;  // asked for and not in the face: logged once
  std::vector<Key> order_;  // request order, the packing order
  std::unique_ptr<Texture2D> texture_;
  std::unique_ptr<Material> material_;
  // Shelves of the current packing: bottom row, height, used width.
  struct Shelf {
    int y, height, used;
  };
  std::vector<Shelf> shelves_;
  std::u32string requestChars_;  // a text request's code points; keeps its storage, so repeated requests do not allocate
};

}  // namespace engine
