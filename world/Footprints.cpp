/*
 * Writes each print into the next slot of buffers that Awake sizes once, then hands the whole
 * buffers to the mesh. A slot is four vertices and six indices, and next_ walks the slots in a
 * ring, so nothing is ever removed here; the expiry time travels with the vertices. Awake must run
 * before AddFootprint, because it builds the atlas table, the buffers and the mesh.
 */
#include "world/Footprints.h"

#include "core/Logging.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Mesh.h"

namespace Kestra {
namespace {
Kestra::Logger& logger() { return Kestra::LogSystem::GetLogger("Footprints"); }
}  // namespace

Footprints* Footprints::instance_ = nullptr;

void Footprints::Awake() {
  const int rows = std::max(0, printRow), cols = std::max(0, printColumn);
  atlas_.clear();
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const float fr = static_cast<float>(r), fc = static_cast<float>(c);
      // Each tile stores right then left at its low v, then the same at its high v. With 2 rows
      // and 4 columns, index 5 is row 1, column 1: entries 20 to 23, u from 0.25 to 0.5, v from
      // 0.5 to 1.
      atlas_.push_back({(fc + 1) / cols, fr / rows});
      atlas_.push_back({fc / cols, fr / rows});
      atlas_.push_back({(fc + 1) / cols, (fr + 1) / rows});
      atlas_.push_back({fc / cols, (fr + 1) / rows});
    }
  }
  const size_t slots = static_cast<size_t>(std::max(0, maxFootprints));
  vertices_.assign(slots * 4, engine::Vector3(0));
  normals_.assign(slots * 4, engine::Vector3(0));
  uvs_.assign(slots * 4, engine::Vector2(0));
  uv2s_.assign(slots * 4, engine::Vector2(0));
  // Slots not used yet have all six indices at 0, which makes triangles without area, so they draw
  // nothing.
  triangles_.assign(slots * 6, 0);
  auto* filter = gameObject()->GetComponent<engine::MeshFilter>();
  if (!filter) filter = gameObject()->AddComponent<engine::MeshFilter>();
  if (!filter->sharedMesh) {
    filter->mesh()->set_name("Footprints Mesh");
  }
  mesh_ = filter->sharedMesh.Get();
  if (instance_ && instance_ != this) engine::Debug::LogAssertion("Footprints: a second instance");
  instance_ = this;
}

void Footprints::OnDestroy() {
  // A later Awake takes instance_ over, so destroying the earlier instance must not clear it.
  if (instance_ == this) instance_ = nullptr;
}

void Footprints::AddFootprint(engine::Vector3 pos, engine::Vector3 fwd, engine::Vector3 rht, engine::Vector2 size,
                              int printIndex, bool mirror, float duration, float fadeout) {
  // A negative index would read before the table as surely as one past it.
  if (printIndex < 0 || static_cast<size_t>(printIndex) * 4 >= atlas_.size()) {
    logger().LogWarning("The print index is out of the range: {0}", printIndex);
    return;
  }
  // A limit of zero would make the ring step below divide by zero, and the buffers are empty when
  // Awake ran with such a limit.
  if (maxFootprints <= 0 || vertices_.empty() || !mesh_) return;
  const float h = size.y / 2, w = size.x / 2;
  // Front left, front right, back left, back right; the uv orders and the triangles below rely on
  // this order.
  const engine::Vector3 corners[4] = {pos + fwd * h - rht * w, pos + fwd * h + rht * w, pos - fwd * h - rht * w,
                                      pos - fwd * h + rht * w};
  const engine::Vector3 up(0, 1, 0);
  const size_t base = static_cast<size_t>(next_) * 4;
  const engine::Vector2* tile = &atlas_[static_cast<size_t>(printIndex) * 4];
  static constexpr int kMirrored[4] = {0, 1, 2, 3};
  // The table stores right before left, so the plain print swaps each pair, and the mirrored one
  // takes them as stored.
  static constexpr int kPlain[4] = {1, 0, 3, 2};
  const int* order = mirror ? kMirrored : kPlain;
  // The shader gets a point in time, not a length: a print added at 12 s with a duration of 5
  // carries 17.
  const engine::Vector2 expiry(engine::Time::timeSinceLevelLoad() + duration, fadeout);
  for (size_t i = 0; i < 4; ++i) {
    vertices_[base + i] = corners[i] + up * groundOffset;
    normals_[base + i] = up;
    uvs_[base + i] = tile[order[i]];
    uv2s_[base + i] = expiry;
  }
  const int b = static_cast<int>(base);
  const size_t t = static_cast<size_t>(next_) * 6;
  const int tri[6] = {b, b + 1, b + 2, b + 2, b + 1, b + 3};
  for (size_t i = 0; i < 6; ++i) triangles_[t + i] = tri[i];
  // Never past the slots the buffers were made for: the field may have been raised since.
  next_ = (next_ + 1) % std::min(maxFootprints, static_cast<int>(vertices_.size() / 4));
  mesh_->set_vertices(vertices_);
  mesh_->set_normals(normals_);
  mesh_->set_uv(uvs_);
  mesh_->set_uv2(uv2s_);
  mesh_->set_triangles(triangles_);
  mesh_->RecalculateBounds();
}

KESTRA_REGISTER_TYPE(Footprints, "Kestra.Footprints", "ScriptBehaviour") {
  type.Field("maxFootprints", &Footprints::maxFootprints);
  type.Field("groundOffset", &Footprints::groundOffset);
  type.Field("printRow", &Footprints::printRow);
  type.Field("printColumn", &Footprints::printColumn);
}

}  // namespace Kestra
