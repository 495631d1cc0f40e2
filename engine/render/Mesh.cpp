/*
 * Stores mesh geometry as vertex channels plus sub-mesh index lists, and hands filters their own
 * copies. Every change is checked against the current vertex count before anything is stored, so a
 * refused call leaves the mesh as it was. Vertices therefore come first, then the other channels
 * and the indices. Each sub-mesh remembers how many vertices it needs, which lets the vertex count
 * change without rescanning indices. Bounds follow index changes by default, but not vertex
 * changes.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Debug.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

namespace {
// Line strips and points fall to 1, so a list of any length passes the multiple check in
// SetIndices.
int IndicesPer(MeshTopology t) {
  switch (t) {
    case MeshTopology::Triangles: return 3;
    case MeshTopology::Quads: return 4;
    case MeshTopology::Lines: return 2;
    default: return 1;
  }
}

// A channel other than the positions: empty, or one entry per vertex.
template <class T>
bool SetChannel(std::vector<T>& channel, const T* data, size_t count, size_t vertexCount, const char* name) {
  // A count of 0 passes and empties the channel. With 4 vertices, 0 or 4 entries are accepted and
  // 3 are refused.
  if (count != 0 && count != vertexCount) {
    Debug::LogError(std::string("Mesh.") + name +
                    " is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.");
    return false;
  }
  channel.assign(data, data + count);
  return true;
}

template <class T>
void DropIfMisfit(std::vector<T>& channel, size_t vertexCount) {
  if (!channel.empty() && channel.size() != vertexCount) channel.clear();
}

// Clamps first so that the cast cannot wrap, then rounds to nearest: 0.5 gives 127.5, stored as
// 128, and 1.7 gives 255.
unsigned char ToByte(float v) { return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
}  // namespace

// Starts with one empty sub-mesh, so that setting indices on the default sub-mesh 0 works without
// setting a count first.
Mesh::Mesh() : subMeshes_(1) {}

Mesh::Mesh(const Mesh& other, std::string name)
    : Object(std::move(name)),
      vertices_(other.vertices_),
      normals_(other.normals_),
      uv_(other.uv_),
      uv2_(other.uv2_),
      colors_(other.colors_),
      subMeshes_(other.subMeshes_),
      bounds_(other.bounds_),
      dynamic_(other.dynamic_) {
  hideFlags = other.hideFlags;
}

// Kept per sub-mesh so that refreshing the positions of a large mesh every frame does not rescan its indices.
uint32_t Mesh::HighestIndex() const {
  // The result is one past the highest index, that is, the smallest vertex count allowed: indices
  // 0, 1, 3 give 4. It is 0 without indices.
  uint32_t used = 0;
  for (const SubMesh& s : subMeshes_) used = std::max(used, s.used);
  return used;
}

bool Mesh::ResizeVertices(size_t count) {
  // Checked before anything is resized. If the highest index is 3, a count of 4 passes and 3 is
  // refused.
  if (count < HighestIndex()) {
    Debug::LogError(
        "Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by the "
        "triangles array.");
    return false;
  }
  // Existing positions survive up to the new count. The other channels are dropped whole, not
  // trimmed or padded, when their length differs.
  vertices_.resize(count);
  DropIfMisfit(normals_, count);
  DropIfMisfit(uv_, count);
  DropIfMisfit(uv2_, count);
  DropIfMisfit(colors_, count);
  return true;
}

bool Mesh::SetVertices(const Vector3* data, size_t count) {
  if (!ResizeVertices(count)) return false;
  std::copy_n(data, count, vertices_.data());
  return true;
}

// The pointer holds only until the vertex storage is next resized. For a count of 0 a null may
// also be just the data of an empty vector.
Vector3* Mesh::WriteVertices(size_t count) { return ResizeVertices(count) ? vertices_.data() : nullptr; }

Vector2* Mesh::WriteUVs(int channel) {
  std::vector<Vector2>* uv = channel == 0 ? &uv_ : channel == 1 ? &uv2_ : nullptr;
  if (!uv) {
    Debug::LogError("Mesh.WriteUVs: channel " + std::to_string(channel) + " is not kept (0 and 1 are)");
    return nullptr;
  }
  // Sized from the current vertices, so WriteVertices has to come first when the count changes; a
  // later change of count drops this channel.
  uv->resize(vertices_.size());
  return uv->data();
}

Color* Mesh::WriteColors() {
  colors_.resize(vertices_.size());
  return colors_.data();
}

bool Mesh::SetNormals(const Vector3* data, size_t count) {
  return SetChannel(normals_, data, count, vertices_.size(), "normals");
}

bool Mesh::SetUVs(int channel, const Vector2* data, size_t count) {
  if (channel == 0) return SetChannel(uv_, data, count, vertices_.size(), "uv");
  if (channel == 1) return SetChannel(uv2_, data, count, vertices_.size(), "uv2");
  Debug::LogError("Mesh.SetUVs: channel " + std::to_string(channel) + " is not kept (0 and 1 are)");
  return false;
}

bool Mesh::SetColors(const Color* data, size_t count) {
  return SetChannel(colors_, data, count, vertices_.size(), "colors");
}

std::vector<Color32> Mesh::colors32() const {
  std::vector<Color32> out;
  out.reserve(colors_.size());
  for (const Color& c : colors_) out.push_back({ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)});
  return out;
}

void Mesh::set_colors32(const std::vector<Color32>& v) {
  std::vector<Color> cs;
  cs.reserve(v.size());
  for (const Color32& c : v) cs.emplace_back(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
  SetChannel(colors_, cs.data(), cs.size(), vertices_.size(), "colors32");
}

void Mesh::set_subMeshCount(int n) {
  if (n < 0) {
    Debug::LogError("Mesh.subMeshCount cannot be negative");
    return;
  }
  // Zero is accepted and leaves no sub-mesh to set indices on. The bounds are not recalculated
  // here.
  subMeshes_.resize(static_cast<size_t>(n));
}

bool Mesh::SubMeshInRange(int submesh, const char* what) const {
  if (submesh >= 0 && submesh < subMeshCount()) return true;
  Debug::LogError(std::string(what) + ": sub-mesh " + std::to_string(submesh) + " is out of bounds (the mesh has " +
                  std::to_string(subMeshCount()) + ")");
  return false;
}

bool Mesh::SetIndices(const int* data, size_t count, MeshTopology topology, int submesh, bool calculateBounds) {
  if (!SubMeshInRange(submesh, "Failed setting triangles")) return false;
  const int per = IndicesPer(topology);
  if (count % static_cast<size_t>(per) != 0) {
    Debug::LogError("Failed setting triangles. The number of supplied indices must be a multiple of " +
                    std::to_string(per) + ".");
    return false;
  }
  uint32_t used = 0;
  for (size_t i = 0; i < count; ++i) {
    // Converted to unsigned before adding 1, so the largest int does not overflow.
    if (data[i] >= 0) used = std::max(used, static_cast<uint32_t>(data[i]) + 1);
    if (data[i] < 0 || static_cast<size_t>(data[i]) >= vertices_.size()) {
      Debug::LogError("Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: " +
                      std::to_string(count) + ", VertexCount: " + std::to_string(vertices_.size()));
      return false;
    }
  }
  // Reached only once every index has passed, so a refused list never leaves the sub-mesh half
  // written. The indices and their used count must change together, as ResizeVertices relies on
  // the latter.
  SubMesh& s = subMeshes_[static_cast<size_t>(submesh)];
  s.topology = topology;
  s.indices.assign(data, data + count);
  s.used = used;
  if (calculateBounds) RecalculateBounds();
  return true;
}

std::vector<int> Mesh::triangles() const {
  std::vector<int> out;
  for (const SubMesh& s : subMeshes_)
    if (s.topology == MeshTopology::Triangles) out.insert(out.end(), s.indices.begin(), s.indices.end());
  return out;
}

void Mesh::set_triangles(const std::vector<int>& t) {
  // Checked against the one sub-mesh it becomes before the others go.
  std::vector<SubMesh> kept;
  // The old sub-meshes are set aside, so the bounds taken inside SetTriangles cover the new list
  // alone. On refusal they are swapped back, and the bounds were not touched.
  kept.swap(subMeshes_);
  subMeshes_.resize(1);
  if (!SetTriangles(t)) subMeshes_.swap(kept);
}

std::vector<int> Mesh::GetIndices(int submesh) const {
  if (!SubMeshInRange(submesh, "Mesh.GetIndices")) return {};
  const auto& idx = subMeshes_[static_cast<size_t>(submesh)].indices;
  return {idx.begin(), idx.end()};
}

std::vector<int> Mesh::GetTriangles(int submesh) const {
  if (!SubMeshInRange(submesh, "Mesh.GetTriangles")) return {};
  if (subMeshes_[static_cast<size_t>(submesh)].topology != MeshTopology::Triangles) {
    Debug::LogError("Mesh.GetTriangles: sub-mesh " + std::to_string(submesh) + " is not made of triangles");
    return {};
  }
  return GetIndices(submesh);
}

// Logs nothing for a sub-mesh out of range, unlike GetIndices, and returns a shared empty list.
// Otherwise the reference points into the mesh itself and goes stale when the sub-meshes are
// resized or replaced.
const std::vector<uint32_t>& Mesh::indexList(int submesh) const {
  static const std::vector<uint32_t> none;
  return submesh >= 0 && submesh < subMeshCount() ? subMeshes_[static_cast<size_t>(submesh)].indices : none;
}

MeshTopology Mesh::GetTopology(int submesh) const {
  return submesh >= 0 && submesh < subMeshCount() ? subMeshes_[static_cast<size_t>(submesh)].topology
                                                  : MeshTopology::Triangles;
}

int Mesh::GetIndexCount(int submesh) const { return static_cast<int>(indexList(submesh).size()); }

void Mesh::RecalculateBounds() {
  bool any = false;
  Vector3 lo(0), hi(0);
  auto take = [&](const Vector3& p) {
    // The first point seeds both corners; starting from zero would pull the origin into the box.
    // Points at x 5 and 7 give 5 to 7, not 0 to 7. With no points the box stays at zero.
    if (!any) {
      lo = hi = p;
      any = true;
    } else {
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
  };
  bool indexed = false;
  for (const SubMesh& s : subMeshes_) {
    // No range check is needed: SetIndices refuses indices past the vertices, and ResizeVertices
    // refuses to shrink below them.
    for (uint32_t i : s.indices) take(vertices_[i]);
    indexed = indexed || !s.indices.empty();
  }
  // One index in any sub-mesh is enough to leave unreferenced vertices out.
  if (!indexed)
    for (const Vector3& p : vertices_) take(p);
  bounds_ = Bounds::FromMinMax(lo, hi);
}

// Empties the storage directly, since ResizeVertices would refuse a count of 0 while indices
// remain. The dynamic flag is kept.
void Mesh::Clear() {
  vertices_.clear();
  normals_.clear();
  uv_.clear();
  uv2_.clear();
  colors_.clear();
  subMeshes_.assign(1, SubMesh{});
  bounds_ = Bounds{};
}

MeshFilter::MeshFilter() = default;
MeshFilter::~MeshFilter() = default;

Mesh* MeshFilter::mesh() {
  Mesh* shared = sharedMesh.Get();
  // Compares with every copy made so far, so pointing sharedMesh back at an earlier one reuses it.
  // Any other mesh assigned since the last call gets a new copy.
  for (auto& own : own_)
    if (own.get() == shared) return shared;
  // Held by unique_ptr, so pointers handed out earlier stay valid when the vector grows.
  own_.push_back(shared ? std::make_unique<Mesh>(*shared, shared->name() + " Instance") : std::make_unique<Mesh>());
  sharedMesh = Ref<Mesh>(own_.back().get());
  return own_.back().get();
}

KESTRA_REGISTER_TYPE(Mesh, "Mesh", "Object") {
  type.Methods({"Clear", "MarkDynamic", "RecalculateBounds", "SetTriangles", "SetIndices", "GetIndexCount"});
}
// The mesh is not a field: meshes are made in code and never saved, so a written filter holds none.
KESTRA_REGISTER_TYPE(MeshFilter, "MeshFilter", "Component") {}

}  // namespace engine
