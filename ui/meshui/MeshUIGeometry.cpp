#include "ui/meshui/MeshUIGeometry.h"

#include <algorithm>

namespace Pellux {

void MeshUIGeometry::ApplyTransform(const BetterList<engine::Vector3>& sourceVerts, const engine::Matrix4x4& widgetToPanel) {
  const int n = sourceVerts.size();
  verts.Resize(n);
  const engine::Vector3* src = sourceVerts.buffer();
  engine::Vector3* dst = verts.buffer();
  for (int i = 0; i < n; ++i) dst[i] = engine::Vector3(widgetToPanel * engine::Vector4(src[i], 1.0f));
}

namespace {
// Appends n items of from (items past its count take fill) in one copy: the draw calls append every widget's
// vertices at each rebuild, so this runs for every vertex of every frame.
template <class T>
void AppendAll(BetterList<T>& to, const BetterList<T>& from, int n, const T& fill) {
  const int at = to.size();
  to.Resize(at + n);
  const int have = std::min(n, from.size());
  T* dst = to.buffer() + at;
  std::copy_n(from.buffer(), have, dst);
  std::fill(dst + have, dst + n, fill);
}
}  // namespace

void MeshUIGeometry::WriteToBuffers(BetterList<engine::Vector3>& v, BetterList<engine::Vector2>& u,
                                    BetterList<engine::Color>& c) const {
  const int n = verts.size();
  AppendAll(v, verts, n, engine::Vector3(0, 0, 0));
  AppendAll(u, uvs, n, engine::Vector2(0, 0));
  AppendAll(c, colors, n, engine::Color::white());
}

void MeshUIGeometry::WriteVertsToBuffer(BetterList<engine::Vector3>& v) const {
  AppendAll(v, verts, verts.size(), engine::Vector3(0, 0, 0));
}

}  // namespace Pellux
