/*
 * Keeps a widget's geometry in two stages: vertices in its own space, and the world-space result
 * its draw call copies out. Setters raise a pending rebuild level, and updateTransform carries out
 * that level and clears it. A full rebuild refills everything, a vertex rebuild refills positions,
 * and a transform rebuild only applies the matrix again. Enabling batches the widget and disabling
 * takes it out, while the root it is registered with can be changed separately.
 */
#include "ui/meshui/MeshUIWidget.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "ui/meshui/MeshUIDrawCall.h"
#include "ui/meshui/MeshUIObject.h"

namespace Pellux {

KESTRA_REGISTER_TYPE(MeshUIWidget, "Pellux.MeshUIWidget", "ScriptBehaviour") {
  type.Field("width", &MeshUIWidget::width);
  type.Field("height", &MeshUIWidget::height);
  type.Field("depth", &MeshUIWidget::depth);
  type.Field("color", &MeshUIWidget::color);
}

MeshUIWidget::MeshUIWidget() = default;
MeshUIWidget::~MeshUIWidget() = default;

void MeshUIWidget::Awake() { cachedTransform = engine::Ref<engine::Transform>(transform()); }
void MeshUIWidget::Start() {}
void MeshUIWidget::OnDestroy() { cachedTransform.Reset(); }
void MeshUIWidget::OnEnable() { RebuildDrawcall(); }
void MeshUIWidget::OnDisable() {
  if (MeshUI::Existed()) MeshUI::Singleton()->UnDrawWidget(this);
  drawcall.Reset();
}

void MeshUIWidget::OnFill(BetterList<engine::Vector3>&, BetterList<engine::Vector2>&, BetterList<engine::Color>&) {}
void MeshUIWidget::OnFillVerts(BetterList<engine::Vector3>&) {}
engine::Material* MeshUIWidget::GetMaterial() { return nullptr; }

void MeshUIWidget::SetWidth(int w) {
  width = w;
  // The size moves corners but not uvs or colours, so positions are enough; rebuildVerts goes to a
  // full rebuild if the count turns out different.
  SetDirty(MeshUI::RebuildType::VertsOnly);
}
void MeshUIWidget::SetHeight(int h) {
  height = h;
  SetDirty(MeshUI::RebuildType::VertsOnly);
}
void MeshUIWidget::SetPivotPos(Pivot p) {
  pivot = p;
  SetDirty(MeshUI::RebuildType::VertsOnly);
}
void MeshUIWidget::SetColor(engine::Color c) {
  color = c;
  // Colours are written only by OnFill, so a lesser rebuild would keep the old ones.
  SetDirty(MeshUI::RebuildType::Full);
}
void MeshUIWidget::SetDepth(int d) {
  if (d == depth) return;
  depth = d;
  // The new depth is stored first, so the sort sees it.
  if (MeshUIObject* root = RootObj()) root->SortWidget(this);
}

MeshUIObject* MeshUIWidget::RootObj() { return rootObj.Get(); }
void MeshUIWidget::SetRootObj(MeshUIObject* root) { rootObj.Set(root); }
void MeshUIWidget::SetDrawCall(MeshUIDrawCall* dc) { drawcall = engine::Ref<MeshUIDrawCall>(dc); }

engine::Vector2 MeshUIWidget::pivotOffset() const {
  switch (pivot) {
    case Pivot::TopLeft: return {0, 1};
    case Pivot::Top: return {0.5f, 1};
    case Pivot::TopRight: return {1, 1};
    case Pivot::Left: return {0, 0.5f};
    case Pivot::Center: return {0.5f, 0.5f};
    case Pivot::Right: return {1, 0.5f};
    case Pivot::BottomLeft: return {0, 0};
    case Pivot::Bottom: return {0.5f, 0};
    case Pivot::BottomRight: return {1, 0};
  }
  return {0, 0};
}

engine::Vector4 MeshUIWidget::drawingDimensions() const {
  engine::Vector2 p = pivotOffset();
  float w = static_cast<float>(width), h = static_cast<float>(height);
  // A 100 x 40 widget with a TopLeft pivot, offset (0, 1), spans x 0 to 100 and y -40 to 0.
  return {-p.x * w, -p.y * h, w - p.x * w, h - p.y * h};
}

void MeshUIWidget::SetDirty(MeshUI::RebuildType type) {
  // Levels compare by number, so the enumerators must run from the least work to the most.
  if (static_cast<int>(type) > static_cast<int>(rebuildType)) rebuildType = type;
}

void MeshUIWidget::RebuildDrawcall() { MeshUI::Singleton()->DrawWidget(this); }

void MeshUIWidget::RefreshRoot() {
  // An inactive or disabled widget gets no root, even if a parent has one.
  MoveToRoot(isActiveAndEnabled() ? gameObject()->GetComponentInParent<MeshUIObject>() : nullptr);
}

void MeshUIWidget::MoveToRoot(MeshUIObject* wanted) {
  MeshUIObject* current = RootObj();
  if (wanted == current) return;
  // It leaves the old root before joining the new one, and the reference changes last. Moving to
  // the current root does nothing, so it is not registered twice.
  if (current) current->RemoveWidget(this);
  if (wanted) wanted->AddWidget(DrawCall(), this);
  SetRootObj(wanted);
}

bool MeshUIWidget::LookAtTransform(const engine::Transform& t) {
  // The engine counts every pose change anywhere: when nothing moved since the last look, no matrix.
  const uint64_t count = engine::Transform::ChangeCount();
  if (count == seenChangeCount_) return false;
  seenChangeCount_ = count;
  const engine::Matrix4x4 m = t.localToWorldMatrix();
  // The count rises for any transform, so this comparison filters out moves of unrelated objects.
  if (m == seenMatrix_) return false;
  seenMatrix_ = m;
  return true;
}

bool MeshUIWidget::TransformChanged() {
  const engine::Transform* t = cachedTransform.Raw();
  return t && LookAtTransform(*t);
}

void MeshUIWidget::updateTransform() {
  if (TransformChanged()) SetDirty(MeshUI::RebuildType::TransformOnly);
  switch (rebuildType) {
    case MeshUI::RebuildType::Full: rebuildFull(); break;
    case MeshUI::RebuildType::VertsOnly: rebuildVerts(); break;
    case MeshUI::RebuildType::TransformOnly: rebuildApplyTransform(false); break;
    case MeshUI::RebuildType::None: return;
  }
  // Cleared after the work, so a level raised by OnFill itself is dropped.
  rebuildType = MeshUI::RebuildType::None;
}

void MeshUIWidget::rebuildFull() {
  localVerts.Clear();
  geometry.Clear();
  OnFill(localVerts, geometry.uvs, geometry.colors);
  // Counting up before storing makes the first mark 1, so 0 means never filled.
  fillMark_ = ++fillsMade_;
  MeasureLocalVerts();
  rebuildApplyTransform(true);
}

void MeshUIWidget::rebuildVerts() {
  localVerts.Clear();
  OnFillVerts(localVerts);
  // A fill that changed the vertex count needs new uvs, colours and triangles too.
  if (localVerts.size() != geometry.uvs.size()) {
    // For example, a sprite whose atlas is gone appends 0 positions against 4 stored uvs. The full
    // rebuild clears the lists itself, so the positions just added are not doubled.
    rebuildFull();
    return;
  }
  MeasureLocalVerts();
  rebuildApplyTransform(false);
}

void MeshUIWidget::rebuildApplyTransform(bool full) {
  engine::Transform* t = cachedTransform.Raw();
  // The matrix of the change check is still current when no pose changed since: no second walk up the tree.
  LookAtTransform(t ? *t : *transform());
  geometry.ApplyTransform(localVerts, seenMatrix_);
  geometry.CarryBounds(localMin_, localMax_, seenMatrix_);
  if (MeshUIDrawCall* dc = DrawCall()) dc->SetDirty(full);
}

void MeshUIWidget::MeasureLocalVerts() {
  const int n = localVerts.size();
  const engine::Vector3* v = localVerts.buffer();
  // Starting from the first vertex keeps the origin out of the box: x values 10 to 30 give a
  // minimum of 10, not 0. An empty fill gives a point at the origin.
  localMin_ = localMax_ = n > 0 ? v[0] : engine::Vector3(0, 0, 0);
  for (int i = 1; i < n; ++i) {
    localMin_ = glm::min(localMin_, v[i]);
    localMax_ = glm::max(localMax_, v[i]);
  }
}

void MeshUIWidget::ApplyGeoetry(engine::Vector3* verts, engine::Vector2* uvs, engine::Color* cols) const {
  // Copies the last rebuilt geometry; a change still pending is not included.
  geometry.WriteToBuffers(verts, uvs, cols);
}

void MeshUIWidget::ApplyVert(engine::Vector3* verts) const { geometry.WriteVertsToBuffer(verts); }

}  // namespace Pellux
