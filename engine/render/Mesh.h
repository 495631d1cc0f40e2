#pragma once
// Meshes as data: what a renderer's draws would submit. Made in code (nothing loads or saves them), kept
// on the CPU; the render record reads their names and counts and culling their bounds.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Geometry.h"
#include "engine/math/Math.h"

namespace engine {

// How a sub-mesh's indices are read: three a triangle, four a quad, two a line, or one a point.
enum class MeshTopology { Triangles = 0, Quads = 2, Lines = 3, LineStrip = 4, Points = 5 };

class Mesh : public Object {
 public:
  Mesh();
  // A copy of every channel, sub-mesh, bound and flag of other, under name.
  Mesh(const Mesh& other, std::string name);

  // Vertex channels. The other channels hold either no entry or one per vertex: a channel of another
  // length is refused with an error. Changing the vertex count drops the channels that no longer fit;
  // fewer vertices than the indices refer to is refused.
  int vertexCount() const { return static_cast<int>(vertices_.size()); }
  const std::vector<Vector3>& vertices() const { return vertices_; }
  void set_vertices(const std::vector<Vector3>& v) { SetVertices(v.data(), v.size()); }
  bool SetVertices(const Vector3* data, size_t count);
  const std::vector<Vector3>& normals() const { return normals_; }
  void set_normals(const std::vector<Vector3>& v) { SetNormals(v.data(), v.size()); }
  bool SetNormals(const Vector3* data, size_t count);
  const std::vector<Vector2>& uv() const { return uv_; }
  void set_uv(const std::vector<Vector2>& v) { SetUVs(0, v.data(), v.size()); }
  const std::vector<Vector2>& uv2() const { return uv2_; }
  void set_uv2(const std::vector<Vector2>& v) { SetUVs(1, v.data(), v.size()); }
  // Channel 0 is uv, 1 is uv2.
  bool SetUVs(int channel, const Vector2* data, size_t count);
  const std::vector<Color>& colors() const { return colors_; }
  void set_colors(const std::vector<Color>& v) { SetColors(v.data(), v.size()); }
  bool SetColors(const Color* data, size_t count);
  // The colours as bytes; set, they are kept as colours (value / 255).
  std::vector<Color32> colors32() const;
  void set_colors32(const std::vector<Color32>& v);

  // Writing a channel in place, for a mesh rebuilt every frame: the channel's own storage, to overwrite,
  // so nothing is copied twice. WriteVertices makes the vertex count count (the other channels that no
  // longer fit are dropped, as by SetVertices) and refuses, with the error logged, fewer vertices than the
  // indices use. The others size their channel to the vertex count (new entries zero); WriteUVs refuses a
  // channel other than 0 and 1. A refusal gives null. Bounds stay as they were.
  Vector3* WriteVertices(size_t count);
  Vector2* WriteUVs(int channel);
  Color* WriteColors();

  // Sub-meshes: each an index list with its topology. Indices are 32-bit: a mesh may have any number of
  // vertices. A list whose length does not fit its topology, or that names a vertex the mesh does not
  // have, is refused with an error and the sub-mesh keeps what it had.
  int subMeshCount() const { return static_cast<int>(subMeshes_.size()); }
  // Fewer drops the last sub-meshes; more adds empty triangle lists.
  void set_subMeshCount(int n);
  bool SetIndices(const int* data, size_t count, MeshTopology topology, int submesh = 0, bool calculateBounds = true);
  bool SetIndices(const std::vector<int>& indices, MeshTopology topology, int submesh = 0, bool calculateBounds = true) {
    return SetIndices(indices.data(), indices.size(), topology, submesh, calculateBounds);
  }
  bool SetTriangles(const int* data, size_t count, int submesh = 0, bool calculateBounds = true) {
    return SetIndices(data, count, MeshTopology::Triangles, submesh, calculateBounds);
  }
  bool SetTriangles(const std::vector<int>& t, int submesh = 0, bool calculateBounds = true) {
    return SetTriangles(t.data(), t.size(), submesh, calculateBounds);
  }
  // All triangle sub-meshes' indices in sub-mesh order; set, they become the one sub-mesh.
  std::vector<int> triangles() const;
  void set_triangles(const std::vector<int>& t);
  // Empty, with an error logged, for a sub-mesh out of range (GetTriangles also for a non-triangle one).
  std::vector<int> GetIndices(int submesh) const;
  std::vector<int> GetTriangles(int submesh) const;
  const std::vector<uint32_t>& indexList(int submesh) const;
  MeshTopology GetTopology(int submesh) const;
  // 0 for a sub-mesh out of range.
  int GetIndexCount(int submesh) const;

  // The box of the vertices the index lists use (of every vertex when there is no index), in the mesh's
  // own space: unused storage past what the lists refer to does not widen it. Setting indices recalculates
  // it unless asked not to; setting vertices does not.
  const Bounds& bounds() const { return bounds_; }
  void set_bounds(const Bounds& b) { bounds_ = b; }
  void RecalculateBounds();

  // Empties every channel and index list (one empty triangle sub-mesh stays) and zeroes the bounds.
  void Clear();
  // A hint that the mesh changes often; nothing else changes.
  void MarkDynamic() { dynamic_ = true; }
  bool isDynamic() const { return dynamic_; }

 private:
  struct SubMesh {
    MeshTopology topology = MeshTopology::Triangles;
    std::vector<uint32_t> indices;
    uint32_t used = 0;  // the highest index + 1 (0 when empty): what a new vertex count must reach
  };
  bool SubMeshInRange(int submesh, const char* what) const;
  bool ResizeVertices(size_t count);
  uint32_t HighestIndex() const;
  std::vector<Vector3> vertices_, normals_;
  std::vector<Vector2> uv_, uv2_;
  std::vector<Color> colors_;
  std::vector<SubMesh> subMeshes_;
  Bounds bounds_;
  bool dynamic_ = false;
};

// Hands a mesh to the mesh renderer on its object.
class MeshFilter final : public Component {
 public:
  MeshFilter();
  ~MeshFilter() override;
  // The mesh, which other filters may share.
  Ref<Mesh> sharedMesh;
  // This filter's own copy: the first read copies the shared mesh (named "<name> Instance") and puts the
  // copy in sharedMesh, so changes to it touch no other filter; without a mesh, a new empty one. The copy
  // is freed with the filter (the copies it made stay until then, for those that hold them).
  Mesh* mesh();
  void set_mesh(Mesh* m) { sharedMesh = Ref<Mesh>(m); }

 private:
  std::vector<std::unique_ptr<Mesh>> own_;
};

}  // namespace engine
