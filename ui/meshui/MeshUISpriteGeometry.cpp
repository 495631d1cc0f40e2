/*
 * Computes where a sprite's texels lie and writes the quads that show them. MakeShape gathers the
 * record, the frame and the settings into a Shape, with texture rectangles already ordered by the
 * flip. Write then picks the routine for the type, and each routine emits its quads through Quad.
 * VertexCount must agree with what those routines write, since callers size their arrays by it.
 * Nothing here keeps state between calls.
 */
#include "ui/meshui/MeshUISpriteGeometry.h"

#include <utility>

namespace Pellux::sprite_geometry {

using engine::Rect;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

namespace {

bool FlipsX(MeshUISpriteFlip flip) {
  return flip == MeshUISpriteFlip::Horizontally || flip == MeshUISpriteFlip::Both;
}
bool FlipsY(MeshUISpriteFlip flip) {
  return flip == MeshUISpriteFlip::Vertically || flip == MeshUISpriteFlip::Both;
}

// Texture pixels to (s0, t0, s1, t1) in the order the flip draws them.
Vector4 ToOrderedUv(Rect pixels, const AtlasFrame& frame, MeshUISpriteFlip flip) {
  // The flip swaps edges only after the conversion, which itself turns y up. Swapping texture
  // coordinates leaves the vertex order alone, so flipped quads keep their winding.
  const Rect r = ConvertToTexCoords(pixels, frame.textureWidth, frame.textureHeight);
  float left = r.xMin(), right = r.xMax(), bottom = r.yMin(), top = r.yMax();
  if (FlipsX(flip)) std::swap(left, right);
  if (FlipsY(flip)) std::swap(bottom, top);
  return {left, bottom, right, top};
}

Rect Scaled(float x, float y, float w, float h, Vector2 scale) {
  return {x * scale.x, y * scale.y, w * scale.x, h * scale.y};
}

// One quad of the fill order: bottom-left, top-left, top-right, bottom-right.
void Quad(Vector3*& verts, Vector2*& uvs, float x0, float y0, float x1, float y1, Vector4 uv) {
  verts[0] = {x0, y0, 0};
  verts[1] = {x0, y1, 0};
  verts[2] = {x1, y1, 0};
  verts[3] = {x1, y0, 0};
  // Both pointers are references, so successive calls append quad after quad. A null uvs stays
  // null and positions still advance.
  verts += 4;
  if (!uvs) return;
  uvs[0] = {uv.x, uv.y};
  uvs[1] = {uv.x, uv.w};
  uvs[2] = {uv.z, uv.w};
  uvs[3] = {uv.z, uv.y};
  uvs += 4;
}

// Cuts the rectangle and the texture by the same fraction, so the image is cropped and not
// squeezed. With x from -50 to 50 and f = 0.25, the quad spans -50 to -25; inverted, it spans 25
// to 50. The uvs are already flipped, so the fraction counts from the drawn edge. A direction that
// is neither of the two draws the whole rectangle.
void Filled(const Shape& s, Vector3*& verts, Vector2*& uvs) {
  Vector4 r = s.rect, uv = s.outerUv;
  const float f = s.fillAmount;
  const bool horizontal = s.fillDir == MeshUISpriteFillDirection::Horizontal;
  const bool vertical = s.fillDir == MeshUISpriteFillDirection::Vertical;
  if (!s.fillInvert) {
    if (horizontal) {
      r.z = r.x + (r.z - r.x) * f;
      uv.z = uv.x + (uv.z - uv.x) * f;
    } else if (vertical) {
      r.w = r.y + (r.w - r.y) * f;
      uv.w = uv.y + (uv.w - uv.y) * f;
    }
  } else {
    if (horizontal) {
      r.x = r.z - (r.z - r.x) * f;
      uv.x = uv.z - (uv.z - uv.x) * f;
    } else if (vertical) {
      r.y = r.w - (r.w - r.y) * f;
      uv.y = uv.w - (uv.w - uv.y) * f;
    }
  }
  Quad(verts, uvs, r.x, r.y, r.z, r.w, uv);
}

void Mirror(const Shape& s, Vector3*& verts, Vector2*& uvs) {
  const Vector4 r = s.rect, uv = s.outerUv;
  // Each half shows the whole texture rectangle. The right half takes s0 and s1 exchanged, so both
  // halves meet at the axis with the same s1.
  const float m = (r.x + r.z) / 2;
  Quad(verts, uvs, r.x, r.y, m, r.w, uv);
  Quad(verts, uvs, m, r.y, r.z, r.w, {uv.z, uv.y, uv.x, uv.w});
}

// Nine quads on a 4 x 4 grid; the borders keep their size and are not clamped to the widget.
void Sliced(const Shape& s, Vector3*& verts, Vector2*& uvs) {
  // The uvs arrive ordered by the flip but the border sizes do not. Without these swaps a flipped
  // frame with unequal borders would stretch the wrong texels into each border.
  float lb = s.borderLeft, rb = s.borderRight, bb = s.borderBottom, tb = s.borderTop;
  if (FlipsX(s.flip)) std::swap(lb, rb);
  if (FlipsY(s.flip)) std::swap(bb, tb);
  const Vector4 r = s.rect;
  // With x from -50 to 50, a left border of 10 and a right one of 20, the grid columns are -50,
  // -40, 30 and 50: only the middle one absorbs a change of width.
  const float xs[4] = {r.x, r.x + lb, r.z - rb, r.z};
  const float ys[4] = {r.y, r.y + bb, r.w - tb, r.w};
  const float ss[4] = {s.outerUv.x, s.innerUv.x, s.innerUv.z, s.outerUv.z};
  const float ts[4] = {s.outerUv.y, s.innerUv.y, s.innerUv.w, s.outerUv.w};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      Quad(verts, uvs, xs[col], ys[row], xs[col + 1], ys[row + 1], {ss[col], ts[row], ss[col + 1], ts[row + 1]});
    }
  }
}

}  // namespace

int VertexCount(MeshUISpriteType type) {
  switch (type) {
    case MeshUISpriteType::Sliced: return 36;
    case MeshUISpriteType::Mirror: return 8;
    // Write's default case draws one quad too, so this count also fits values outside the
    // enumeration.
    default: return 4;
  }
}

Rect ConvertToTexCoords(Rect rect, int width, int height) {
  if (width == 0 || height == 0) return rect;
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  const float left = rect.x / w, right = (rect.x + rect.width) / w;
  // The lower pixel edge becomes the bottom. In a 256 x 128 texture, x 64, y 32, size 64 x 32
  // gives left 0.25, bottom 0.5, width 0.25 and height 0.25.
  const float bottom = 1 - (rect.y + rect.height) / h, top = 1 - rect.y / h;
  return {left, bottom, right - left, top - bottom};
}

AtlasFrame FrameOf(const uikit::UIAtlas& atlas) {
  AtlasFrame frame;
  frame.fileScale = atlas.textureFileScale;
  // Without a texture the size stays 0 x 0, which makes ConvertToTexCoords return pixels instead
  // of dividing by zero.
  if (const engine::Texture2D* texture = atlas.texture()) {
    frame.textureWidth = texture->width();
    frame.textureHeight = texture->height();
  }
  return frame;
}

Vector4 OuterUv(const uikit::UISpriteData& sprite, const AtlasFrame& frame, MeshUISpriteType type,
                MeshUISpriteFlip flip) {
  Rect r = Scaled(static_cast<float>(sprite.x), static_cast<float>(sprite.y), static_cast<float>(sprite.width),
                  static_cast<float>(sprite.height), frame.fileScale);
  // The axis lies at the right edge of the left half, which a horizontal flip fills from the
  // sprite's left column. For x = 10 and width 32, pixels 10 to 41 remain unflipped and 11 to 42
  // flipped. The trim follows the scaling, so it is one texture pixel at any file scale.
  if (type == MeshUISpriteType::Mirror) {
    // The column at the mirror axis would be drawn twice, once in each half.
    if (FlipsX(flip)) r.x += 1;
    r.width -= 1;
  }
  return ToOrderedUv(r, frame, flip);
}

Vector4 InnerUv(const uikit::UISpriteData& sprite, const AtlasFrame& frame, MeshUISpriteFlip flip) {
  // The top border offsets y because record rows count down from the top.
  const Rect r = Scaled(static_cast<float>(sprite.x + sprite.borderLeft), static_cast<float>(sprite.y + sprite.borderTop),
                        static_cast<float>(sprite.width - sprite.borderLeft - sprite.borderRight),
                        static_cast<float>(sprite.height - sprite.borderBottom - sprite.borderTop), frame.fileScale);
  return ToOrderedUv(r, frame, flip);
}

Shape MakeShape(const uikit::UISpriteData& sprite, const AtlasFrame& frame, MeshUISpriteType type,
                MeshUISpriteFlip flip, float fillAmount, MeshUISpriteFillDirection fillDir, bool fillInvert,
                Vector4 rect) {
  Shape s;
  s.type = type;
  s.flip = flip;
  s.fillAmount = fillAmount;
  s.fillDir = fillDir;
  s.fillInvert = fillInvert;
  s.rect = rect;
  s.outerUv = OuterUv(sprite, frame, type, flip);
  // Other types keep the default inner rectangle and zero borders, which their routines never
  // read.
  if (type == MeshUISpriteType::Sliced) {
    s.innerUv = InnerUv(sprite, frame, flip);
    s.borderLeft = static_cast<float>(sprite.borderLeft);
    s.borderRight = static_cast<float>(sprite.borderRight);
    s.borderTop = static_cast<float>(sprite.borderTop);
    s.borderBottom = static_cast<float>(sprite.borderBottom);
  }
  return s;
}

// The pointers are copies that the routines advance, so the caller's own pointers stay at the
// start of the block.
int Write(const Shape& shape, Vector3* verts, Vector2* uvs) {
  switch (shape.type) {
    case MeshUISpriteType::Sliced: Sliced(shape, verts, uvs); break;
    case MeshUISpriteType::Filled: Filled(shape, verts, uvs); break;
    case MeshUISpriteType::Mirror: Mirror(shape, verts, uvs); break;
    default: Quad(verts, uvs, shape.rect.x, shape.rect.y, shape.rect.z, shape.rect.w, shape.outerUv); break;
  }
  return VertexCount(shape.type);
}

}  // namespace Pellux::sprite_geometry
