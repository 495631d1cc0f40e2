/*
 * Turns a sprite record of an atlas into mesh data for the base widget. The atlas and the name
 * select a record, which is copied. Each fill combines that copy with the live atlas and the fill
 * settings into a shape, and the geometry functions write its quads. Setters only store and mark,
 * so new geometry appears when the base next rebuilds the widget. Changing the atlas also batches
 * the widget again at once, because batching goes by the atlas's material.
 */
#include "ui/meshui/MeshUISprite.h"

#include <algorithm>
#include <cmath>

#include "engine/core/TypeRegistry.h"

namespace Pellux {

KESTRA_REGISTER_TYPE(MeshUISprite, "Pellux.MeshUISprite", "Pellux.MeshUIWidget") {
  type.Field("atlas", &MeshUISprite::atlas);
  type.Field("spriteName", &MeshUISprite::spriteName);
  type.Field("fillType", &MeshUISprite::fillType);
  type.Field("flipType", &MeshUISprite::flipType);
  type.Field("fillAmount", &MeshUISprite::fillAmount);
  type.Field("fillDir", &MeshUISprite::fillDir);
  type.Field("fillInvert", &MeshUISprite::fillInvert);
}

// The engine never wakes a component of an object that was never active, so it gets no destruction
// callback either: the destructor is the last chance to unbatch it.
MeshUISprite::~MeshUISprite() { Unbatch(); }

void MeshUISprite::Unbatch() {
  // OnDestroy and the destructor both come here. The first pass clears both references, so the
  // second returns at once.
  if (!DrawCall() && !RootObj()) return;
  if (MeshUI::Existed()) MeshUI::Singleton()->UnDrawWidget(this);
  drawcall.Reset();
  SetRootObj(nullptr);
}

void MeshUISprite::SetAtlas(uikit::UIAtlas* value) {
  atlas = engine::Ref<uikit::UIAtlas>(value);
  RefreshSpriteData();
  // The record is refreshed and the rebuild marked before batching, so the draw call never takes
  // the sprite with the old atlas's record.
  SetDirty(MeshUI::RebuildType::Full);
  RebuildDrawcall();
}

void MeshUISprite::SetSpriteName(const std::string& value) {
  spriteName = value;
  RefreshSpriteData();
  SetDirty(MeshUI::RebuildType::Full);
}

// These all need a Full rebuild: the type can change the vertex count, and flip and fill change
// texture coordinates, which a positions-only rebuild leaves alone.
void MeshUISprite::SetFillType(Type value) { Store(fillType, value); }
void MeshUISprite::SetFlipType(Flip value) { Store(flipType, value); }
void MeshUISprite::SetFillAmount(float value) { Store(fillAmount, value); }
void MeshUISprite::SetFillDir(FillDirection value) { Store(fillDir, value); }
void MeshUISprite::SetFillInvert(bool value) { Store(fillInvert, value); }

void MeshUISprite::RefreshSpriteData() {
  const uikit::UIAtlas* a = atlas.Get();
  const uikit::UISpriteData* record = (a && !spriteName.empty()) ? a->GetSprite(spriteName) : nullptr;
  if (record) {
    spriteData = *record;
  } else {
    spriteData.reset();
  }
}

engine::Vector4 MeshUISprite::GetOuterUv() const {
  const uikit::UIAtlas* a = atlas.Get();
  if (!spriteData || !a) return {0, 0, 0, 0};
  return sprite_geometry::OuterUv(*spriteData, sprite_geometry::FrameOf(*a), fillType, flipType);
}

engine::Vector4 MeshUISprite::GetInnerUv() const {
  const uikit::UIAtlas* a = atlas.Get();
  if (!spriteData || !a) return {0, 0, 0, 0};
  return sprite_geometry::InnerUv(*spriteData, sprite_geometry::FrameOf(*a), flipType);
}

void MeshUISprite::SnapSize() {
  if (!spriteData) return;
  float w = static_cast<float>(spriteData->width), h = static_cast<float>(spriteData->height);
  // The record's size would undo the stretching a sliced frame is meant for. For the others, a 40
  // x 20 record gives a 40 x 20 widget, or 80 x 20 when mirrored.
  if (fillType == Type::Sliced) return;
  if (fillType == Type::Mirror) w *= 2;
  if (w == 0 && h == 0) return;
  SetWidth(static_cast<int>(std::lround(w)));
  SetHeight(static_cast<int>(std::lround(h)));
}

void MeshUISprite::Awake() {
  MeshUIWidget::Awake();
  RefreshSpriteData();
}

void MeshUISprite::OnDestroy() {
  Unbatch();
  MeshUIWidget::OnDestroy();
}

bool MeshUISprite::CurrentShape(sprite_geometry::Shape& out) const {
  const uikit::UIAtlas* a = atlas.Get();
  // A record kept from an atlas that is gone draws nothing, as no atlas does.
  if (!spriteData || !a) return false;
  out = sprite_geometry::MakeShape(*spriteData, sprite_geometry::FrameOf(*a), fillType, flipType, fillAmount,
                                   fillDir, fillInvert, drawingDimensions());
  return true;
}

namespace {
// Grows the list by n slots (keeping its storage when it is large enough) and gives the first new one.
template <class T>
T* Extend(BetterList<T>& list, int n) {
  // The old size is taken before the resize: with 8 elements and n = 4, the list grows to 12 and
  // the result points at element 8. The pointer holds only until the list next grows.
  const int at = list.size();
  list.Resize(at + n);
  return list.buffer() + at;
}
}  // namespace

// The geometry is written straight into the lists' storage: no per-vertex append.
void MeshUISprite::OnFill(BetterList<engine::Vector3>& verts, BetterList<engine::Vector2>& uvs,
                          BetterList<engine::Color>& cols) {
  sprite_geometry::Shape shape;
  if (!CurrentShape(shape)) return;
  // All three lists grow by the same n, which keeps position, uv and colour of a vertex at the
  // same index.
  const int n = sprite_geometry::VertexCount(shape.type);
  sprite_geometry::Write(shape, Extend(verts, n), Extend(uvs, n));
  std::fill_n(Extend(cols, n), n, color);
}

void MeshUISprite::OnFillVerts(BetterList<engine::Vector3>& verts) {
  sprite_geometry::Shape shape;
  if (!CurrentShape(shape)) return;
  // Without a uv array only positions are written, in the number and order of OnFill for the same
  // shape, so the stored uvs and colours still match.
  sprite_geometry::Write(shape, Extend(verts, sprite_geometry::VertexCount(shape.type)), nullptr);
}

engine::Material* MeshUISprite::GetMaterial() {
  const uikit::UIAtlas* a = atlas.Get();
  return a ? a->spriteMaterial() : nullptr;
}

}  // namespace Pellux
