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

void MeshUIGeometry::CarryBounds(const engine::Vector3& lo, const engine::Vector3& hi, const engine::Matrix4x4& m) {
  // The box around the carried box: its centre carried, its half sizes through the matrix's magnitudes.
  const engine::Vector3 centre = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f;
  const engine::Vector3 c(m * engine::Vector4(centre, 1.0f));
  const engine::Vector3 e = glm::abs(engine::Vector3(m[0])) * half.x + glm::abs(engine::Vector3(m[1])) * half.y +
                            glm::abs(engine::Vector3(m[2])) * half.z;
  boundsMin = c - e;
  boundsMax = c + e;
}

namespace {
// Writes n items of from (items past its count take fill): the draw calls write every widget's vertices at
// each rebuild, so this runs for every vertex of every frame.
template <class T>
void CopyPadded(T* to, const BetterList<T>& from, int n, const T& fill) {
  const int have = std::min(n, from.size());
  if (have > 0) std::copy_n(from.buffer(), have, to);
  std::fill(to + have, to + n, fill);
}
}  // namespace

void MeshUIGeometry::WriteToBuffers(engine::Vector3* v, engine::Vector2* u, engine::Color* c) const {
  const int n = verts.size();
  if (v) CopyPadded(v, verts, n, engine::Vector3(0, 0, 0));
  if (u) CopyPadded(u, uvs, n, engine::Vector2(0, 0));
  if (c) CopyPadded(c, colors, n, engine::Color::white());
}

void MeshUIGeometry::WriteVertsToBuffer(engine::Vector3* v) const { WriteToBuffers(v, nullptr, nullptr); }

}  // namespace Pellux
