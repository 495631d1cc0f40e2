#pragma once
// The base of everything the mesh UI draws: a width x height rectangle around a pivot, with a colour and a
// depth. A subclass fills the vertices in the widget's own space (OnFill, OnFillVerts) and names its
// source material (GetMaterial); the base turns them into world space and rebuilds only as much as the
// pending rebuild level asks, once a frame, when its root object updates it.
#include <cstdint>

#include "core/Singleton.h"
#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "engine/render/Material.h"
#include "ui/meshui/BetterList.h"
#include "ui/meshui/MeshUI.h"
#include "ui/meshui/MeshUIGeometry.h"

namespace Pellux {

class MeshUIObject;
class MeshUIDrawCall;

class MeshUIWidget : public engine::ScriptBehaviour {
 public:
  // The point of the rectangle at the widget's origin. A value outside 0 to 8 has the offset (0, 0).
  enum class Pivot : int {
    TopLeft = 0,
    Top = 1,
    TopRight = 2,
    Left = 3,
    Center = 4,
    Right = 5,
    BottomLeft = 6,
    Bottom = 7,
    BottomRight = 8,
  };

  MeshUIWidget();
  ~MeshUIWidget() override;

  // Hooks a subclass overrides, in slot order.
  // Fits the size to the content (sprites); the base does nothing.
  virtual void SnapSize() {}
  // Subclasses that override the lifecycle callbacks call these first.
  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  // Batches the widget (RebuildDrawcall).
  void OnEnable() override;
  // Takes it out of its root and its draw call, then forgets the draw call.
  void OnDisable() override;
  // Appends the positions in the widget's own space in quads of four (bottom-left, top-left, top-right,
  // bottom-right), and for every vertex one uv and one colour.
  virtual void OnFill(BetterList<engine::Vector3>& verts, BetterList<engine::Vector2>& uvs,
                      BetterList<engine::Color>& cols);
  // Appends exactly the positions OnFill would append, in the same number and order, and nothing else.
  virtual void OnFillVerts(BetterList<engine::Vector3>& verts);
  // The source material the widget is batched by; null draws nothing.
  virtual engine::Material* GetMaterial();

  // Setters raise the pending rebuild without comparing with the old value (Depth excepted).
  int Width() const { return width; }
  void SetWidth(int w);
  int Height() const { return height; }
  void SetHeight(int h);
  Pivot PivotPos() const { return pivot; }
  void SetPivotPos(Pivot p);
  engine::Color Color() const { return color; }
  void SetColor(engine::Color c);
  int Depth() const { return depth; }
  // A different value re-sorts the widget's list in its root; no rebuild, no change of draw call.
  void SetDepth(int d);

  MeshUIObject* RootObj();
  void SetRootObj(MeshUIObject* root);
  MeshUIDrawCall* DrawCall() const { return drawcall.Get(); }
  void SetDrawCall(MeshUIDrawCall* dc);

  // The fraction of the width and height left of and below the origin.
  engine::Vector2 pivotOffset() const;
  // x0, y0, x1, y1 of the drawing rectangle.
  engine::Vector4 drawingDimensions() const;

  // Raises the pending rebuild to type; never lowers it.
  void SetDirty(MeshUI::RebuildType type);
  MeshUI::RebuildType PendingRebuild() const { return rebuildType; }
  void RebuildDrawcall();
  void RefreshRoot();
  // Moves the widget's registration to wanted (none: to no root), under its current draw call.
  void MoveToRoot(MeshUIObject* wanted);
  // The per-frame step, called by the root object.
  void updateTransform();
  void rebuildFull();
  void rebuildVerts();
  void rebuildApplyTransform(bool full);
  // Writes the widget's world-space geometry from the given places on (all three lists, or positions
  // only); its draw call hands the storage of its mesh.
  void ApplyGeoetry(engine::Vector3* verts, engine::Vector2* uvs, engine::Color* cols) const;
  void ApplyVert(engine::Vector3* verts) const;
  // The mark of the last full fill, unique among all widgets' fills: the draw call rewrites the uvs and
  // colours only of the widgets filled since it last wrote them, and a new widget at a freed one's address
  // never passes for it.
  uint64_t FillMark() const { return fillMark_; }

  const MeshUIGeometry& Geometry() const { return geometry; }
  const BetterList<engine::Vector3>& LocalVerts() const { return localVerts; }
  engine::Transform* CachedTransform() const { return cachedTransform.Get(); }

  int width = 100;
  int height = 100;
  Pivot pivot = Pivot::Center;
  engine::Color color = engine::Color::white();
  int depth = 0;
  MeshUIGeometry geometry;
  engine::Ref<MeshUIDrawCall> drawcall;
  MeshUI::RebuildType rebuildType = MeshUI::RebuildType::Full;
  // The own transform, from Awake to OnDestroy; read without the liveness check, as for the root's.
  engine::Ref<engine::Transform> cachedTransform;
  AutoFreeComponent<MeshUIObject> rootObj;
  BetterList<engine::Vector3> localVerts;

 protected:
  // The subclasses' setters of what is drawn: stores the value and raises the pending rebuild to Full.
  template <class T>
  void Store(T& field, const T& value) {
    field = value;
    SetDirty(MeshUI::RebuildType::Full);
  }

 private:
  // The transform's change flag: the world matrix at the last look, and the engine's change count then.
  bool TransformChanged();
  // Takes t's world matrix again when any pose changed since the last look; whether it differs.
  bool LookAtTransform(const engine::Transform& t);
  engine::Matrix4x4 seenMatrix_{1.0f};
  uint64_t seenChangeCount_ = ~uint64_t{0};
  // The box of localVerts, taken whenever they are filled.
  void MeasureLocalVerts();
  engine::Vector3 localMin_{0, 0, 0};
  engine::Vector3 localMax_{0, 0, 0};
  uint64_t fillMark_ = 0;
  static inline uint64_t fillsMade_ = 0;
};

}  // namespace Pellux
