#pragma once
// The vertex container of a widget: three parallel lists, one entry per vertex, in quads of four
// (bottom-left, top-left, top-right, bottom-right), the vertices in world space. Its draw call writes them
// into its mesh, one after another.
#include "engine/math/Math.h"
#include "ui/meshui/BetterList.h"

namespace Pellux {

class MeshUIGeometry {
 public:
  BetterList<engine::Vector3> verts;
  BetterList<engine::Vector2> uvs;
  BetterList<engine::Color> colors;
  // A box that holds verts (meaningless while there are none): the draw call's bounds are the union of its
  // widgets', with no pass over the vertices.
  engine::Vector3 boundsMin{0, 0, 0};
  engine::Vector3 boundsMax{0, 0, 0};

  BetterList<engine::Vector3>& Verts() { return verts; }
  BetterList<engine::Vector2>& Uvs() { return uvs; }
  BetterList<engine::Color>& Colors() { return colors; }
  int VertCount() const { return verts.size(); }

  // verts becomes sourceVerts carried through widgetToPanel (rotation, scale and translation).
  void ApplyTransform(const BetterList<engine::Vector3>& sourceVerts, const engine::Matrix4x4& widgetToPanel);
  // The box becomes the one around the box lo to hi (of the source vertices) carried through m.
  void CarryBounds(const engine::Vector3& lo, const engine::Vector3& hi, const engine::Matrix4x4& m);
  // Writes VertCount() vertices, uvs and colours from v, u and c on (a null list is skipped). Vertices
  // without a uv or a colour (a fill that broke its contract) get the default ones, so the three stay in
  // step.
  void WriteToBuffers(engine::Vector3* v, engine::Vector2* u, engine::Color* c) const;
  // Writes the positions only.
  void WriteVertsToBuffer(engine::Vector3* v) const;
  // Empties the three lists, keeping their storage.
  void Clear() {
    verts.Clear();
    uvs.Clear();
    colors.Clear();
  }
  void ClearVert() { verts.Clear(); }
};

}  // namespace Pellux
