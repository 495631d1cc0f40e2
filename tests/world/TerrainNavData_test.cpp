/*
 * Checks that baking a scene's JSON text samples ground heights at whole x and z and writes the
 * grid back into that same text. GridScene makes the input, the bake rewrites it in place, and
 * Built turns the result into objects whose grid and collider are then read. Other cases cover
 * scenes that must come back unchanged, other sources of the surface, and the refusal to collect
 * while playing. The surface source and the loaded navigation mesh outlive a case, so the cases
 * that set them undo it before asserting.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshBuilder.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneData.h"
#include "support/EngineFixture.h"
#include "world/TerrainNavData.h"

namespace {

using engine::Json;
using Velk::TerrainNavData;

// A tilted ground (y = 2 + x / 2) over x in [-0.6, 4.4] and z in [-0.3, 2.9], whose triangles' shared edge
// misses every lattice point; the size object asks for the lattice 0..6 by 0..2 (its z scale truncated).
Json GridScene(bool withGround, bool withSize) {
  Json objects = Json::array();
  if (withGround) {
    // The corners follow the slope: x = -0.6 gives 1.7 and x = 4.4 gives 4.2.
    Json verts = {{-0.6, 1.7, -0.3}, {4.4, 4.2, -0.3}, {4.4, 4.2, 2.9}, {-0.6, 1.7, 2.9}};
    objects.push_back({{"name", "Ground"},
                       {"components",
                        {{{"type", "MeshCollider"},
                          {"fields", {{"vertices", verts}, {"triangles", {0, 1, 2, 0, 2, 3}}}}}}}});
  }
  // Order matters: without the ground this object is objects[0], and two cases below rescale it by
  // that index.
  if (withSize)
    objects.push_back({{"name", "TerSize"}, {"tag", "TerSize"}, {"transform", {{"scale", {6.0, 1.0, 2.9}}}}});
  // The grid's object sits on its own layer, so only the collider built for it is hit.
  objects.push_back({{"name", "Nav"},
                     {"layer", 13},
                     {"transform", {{"position", {3, 3, 3}}, {"scale", {2, 2, 2}}}},
                     {"components", {{{"type", "Velk.TerrainNavData"}}}}});
  return {{"name", "Level"}, {"objects", objects}};
}

// The document's objects built without waking, as the build sees them.
struct Built {
  engine::Scene scene{0, "built", "", -1};
  std::vector<engine::GameObject*> roots;
  // The checks are EXPECT because ASSERT returns from its function and cannot be used in a
  // constructor.
  explicit Built(const std::string& text) {
    engine::SceneDocument doc;
    std::string error;
    EXPECT_TRUE(engine::ParseSceneDocument(text, "Level.scene.json", doc, error)) << error;
    engine::BuildResult r = engine::BuildObjects(doc, &scene, nullptr, false);
    EXPECT_TRUE(r.errors.empty());
    roots = r.roots;
  }
  // Searches the root objects only; the first match wins, and null means there is none.
  engine::GameObject* Find(const std::string& name) const {
    for (auto* go : roots)
      if (go->name() == name) return go;
    return nullptr;
  }
};

TEST(TerrainNavBake, LatticeOfRaysFillsTheGridAndKeepsTheCollider) {
  std::string text = GridScene(true, true).dump();
  std::vector<std::string> notes;
  ASSERT_TRUE(Velk::BakeTerrainNavData("Level.scene.json", text, &notes));
  // notes.front() is evaluated only when the check fails, so an empty list is not read.
  EXPECT_TRUE(notes.empty()) << notes.front();

  Built built(text);
  engine::GameObject* nav = built.Find("Nav");
  ASSERT_NE(nav, nullptr);
  auto* grid = nav->GetComponent<TerrainNavData>();
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->GetNavLength(), 5) << "columns 5 and 6 lie off the ground and are left out";
  for (int x = 0; x <= 6; ++x)
    for (int z = 0; z <= 3; ++z) {
      float h = 0;
      // The ground ends at x = 4.4 and z = 2.9, so column 5 and row 3 have nothing under them.
      const bool inside = x <= 4 && z <= 2;
      ASSERT_EQ(grid->TryGetHeight(static_cast<float>(x), static_cast<float>(z), h), inside) << x << "," << z;
      if (inside) {
        EXPECT_NEAR(h, 2 + 0.5f * x, 1e-4f) << x << "," << z;
      }
    }
  // Halves go to the even neighbour, both ways of zero.
  EXPECT_NEAR(grid->GetHeight(2.5f, 1.5f), grid->GetHeight(2, 2), 1e-6f);
  // 3.5 goes up to 4 while 2.5 went down to 2, so rounding halves always up or always down would
  // fail one of the two.
  EXPECT_NEAR(grid->GetHeight(3.5f, 0.5f), grid->GetHeight(4, 0), 1e-6f);
  EXPECT_NEAR(grid->GetHeight(-0.5f, 0.4f), grid->GetHeight(0, 0), 1e-6f);
  EXPECT_EQ(grid->GetHeight(5, 1), 0);
  // The collider the rays hit is stored with the scene, on the reset transform, for the touch rays.
  auto* collider = nav->GetComponent<engine::MeshCollider>();
  ASSERT_NE(collider, nullptr);
  EXPECT_EQ(collider->vertices().size(), 4u);
  EXPECT_EQ(collider->triangles().size(), 6u);
  // Nav started at (3, 3, 3) with scale 2, so these values show that the bake reset it.
  EXPECT_EQ(nav->transform()->position(), engine::Vector3(0, 0, 0));
  EXPECT_EQ(nav->transform()->localScale(), engine::Vector3(1, 1, 1));
  engine::RaycastHit hit;
  // The ray falls from y = 50 and should meet the slope at 2 + 0.5 = 2.5; the mask admits layer 13
  // alone.
  ASSERT_TRUE(engine::Physics::Raycast({{1, 50, 1}, {0, -1, 0}}, hit, 100, 1 << 13));
  EXPECT_EQ(hit.collider, collider);
}

TEST(TerrainNavBake, SceneThatCannotBeSampledIsLeftAsItIs) {
  struct Case {
    const char* what;
    std::string text;
    // Null skips the note check for that case.
    const char* note;
  };
  // The fourth text holds the component's type name but is cut off, so finding the name alone must
  // not lead to a rewrite.
  const Case cases[] = {
      {"no navigation surface", GridScene(false, true).dump(), "Can't get nav mesh data!"},
      {"no size object", GridScene(true, false).dump(), "Can't get ter size data!"},
      {"no grid", R"({"name": "Level", "objects": [{"name": "Ground"}]})", nullptr},
      {"not a scene", R"({"name": "Velk.TerrainNavData", "objects": [)", nullptr},
      {"a scene with faults", R"({"objects": [{"components": [{"type": "Velk.TerrainNavData", "fields": {"heightData": 3}}]}]})",
       nullptr},
  };
  for (const Case& c : cases) {
    // The bake gets a copy, which leaves c.text as the reference for the comparison.
    std::string text = c.text;
    std::vector<std::string> notes;
    EXPECT_FALSE(Velk::BakeTerrainNavData("Level.scene.json", text, &notes)) << c.what;
    EXPECT_EQ(text, c.text) << c.what;
    if (c.note) {
      EXPECT_TRUE(std::any_of(notes.begin(), notes.end(),
                              [&](const std::string& n) { return n == std::string("Level.scene.json: ") + c.note; }))
          << c.what;
    }
  }
}

TEST(TerrainNavBake, SurfaceComesFromTheInstalledSource) {
  // A flat square at height 7 over 0..1 by 0..1, from a source such as the navigation mesh build.
  TerrainNavData::SetSurfaceSource([](engine::Scene&, Velk::NavTriangulation& out) {
    // The square reaches half a unit past the lattice on each side, so no sample falls on its
    // border.
    out.vertices = {{-0.5f, 7, -0.5f}, {1.5f, 7, -0.5f}, {1.5f, 7, 1.5f}, {-0.5f, 7, 1.5f}};
    out.indices = {0, 1, 2, 0, 2, 3};
    return true;
  });
  Json scene = GridScene(false, true);
  // Scale 1 asks for 0..1 on both axes, hence the 2 columns expected below.
  scene["objects"][0]["transform"]["scale"] = {1, 1, 1};
  std::string text = scene.dump();
  const bool baked = Velk::BakeTerrainNavData("Level.scene.json", text);
  // Restored before the assertion, since a failed ASSERT returns at once and would leave this
  // source set for later cases.
  TerrainNavData::SetSurfaceSource(&TerrainNavData::NavigationSurface);
  ASSERT_TRUE(baked);
  Built built(text);
  auto* grid = built.Find("Nav")->GetComponent<TerrainNavData>();
  EXPECT_EQ(grid->GetNavLength(), 2);
  EXPECT_NEAR(grid->GetHeight(1, 1), 7, 1e-4f);
}

// Where a navigation mesh is loaded, the lattice samples its surface (a floor whose top is at 3), not the
// scene's mesh colliders (it has none).
TEST(TerrainNavBake, SurfaceIsTheLoadedNavigationMesh) {
  // The box's centre at 2.5 plus half its height of 1 puts the top at 3.
  const std::string floor = R"({"name": "Floor", "objects": [{"name": "Floor", "transform": {"position": [1, 2.5, 1]},
      "components": [{"type": "BoxCollider", "fields": {"size": [8, 1, 8]}}]}]})";
  std::vector<uint8_t> data;
  std::string error;
  ASSERT_TRUE(engine::BuildSceneNavMeshData(floor, "Floor.scene.json", {}, data, error)) << error;
  const int id = engine::NavMesh::AddNavMeshData(data);
  ASSERT_NE(id, 0);
  Json scene = GridScene(false, true);
  scene["objects"][0]["transform"]["scale"] = {1, 1, 1};
  std::string text = scene.dump();
  const bool baked = Velk::BakeTerrainNavData("Level.scene.json", text);
  engine::NavMesh::RemoveNavMeshData(id);
  ASSERT_TRUE(baked);
  Built built(text);
  auto* grid = built.Find("Nav")->GetComponent<TerrainNavData>();
  // The tolerance is wide because a built navigation mesh follows the floor only approximately.
  EXPECT_NEAR(grid->GetHeight(1, 1), 3, 0.3f);
}

using TerrainNavPlayTest = kestra_test::EngineTest;

TEST_F(TerrainNavPlayTest, CollectDataIsRefusedWhilePlaying) {
  auto* go = engine::GameObject::Create("Nav");
  auto* grid = go->AddComponent<TerrainNavData>();
  // Nothing here sets a layer, so 13 has to come from adding the component.
  EXPECT_EQ(go->layer(), 13);
  EXPECT_FALSE(grid->CollectData());
  EXPECT_TRUE(log_->Contains("TerrainNavData  CollectData can only be called in Editor mode"));
  // A refused call must not have added a collider first.
  EXPECT_EQ(go->GetComponent<engine::MeshCollider>(), nullptr);
}

}  // namespace
