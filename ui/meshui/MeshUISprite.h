#pragma once
// The mesh-UI widget that draws one sprite of a screen-UI atlas: stretched over the widget (simple), as a
// nine-slice frame whose borders keep their size (sliced), cut to a fraction of its width or height
// (filled, for bars), or beside its mirror image (mirror); each way can be flipped. Sprites are batched by
// the atlas's sprite material. The geometry itself is in MeshUISpriteGeometry.h.
#include <optional>
#include <string>

#include "engine/core/Object.h"
#include "engine/uikit/UIAtlas.h"
#include "ui/meshui/MeshUISpriteGeometry.h"
#include "ui/meshui/MeshUIWidget.h"

namespace Pellux {

class MeshUISprite : public MeshUIWidget {
 public:
  ~MeshUISprite() override;
  using Type = MeshUISpriteType;
  using Flip = MeshUISpriteFlip;
  using FillDirection = MeshUISpriteFillDirection;

  // Setters store, refresh what depends on the value and raise the pending rebuild to Full, without
  // comparing with the old value.
  uikit::UIAtlas* Atlas() const { return atlas.Get(); }
  // Also re-batches the sprite at once, enabled or not: the material may have changed.
  void SetAtlas(uikit::UIAtlas* value);
  const std::string& SpriteName() const { return spriteName; }
  void SetSpriteName(const std::string& value);
  Type FillType() const { return fillType; }
  void SetFillType(Type value);
  Flip FlipType() const { return flipType; }
  void SetFlipType(Flip value);
  // Not clamped: above 1 draws beyond the widget, with texture coordinates beyond the sprite.
  float FillAmount() const { return fillAmount; }
  void SetFillAmount(float value);
  FillDirection FillDir() const { return fillDir; }
  void SetFillDir(FillDirection value);
  bool FillInvert() const { return fillInvert; }
  void SetFillInvert(bool value);

  // spriteData becomes a copy of the atlas's record for spriteName; none without an atlas, with an empty
  // name or a name the atlas lacks. A record the atlas changes later is picked up only at the next refresh.
  void RefreshSpriteData();
  const uikit::UISpriteData* SpriteData() const { return spriteData ? &*spriteData : nullptr; }

  // (s0, t0, s1, t1) of the whole sprite and of the part inside its borders; (0, 0, 0, 0) without a record.
  engine::Vector4 GetOuterUv() const;
  engine::Vector4 GetInnerUv() const;
  static engine::Rect ConvertToTexCoords(engine::Rect rect, int width, int height) {
    return sprite_geometry::ConvertToTexCoords(rect, width, height);
  }

  // The record's size in atlas pixels (twice as wide for a mirror sprite); a sliced sprite keeps its size.
  void SnapSize() override;
  void Awake() override;
  // A sprite batched while disabled (its atlas set) had no disable step to unbatch it: done here.
  void OnDestroy() override;
  void OnFill(BetterList<engine::Vector3>& verts, BetterList<engine::Vector2>& uvs,
              BetterList<engine::Color>& cols) override;
  void OnFillVerts(BetterList<engine::Vector3>& verts) override;
  // The atlas's sprite material; null without an atlas.
  engine::Material* GetMaterial() override;

  engine::Ref<uikit::UIAtlas> atlas;
  std::string spriteName;
  Type fillType = Type::Simple;
  Flip flipType = Flip::Nothing;
  float fillAmount = 1;
  FillDirection fillDir = FillDirection::Horizontal;
  bool fillInvert = false;
  // A copy, so that sprites added to the atlas later (which move its records) leave it valid.
  std::optional<uikit::UISpriteData> spriteData;

 private:
  // Out of the root and the draw call that setting the atlas put it in, if it is still there.
  void Unbatch();
  // The geometry of the current record, type and flip over the drawing rectangle; false without a record.
  bool CurrentShape(sprite_geometry::Shape& out) const;
};

}  // namespace Pellux
