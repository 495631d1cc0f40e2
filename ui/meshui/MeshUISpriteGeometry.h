#pragma once
// The sprite widget's geometry as plain functions: the texture rectangles of an atlas sprite and the quads of
// the four ways to draw it, written into caller-owned arrays so that the widget's per-frame fill allocates
// nothing. Texture rectangles are (s0, t0, s1, t1) in a Vector4, already ordered by the flip: s0 is the
// column drawn at the left edge and t0 the row drawn at the bottom.
#include "engine/math/Math.h"
#include "engine/uikit/UIAtlas.h"

namespace Pellux {

// The enumerations hold any int a script stores; values outside the named ones draw as described at each use.
enum class MeshUISpriteType : int { Simple = 0, Sliced = 1, Filled = 2, Mirror = 3 };
enum class MeshUISpriteFlip : int { Nothing = 0, Horizontally = 1, Vertically = 2, Both = 3 };
enum class MeshUISpriteFillDirection : int { Horizontal = 0, Vertical = 1 };

namespace sprite_geometry {

// The most vertices one sprite writes (sliced: nine quads).
constexpr int kMaxVertices = 36;

// Vertices the type writes: simple and filled 4, mirror 8, sliced 36; any other type draws as simple.
int VertexCount(MeshUISpriteType type);

// A rectangle of texture pixels (y counted down from the top) in texture coordinates (y up): x and y are the
// left and bottom, width and height the extent. Left in pixels when the texture has no width or height.
engine::Rect ConvertToTexCoords(engine::Rect rect, int width, int height);

// Where a sprite's pixels lie in its atlas texture.
struct AtlasFrame {
  engine::Vector2 fileScale{1, 1};  // atlas pixels to texture pixels
  int textureWidth = 0;
  int textureHeight = 0;
};
AtlasFrame FrameOf(const uikit::UIAtlas& atlas);

// The whole sprite, ordered by flip; a mirror sprite leaves out the texel column at its mirror axis.
engine::Vector4 OuterUv(const uikit::UISpriteData& sprite, const AtlasFrame& frame, MeshUISpriteType type,
                        MeshUISpriteFlip flip);
// The part inside the borders, ordered by flip.
engine::Vector4 InnerUv(const uikit::UISpriteData& sprite, const AtlasFrame& frame, MeshUISpriteFlip flip);

// Everything a fill needs beside the output arrays.
struct Shape {
  MeshUISpriteType type = MeshUISpriteType::Simple;
  MeshUISpriteFlip flip = MeshUISpriteFlip::Nothing;
  float fillAmount = 1;
  MeshUISpriteFillDirection fillDir = MeshUISpriteFillDirection::Horizontal;
  bool fillInvert = false;
  engine::Vector4 rect{0, 0, 0, 0};  // the drawing rectangle (x0, y0, x1, y1)
  engine::Vector4 outerUv{0, 0, 1, 1};
  engine::Vector4 innerUv{0, 0, 1, 1};  // used by sliced sprites only
  // Sliced borders in widget units, as the sprite record gives them.
  float borderLeft = 0, borderRight = 0, borderTop = 0, borderBottom = 0;
};
// The shape of a sprite record drawn into rect.
Shape MakeShape(const uikit::UISpriteData& sprite, const AtlasFrame& frame, MeshUISpriteType type,
                MeshUISpriteFlip flip, float fillAmount, MeshUISpriteFillDirection fillDir, bool fillInvert,
                engine::Vector4 rect);

// Writes the quads (bottom-left, top-left, top-right, bottom-right) into verts and, unless it is null, their
// texture coordinates into uvs; both need room for VertexCount(shape.type). Returns that count.
int Write(const Shape& shape, engine::Vector3* verts, engine::Vector2* uvs);

}  // namespace sprite_geometry
}  // namespace Pellux
