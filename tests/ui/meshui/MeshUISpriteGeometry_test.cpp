#include "ui/meshui/MeshUISpriteGeometry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Pellux;
using namespace Pellux::sprite_geometry;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;
using Type = MeshUISpriteType;
using Flip = MeshUISpriteFlip;
using Dir = MeshUISpriteFillDirection;

// A 40 x 30 sprite at (20, 10) of a 200 x 100 texture, borders left 10, right 4, top 6, bottom 2. In texture
// coordinates the whole sprite is s 0.1 to 0.3, t 0.6 to 0.9; inside its borders s 0.15 to 0.28, t 0.62 to 0.84.
uikit::UISpriteData Framed() {
  uikit::UISpriteData s;
  s.name = "frame";
  s.x = 20, s.y = 10, s.width = 40, s.height = 30;
  s.borderLeft = 10, s.borderRight = 4, s.borderTop = 6, s.borderBottom = 2;
  return s;
}
const AtlasFrame kFrame{{1, 1}, 200, 100};
const Vector4 kCentred100{-50, -50, 50, 50};  // a default widget's drawing rectangle

void ExpectUv(Vector4 got, Vector4 want) {
  EXPECT_NEAR(got.x, want.x, 1e-6f);
  EXPECT_NEAR(got.y, want.y, 1e-6f);
  EXPECT_NEAR(got.z, want.z, 1e-6f);
  EXPECT_NEAR(got.w, want.w, 1e-6f);
}

struct Filled {
  std::vector<Vector3> verts = std::vector<Vector3>(kMaxVertices);
  std::vector<Vector2> uvs = std::vector<Vector2>(kMaxVertices);
  int count = 0;
};
Filled Fill(const Shape& shape) {
  Filled f;
  f.count = Write(shape, f.verts.data(), f.uvs.data());
  // The positions-only fill gives exactly the same positions.
  std::vector<Vector3> alone(kMaxVertices);
  EXPECT_EQ(Write(shape, alone.data(), nullptr), f.count);
  for (int i = 0; i < f.count; ++i) EXPECT_EQ(alone[i], f.verts[i]) << "vertex " << i;
  return f;
}
Shape Of(const uikit::UISpriteData& sprite, Type type, Flip flip = Flip::Nothing, Vector4 rect = kCentred100,
         float amount = 1, Dir dir = Dir::Horizontal, bool invert = false, const AtlasFrame& frame = kFrame) {
  return MakeShape(sprite, frame, type, flip, amount, dir, invert, rect);
}

// Quad q of a fill: corners x0..x1, y0..y1 and texture s0..s1, t0..t1 in the order bottom-left, top-left,
// top-right, bottom-right.
void ExpectQuad(const Filled& f, int q, Vector4 rect, Vector4 uv) {
  SCOPED_TRACE("quad " + std::to_string(q));
  const Vector3 corners[4] = {{rect.x, rect.y, 0}, {rect.x, rect.w, 0}, {rect.z, rect.w, 0}, {rect.z, rect.y, 0}};
  const Vector2 tex[4] = {{uv.x, uv.y}, {uv.x, uv.w}, {uv.z, uv.w}, {uv.z, uv.y}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(f.verts[q * 4 + i].x, corners[i].x, 1e-4f) << i;
    EXPECT_NEAR(f.verts[q * 4 + i].y, corners[i].y, 1e-4f) << i;
    EXPECT_EQ(f.verts[q * 4 + i].z, 0) << i;
    EXPECT_NEAR(f.uvs[q * 4 + i].x, tex[i].x, 1e-6f) << i;
    EXPECT_NEAR(f.uvs[q * 4 + i].y, tex[i].y, 1e-6f) << i;
  }
}

// The texture rectangles for each flip, the file scale, and a texture without a size (left in pixels).
TEST(MeshUISpriteGeometry, TextureRectangles) {
  const auto s = Framed();
  struct Case {
    const char* name;
    Flip flip;
    Vector4 outer, inner;
  } cases[] = {
      {"nothing", Flip::Nothing, {0.1f, 0.6f, 0.3f, 0.9f}, {0.15f, 0.62f, 0.28f, 0.84f}},
      {"horizontally", Flip::Horizontally, {0.3f, 0.6f, 0.1f, 0.9f}, {0.28f, 0.62f, 0.15f, 0.84f}},
      {"vertically", Flip::Vertically, {0.1f, 0.9f, 0.3f, 0.6f}, {0.15f, 0.84f, 0.28f, 0.62f}},
      {"both", Flip::Both, {0.3f, 0.9f, 0.1f, 0.6f}, {0.28f, 0.84f, 0.15f, 0.62f}},
      {"unknown flip orders as nothing", static_cast<Flip>(9), {0.1f, 0.6f, 0.3f, 0.9f}, {0.15f, 0.62f, 0.28f, 0.84f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectUv(OuterUv(s, kFrame, Type::Simple, c.flip), c.outer);
    ExpectUv(InnerUv(s, kFrame, c.flip), c.inner);
  }
  // The atlas was packed at twice the texture's final size: half a texture pixel per atlas pixel.
  ExpectUv(OuterUv(s, {{0.5f, 0.5f}, 100, 50}, Type::Simple, Flip::Nothing), {0.1f, 0.6f, 0.3f, 0.9f});
  // A texture of width 0: (x, y, x + width, y + height) in pixels, y not turned.
  ExpectUv(OuterUv(s, {{1, 1}, 0, 100}, Type::Simple, Flip::Nothing), {20, 10, 60, 40});
  ExpectUv(InnerUv(s, {{1, 1}, 200, 0}, Flip::Horizontally), {56, 16, 30, 38});
}

TEST(MeshUISpriteGeometry, SimpleCoversTheRectangleWithTheWholeSprite) {
  const Filled f = Fill(Of(Framed(), Type::Simple));
  ASSERT_EQ(f.count, 4);
  ExpectQuad(f, 0, kCentred100, {0.1f, 0.6f, 0.3f, 0.9f});
  // Types outside the named ones draw as simple.
  const Filled seven = Fill(Of(Framed(), static_cast<Type>(7)));
  ASSERT_EQ(seven.count, 4);
  ExpectQuad(seven, 0, kCentred100, {0.1f, 0.6f, 0.3f, 0.9f});
  EXPECT_EQ(VertexCount(static_cast<Type>(-1)), 4);
}

// The rectangle and the texture are cut alike, from the left or bottom edge, or from the other edge when
// inverted; the amount is not clamped.
TEST(MeshUISpriteGeometry, FilledCutsRectangleAndTexture) {
  struct Case {
    const char* name;
    float amount;
    Dir dir;
    bool invert;
    Vector4 rect, uv;
  } cases[] = {
      {"left quarter", 0.25f, Dir::Horizontal, false, {-50, -50, -25, 50}, {0.1f, 0.6f, 0.15f, 0.9f}},
      {"right quarter", 0.25f, Dir::Horizontal, true, {25, -50, 50, 50}, {0.25f, 0.6f, 0.3f, 0.9f}},
      {"bottom half", 0.5f, Dir::Vertical, false, {-50, -50, 50, 0}, {0.1f, 0.6f, 0.3f, 0.75f}},
      {"top fifth", 0.2f, Dir::Vertical, true, {-50, 30, 50, 50}, {0.1f, 0.84f, 0.3f, 0.9f}},
      {"empty", 0, Dir::Horizontal, false, {-50, -50, -50, 50}, {0.1f, 0.6f, 0.1f, 0.9f}},
      {"beyond the widget", 1.5f, Dir::Horizontal, false, {-50, -50, 100, 50}, {0.1f, 0.6f, 0.4f, 0.9f}},
      {"beyond, inverted", 1.5f, Dir::Horizontal, true, {-100, -50, 50, 50}, {0.0f, 0.6f, 0.3f, 0.9f}},
      {"unknown direction cuts nothing", 0.25f, static_cast<Dir>(5), false, kCentred100, {0.1f, 0.6f, 0.3f, 0.9f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Filled f = Fill(Of(Framed(), Type::Filled, Flip::Nothing, kCentred100, c.amount, c.dir, c.invert));
    ASSERT_EQ(f.count, 4);
    ExpectQuad(f, 0, c.rect, c.uv);
  }
  // Flipped, the cut follows the drawn sprite: the left quarter of the widget shows the sprite's right quarter.
  const Filled flipped = Fill(Of(Framed(), Type::Filled, Flip::Horizontally, kCentred100, 0.25f));
  ExpectQuad(flipped, 0, {-50, -50, -25, 50}, {0.3f, 0.6f, 0.25f, 0.9f});
}

// A 30 x 20 sprite on a 60 x 20 widget: the sprite in the left half, its mirror image in the right half, one
// texel column short at the axis.
TEST(MeshUISpriteGeometry, MirrorDrawsTheSpriteAndItsMirrorImage) {
  uikit::UISpriteData s;
  s.x = 20, s.y = 10, s.width = 30, s.height = 20;
  const Vector4 rect{-30, -10, 30, 10};
  const Filled plain = Fill(Of(s, Type::Mirror, Flip::Nothing, rect));
  ASSERT_EQ(plain.count, 8);
  // Pixels 20 to 49 of 200 (the right edge one short), rows 10 to 30 of 100.
  ExpectQuad(plain, 0, {-30, -10, 0, 10}, {0.1f, 0.7f, 0.245f, 0.9f});
  ExpectQuad(plain, 1, {0, -10, 30, 10}, {0.245f, 0.7f, 0.1f, 0.9f});
  // Flipped, the left edge is the axis side: pixels 21 to 50.
  const Filled flipped = Fill(Of(s, Type::Mirror, Flip::Horizontally, rect));
  ExpectQuad(flipped, 0, {-30, -10, 0, 10}, {0.25f, 0.7f, 0.105f, 0.9f});
  ExpectQuad(flipped, 1, {0, -10, 30, 10}, {0.105f, 0.7f, 0.25f, 0.9f});
}

// Nine quads, row by row from the bottom, left to right; the borders keep their size in widget units.
TEST(MeshUISpriteGeometry, SlicedGrid) {
  const Filled f = Fill(Of(Framed(), Type::Sliced));
  ASSERT_EQ(f.count, 36);
  // Columns -50, -40, 46, 50 (borders 10 and 4); rows -50, -48, 44, 50 (bottom 2, top 6).
  ExpectQuad(f, 0, {-50, -50, -40, -48}, {0.1f, 0.6f, 0.15f, 0.62f});
  ExpectQuad(f, 1, {-40, -50, 46, -48}, {0.15f, 0.6f, 0.28f, 0.62f});
  ExpectQuad(f, 2, {46, -50, 50, -48}, {0.28f, 0.6f, 0.3f, 0.62f});
  ExpectQuad(f, 3, {-50, -48, -40, 44}, {0.1f, 0.62f, 0.15f, 0.84f});
  ExpectQuad(f, 4, {-40, -48, 46, 44}, {0.15f, 0.62f, 0.28f, 0.84f});
  ExpectQuad(f, 5, {46, -48, 50, 44}, {0.28f, 0.62f, 0.3f, 0.84f});
  ExpectQuad(f, 6, {-50, 44, -40, 50}, {0.1f, 0.84f, 0.15f, 0.9f});
  ExpectQuad(f, 7, {-40, 44, 46, 50}, {0.15f, 0.84f, 0.28f, 0.9f});
  ExpectQuad(f, 8, {46, 44, 50, 50}, {0.28f, 0.84f, 0.3f, 0.9f});
}

// Flips swap the borders with the texture, so each border keeps its own pixels and its own size.
TEST(MeshUISpriteGeometry, SlicedFlipsSwapTheBorders) {
  const Filled h = Fill(Of(Framed(), Type::Sliced, Flip::Horizontally));
  // The left column is the 4-unit right border, mirrored; the right column the 10-unit left border.
  ExpectQuad(h, 0, {-50, -50, -46, -48}, {0.3f, 0.6f, 0.28f, 0.62f});
  ExpectQuad(h, 4, {-46, -48, 40, 44}, {0.28f, 0.62f, 0.15f, 0.84f});
  ExpectQuad(h, 8, {40, 44, 50, 50}, {0.15f, 0.84f, 0.1f, 0.9f});
  const Filled v = Fill(Of(Framed(), Type::Sliced, Flip::Vertically));
  // The bottom row is the 6-unit top border, upside down.
  ExpectQuad(v, 0, {-50, -50, -40, -44}, {0.1f, 0.9f, 0.15f, 0.84f});
  ExpectQuad(v, 8, {46, 48, 50, 50}, {0.28f, 0.62f, 0.3f, 0.6f});
  const Filled both = Fill(Of(Framed(), Type::Sliced, Flip::Both));
  ExpectQuad(both, 0, {-50, -50, -46, -44}, {0.3f, 0.9f, 0.28f, 0.84f});
  ExpectQuad(both, 8, {40, 48, 50, 50}, {0.15f, 0.62f, 0.1f, 0.6f});
}

// Borders wider than the widget are not clamped: on a 10 x 6 widget the middle column and row turn over.
TEST(MeshUISpriteGeometry, SlicedBordersWiderThanTheWidget) {
  const Filled f = Fill(Of(Framed(), Type::Sliced, Flip::Nothing, {-5, -3, 5, 3}));
  // Columns -5, 5, 1, 5; rows -3, -1, -3, 3.
  ExpectQuad(f, 4, {5, -1, 1, -3}, {0.15f, 0.62f, 0.28f, 0.84f});
  ExpectQuad(f, 8, {1, -3, 5, 3}, {0.28f, 0.84f, 0.3f, 0.9f});
}

}  // namespace
