/*
 * Checks how a font turns requested characters into glyphs in a texture, and what it reports about
 * them. A test loads a face from bytes, requests characters at a size and style, then looks up
 * each CharacterInfo and compares its metrics and UVs with the texture's pixels. The request has
 * to come before the lookup, and infos have to be read again after the texture grows. Further
 * tests cover made-up styles, rebuild events, missing characters, refused files and fonts loaded
 * from bundles.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleBuilder.h"
#include "engine/assets/BundleFile.h"
#include "engine/render/Font.h"
#include "support/EngineFixture.h"

namespace {

using engine::CharacterInfo;
using engine::Font;
using engine::FontStyle;
using Bytes = std::vector<uint8_t>;

// Installed by scripts/install-deps (fonts-dejavu-core).
constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A file that can't be opened gives an empty vector rather than an error, so callers have to check
// for that, as SetUp does.
Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

class FontTest : public kestra_test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::Debug::SetConsoleOutput(false);
    ttf_ = ReadFile(kDejaVuSans);
    // A fatal failure in SetUp makes gtest skip the test body, so a missing font gives this one
    // message instead of many unrelated ones.
    ASSERT_FALSE(ttf_.empty()) << kDejaVuSans << " is missing: run scripts/install-deps";
  }
  std::unique_ptr<Font> Load() {
    auto f = std::make_unique<Font>();
    std::string error;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and can't be
    // used in a function that returns one.
    EXPECT_TRUE(f->LoadFromMemory(ttf_, &error)) << error;
    return f;
  }
  // The texture's alpha inside the glyph's UV box and just outside it.
  static int CoverageInside(const Font& f, const CharacterInfo& c) {
    const engine::Texture2D* t = f.texture();
    // UV times texture size may land just under a whole texel, and adding 0.5 before the cast
    // corrects that: 36.9999 gives 37, not 36.
    const int x0 = static_cast<int>(c.uvBottomLeft.x * t->width() + 0.5f), y0 = static_cast<int>(c.uvBottomLeft.y * t->height() + 0.5f);
    int sum = 0;
    for (int y = y0; y < y0 + c.glyphHeight(); ++y)
      for (int x = x0; x < x0 + c.glyphWidth(); ++x) sum += t->GetPixel(x, y).a;
    // A box full of ink gives 255 times its area, and a glyph without pixels gives 0.
    return sum;
  }
  Bytes ttf_;
};

TEST_F(FontTest, GlyphsAtTwoSizesHavePlausibleBoxesAndUvsOnTheirPixels) {
  auto font = Load();
  font->RequestCharactersInTexture("Ag .", 16);
  font->RequestCharactersInTexture("Ag", 32);
  // Four characters at 16 and two at 32: a character counts once for each size, and the space
  // counts though it has no pixels.
  EXPECT_EQ(font->characterCount(), 6u);
  CharacterInfo a16, a32, g16, space;
  ASSERT_TRUE(font->GetCharacterInfo(U'A', a16, 16));
  ASSERT_TRUE(font->GetCharacterInfo(U'A', a32, 32));
  ASSERT_TRUE(font->GetCharacterInfo(U'g', g16, 16));
  ASSERT_TRUE(font->GetCharacterInfo(U' ', space, 16));
  // a16 is checked further down, so the refused lookup must also leave its contents alone.
  EXPECT_FALSE(font->GetCharacterInfo(U'.', a16, 32)) << "only requested at 16";
  EXPECT_FALSE(font->HasCharacter(U'A', 16, FontStyle::Bold));

  // Capital A at 16 px: about 11-12 px tall, sitting on the baseline; g descends below it.
  EXPECT_GE(a16.minY, -1);
  EXPECT_LE(a16.minY, 0);
  EXPECT_NEAR(a16.maxY, 12, 1);
  EXPECT_LT(g16.minY, -1);
  EXPECT_NEAR(a16.advance, 11, 1);
  EXPECT_GT(a16.glyphWidth(), 8);
  EXPECT_LE(a16.glyphWidth(), a16.advance + 1);
  // Twice the size, about twice the metrics.
  EXPECT_NEAR(a32.maxY, 2 * a16.maxY, 2);
  EXPECT_NEAR(a32.advance, 2 * a16.advance, 2);
  EXPECT_NEAR(a32.glyphWidth(), 2 * a16.glyphWidth(), 2);
  // A space has no pixels but advances the pen.
  EXPECT_EQ(space.glyphWidth(), 0);
  EXPECT_GT(space.advance, 3);

  // Read after both requests, since a request may grow the texture and the UVs are fractions of
  // its current size.
  const float W = static_cast<float>(font->texture()->width()), H = static_cast<float>(font->texture()->height());
  for (const CharacterInfo* c : {&a16, &a32, &g16}) {
    for (engine::Vector2 uv : {c->uvBottomLeft, c->uvBottomRight, c->uvTopLeft, c->uvTopRight}) {
      EXPECT_GE(uv.x, 0.0f);
      EXPECT_LE(uv.x, 1.0f);
      EXPECT_GE(uv.y, 0.0f);
      EXPECT_LE(uv.y, 1.0f);
    }
    EXPECT_FLOAT_EQ(c->uvBottomLeft.x, c->uvTopLeft.x);
    EXPECT_FLOAT_EQ(c->uvBottomRight.x, c->uvTopRight.x);
    EXPECT_FLOAT_EQ(c->uvBottomLeft.y, c->uvBottomRight.y);
    EXPECT_FLOAT_EQ(c->uvTopLeft.y, c->uvTopRight.y);
    // The UV span in texels is the glyph box itself, with no padding counted in.
    EXPECT_NEAR((c->uvTopRight.x - c->uvBottomLeft.x) * W, c->glyphWidth(), 1e-3);
    EXPECT_NEAR((c->uvTopRight.y - c->uvBottomLeft.y) * H, c->glyphHeight(), 1e-3);
    // A fifth of full coverage: a 10 by 12 box could hold 30600, so it needs more than 6120.
    EXPECT_GT(CoverageInside(*font, *c), 255 * c->glyphWidth() * c->glyphHeight() / 5) << "ink in the glyph's box";
  }
  // The texture is white ink with coverage in alpha; its material draws with it.
  EXPECT_EQ(font->material()->mainTexture(), font->texture());
  // The A's apex is at its top middle: ink in the top rows, none at the top corners (rows run bottom up).
  const engine::Texture2D* t = font->texture();
  // The top UV is the box's upper edge, one past its last row, hence the - 1.
  const int x0 = static_cast<int>(a32.uvBottomLeft.x * W + 0.5f), yTop = static_cast<int>(a32.uvTopLeft.y * H + 0.5f) - 1;
  EXPECT_EQ(t->GetPixel(x0, yTop).a, 0);
  int topInk = 0;
  for (int x = x0; x < x0 + a32.glyphWidth(); ++x) topInk += t->GetPixel(x, yTop).a;
  EXPECT_GT(topInk, 0);
  const int yBottom = static_cast<int>(a32.uvBottomLeft.y * H + 0.5f);
  EXPECT_GT(t->GetPixel(x0, yBottom).a + t->GetPixel(x0 + 1, yBottom).a, 0) << "the left foot at the bottom";

  EXPECT_GT(font->ascent(), 0);
  EXPECT_GE(font->lineHeight(), font->ascent());
}

// square.ttf: 1000 units an em; 'A' is the filled square 100..500 x 0..700, 'B' a triangle from -150 to 700,
// both 600 wide; nothing else.
TEST_F(FontTest, AHandMadeFaceGivesItsExactBoxesAndFullPixels) {
  Font font;
  std::string error;
  ASSERT_TRUE(font.LoadFromMemory(ReadFile(std::string(KESTRA_TEST_DATA) + "/fonts/square.ttf"), &error)) << error;
  // At 100 px one font unit is 0.1 px, so A's 100..500 by 0..700 becomes 10..50 by 0..70 and its
  // 600 advance 60. The edges fall on whole pixels, which is why the results can be compared
  // exactly.
  font.RequestCharactersInTexture("ABC", 100);
  CharacterInfo a, b;
  ASSERT_TRUE(font.GetCharacterInfo(U'A', a, 100));
  ASSERT_TRUE(font.GetCharacterInfo(U'B', b, 100));
  // The face has no C, yet asking for it together with A and B doesn't spoil those two. b is
  // checked below, so this failed lookup must not write to it.
  EXPECT_FALSE(font.GetCharacterInfo(U'C', b, 100));
  EXPECT_EQ(std::make_tuple(a.minX, a.maxX, a.minY, a.maxY, a.advance), std::make_tuple(10, 50, 0, 70, 60));
  EXPECT_EQ(std::make_tuple(b.minX, b.maxX, b.minY, b.maxY), std::make_tuple(5, 55, -15, 70));
  EXPECT_EQ(CoverageInside(font, a), 255 * 40 * 70) << "the square fills its box";
  // ascent() and lineHeight() take no size and follow fontSize, so it is set first; 80 and 100 px
  // are 800 and 1000 units.
  font.fontSize = 100;
  EXPECT_EQ(font.ascent(), 80);
  EXPECT_EQ(font.lineHeight(), 100);
}

TEST_F(FontTest, StylesAreMadeUpWhenTheFaceHasNone) {
  auto font = Load();
  // The same letter at the same size is held separately for each style, so each style needs its
  // own request.
  font->RequestCharactersInTexture("l", 32);
  font->RequestCharactersInTexture("l", 32, FontStyle::Bold);
  font->RequestCharactersInTexture("l", 32, FontStyle::Italic);
  CharacterInfo normal, bold, italic;
  ASSERT_TRUE(font->GetCharacterInfo(U'l', normal, 32));
  ASSERT_TRUE(font->GetCharacterInfo(U'l', bold, 32, FontStyle::Bold));
  ASSERT_TRUE(font->GetCharacterInfo(U'l', italic, 32, FontStyle::Italic));
  EXPECT_GT(bold.glyphWidth(), normal.glyphWidth()) << "thicker strokes";
  EXPECT_GT(bold.advance, normal.advance);
  EXPECT_GT(italic.glyphWidth(), normal.glyphWidth() + 3) << "slanted: the top leans right";
  // Slanting widens the box but leaves the pen's step alone, while bold above changes both.
  EXPECT_EQ(italic.advance, normal.advance);
}

TEST_F(FontTest, GrowingRepacksEveryGlyphAndRaisesTheEventOncePerRequest) {
  auto font = Load();
  std::vector<Font*> rebuilt;
  // Listeners are registered for the class, not for one font, so the callback is told which font
  // was rebuilt. The handle is what removes it later.
  const int handle = Font::AddTextureRebuiltListener([&](Font* f) { rebuilt.push_back(f); });
  const int w0 = font->texture()->width(), h0 = font->texture()->height();
  font->RequestCharactersInTexture("abc", 24);
  EXPECT_TRUE(rebuilt.empty()) << "fits: no rebuild";
  CharacterInfo before;
  ASSERT_TRUE(font->GetCharacterInfo(U'a', before, 24));

  std::string many;
  // 0x21 to 0x7E is 94 characters, without the space. Each is one byte in UTF-8, so the cast loses
  // nothing.
  for (char32_t c = 0x21; c < 0x7F; ++c) many += static_cast<char>(c);
  font->RequestCharactersInTexture(many, 96);  // 94 glyphs of 96 px: far more than the first texture holds
  ASSERT_EQ(rebuilt.size(), 1u) << "once, though the texture doubled more than once";
  EXPECT_EQ(rebuilt[0], font.get());
  const int w1 = font->texture()->width(), h1 = font->texture()->height();
  // One doubling would give exactly twice the area, so more than that proves at least two.
  EXPECT_GT(w1 * h1, 2 * w0 * h0);
  // A 256 by 256 texture, for example, would go to 512 by 256 and then 512 by 512, so the result
  // is either square or twice as wide as high.
  EXPECT_TRUE(w1 == 2 * h1 || w1 == h1) << "doubling, side by side";

  // Every glyph, old and new, is in the new texture at its new place, inside it and inked.
  for (auto [ch, size] : std::vector<std::pair<char32_t, int>>{{U'a', 24}, {U'c', 24}, {U'W', 96}, {U'~', 96}}) {
    CharacterInfo c;
    // Looked up anew because growth makes earlier UVs stale: a glyph that kept its place would
    // still have its u halved when the width doubles.
    ASSERT_TRUE(font->GetCharacterInfo(ch, c, size));
    EXPECT_LE(c.uvTopRight.x, 1.0f);
    EXPECT_LE(c.uvTopRight.y, 1.0f);
    EXPECT_NEAR((c.uvTopRight.x - c.uvBottomLeft.x) * w1, c.glyphWidth(), 1e-3);
    EXPECT_GT(CoverageInside(*font, c), 0) << static_cast<int>(ch);
  }
  // Glyph boxes do not overlap.
  std::vector<CharacterInfo> all;
  for (char32_t c = 0x21; c < 0x7F; ++c) {
    CharacterInfo i;
    ASSERT_TRUE(font->GetCharacterInfo(c, i, 96));
    all.push_back(i);
  }
  for (size_t i = 0; i < all.size(); ++i)
    for (size_t j = i + 1; j < all.size(); ++j) {
      // Two boxes are apart if one ends before the other begins along x or along y. Using <= lets
      // neighbours share an edge.
      const bool apart = all[i].uvTopRight.x <= all[j].uvBottomLeft.x || all[j].uvTopRight.x <= all[i].uvBottomLeft.x ||
                         all[i].uvTopRight.y <= all[j].uvBottomLeft.y || all[j].uvTopRight.y <= all[i].uvBottomLeft.y;
      EXPECT_TRUE(apart) << i << " and " << j;
    }

  // Asking again for what is there, or for what fits, rebuilds nothing; a second growth is a second event.
  font->RequestCharactersInTexture(many, 96);
  font->RequestCharactersInTexture("xyz", 24);
  EXPECT_EQ(rebuilt.size(), 1u);
  // Glyphs at 200 px need over four times the area of those at 96, which forces the second growth.
  font->RequestCharactersInTexture(many, 200);
  EXPECT_EQ(rebuilt.size(), 2u);
  Font::RemoveTextureRebuiltListener(handle);
  font->RequestCharactersInTexture(many, 150);
  EXPECT_EQ(rebuilt.size(), 2u) << "removed";
}

TEST_F(FontTest, CharactersTheFaceLacksHaveNoInfo) {
  auto font = Load();
  // The literal is split before the b because a hex escape takes every hex digit that follows, and
  // b is one.
  font->RequestCharactersInTexture("a\xE4\xBD\xA0" "b", 20);  // a, 你 (not in DejaVu Sans), b
  CharacterInfo info;
  EXPECT_TRUE(font->GetCharacterInfo(U'a', info, 20));
  EXPECT_TRUE(font->GetCharacterInfo(U'b', info, 20));
  EXPECT_FALSE(font->GetCharacterInfo(U'\u4F60', info, 20));
  EXPECT_FALSE(font->HasCharacter(U'\u4F60', 20));
  // The missing character takes no entry, so only a and b are counted.
  EXPECT_EQ(font->characterCount(), 2u);
  EXPECT_EQ(log_->ErrorCount(), 0) << "a missing glyph is not an error of the font";

  // A font made without a face, and a non-dynamic one, put nothing into the texture.
  Font faceless;
  faceless.RequestCharactersInTexture("abc");
  EXPECT_FALSE(faceless.GetCharacterInfo(U'a', info));
  auto fixed = Load();
  // The face stays loaded; turning dynamic off is enough to make requests add nothing.
  fixed->dynamic = false;
  fixed->RequestCharactersInTexture("abc");
  EXPECT_EQ(fixed->characterCount(), 0u);
}

TEST_F(FontTest, BadFontFilesAreRefusedWithAReason) {
  // 64 bytes hold the 12-byte header and three whole 16-byte table records, but the tables they
  // point to lie past the end.
  Bytes cut(ttf_.begin(), ttf_.begin() + 64);
  Bytes header = ttf_;
  header[4] = header[5] = 0;  // a table directory of no tables
  const Bytes notFont = {'K', 'B', 'N', 'D', 0, 1, 2, 3};
  for (const Bytes& bad : {cut, header, notFont, Bytes{}}) {
    // A new font for each file, so nothing carries over from the one before.
    Font font;
    std::string error;
    EXPECT_FALSE(font.LoadFromMemory(bad, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(font.hasFace());
    font.RequestCharactersInTexture("abc");
    EXPECT_EQ(font.characterCount(), 0u);
  }
  // A refused file leaves a loaded font as it was.
  auto font = Load();
  font->RequestCharactersInTexture("a");
  EXPECT_FALSE(font->LoadFromMemory(notFont));
  // The glyph must survive too, so a file has to be found good before anything of the loaded face
  // is replaced.
  EXPECT_TRUE(font->HasCharacter(U'a'));
}

TEST_F(FontTest, FontsLoadFromBundles) {
  const Bytes bundle = engine::WriteBundle("fonts", {{engine::AssetKind::Font, "fonts/DejaVuSans.ttf", ttf_},
                                                     {engine::AssetKind::Font, "fonts/Broken.ttf", Bytes(ttf_.begin(), ttf_.begin() + 100)}});
  // The bundle opens although one of its fonts is cut short; that font is refused only when it is
  // loaded as an asset, which gives null.
  engine::AssetBundle* b = engine::AssetBundle::LoadFromMemory(bundle);
  ASSERT_NE(b, nullptr);
  // The asset is found by its file name without folder or extension.
  Font* font = b->LoadAsset<Font>("DejaVuSans");
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->name(), "DejaVuSans");
  font->RequestCharactersInTexture("Hi", 18);
  EXPECT_TRUE(font->HasCharacter(U'H', 18));
  EXPECT_EQ(b->LoadAsset<Font>("Broken"), nullptr);
  EXPECT_TRUE(log_->Contains("Broken.ttf")) << "the refusal is logged with the asset";
  // The bundle built below is also named fonts, so this one is unloaded first. b and font are both
  // assigned again before their next use.
  engine::AssetBundle::UnloadAllAssetBundles(true);

  // The bundle builder takes a .ttf file as a font by its extension.
  const std::string build = *dir_ / "build.json";
  // The temporary stream closes at the end of this statement, so the file is fully written before
  // BuildBundles reads it.
  std::ofstream(build) << R"({"bundles": [{"name": "fonts", "files": ["square.ttf"]}]})";
  engine::BundleBuildOptions o;
  o.buildFile = build;
  // The names under "files" are looked up from this folder, so a bare square.ttf is enough.
  o.contentRoot = std::string(KESTRA_TEST_DATA) + "/fonts";
  o.outputDir = *dir_ / "out";
  const auto r = engine::BuildBundles(o);
  ASSERT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors.front());
  b = engine::AssetBundle::LoadFromFile(*dir_ / "out/fonts");
  ASSERT_NE(b, nullptr);
  font = b->LoadAsset<Font>("square");
  ASSERT_NE(font, nullptr);
  font->RequestCharactersInTexture("A", 100);
  CharacterInfo a;
  ASSERT_TRUE(font->GetCharacterInfo(U'A', a, 100));
  // 600 units at 100 px to a 1000-unit em, which shows that the face came through the build and
  // load intact.
  EXPECT_EQ(a.advance, 60);
  engine::AssetBundle::UnloadAllAssetBundles(true);
}

}  // namespace
