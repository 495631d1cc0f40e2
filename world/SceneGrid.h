#pragma once
// The authoring grid laid over a scene: rows by columns of cells with a height at each corner. The
// framework's grid component keeps the cells (of the tools' own cell class), fits their heights to the ground
// and draws them as coloured cell meshes and outline meshes in chunks of 64 x 64 cells; the stored record
// keeps cells with a ground kind. Row r runs along +X, column c along +Z; cell (r, c) is at c + r * column.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {
class GameObject;
}  // namespace engine

namespace Kestra {

class AbstractSceneCell {
 public:
  virtual ~AbstractSceneCell() = default;
  float heightLT = 0, heightRT = 0, heightLB = 0, heightRB = 0;
  float HeightLT() const { return heightLT; }
  void SetHeightLT(float v) { heightLT = v; }
  float HeightRT() const { return heightRT; }
  void SetHeightRT(float v) { heightRT = v; }
  float HeightLB() const { return heightLB; }
  void SetHeightLB(float v) { heightLB = v; }
  float HeightRB() const { return heightRB; }
  void SetHeightRB(float v) { heightRB = v; }
};

using SceneCellList = std::vector<std::unique_ptr<AbstractSceneCell>>;

class AbstractSceneGrid : public engine::ScriptBehaviour {
 public:
  static constexpr int ChunkRows = 64;
  static constexpr int ChunkColumns = 64;

  int row = 0, column = 0;
  engine::Vector2 cellSize{0.5f, 0.5f};
  int groundMask = 256;
  bool editing = true;
  engine::GameObject* gridRoot = nullptr;

  // The tools' cell storage and cell kind.
  virtual SceneCellList* Cells() = 0;  // none when there are no cells
  virtual void SetCells(SceneCellList cells) = 0;
  virtual std::unique_ptr<AbstractSceneCell> CreateCell() = 0;

  void Initialize();
  void Resize(int newRow, int newColumn);
  void FitToGround();
  AbstractSceneCell* GetCell(int r, int c);
  // Corner positions local to the grid object; an index out of range is reported as an assertion and
  // answers zero.
  engine::Vector3 GetCellPositionLT(int r, int c);
  engine::Vector3 GetCellPositionRT(int r, int c);
  engine::Vector3 GetCellPositionLB(int r, int c);
  engine::Vector3 GetCellPositionRB(int r, int c);
  void SetGridVisible(bool visible);
  void UpdateMesh();
  void FillGridColor(const std::function<engine::Color(AbstractSceneCell&)>& fill);
  void SetCellColor(int r, int c, engine::Color32 color);
  void UpdateCellHeight(int r, int c);
  int Row() const { return row; }
  int Column() const { return column; }
  engine::Vector2 CellSize() const { return cellSize; }
  void SetCellSize(engine::Vector2 v) { cellSize = v; }

  int chunkRows() const { return (row + ChunkRows - 1) / ChunkRows; }
  int chunkColumns() const { return (column + ChunkColumns - 1) / ChunkColumns; }
  const std::vector<engine::Mesh*>& cellMeshes() const { return cellMeshes_; }
  const std::vector<engine::Mesh*>& outlineMeshes() const { return outlineMeshes_; }

  ~AbstractSceneGrid() override;

 private:
  void Relay(int newRow, int newColumn);
  bool ChunksMissing() const;
  // The chunk of a cell and the first of its four vertices there.
  void Locate(int r, int c, size_t& chunk, size_t& base) const;
  engine::Vector3 Corner(const AbstractSceneCell& cell, int r, int c, int which) const;
  engine::Vector3 AssertedCorner(int r, int c, int which);
  float Ground(float x, float z) const;
  // A drawing object of a chunk under root, for the tools only, with a renderer of that shader; the grid
  // owns its mesh (named like it, for the caller to fill and give a filter) and its material.
  std::pair<engine::GameObject*, engine::Mesh*> AddChunkObject(engine::Transform* root, const std::string& name,
                                                              const char* shader);

  std::vector<engine::Mesh*> cellMeshes_, outlineMeshes_;
  std::vector<std::vector<engine::Vector3>> cellVertices_, outlineVertices_;
  std::vector<std::vector<engine::Color32>> cellColors_;
  std::vector<std::unique_ptr<engine::Mesh>> ownedMeshes_;
  std::vector<std::unique_ptr<engine::Material>> ownedMaterials_;
  bool chunksBuilt_ = false;
};

// Marks the object that holds a grid.
class SceneGridView : public engine::ScriptBehaviour {};

}  // namespace Kestra

enum class GroudType : unsigned char { Block = 0, Walkable = 1, Safety = 2, WorldBoss = 3, HotSpring = 4 };

// The stored cell and grid.
struct SceneCell {
  float heightLT = 0, heightRT = 0, heightLB = 0, heightRB = 0;
  GroudType ground = GroudType::Walkable;
  float HeightLT() const { return heightLT; }
  float HeightRT() const { return heightRT; }
  float HeightLB() const { return heightLB; }
  float HeightRB() const { return heightRB; }
  GroudType Ground() const { return ground; }
  void SetGround(int kind);
};

struct SceneGrid {
  int row = 0, column = 0;
  engine::Vector2 cellSize{0.5f, 0.5f};
  std::vector<SceneCell> cells;

  int Row() const { return row; }
  int Column() const { return column; }
  engine::Vector2 CellSize() const { return cellSize; }
  void SetCellSize(engine::Vector2 v) { cellSize = v; }
  void Build(int newRow, int newColumn);
  void Resize(int newRow, int newColumn);
  // None, with a line in the engine log, out of range.
  SceneCell* GetCell(int r, int c);
  // The centre of the cell, on the grid's plane.
  engine::Vector2 GetCellPosition(int r, int c) const;
  // Corner positions; none for a cell out of range.
  std::optional<engine::Vector3> GetCellPositionLT(int r, int c);
  std::optional<engine::Vector3> GetCellPositionRT(int r, int c);
  std::optional<engine::Vector3> GetCellPositionLB(int r, int c);
  std::optional<engine::Vector3> GetCellPositionRB(int r, int c);
};
