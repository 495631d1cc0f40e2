// Atlases: packing keeps every picture inside the texture and apart from its neighbours with its own pixels,
// records keep their borders and paddings and are found by name, bad records are refused at their field, and
// an atlas loads from a bundle with its texture and material.
#include "engine/uikit/UIAtlas.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetBundle.h"
#include "engine/uikit/AtlasPacker.h"
#include "support/EngineFixture.h"

namespace {

using uikit::AtlasPicture;
using uikit::UIAtlas;
using uikit::UISpriteData;

// A picture whose every pixel tells which picture and which pixel (counted from the top) it is.
std::unique_ptr<engine::Texture2D> Picture(int id, int w, int h) {
  // Rows are counted from the top here but from the bottom in the texture, hence h - 1 - r. Column
  // and row are stored in one byte each, so a picture has to stay within 256 pixels a side for its
  // pixels to differ. Alpha is 255 throughout, which sets a picture apart from the transparent
  // gaps.
  auto t = std::make_unique<engine::Texture2D>(w, h);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c)
      t->SetPixel(c, h - 1 - r, engine::Color32{static_cast<uint8_t>(id), static_cast<uint8_t>(c), static_cast<uint8_t>(r), 255});
  return t;
}

bool SameColor(engine::Color32 a, engine::Color32 b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

class UIAtlasTest : public kestra_test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::Debug::SetConsoleOutput(false);
  }
};

TEST_F(UIAtlasTest, PackingKeepsPicturesInsideApartAndCopiesTheirPixels) {
  // Wide, tall, square and single-pixel pictures, one of them a full 64 wide. Together they cover
  // 4,768 pixels before gaps.
  const std::vector<std::pair<int, int>> sizes = {{30, 20}, {5, 40}, {64, 8}, {17, 17}, {1, 1}, {33, 12}, {9, 30}, {50, 50}};
  std::vector<std::unique_ptr<engine::Texture2D>> images;
  std::vector<AtlasPicture> pictures;
  for (size_t i = 0; i < sizes.size(); ++i) {
    // Ids start at 1 because 0 means a free pixel in the owner map below.
    images.push_back(Picture(static_cast<int>(i + 1), sizes[i].first, sizes[i].second));
    AtlasPicture p;
    p.sprite.name = "s" + std::to_string(i);
    p.sprite.borderLeft = static_cast<int>(i);
    p.sprite.paddingTop = 2;
    // The picture only points at its image; the images list owns it and has to live until the
    // packing is done. The list may grow meanwhile, since that moves the owning pointers and not
    // the textures.
    p.image = images.back().get();
    pictures.push_back(p);
  }
  UIAtlas atlas;
  std::string error;
  std::unique_ptr<engine::Texture2D> tex = uikit::PackAtlas(pictures, 1, 256, atlas, error);
  ASSERT_TRUE(tex) << error;
  const int W = tex->width(), H = tex->height();
  // A power of two has a single bit set, so it shares none with the number below it: 64 & 63 is 0,
  // but 96 & 95 is 64.
  EXPECT_EQ(W & (W - 1), 0);
  EXPECT_EQ(H & (H - 1), 0);
  EXPECT_LE(W * H, 128 * 128) << "the pictures' area is under 8,000 pixels";
  // The atlas refers to the texture that is returned, and the caller owns it, so tex has to
  // outlive the use of the atlas.
  EXPECT_EQ(atlas.texture(), tex.get());
  ASSERT_EQ(atlas.spriteList().size(), sizes.size());
  // One entry per texture pixel, holding the id of the sprite that claimed it. A second claim on
  // an entry means that two sprites, or a sprite and another's gap, overlap.
  std::vector<int> owner(static_cast<size_t>(W) * H, 0);
  for (size_t i = 0; i < sizes.size(); ++i) {
    const UISpriteData* s = atlas.GetSprite("s" + std::to_string(i));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->width, sizes[i].first);
    EXPECT_EQ(s->height, sizes[i].second);
    EXPECT_EQ(s->borderLeft, static_cast<int>(i));
    EXPECT_EQ(s->paddingTop, 2);
    ASSERT_GE(s->x, 0);
    ASSERT_GE(s->y, 0);
    ASSERT_LE(s->x + s->width, W);
    ASSERT_LE(s->y + s->height, H);
    // The picture and the one-pixel gap to its right and below belong to it alone.
    for (int r = 0; r <= s->height; ++r)
      for (int c = 0; c <= s->width; ++c) {
        const int x = s->x + c, y = s->y + r;
        // A sprite at the right or bottom edge has no room for its gap there and needs none.
        if (x >= W || y >= H) continue;
        int& o = owner[static_cast<size_t>(y) * W + x];
        ASSERT_EQ(o, 0) << s->name << " touches another sprite at " << x << "," << y;
        o = static_cast<int>(i + 1);
        // Sprite rows count from the top and texture rows from the bottom: with a height of 128,
        // sprite row 0 is texture row 127.
        const engine::Color32 got = tex->GetPixel(x, H - 1 - y);
        if (r < s->height && c < s->width)
          ASSERT_TRUE(SameColor(got, engine::Color32{static_cast<uint8_t>(i + 1), static_cast<uint8_t>(c), static_cast<uint8_t>(r), 255}))
              << s->name << " pixel " << c << "," << r;
        else
          ASSERT_EQ(got.a, 0) << "the gap is transparent";
      }
  }
  EXPECT_FALSE(atlas.GetSprite("S0")) << "names are matched exactly";
  EXPECT_FALSE(atlas.GetSprite(""));
  EXPECT_EQ(atlas.GetListOfSprites().front(), "s0");

  UIAtlas small;
  // A 64 x 64 texture has 4,096 pixels, fewer than the 4,768 in the pictures, so no arrangement
  // could fit.
  EXPECT_FALSE(uikit::PackAtlas(pictures, 1, 64, small, error));
  EXPECT_EQ(error, "the images do not fit in a 64 x 64 texture");
  // The same error string is passed again, and the exact comparison shows that the old text was
  // replaced and not added to.
  EXPECT_FALSE(uikit::PackAtlas({}, 1, 64, small, error));
  EXPECT_EQ(error, "an atlas needs at least one image");
}

TEST_F(UIAtlasTest, ShelvesFillTheSmallestPowerOfTwoSize) {
  struct Case {
    std::vector<std::pair<int, int>> sizes;
    int spacing, maxSize;
    bool fits;
    int width, height;
  };
  // The gap counts between pictures and not after the last: two of 16 with a gap of 1 need 33,
  // which rounds up to 64, while a single picture of 64 still fits a limit of 64. Stacking the
  // pair would take 16 x 64, the same area, and the wide form is the one expected.
  const std::vector<Case> cases = {
      {{{16, 16}}, 1, 64, true, 16, 16},                     // one picture needs no gap
      {{{16, 16}, {16, 16}}, 1, 64, true, 64, 16},           // the gap pushes the pair past 32
      {{{16, 16}, {16, 16}}, 0, 64, true, 32, 16},
      {{{8, 8}, {8, 8}, {8, 8}, {8, 8}}, 0, 16, true, 16, 16},
      {{{65, 1}}, 1, 64, false, 0, 0},
      {{{64, 64}}, 1, 64, true, 64, 64},
  };
  for (const Case& c : cases) {
    int w = 0, h = 0;
    std::vector<uikit::AtlasPlace> places;
    EXPECT_EQ(uikit::PackShelves(c.sizes, c.spacing, c.maxSize, w, h, places), c.fits) << c.sizes.size();
    // When the pictures don't fit, the size outputs are left unchecked; the zeros in the table are
    // only fillers.
    if (!c.fits) continue;
    EXPECT_EQ(w, c.width) << c.sizes.size() << " spacing " << c.spacing;
    EXPECT_EQ(h, c.height) << c.sizes.size() << " spacing " << c.spacing;
  }
}

// A record read against a 64 x 32 texture; error and pointer are what the reader reports.
struct Read {
  // Null when the record is refused; error then tells why and pointer where.
  std::unique_ptr<UIAtlas> atlas;
  std::string error, pointer;
};
Read ReadRecord(const std::string& text, engine::Texture2D* texture) {
  nlohmann::json j = nlohmann::json::parse(text);
  engine::FieldReader reader;
  // Hands out the given texture whatever name is asked for, so a null argument plays the part of a
  // reference that can't be found.
  reader.assets = [&](const std::string&, const std::string&, const engine::TypeInfo*) -> engine::Object* { return texture; };
  engine::DataAssetBuild b{j, reader};
  Read r;
  r.atlas = uikit::ReadAtlas(b);
  r.error = b.error;
  r.pointer = b.pointer;
  return r;
}

TEST_F(UIAtlasTest, BadRecordsAreRefusedAtTheirField) {
  engine::Texture2D tex(64, 32);
  // Spliced into most records, so that the texture is in order and the one fault under test is
  // what gets reported.
  const std::string t = R"("texture": {"asset": "t"})";
  struct Case {
    std::string record, error, pointer;
  };
  // The limits are crossed by one: 60 + 5 is 65 in a width of 64, 30 + 3 is 33 in a height of 32,
  // borders of 6 + 5 are 11 on a sprite of 10. The pointer goes as deep as the fault allows: to a
  // field such as /sprites/0/x when one value is wrong, to the sprite when its fields clash with
  // the texture, and to the second of two equal names.
  const std::vector<Case> cases = {
      {R"({"sprites": []})", "an atlas needs a \"texture\"", ""},
      {"{" + t + "}", "an atlas needs a \"sprites\" list", ""},
      {"{" + t + R"(, "sprites": [{"name": "a", "x": 60, "width": 5, "height": 1}]})",
       "sprite 'a' reaches outside the 64 x 32 texture", "/sprites/0"},
      {"{" + t + R"(, "sprites": [{"name": "a", "y": 30, "width": 1, "height": 3}]})",
       "sprite 'a' reaches outside the 64 x 32 texture", "/sprites/0"},
      {"{" + t + R"(, "sprites": [{"name": "a", "x": -1}]})", "\"x\" is not a whole number from 0 to 16384",
       "/sprites/0/x"},
      {"{" + t + R"(, "sprites": [{"name": "a", "width": 1.5}]})", "\"width\" is not a whole number from 0 to 16384",
       "/sprites/0/width"},
      {"{" + t + R"(, "sprites": [{"name": "a", "width": 10, "height": 4, "borderLeft": 6, "borderRight": 5}]})",
       "sprite 'a': borderLeft and borderRight (11) are wider than the sprite (10)", "/sprites/0/borderLeft"},
      {"{" + t + R"(, "sprites": [{"name": "a", "width": 10, "height": 4, "borderTop": 3, "borderBottom": 2}]})",
       "sprite 'a': borderTop and borderBottom (5) are taller than the sprite (4)", "/sprites/0/borderTop"},
      {"{" + t + R"(, "sprites": [{"name": "a"}, {"name": "a"}]})", "the sprite name 'a' is repeated", "/sprites/1/name"},
      {"{" + t + R"(, "sprites": [{"x": 1}]})", "a sprite needs a \"name\" that is a non-empty string", "/sprites/0"},
      {"{" + t + R"(, "sprites": [3]})", "a sprite is not an object", "/sprites/0"},
      {"{" + t + R"(, "pixelSize": 0, "sprites": []})", "\"pixelSize\" is not a positive number", "/pixelSize"},
      {"{" + t + R"(, "textureFileScale": [1], "sprites": []})", "\"textureFileScale\" is not [x, y]", "/textureFileScale"},
      {"{" + t + R"(, "shader": 4, "sprites": []})", "\"shader\" is not a string", "/shader"},
  };
  for (const Case& c : cases) {
    Read r = ReadRecord(c.record, &tex);
    EXPECT_FALSE(r.atlas) << c.record;
    EXPECT_EQ(r.error, c.error) << c.record;
    EXPECT_EQ(r.pointer, c.pointer) << c.record;
  }
  // The record does name a texture, but the lookup gives null, which is reported differently from
  // a record without the "texture" key.
  Read missing = ReadRecord(R"({"texture": {"asset": "t"}, "sprites": []})", nullptr);
  EXPECT_EQ(missing.error, "the atlas texture is missing");

  // The sprite "dot" covers the last pixel of the texture, 63 + 1 = 64 and 31 + 1 = 32, so
  // touching the edge is allowed. It leaves out its borders, which then count as none.
  Read good = ReadRecord("{" + t + R"(, "pixelSize": 2, "textureFileScale": [0.5, 0.25], "shader": "UI/Atlas",
      "sprites": [{"name": "frame", "x": 1, "y": 2, "width": 20, "height": 10, "borderLeft": 4, "borderRight": 3,
                   "borderTop": 2, "borderBottom": 1, "paddingLeft": 5, "paddingRight": 6, "paddingTop": 7,
                   "paddingBottom": 8}, {"name": "dot", "x": 63, "y": 31, "width": 1, "height": 1}]})",
                         &tex);
  ASSERT_TRUE(good.atlas) << good.error;
  const UISpriteData* f = good.atlas->GetSprite("frame");
  ASSERT_TRUE(f);
  EXPECT_EQ(std::vector<int>({f->x, f->y, f->width, f->height, f->borderLeft, f->borderRight, f->borderTop,
                              f->borderBottom, f->paddingLeft, f->paddingRight, f->paddingTop, f->paddingBottom}),
            std::vector<int>({1, 2, 20, 10, 4, 3, 2, 1, 5, 6, 7, 8}));
  EXPECT_TRUE(f->hasBorder());
  EXPECT_TRUE(f->hasPadding());
  EXPECT_FALSE(good.atlas->GetSprite("dot")->hasBorder());
  EXPECT_FLOAT_EQ(good.atlas->pixelSize, 2);
  EXPECT_FLOAT_EQ(good.atlas->textureFileScale.x, 0.5f);
  EXPECT_FLOAT_EQ(good.atlas->textureFileScale.y, 0.25f);
  EXPECT_EQ(good.atlas->shaderName(), "UI/Atlas");
}

TEST_F(UIAtlasTest, LoadsFromABundleWithItsTextureAndMaterial) {
  auto a = Picture(1, 12, 6), b = Picture(2, 3, 9);
  AtlasPicture pa, pb;
  pa.sprite.name = "bar";
  pa.sprite.borderLeft = pa.sprite.borderRight = 2;
  pa.image = a.get();
  pb.sprite.name = "pin";
  pb.sprite.paddingBottom = 1;
  pb.image = b.get();
  UIAtlas built;
  // Goes into the record with the atlas, and the loaded atlas later looks for a shader of this
  // name.
  built.set_shaderName("UI/AtlasTest");
  std::string error;
  std::unique_ptr<engine::Texture2D> tex = uikit::PackAtlas({pa, pb}, 1, 64, built, error);
  ASSERT_TRUE(tex) << error;
  // The record refers to its texture by bundle name and path, so both must agree with what
  // WriteBundle is given below.
  const std::string record = uikit::WriteAtlasRecord(built, "ui", "ui/icons.png");
  // PNG loses nothing, which is why the pixels can be compared for equality after the round trip.
  const std::vector<uint8_t> png = tex->EncodeToPNG();
  engine::AssetBundle* bundle = engine::AssetBundle::LoadFromMemory(
      engine::WriteBundle("ui", {{engine::AssetKind::Texture, "ui/icons.png", png},
                                 {engine::AssetKind::Atlas, "ui/icons.atlas.json", {record.begin(), record.end()}}}));
  ASSERT_TRUE(bundle);
  // Has to exist before spriteMaterial is first asked for, since the material is expected to hold
  // this very object, matched by name.
  engine::Shader shader;
  shader.set_name("UI/AtlasTest");
  // The texture is called "icons" as well, so the short name alone doesn't decide; the requested
  // type picks the atlas.
  auto* atlas = bundle->LoadAsset<UIAtlas>("icons");
  ASSERT_TRUE(atlas);
  EXPECT_EQ(atlas->name(), "icons");
  EXPECT_EQ(bundle->LoadAsset("icons", "UIAtlas"), atlas);
  ASSERT_TRUE(atlas->texture());
  // Asking the bundle for the texture by its full path must give the object the atlas already
  // uses, not a second copy.
  EXPECT_EQ(atlas->texture(), bundle->LoadAsset<engine::Texture2D>("ui/icons.png"));
  EXPECT_EQ(atlas->texture()->pixels().size(), tex->pixels().size());
  for (size_t i = 0; i < tex->pixels().size(); ++i)
    ASSERT_TRUE(SameColor(atlas->texture()->pixels()[i], tex->pixels()[i])) << i;
  const UISpriteData* bar = atlas->GetSprite("bar");
  ASSERT_TRUE(bar);
  const UISpriteData* want = built.GetSprite("bar");
  // Position comes from the packer, so it is compared with the built atlas; the size of 12 x 6 is
  // known from the picture made above.
  EXPECT_EQ(std::vector<int>({bar->x, bar->y, bar->width, bar->height, bar->borderLeft, bar->borderRight}),
            std::vector<int>({want->x, want->y, 12, 6, 2, 2}));
  EXPECT_EQ(atlas->GetSprite("pin")->paddingBottom, 1);
  engine::Material* m = atlas->spriteMaterial();
  ASSERT_TRUE(m);
  EXPECT_EQ(m, atlas->spriteMaterial()) << "one material per atlas";
  EXPECT_EQ(m->mainTexture(), atlas->texture());
  EXPECT_EQ(m->shader.Get(), &shader);
  // Stays last, as the atlas, texture and material above are plain pointers obtained through the
  // bundle.
  bundle->Unload(true);
}

}  // namespace
