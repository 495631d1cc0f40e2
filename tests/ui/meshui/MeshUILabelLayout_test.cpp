/*
 * Checks label layout on its own, with no scene or camera. Mark-up is tested by turning the
 * parser's steps into a readable token string, and layout by comparing the positions, uvs, colours
 * and width that Layout::Fill produces from decoded text and a Style. The layout tests share two
 * fonts for the whole suite but start from a fresh style_ each. Their Fill helper lays every text
 * out twice, with and without uv and colour lists, so each test that uses it also checks that both
 * forms agree.
 */
#include "ui/meshui/MeshUILabelLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/render/Font.h"
#include "support/EngineFixture.h"
#include "TestFonts.h"

namespace {

using engine::Color;
using engine::Vector2;
using engine::Vector3;
using Layout = Pellux::MeshUILabelLayout;
using Effect = Layout::Effect;

// The parser and the layout index code points, not UTF-8 bytes: a full-width digit is three bytes
// in the source but one step here.
std::u32string Decode(const std::string& utf8) {
  std::u32string out;
  engine::Font::DecodeText(utf8, out);
  return out;
}

// The text as the parser reads it: drawn characters as themselves, an opening tag as {RRGGBBAA} of the
// colour's bytes, a closing tag as |.
std::string Tokens(const std::string& utf8) {
  const std::u32string text = Decode(utf8);
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    const size_t before = i;
    Color c;
    // ParseSymbol moves i past whatever it read. For "[ff0000]Red[-]rest" the first call takes i
    // from 0 to 8, the letters move it by one each, and the closing tag by three.
    switch (Layout::ParseSymbol(text, i, c)) {
      case Layout::EncodingType::End: out += "|"; break;
      case Layout::EncodingType::ColorChange: {
        char buf[16];
        // Rounding brings 128 * 0.003921569f back to 128, printed as 80, whichever side of the
        // whole number the float product falls on.
        auto byte = [](float v) { return static_cast<unsigned>(std::lround(v * 255)); };
        std::snprintf(buf, sizeof buf, "{%02x%02x%02x%02x}", byte(c.r), byte(c.g), byte(c.b), byte(c.a));
        out += buf;
        break;
      }
      case Layout::EncodingType::ColorCommon:
        // A bracket that opens no tag gives up only itself, so parsing starts afresh at the next
        // character. That is how "[[ff0000]]" yields a drawn bracket, a tag and another drawn
        // bracket.
        EXPECT_EQ(i, before + 1) << utf8;
        out += text[before] < 0x80 ? std::string(1, static_cast<char>(text[before])) : std::string("?");
        break;
    }
    EXPECT_GT(i, before) << utf8;
  }
  return out;
}

// A colour tag is exactly six or eight hex digits, in either case, between brackets; six digits
// give an alpha of ff. The parser keeps no nesting state, so a closing tag with nothing open is
// still reported as one.
TEST(MeshUILabelMarkup, TagsAsTheParserReadsThem) {
  struct Case {
    const char* text;
    const char* tokens;
  };
  const Case cases[] = {
      // valid tags
      {"[ff0000]Red[-]rest", "{ff0000ff}Red|rest"},
      {"[00ff0080]A", "{00ff0080}A"},
      {"[AbCdEf]x", "{abcdefff}x"},
      {"[-]", "|"},
      {"[-]x", "|x"},
      // nested: each closing tag closes the latest
      {"[ff0000]a[00ff00]b[-]c[-]d", "{ff0000ff}a{00ff00ff}b|c|d"},
      {"[ff0000][00ff0080][-][-][-]", "{ff0000ff}{00ff0080}|||"},
      // not tags: drawn as they stand
      {"[ab", "[ab"},
      {"x[", "x["},
      {"[", "["},
      {"[-", "[-"},
      {"[--]", "[--]"},
      {"[Knight]", "[Knight]"},              // six letters from a player: a name, not a colour
      {"[12345g]", "[12345g]"},
      {"[ 12345]", "[ 12345]"},
      {"[1234567g]", "[1234567g]"},
      {"[ff0000zz]", "[ff0000zz]"},
      {"[ff00000]", "[ff00000]"},           // seven digits
      {"[ff000080", "[ff000080"},           // no closing bracket
      {"[ff0000", "[ff0000"},
      {"[ff\xEF\xBC\x90\xEF\xBC\x90" "00]", "[ff??00]"},  // full-width digits are not hex digits
      {"[[ff0000]]", "[{ff0000ff}]"},
      {"[ff0000]]", "{ff0000ff}]"},
  };
  for (const Case& c : cases) EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
}

TEST(MeshUILabelMarkup, ChannelsAreTwoDigitsTimesTheStep) {
  // ParseColor32 reads the pairs 00, ff, 00 and 80 from the offset and never reaches the zz;
  // ParseColor24 stops after three pairs and sets alpha to 1. In the direct call further down, zz
  // gives 15 * 16 + 15 = 255, full red.
  const std::u32string t = U"00ff0080zz";
  const Color green = Layout::ParseColor32(t, 0);
  EXPECT_FLOAT_EQ(green.g, 255 * 0.003921569f);
  EXPECT_FLOAT_EQ(green.a, 128 * 0.003921569f);
  EXPECT_NEAR(green.a, 0.502f, 1e-3f);
  EXPECT_EQ(Layout::ParseColor24(t, 0).a, 1.0f);
  // Called directly, a character that is not a digit counts as 15.
  EXPECT_FLOAT_EQ(Layout::ParseColor24(U"zz0000", 0).r, 255 * 0.003921569f);
}

// square.ttf holds only 'A' and 'B' (1000 units an em): at size 10 'A' is the box 1..5 x 0..7 with
// advance 6.
class MeshUILabelLayoutTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // release() hands the font to a static raw pointer that TearDownTestSuite deletes. Sharing it
    // means that what a font remembers, such as glyphs already warned about, carries over between
    // tests.
    square_ = kestra_test::LoadTestFont(std::string(KESTRA_TEST_DATA) + "/fonts/square.ttf").release();
    dejavu_ = kestra_test::LoadTestFont(kestra_test::kDejaVuSans).release();
  }
  static void TearDownTestSuite() {
    delete square_;
    delete dejavu_;
  }
  void SetUp() override {
    style_.font = square_;
    style_.fontSize = 10;
    style_.pivotOffset = {0, 0};
  }
  struct Lists {
    std::vector<Vector3> verts;
    std::vector<Vector2> uvs;
    std::vector<Color> cols;
    // Fill leaves the width alone when it lays nothing out, so -1 surviving here marks that case.
    float width = -1;
    bool laidOut = false;
  };
  template <class T>
  static std::vector<T> Items(const Pellux::BetterList<T>& list) {
    std::vector<T> out;
    for (const T& item : list) out.push_back(item);
    return out;
  }
  Lists Fill(const std::string& text) const { return Fill(style_, text); }
  static Lists Fill(const Layout::Style& style, const std::string& text) {
    const std::u32string chars = Decode(text);
    Pellux::BetterList<Vector3> verts, only;
    Pellux::BetterList<Vector2> uvs;
    Pellux::BetterList<Color> cols;
    Lists l;
    l.laidOut = Layout::Fill(style, chars, verts, &uvs, &cols, l.width);
    l.verts = Items(verts);
    l.uvs = Items(uvs);
    l.cols = Items(cols);
    // The three lists run in parallel, one uv and one colour per vertex; tests below index all of
    // them with the same number.
    EXPECT_EQ(l.uvs.size(), l.verts.size());
    EXPECT_EQ(l.cols.size(), l.verts.size());
    // The positions alone come out the same, in the same number and order.
    float width = -1;
    Layout::Fill(style, chars, only, nullptr, nullptr, width);
    EXPECT_EQ(Items(only), l.verts) << text;
    EXPECT_EQ(width, l.width) << text;
    return l;
  }
  static inline engine::Font* square_ = nullptr;
  static inline engine::Font* dejavu_ = nullptr;
  Layout::Style style_;
};

TEST_F(MeshUILabelLayoutTest, GlyphQuadsFollowThePenFromTheBaseline) {
  const Lists l = Fill("AA");
  ASSERT_TRUE(l.laidOut);
  const float lift = 10 * 0.215f;  // bottom-left pivot: the baseline above the origin
  // Each quad runs bottom left, top left, top right, bottom right, and the uvs follow the same
  // order. The pen moves on by the advance of 6, so the second A spans 6 + 1 = 7 to 6 + 5 = 11.
  // The width is the final pen position, 12, not the last edge at 11.
  const std::vector<Vector3> want = {{1, lift, 0}, {1, 7 + lift, 0}, {5, 7 + lift, 0}, {5, lift, 0},
                                     {7, lift, 0}, {7, 7 + lift, 0}, {11, 7 + lift, 0}, {11, lift, 0}};
  ASSERT_EQ(l.verts.size(), want.size());
  for (size_t k = 0; k < want.size(); ++k) {
    EXPECT_FLOAT_EQ(l.verts[k].x, want[k].x) << k;
    EXPECT_FLOAT_EQ(l.verts[k].y, want[k].y) << k;
  }
  EXPECT_EQ(l.width, 12);
  engine::CharacterInfo a;
  ASSERT_TRUE(square_->GetCharacterInfo(U'A', a, 10));
  EXPECT_EQ(l.uvs[0], a.uvBottomLeft);
  EXPECT_EQ(l.uvs[1], a.uvTopLeft);
  EXPECT_EQ(l.uvs[2], a.uvTopRight);
  EXPECT_EQ(l.uvs[3], a.uvBottomRight);
  for (const Color& c : l.cols) EXPECT_EQ(c, Color::white());
}

// The pivot subtracts its x share of the width and its y share of the font size, not of the glyph
// height. For "AA" the width is 12 and the size 10, so the centre pivot moves the first vertex
// from (1, 2.15) to (-5, -2.85), and the top right one to (-11, -7.85).
TEST_F(MeshUILabelLayoutTest, PivotShiftsByTheWidthAndTheSize) {
  style_.pivotOffset = {0.5f, 0.5f};  // centre
  const Lists centre = Fill("AA");
  EXPECT_FLOAT_EQ(centre.verts[0].x, 1 - 6.0f);
  EXPECT_FLOAT_EQ(centre.verts[0].y, 10 * 0.215f - 5);
  style_.pivotOffset = {1, 1};  // top right
  const Lists topRight = Fill("AA");
  EXPECT_FLOAT_EQ(topRight.verts[0].x, 1 - 12.0f);
  EXPECT_FLOAT_EQ(topRight.verts[0].y, 10 * 0.215f - 10);
  // Centre at size 18: half the width to the left, half the size down from the bottom pivot's place.
  style_.font = dejavu_;
  style_.fontSize = 18;
  style_.pivotOffset = {0, 0};
  const Lists plain = Fill("Kestra labels");
  style_.pivotOffset = {0.5f, 0.5f};
  const Lists shifted = Fill("Kestra labels");
  ASSERT_EQ(plain.verts.size(), shifted.verts.size());
  EXPECT_NEAR(shifted.verts[0].x - plain.verts[0].x, -plain.width / 2, 1e-4f);
  EXPECT_NEAR(shifted.verts[0].y, plain.verts[0].y - 9, 1e-4f);
  // Plain arithmetic, 3.87 - 9: the baseline of a centred label of size 18 lies 5.13 below its
  // origin.
  EXPECT_NEAR(18 * 0.215f - 9, -5.13f, 1e-4f);
}

// Per drawn character: 4 vertices, 8 with a shadow, 20 with an outline, 36 with the eight-way outline. Tags
// draw nothing.
TEST_F(MeshUILabelLayoutTest, VertexCountsPerEffect) {
  struct Case {
    Effect effect;
    int perChar;
  };
  // The counts are four vertices times the layers, the glyphs themselves included: 1, 2, 5 and 9.
  // The value 9 names no effect and must fall back to plain glyphs. With an outline, "AAB" gives 3
  // * 20 = 60.
  for (const Case c : {Case{Effect::None, 4}, Case{Effect::Shadow, 8}, Case{Effect::Outline, 20},
                       Case{Effect::Outline8, 36}, Case{static_cast<Effect>(9), 4}}) {
    style_.effectStyle = c.effect;
    EXPECT_EQ(Fill("AAB").verts.size(), 3u * c.perChar) << static_cast<int>(c.effect);
    EXPECT_EQ(Fill("[ff0000]A[-]B[-]").verts.size(), 2u * c.perChar) << static_cast<int>(c.effect);
    // "[Knight]" is no tag, so its characters go to the font, which lacks them all; only the final
    // A leaves a quad.
    EXPECT_EQ(Fill("[Knight]A").verts.size(), 1u * c.perChar) << "the name's letters are not in the face";
  }
}

TEST_F(MeshUILabelLayoutTest, EffectLayersComeFirstInTheirOrderAndTheGlyphsLast) {
  style_.effectStyle = Effect::Outline8;
  style_.effectDistance = {2, 3};
  style_.effectColor = {0.1f, 0.2f, 0.3f, 0.9f};
  style_.color = {1, 1, 1, 0.5f};
  Layout::Style plain = style_;
  plain.effectStyle = Effect::None;
  const Lists glyphs = Fill(plain, "AB");
  const Lists l = Fill("AB");
  ASSERT_EQ(l.verts.size(), 9 * glyphs.verts.size());
  // For a distance of (2, 3) the diagonals come first, starting with the shadow's direction, right
  // and down, and then the four axis directions.
  const Vector2 offsets[8] = {{2, -3}, {-2, 3}, {2, 3}, {-2, -3}, {-2, 0}, {2, 0}, {0, 3}, {0, -3}};
  const size_t n = glyphs.verts.size();
  for (size_t layer = 0; layer < 8; ++layer) {
    for (size_t k = 0; k < n; ++k) {
      // Each layer holds the whole text before the next begins. "AB" has n = 8 vertices, so vertex
      // 2 of layer 3 is at 3 * 8 + 2 = 26, and the glyphs start at 64.
      const size_t at = layer * n + k;
      EXPECT_EQ(l.verts[at], glyphs.verts[k] + Vector3(offsets[layer], 0)) << layer << " " << k;
      EXPECT_EQ(l.uvs[at], glyphs.uvs[k]);
      // The widget's alpha replaces the effect's own instead of scaling it: a product would give
      // 0.9 * 0.5 = 0.45.
      EXPECT_EQ(l.cols[at], Color(0.1f, 0.2f, 0.3f, 0.5f)) << "effect colour with the widget's alpha";
    }
  }
  for (size_t k = 0; k < n; ++k) {
    EXPECT_EQ(l.verts[8 * n + k], glyphs.verts[k]);
    EXPECT_EQ(l.cols[8 * n + k], style_.color);
  }
  // A shadow of (1, 1): one unit right and one down.
  style_.effectStyle = Effect::Shadow;
  style_.effectDistance = {1, 1};
  const Lists shadow = Fill("A");
  EXPECT_EQ(shadow.verts[0], shadow.verts[4] + Vector3(1, -1, 0));
}

TEST_F(MeshUILabelLayoutTest, TagColoursReplaceTheWidgetColourAndTheGradientOverridesThem) {
  style_.color = {0.2f, 0.2f, 0.2f, 1};
  // Colours nest like a stack: red for A, green for B, back to red for A after the first closing
  // tag, then the widget colour. The third closing tag finds nothing open and changes nothing.
  const Lists tagged = Fill("[ff0000]A[00ff0080]B[-]A[-]B[-]A");
  ASSERT_EQ(tagged.cols.size(), 20u);
  const Color red{255 * 0.003921569f, 0, 0, 1};
  const Color green{0, 255 * 0.003921569f, 0, 128 * 0.003921569f};
  const Color want[5] = {red, green, red, style_.color, style_.color};
  for (size_t q = 0; q < 5; ++q)
    for (size_t v = 0; v < 4; ++v) EXPECT_EQ(tagged.cols[4 * q + v], want[q]) << q;
  EXPECT_EQ(tagged.width, 30) << "tags take no width";

  style_.gradient = true;
  style_.gradientTop = {1, 1, 0, 1};
  style_.gradientBottom = {0, 0, 1, 1};
  const Lists graded = Fill("[ff0000]AB");
  ASSERT_EQ(graded.cols.size(), 8u);
  for (size_t q = 0; q < 2; ++q) {
    // Vertices 0 and 3 are the bottom corners, 1 and 2 the top ones. The tag is still consumed,
    // hence eight colours, but its red reaches no vertex.
    EXPECT_EQ(graded.cols[4 * q + 0], style_.gradientBottom);
    EXPECT_EQ(graded.cols[4 * q + 1], style_.gradientTop);
    EXPECT_EQ(graded.cols[4 * q + 2], style_.gradientTop);
    EXPECT_EQ(graded.cols[4 * q + 3], style_.gradientBottom);
  }
}

TEST_F(MeshUILabelLayoutTest, WithoutEncodingEveryCharacterIsDrawn) {
  // square.ttf has no brackets or digits, so DejaVu is needed to see all nine characters of the
  // text drawn: 9 * 4 = 36 vertices.
  style_.font = dejavu_;
  style_.encoding = false;
  EXPECT_EQ(Fill("[ff0000]A").verts.size(), 36u);
  style_.encoding = true;
  EXPECT_EQ(Fill("[ff0000]A").verts.size(), 4u);
}

// A character the face lacks is left out: no quad, no advance, and one warning for the font, size and
// character however often it comes.
TEST_F(MeshUILabelLayoutTest, AGlyphTheFontCannotGiveIsSkippedAndLoggedOnce) {
  // Nothing logged for it yet.
  const auto own = kestra_test::LoadTestFont(std::string(KESTRA_TEST_DATA) + "/fonts/square.ttf");
  style_.font = own.get();
  kestra_test::LogCapture log;
  // The literal is split after \xA0 because a hex escape would otherwise swallow the A that
  // follows. Three A's remain to draw, giving 12 vertices and a width of 18.
  const Lists l = Fill("A A\xE4\xBD\xA0" "A ");
  EXPECT_EQ(l.verts.size(), 12u);
  EXPECT_EQ(l.width, 18);
  EXPECT_FLOAT_EQ(l.verts[4].x, 7) << "the second A follows the first with no gap for the space";
  Fill("  ");
  // The two texts hold four spaces and Fill lays each text out twice, so the glyph is missed eight
  // times at size 10 for this one warning.
  EXPECT_EQ(log.Count("char=U+0020 font="), 1);
  EXPECT_EQ(log.Count("char=U+4F60 font="), 1);
  style_.fontSize = 11;
  Fill(" ");
  EXPECT_EQ(log.Count("char=U+0020 font="), 2) << "another size is another glyph";
}

TEST_F(MeshUILabelLayoutTest, NothingWithoutFontTextOrSize) {
  const std::string text = "AB";
  const std::u32string chars = Decode(text);
  // Each variant breaks one precondition: no font, empty text, size zero, negative size.
  for (int variant = 0; variant < 4; ++variant) {
    Layout::Style s = style_;
    std::u32string_view c = chars;
    if (variant == 0) s.font = nullptr;
    if (variant == 1) c = {};
    if (variant == 2) s.fontSize = 0;
    if (variant == 3) s.fontSize = -4;
    // The lists start empty, so this shows that Fill adds nothing when it returns false, not that
    // it would clear older contents.
    Pellux::BetterList<Vector3> v;
    Pellux::BetterList<Vector2> u;
    Pellux::BetterList<Color> col;
    float width = 42;
    EXPECT_FALSE(Layout::Fill(s, c, v, &u, &col, width));
    EXPECT_TRUE(v.empty() && u.empty() && col.empty());
    EXPECT_EQ(width, 42) << "the width keeps its value";
  }
}

}  // namespace
