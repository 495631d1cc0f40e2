/*
 * Implements two grids of cells with four corner heights each: an abstract one with an editing
 * view, and SceneGrid, which stores its cells by value. In both, cell (r, c) sits at index c + r *
 * column, rows run along x and columns along z. The abstract grid lays out its cells first, then
 * UpdateMesh cuts them into chunks with a filled mesh and an outline mesh each. Colour and height
 * edits change the per-chunk arrays kept from that build and send them to the meshes again, so
 * they build the chunks first if none exist.
 */
#include "world/SceneGrid.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Physics.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"

namespace Kestra {
namespace {

// Clamped before scaling so that out-of-range channels cannot wrap in the byte. Rounds to nearest:
// 0.5 becomes 127.5 and then 128.
engine::Color32 ToColor32(engine::Color c) {
  auto byte = [](float v) { return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

const engine::Color32 kGrey = ToColor32({0.5f, 0.5f, 0.5f, 1});

// A corner of cell (r, c), of either cell class; which: 0 LT, 1 RT, 2 RB, 3 LB (the order of a cell's
// vertices).
template <class Cell>
engine::Vector3 CornerOf(const Cell& cell, engine::Vector2 size, int r, int c, int which) {
  // `size.x` is the extent along x and `size.y` the extent along z. With size (2, 3), corner 2 of
  // cell (1, 2) lies at x = 2 * 2 = 4 and z = 3 * 3 = 9, at the height `heightRB`.
  const float fr = static_cast<float>(r), fc = static_cast<float>(c);
  switch (which) {
    case 0: return {fr * size.x, cell.heightLT, fc * size.y};
    case 1: return {(fr + 1) * size.x, cell.heightRT, fc * size.y};
    case 2: return {(fr + 1) * size.x, cell.heightRB, (fc + 1) * size.y};
    default: return {fr * size.x, cell.heightLB, (fc + 1) * size.y};
  }
}

}  // namespace

AbstractSceneGrid::~AbstractSceneGrid() = default;

// Cells keep their (r, c), not their index: going from 3 to 4 columns, cell (1, 0) moves from
// index 3 to index 4. Kept cells are moved out of the old list, which holds nulls until SetCells
// replaces it; new positions get a fresh cell, and cells beyond the new bounds are dropped.
void AbstractSceneGrid::Relay(int newRow, int newColumn) {
  SceneCellList* old = Cells();
  const int oldRow = row, oldColumn = column;
  SceneCellList cells;
  cells.reserve(static_cast<size_t>(std::max(0, newRow)) * static_cast<size_t>(std::max(0, newColumn)));
  for (int r = 0; r < newRow; ++r) {
    for (int c = 0; c < newColumn; ++c) {
      // Indexed with the old width, because the old list is laid out by it. The size test below
      // covers a list shorter than its stated dimensions.
      size_t at = static_cast<size_t>(c) + static_cast<size_t>(r) * static_cast<size_t>(std::max(0, oldColumn));
      if (old && r < oldRow && c < oldColumn && at < old->size() && (*old)[at]) {
        cells.push_back(std::move((*old)[at]));
      } else {
        cells.push_back(CreateCell());
      }
    }
  }
  row = newRow;
  column = newColumn;
  SetCells(std::move(cells));
}

void AbstractSceneGrid::Initialize() {
  SceneCellList* cells = Cells();
  // The cells are laid out again only if there is no list or its length disagrees with the
  // dimensions; a dimension of 0 is then taken as 32.
  if (!cells || cells->size() != static_cast<size_t>(row) * static_cast<size_t>(column)) {
    int r = row == 0 ? 32 : row, c = column == 0 ? 32 : column;
    Relay(r, c);
  }
  if (!gridRoot) {
    // An existing child of that name is reused, so a repeated call does not add a second root.
    engine::Transform* found = transform()->Find("SceneGridRoot");
    if (found) {
      gridRoot = found->gameObject();
    } else {
      gridRoot = engine::GameObject::Create("SceneGridRoot");
      gridRoot->transform()->SetParent(transform(), false);
    }
  }
  gridRoot->hideFlags = engine::HideFlags::HideAndDontSave;
  engine::Transform* rt = gridRoot->transform();
  // With an identity local transform, the chunk vertices are in the grid's own space.
  rt->set_localPosition({0, 0, 0});
  rt->set_localRotation(engine::math::Identity());
  rt->set_localScale({1, 1, 1});
  if (ChunksMissing()) UpdateMesh();
  SetGridVisible(editing);
}

void AbstractSceneGrid::Resize(int newRow, int newColumn) {
  // The cells must be laid out before the rebuild, which reads them and the new dimensions.
  Relay(std::max(0, newRow), std::max(0, newColumn));
  UpdateMesh();
}

AbstractSceneCell* AbstractSceneGrid::GetCell(int r, int c) {
  SceneCellList* cells = Cells();
  // Callers rely on null for anything outside the grid. The size check below also covers a list
  // shorter than row * column.
  if (!cells || r < 0 || c < 0 || r >= row || c >= column) return nullptr;
  size_t at = static_cast<size_t>(c) + static_cast<size_t>(r) * static_cast<size_t>(column);
  return at < cells->size() ? (*cells)[at].get() : nullptr;
}

engine::Vector3 AbstractSceneGrid::Corner(const AbstractSceneCell& cell, int r, int c, int which) const {
  return CornerOf(cell, cellSize, r, c, which);
}

engine::Vector3 AbstractSceneGrid::AssertedCorner(int r, int c, int which) {
  AbstractSceneCell* cell = GetCell(r, c);
  if (!cell) {
    engine::Debug::LogAssertion("AbstractSceneGrid: cell (" + std::to_string(r) + ", " + std::to_string(c) +
                                ") is outside the grid");
    return {0, 0, 0};
  }
  return Corner(*cell, r, c, which);
}

engine::Vector3 AbstractSceneGrid::GetCellPositionLT(int r, int c) { return AssertedCorner(r, c, 0); }
engine::Vector3 AbstractSceneGrid::GetCellPositionRT(int r, int c) { return AssertedCorner(r, c, 1); }
engine::Vector3 AbstractSceneGrid::GetCellPositionRB(int r, int c) { return AssertedCorner(r, c, 2); }
engine::Vector3 AbstractSceneGrid::GetCellPositionLB(int r, int c) { return AssertedCorner(r, c, 3); }

void AbstractSceneGrid::SetGridVisible(bool visible) {
  if (gridRoot && gridRoot->IsAlive()) gridRoot->SetActive(visible);
}

bool AbstractSceneGrid::ChunksMissing() const { return !chunksBuilt_; }

// Has to mirror the order in which UpdateMesh adds vertices: row by row within the chunk, four per
// cell. `w` is the chunk's real width, smaller in the last chunk column. If chunks were 4 x 4 in a
// grid 6 columns wide, cell (1, 5) would be in chunk 1 with w = 6 - 4 = 2, so base = (1 * 2 + 1) *
// 4 = 12.
void AbstractSceneGrid::Locate(int r, int c, size_t& chunk, size_t& base) const {
  const int i = r / ChunkRows, j = c / ChunkColumns;
  const int w = std::min(ChunkColumns * j + ChunkColumns, column) - ChunkColumns * j;
  chunk = static_cast<size_t>(i * chunkColumns() + j);
  base = static_cast<size_t>(((r - ChunkRows * i) * w + (c - ChunkColumns * j)) * 4);
}

// The grid owns the mesh and the material; the returned mesh pointer is good until the next
// UpdateMesh clears the owning lists. The caller adds the mesh filter once the mesh is filled.
std::pair<engine::GameObject*, engine::Mesh*> AbstractSceneGrid::AddChunkObject(engine::Transform* root,
                                                                                const std::string& name,
                                                                                const char* shader) {
  engine::GameObject* obj = engine::GameObject::Create(name);
  obj->set_tag("EditorOnly");
  obj->transform()->SetParent(root, false);
  obj->transform()->set_localPosition({0, 0, 0});
  auto mesh = std::make_unique<engine::Mesh>();
  mesh->set_name(name);
  auto material = std::make_unique<engine::Material>(engine::Shader::Find(shader));
  obj->AddComponent<engine::MeshRenderer>()->set_sharedMaterial(material.get());
  engine::Mesh* m = mesh.get();
  ownedMeshes_.push_back(std::move(mesh));
  ownedMaterials_.push_back(std::move(material));
  return {obj, m};
}

void AbstractSceneGrid::UpdateMesh() {
  // Without a live root nothing is built and `chunksBuilt_` keeps its value, which is why the
  // editing methods test it again after calling this.
  if (!gridRoot || !gridRoot->IsAlive()) return;
  // The loop ends only because DestroyImmediate removes the child at once. The objects go before
  // the owned meshes and materials they refer to.
  engine::Transform* root = gridRoot->transform();
  while (root->childCount() > 0) engine::Object::DestroyImmediate(root->GetChild(root->childCount() - 1)->gameObject());
  ownedMeshes_.clear();
  ownedMaterials_.clear();
  const int cr = chunkRows(), cc = chunkColumns();
  const size_t chunks = static_cast<size_t>(std::max(0, cr * cc));
  cellMeshes_.assign(chunks, nullptr);
  outlineMeshes_.assign(chunks, nullptr);
  cellVertices_.assign(chunks, {});
  outlineVertices_.assign(chunks, {});
  cellColors_.assign(chunks, {});
  chunksBuilt_ = true;
  for (int i = 0; i < cr; ++i) {
    for (int j = 0; j < cc; ++j) {
      const size_t k = static_cast<size_t>(i * cc + j);
      // The last chunk in each direction is cut off at the grid's edge.
      const int r0 = i * ChunkRows, r1 = std::min(r0 + ChunkRows, row);
      const int c0 = j * ChunkColumns, c1 = std::min(c0 + ChunkColumns, column);
      std::vector<engine::Vector3>& verts = cellVertices_[k];
      std::vector<int> triangles, lines;
      for (int r = r0; r < r1; ++r) {
        for (int c = c0; c < c1; ++c) {
          // Index of the cell's first vertex, the same number Locate computes as `base`. A null
          // cell still adds four vertices, so later offsets stay right.
          const int b = static_cast<int>(verts.size());
          AbstractSceneCell* cell = GetCell(r, c);
          for (int w = 0; w < 4; ++w) verts.push_back(cell ? Corner(*cell, r, c, w) : engine::Vector3(0));
          // Two triangles that share the LT-RB diagonal and have the same winding. Cells do not
          // share vertices, so each can have its own colour and corner heights.
          triangles.insert(triangles.end(), {b + 2, b + 1, b, b, b + 3, b + 2});
          lines.insert(lines.end(), {b, b + 1, b + 1, b + 2, b + 2, b + 3, b + 3, b});
        }
      }
      outlineVertices_[k] = verts;
      // Each rebuild returns the colours to grey; a caller that wants its own must fill them again
      // afterwards.
      cellColors_[k].assign(verts.size(), kGrey);
      const std::string suffix = std::to_string(i) + "-" + std::to_string(j);

      auto [cellObj, mesh] = AddChunkObject(root, "GridCell: " + suffix, "Kestra/Editor/GridCell");
      mesh->set_vertices(verts);
      mesh->set_triangles(triangles);
      mesh->set_colors32(cellColors_[k]);
      mesh->RecalculateBounds();
      // This collider can be hit by ray casts, so Ground has to skip everything below the root.
      cellObj->AddComponent<engine::MeshCollider>()->SetTriangles(verts, triangles);
      cellObj->AddComponent<engine::MeshFilter>()->set_mesh(mesh);
      cellMeshes_[k] = mesh;

      auto [outlineObj, outline] = AddChunkObject(root, "GridOutline: " + suffix, "Kestra/Editor/GridOutline");
      outline->set_vertices(verts);
      outline->SetIndices(lines, engine::MeshTopology::Lines);
      outlineObj->AddComponent<engine::MeshFilter>()->set_mesh(outline);
      outlineMeshes_[k] = outline;
    }
  }
}

// Casts straight down from y = 10000 and takes the highest hit, whatever order the hits arrive in.
// `any` lets ground below zero count: a single hit at -5 gives -5, while no hit gives 0.
float AbstractSceneGrid::Ground(float x, float z) const {
  engine::Ray ray{{x, 10000, z}, {0, -1, 0}};
  float best = 0;
  bool any = false;
  engine::Transform* own = transform();
  engine::Transform* root = gridRoot && gridRoot->IsAlive() ? gridRoot->transform() : nullptr;
  for (const engine::RaycastHit& hit : engine::Physics::RaycastAll(ray, 100000, groundMask)) {
    engine::Transform* t = hit.transform();
    if (!t) continue;
    // The grid's own objects, its cell colliders under the root included, are not ground.
    if (t->parent() == own || (root && (t == root || t->IsChildOf(root)))) continue;
    if (!any || hit.point.y > best) best = hit.point.y;
    any = true;
  }
  return any ? best : 0;
}

void AbstractSceneGrid::FitToGround() {
  if (!Cells() || Cells()->empty()) return;
  // Ground returns world heights and cells store heights relative to the grid: ground at 12 under
  // a grid at y = 2 is stored as 10. Only the grid's position enters the sample points, not its
  // rotation or scale.
  const engine::Vector3 o = transform()->position();
  const float cx = cellSize.x, cy = cellSize.y;
  for (int r = 0; r < row; ++r) {
    for (int c = 0; c < column; ++c) {
      AbstractSceneCell* cell = GetCell(r, c);
      if (!cell) continue;
      const float x0 = o.x + static_cast<float>(r) * cx, x1 = o.x + static_cast<float>(r + 1) * cx;
      const float z0 = o.z + static_cast<float>(c) * cy, z1 = o.z + static_cast<float>(c + 1) * cy;
      // Corners must pair with x and z as in CornerOf: R is the far x, B the far z. Neighbouring
      // cells sample the same points, so their shared edges meet.
      cell->heightLT = Ground(x0, z0) - o.y;
      cell->heightRT = Ground(x1, z0) - o.y;
      cell->heightLB = Ground(x0, z1) - o.y;
      cell->heightRB = Ground(x1, z1) - o.y;
    }
  }
  UpdateMesh();
}

// All colours are written to the arrays first, then each mesh is updated once; SetCellColor in a
// loop would send a chunk's whole array for every cell.
void AbstractSceneGrid::FillGridColor(const std::function<engine::Color(AbstractSceneCell&)>& fill) {
  if (ChunksMissing()) UpdateMesh();
  if (!chunksBuilt_ || !fill) return;
  for (int r = 0; r < row; ++r) {
    for (int c = 0; c < column; ++c) {
      AbstractSceneCell* cell = GetCell(r, c);
      if (!cell) continue;
      size_t k, b;
      Locate(r, c, k, b);
      const engine::Color32 col = ToColor32(fill(*cell));
      for (size_t v = 0; v < 4; ++v) cellColors_[k][b + v] = col;
    }
  }
  for (size_t k = 0; k < cellMeshes_.size(); ++k)
    if (cellMeshes_[k]) cellMeshes_[k]->set_colors32(cellColors_[k]);
}

void AbstractSceneGrid::SetCellColor(int r, int c, engine::Color32 color) {
  if (ChunksMissing()) UpdateMesh();
  if (!chunksBuilt_ || !GetCell(r, c)) return;
  size_t k, b;
  Locate(r, c, k, b);
  for (size_t v = 0; v < 4; ++v) cellColors_[k][b + v] = color;
  if (cellMeshes_[k]) cellMeshes_[k]->set_colors32(cellColors_[k]);
}

// Call it after changing the cell's heights: it recomputes the four corners and sends both vertex
// arrays again. Filled mesh and outline have separate copies, so both must be written to stay
// aligned.
void AbstractSceneGrid::UpdateCellHeight(int r, int c) {
  if (ChunksMissing()) UpdateMesh();
  AbstractSceneCell* cell = GetCell(r, c);
  if (!chunksBuilt_ || !cell) return;
  size_t k, b;
  Locate(r, c, k, b);
  for (int w = 0; w < 4; ++w) {
    cellVertices_[k][b + static_cast<size_t>(w)] = Corner(*cell, r, c, w);
    outlineVertices_[k][b + static_cast<size_t>(w)] = Corner(*cell, r, c, w);
  }
  if (cellMeshes_[k]) cellMeshes_[k]->set_vertices(cellVertices_[k]);
  if (outlineMeshes_[k]) outlineMeshes_[k]->set_vertices(outlineVertices_[k]);
}

KESTRA_REGISTER_TYPE(SceneGridView, "SceneGridView", "ScriptBehaviour") {}

}  // namespace Kestra

// Any number other than 0 to 3, negative ones included, becomes HotSpring.
void SceneCell::SetGround(int kind) {
  switch (kind) {
    case 0: ground = GroudType::Block; break;
    case 1: ground = GroudType::Walkable; break;
    case 2: ground = GroudType::Safety; break;
    case 3: ground = GroudType::WorldBoss; break;
    default: ground = GroudType::HotSpring; break;
  }
}

// Cells already present are kept as they are and only the dimensions change, so the arguments must
// describe the stored list.
void SceneGrid::Build(int newRow, int newColumn) {
  row = newRow;
  column = newColumn;
  if (cells.empty() && newRow > 0 && newColumn > 0)
    cells.assign(static_cast<size_t>(newRow) * static_cast<size_t>(newColumn), SceneCell{});
}

// Cells keep their (r, c) and new ones are default. The old width is used for reading and the new
// one for writing, so `row` and `column` may change only after the loop.
void SceneGrid::Resize(int newRow, int newColumn) {
  newRow = std::max(0, newRow);
  newColumn = std::max(0, newColumn);
  std::vector<SceneCell> next(static_cast<size_t>(newRow) * static_cast<size_t>(newColumn));
  for (int r = 0; r < newRow; ++r) {
    for (int c = 0; c < newColumn; ++c) {
      size_t old = static_cast<size_t>(c) + static_cast<size_t>(r) * static_cast<size_t>(std::max(0, column));
      if (r < row && c < column && old < cells.size())
        next[static_cast<size_t>(c) + static_cast<size_t>(r) * static_cast<size_t>(newColumn)] = cells[old];
    }
  }
  cells = std::move(next);
  row = newRow;
  column = newColumn;
}

// The index is computed before the range test but used only after it. The pointer goes into the
// vector, so Resize invalidates it.
SceneCell* SceneGrid::GetCell(int r, int c) {
  size_t at = static_cast<size_t>(c) + static_cast<size_t>(r) * static_cast<size_t>(std::max(0, column));
  if (r < 0 || c < 0 || r >= row || c >= column || at >= cells.size()) {
    engine::Debug::Log("row = " + std::to_string(r) + ", column = " + std::to_string(c));
    return nullptr;
  }
  return &cells[at];
}

engine::Vector2 SceneGrid::GetCellPosition(int r, int c) const {
  return {(static_cast<float>(r) + 0.5f) * cellSize.x, (static_cast<float>(c) + 0.5f) * cellSize.y};
}

namespace {
// Returns no value for a cell outside the grid, so callers can tell that apart from a corner at
// the origin; GetCell has already logged the indices.
std::optional<engine::Vector3> StoredCorner(SceneGrid& grid, int r, int c, int which) {
  const SceneCell* k = grid.GetCell(r, c);
  if (!k) return std::nullopt;
  return Kestra::CornerOf(*k, grid.cellSize, r, c, which);
}
}  // namespace

std::optional<engine::Vector3> SceneGrid::GetCellPositionLT(int r, int c) { return StoredCorner(*this, r, c, 0); }
std::optional<engine::Vector3> SceneGrid::GetCellPositionRT(int r, int c) { return StoredCorner(*this, r, c, 1); }
std::optional<engine::Vector3> SceneGrid::GetCellPositionRB(int r, int c) { return StoredCorner(*this, r, c, 2); }
std::optional<engine::Vector3> SceneGrid::GetCellPositionLB(int r, int c) { return StoredCorner(*this, r, c, 3); }
