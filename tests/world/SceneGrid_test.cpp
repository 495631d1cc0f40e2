// The scene grid: initial size and chunks, re-laying on resize, corner positions, ground fitting by rays
// (the grid's own meshes are not ground), cell colours and heights in the chunk meshes, and the stored grid.
#include "world/SceneGrid.h"

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "engine/render/Mesh.h"
#include "support/EngineFixture.h"

namespace {

using engine::Vector3;
using Kestra::AbstractSceneCell;
using Kestra::AbstractSceneGrid;

// The tools' grid: cells that remember an id given when made.
struct ToolCell : AbstractSceneCell {
  // Zero marks a cell that CreateCell did not make, since the ids it gives out start at 1.
  int id = 0;
};
class ToolGrid : public AbstractSceneGrid {
 public:
  // Null until SetCells has run, so a grid that has stored no cells yet can be told from one that
  // stores an empty list.
  Kestra::SceneCellList* Cells() override { return has_ ? &cells_ : nullptr; }
  void SetCells(Kestra::SceneCellList cells) override {
    cells_ = std::move(cells);
    has_ = true;
  }
  // The counter goes up before it is copied, so made_ is both the last id given and the number of
  // cells created so far. The resize test relies on that count.
  std::unique_ptr<AbstractSceneCell> CreateCell() override {
    auto c = std::make_unique<ToolCell>();
    c->id = ++made_;
    return c;
  }
  // The cast holds because CreateCell makes nothing but ToolCell. Call it only for a cell inside
  // the grid: GetCell gives null outside, and the result is dereferenced unchecked.
  int id(int r, int c) { return static_cast<ToolCell*>(GetCell(r, c))->id; }
  int made_ = 0;

 private:
  Kestra::SceneCellList cells_;
  bool has_ = false;
};

class SceneGridTest : public kestra_test::EngineTest {
 protected:
  // The grid comes back before Initialize, so a test can still set row, column, layer and position
  // first.
  ToolGrid* Make() { return engine::GameObject::Create("grid")->AddComponent<ToolGrid>(); }
};

TEST_F(SceneGridTest, ANewGridIs32By32InOneChunkAndChunksSplitAt64) {
  ToolGrid* g = Make();
  g->Initialize();
  EXPECT_EQ(g->Row(), 32);
  EXPECT_EQ(g->Column(), 32);
  ASSERT_EQ(g->cellMeshes().size(), 1u);
  // Each cell has four vertices of its own and shares none with its neighbours: 32 * 32 * 4 =
  // 4096.
  EXPECT_EQ(g->cellMeshes()[0]->vertexCount(), 32 * 32 * 4);
  ASSERT_NE(g->gridRoot, nullptr);
  EXPECT_EQ(g->gridRoot->name(), "SceneGridRoot");
  EXPECT_EQ(g->gridRoot->hideFlags, engine::HideFlags::HideAndDontSave);
  // Two objects for the one chunk, and eight for the four chunks after the resize below.
  EXPECT_EQ(g->gridRoot->transform()->childCount(), 2);
  EXPECT_EQ(g->gridRoot->transform()->GetChild(0)->gameObject()->tag(), "EditorOnly");
  EXPECT_EQ(g->outlineMeshes()[0]->GetIndices(0).size(), 32u * 32u * 8u);

  // Rows split into 64 + 36 and columns into 64 + 6, which gives 2 * 2 chunks.
  g->Resize(100, 70);
  ASSERT_EQ(g->cellMeshes().size(), 4u);
  EXPECT_EQ(g->gridRoot->transform()->childCount(), 8) << "the old chunk objects went";
  EXPECT_EQ(g->cellMeshes()[3]->vertexCount(), 36 * 6 * 4) << "chunk (1, 1): rows 64..99, columns 64..69";
  EXPECT_EQ(g->cellMeshes()[3]->name(), "GridCell: 1-1");
  // Cell (99, 69) is the last of chunk (1, 1); its first corner is LT.
  EXPECT_EQ(g->cellMeshes()[3]->vertices()[(35 * 6 + 5) * 4], Vector3(99 * 0.5f, 0, 69 * 0.5f));
  EXPECT_EQ(g->GetCell(100, 0), nullptr);
  EXPECT_EQ(g->GetCell(0, -1), nullptr);
}

TEST_F(SceneGridTest, ResizeKeepsTheCellsInRangeAndCornersFollowTheLayout) {
  ToolGrid* g = Make();
  g->row = 4;
  g->column = 4;
  g->Initialize();
  const int kept = g->id(1, 3);
  // Of the 16 old cells the 8 in rows 0..1 and columns 0..3 survive, and 4 are created for the
  // added columns, so made_ ends at 20.
  g->Resize(2, 6);
  EXPECT_EQ(g->id(1, 3), kept);
  EXPECT_EQ(g->made_, 16 + 2 * 2) << "only (0..1, 4..5) are new";
  g->GetCell(1, 2)->heightRB = 3;
  // With cells of 2 by 1, the LT corner of (1, 2) is at x = 1 * 2, z = 2 * 1, and RB is one cell
  // further on both axes: x = 2 * 2, z = 3 * 1.
  g->cellSize = {2, 1};
  EXPECT_EQ(g->GetCellPositionLT(1, 2), Vector3(2, 0, 2));
  EXPECT_EQ(g->GetCellPositionRB(1, 2), Vector3(4, 3, 3));
  kestra_test::LogCapture log;
  EXPECT_EQ(g->GetCellPositionLT(2, 0), Vector3(0, 0, 0));
  EXPECT_EQ(log.entries().size(), 1u) << "reported as an assertion";
}

TEST_F(SceneGridTest, FitToGroundTakesTheHighestHitBesideTheGridsOwnObjects) {
  auto* ground = engine::GameObject::Create("ground");
  ground->set_layer(8);
  ground->AddComponent<engine::BoxCollider>()->set_size({4, 2, 4});  // top at y = 1, x and z in -2..2
  ToolGrid* g = Make();
  // Two cells of 0.5 a side from -1 cover -1..0 on x and z, so every corner is above the box.
  g->transform()->set_position({-1, 0.25f, -1});
  g->row = 2;
  g->column = 2;
  g->gameObject()->set_layer(8);
  g->Initialize();
  // Raised far over the box top, the grid's own surface would be the highest hit and spoil the
  // 0.75 expected below if it counted.
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) g->GetCell(r, c)->heightLT = 50;
  g->UpdateMesh();
  // The grid's own chunk objects (raised to 50) on the ground layer too: they must still not count.
  for (int i = 0; i < g->gridRoot->transform()->childCount(); ++i)
    g->gridRoot->transform()->GetChild(i)->gameObject()->set_layer(8);
  g->FitToGround();
  EXPECT_NEAR(g->GetCell(0, 0)->heightLT, 0.75f, 1e-4) << "ground 1 less the grid's 0.25";
  EXPECT_NEAR(g->GetCell(1, 1)->heightRB, 0.75f, 1e-4);

  ToolGrid* far = Make();
  // Nothing lies under this grid, so the world height 0 less its own y of 3 gives -3.
  far->transform()->set_position({100, 3, 100});
  far->row = far->column = 1;
  far->Initialize();
  far->FitToGround();
  EXPECT_NEAR(far->GetCell(0, 0)->heightLT, -3, 1e-4) << "no hit is height 0 in the world";
}

TEST_F(SceneGridTest, ColoursAndHeightsReachTheChunkMeshes) {
  ToolGrid* g = Make();
  // 70 rows split into chunks of 64 and 6, so mesh 1 starts at row 64.
  g->row = 70;
  g->column = 3;
  g->Initialize();
  g->FillGridColor([](AbstractSceneCell&) { return engine::Color(1, 0, 0, 1); });
  EXPECT_EQ(g->cellMeshes()[1]->colors32()[0], (engine::Color32{255, 0, 0, 255}));
  g->SetCellColor(65, 2, {0, 0, 255, 255});
  // First vertex of cell (65, 2) within its chunk: (1 * 3 + 2) * 4 = 20. Vertices 20..23 are the
  // cell's, and 19 is the last of its neighbour (65, 1), which must keep the fill colour.
  const size_t base = ((65 - 64) * 3 + 2) * 4;
  EXPECT_EQ(g->cellMeshes()[1]->colors32()[base + 3], (engine::Color32{0, 0, 255, 255}));
  EXPECT_EQ(g->cellMeshes()[1]->colors32()[base - 1], (engine::Color32{255, 0, 0, 255}));
  // The height goes into the cell first, because UpdateCellHeight is given only the row and
  // column.
  g->GetCell(65, 2)->heightRT = 7;
  g->UpdateCellHeight(65, 2);
  EXPECT_EQ(g->cellMeshes()[1]->vertices()[base + 1].y, 7) << "RT is the second vertex";
  EXPECT_EQ(g->outlineMeshes()[1]->vertices()[base + 1].y, 7);
  g->SetCellColor(500, 0, {1, 2, 3, 4});  // outside: nothing
  g->SetGridVisible(false);
  EXPECT_FALSE(g->gridRoot->activeSelf());
}

TEST(StoredSceneGridTest, BuildResizeCellsAndPositions) {
  SceneGrid grid;
  grid.Build(4, 4);
  ASSERT_EQ(grid.cells.size(), 16u);
  EXPECT_EQ(grid.cells[0].ground, GroudType::Walkable);
  grid.GetCell(1, 3)->heightLT = 9;
  grid.GetCell(1, 3)->SetGround(0);
  // The cells are one flat list, so a cell's index changes with the grid's dimensions. Resize has
  // to move (1, 3) with its height and ground, not just cut or extend the list.
  grid.Resize(2, 6);
  EXPECT_EQ(grid.GetCell(1, 3)->heightLT, 9);
  EXPECT_EQ(grid.GetCell(1, 3)->ground, GroudType::Block);
  EXPECT_EQ(grid.GetCell(1, 5)->ground, GroudType::Walkable);
  EXPECT_EQ(grid.cells.size(), 12u);

  // Kinds 0 to 3 map one to one; 4 and everything else tried, negative included, ends as
  // HotSpring.
  SceneCell cell;
  for (auto [kind, want] : {std::pair{0, GroudType::Block}, {1, GroudType::Walkable}, {2, GroudType::Safety},
                            {3, GroudType::WorldBoss}, {4, GroudType::HotSpring}, {7, GroudType::HotSpring},
                            {-1, GroudType::HotSpring}}) {
    cell.SetGround(kind);
    EXPECT_EQ(cell.Ground(), want) << kind;
  }

  // The centre of a cell adds half a cell to the index.
  EXPECT_EQ(grid.GetCellPosition(2, 3), engine::Vector2(1.25f, 1.75f));
  EXPECT_EQ(*grid.GetCellPositionRB(1, 3), Vector3(1, 0, 2));
  // Each corner with its own height: row along +X, column along +Z.
  SceneCell& heights = *grid.GetCell(1, 3);
  // Four different heights, so a corner that read another corner's field would fail.
  heights.heightLT = 1;
  heights.heightRT = 2;
  heights.heightLB = 3;
  heights.heightRB = 4;
  EXPECT_EQ(*grid.GetCellPositionLT(1, 3), Vector3(0.5f, 1, 1.5f));
  EXPECT_EQ(*grid.GetCellPositionRT(1, 3), Vector3(1, 2, 1.5f));
  EXPECT_EQ(*grid.GetCellPositionLB(1, 3), Vector3(0.5f, 3, 2));
  EXPECT_EQ(*grid.GetCellPositionRB(1, 3), Vector3(1, 4, 2));
  kestra_test::LogCapture log;
  EXPECT_FALSE(grid.GetCellPositionLT(2, 0).has_value()) << "out of range is nothing, not a read";
  EXPECT_FALSE(grid.GetCellPositionRB(-1, 0).has_value());
  EXPECT_TRUE(log.Contains("row = 2, column = 0"));
}

}  // namespace
