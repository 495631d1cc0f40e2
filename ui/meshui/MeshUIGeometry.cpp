#include "ui/meshui/MeshUIGeometry.h"

namespace Pellux {

void MeshUIGeometry::ApplyTransform(const BetterList<engine::Vector3>& sourceVerts, const engine::Matrix4x4& widgetToPanel) {
  const int n = sourceVerts.size();
  verts.Resize(n);
  const engine::Vector3* src = sourceVerts.buffer();
  engine::Vector3* dst = verts.buffer();
  for (int i = 0; i < n; ++i) dst[i] = engine::Vector3(widgetToPanel * engine::Vector4(src[i], 1.0f));
}

void MeshUIGeometry::WriteToBuffers(BetterList<engine::Vector3>& v, BetterList<engine::Vector2>& u,
                                    BetterList<engine::Color>& c) const {
  const int n = verts.size();
  for (int i = 0; i < n; ++i) {
    v.Add(verts[i]);
    u.Add(i < uvs.size() ? uvs[i] : engine::Vector2(0, 0));
    c.Add(i < colors.size() ? colors[i] : engine::Color::white());
  }
}

void MeshUIGeometry::WriteVertsToBuffer(BetterList<engine::Vector3>& v) const {
  const int n = verts.size();
  for (int i = 0; i < n; ++i) v.Add(verts[i]);
}

}  // namespace Pellux
