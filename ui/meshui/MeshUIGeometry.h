#pragma once
// The vertex container that widgets and draw calls share: three parallel lists, one entry per vertex, in
// quads of four (bottom-left, top-left, top-right, bottom-right). A widget's holds its vertices in world
// space; a draw call's the concatenation of its widgets'.
#include "engine/math/Math.h"
#include "ui/meshui/BetterList.h"

namespace Pellux {

class MeshUIGeometry {
 public:
  BetterList<engine::Vector3> verts;
  BetterList<engine::Vector2> uvs;
  BetterList<engine::Color> colors;

  BetterList<engine::Vector3>& Verts() { return verts; }
  BetterList<engine::Vector2>& Uvs() { return uvs; }
  BetterList<engine::Color>& Colors() { return colors; }
  int VertCount() const { return verts.size(); }

  // verts becomes sourceVerts carried through widgetToPanel (rotation, scale and translation).
  void ApplyTransform(const BetterList<engine::Vector3>& sourceVerts, const engine::Matrix4x4& widgetToPanel);
  // Appends every own vertex, uv and colour to the three lists. Vertices without a uv or a colour (a fill
  // that broke its contract) get the default ones, so the three lists stay in step.
  void WriteToBuffers(BetterList<engine::Vector3>& v, BetterList<engine::Vector2>& u, BetterList<engine::Color>& c) const;
  // Appends the own positions only; v keeps its storage when it is large enough (the position refresh of a
  // draw call writes into the storage of its last full rebuild).
  void WriteVertsToBuffer(BetterList<engine::Vector3>& v) const;
  // Empties the three lists, keeping their storage.
  void Clear() {
    verts.Clear();
    uvs.Clear();
    colors.Clear();
  }
  void ClearVert() { verts.Clear(); }
};

}  // namespace Pellux
