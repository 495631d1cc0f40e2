#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderPass.h"
#include "engine/render/Renderer.h"
#include "support/EngineFixture.h"

namespace {

using engine::Bounds;
using engine::Camera;
using engine::Color;
using engine::GameObject;
using engine::Material;
using engine::Mesh;
using engine::MeshFilter;
using engine::MeshRenderer;
using engine::MeshTopology;
using engine::RenderRecord;
using engine::Vector2;
using engine::Vector3;

// n quads side by side along x, one unit each, as the mesh UI lays out its widgets.
void FillQuads(Mesh& m, int quads, float z = 0) {
  std::vector<Vector3> v;
  std::vector<int> t;
  for (int q = 0; q < quads; ++q) {
    const float x = static_cast<float>(q);
    v.insert(v.end(), {{x, 0, z}, {x, 1, z}, {x + 1, 1, z}, {x + 1, 0, z}});
    const int b = 4 * q;
    t.insert(t.end(), {b, b + 1, b + 2, b + 2, b + 3, b});
  }
  m.set_vertices(v);
  m.SetTriangles(t);
}

class MeshTest : public kestra_test::EngineTest {
 protected:
  engine::Shader shader_;
};

TEST_F(MeshTest, BoundsCoverTheVerticesTheIndicesUse) {
  Mesh m;
  m.set_vertices({{-1, 0, 2}, {3, 5, 2}, {0, -2, 4}, {100, 100, 100}});
  // No index yet: every vertex counts, and setting vertices leaves the box for RecalculateBounds.
  EXPECT_EQ(m.bounds(), Bounds{});
  m.RecalculateBounds();
  EXPECT_EQ(m.bounds(), Bounds::FromMinMax({-1, -2, 2}, {100, 100, 100}));
  // Setting indices recalculates, over what they use: the leftover fourth vertex does not widen it.
  ASSERT_TRUE(m.SetTriangles({0, 1, 2}));
  EXPECT_EQ(m.bounds(), Bounds::FromMinMax({-1, -2, 2}, {3, 5, 4}));
  // Unless asked not to.
  m.set_vertices({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}});
  ASSERT_TRUE(m.SetTriangles({0, 1, 2}, 0, false));
  EXPECT_EQ(m.bounds(), Bounds::FromMinMax({-1, -2, 2}, {3, 5, 4}));
  m.RecalculateBounds();
  EXPECT_EQ(m.bounds(), Bounds::FromMinMax({0, 0, 0}, {2, 2, 2}));
  m.Clear();
  EXPECT_EQ(m.vertexCount(), 0);
  EXPECT_EQ(m.subMeshCount(), 1);
  EXPECT_EQ(m.GetIndexCount(0), 0);
  EXPECT_EQ(m.bounds(), Bounds{});
}

TEST_F(MeshTest, ChannelsAndIndicesAreCheckedAndABadListChangesNothing) {
  Mesh m;
  m.set_vertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  m.set_uv({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  m.set_uv2({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  m.set_normals(std::vector<Vector3>(4, Vector3(0, 0, -1)));
  m.set_colors32({{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 0}});
  EXPECT_EQ(m.colors()[0], Color(1, 0, 0, 1));
  EXPECT_EQ(m.colors32()[3], (engine::Color32{255, 255, 255, 0}));
  ASSERT_TRUE(m.SetTriangles({0, 1, 2, 2, 3, 0}));

  struct Case {
    const char* what;
    std::vector<int> indices;
    MeshTopology topology;
    int submesh;
    const char* error;
  } bad[] = {
      {"not whole triangles", {0, 1}, MeshTopology::Triangles, 0, "must be a multiple of 3"},
      {"odd line list", {0, 1, 2}, MeshTopology::Lines, 0, "must be a multiple of 2"},
      {"past the last vertex", {0, 1, 4}, MeshTopology::Triangles, 0, "referencing out of bounds vertices"},
      {"negative index", {0, -1, 2}, MeshTopology::Triangles, 0, "referencing out of bounds vertices"},
      {"no such sub-mesh", {0, 1, 2}, MeshTopology::Triangles, 1, "out of bounds"},
  };
  for (const Case& c : bad) {
    SCOPED_TRACE(c.what);
    log_->Clear();
    EXPECT_FALSE(m.SetIndices(c.indices, c.topology, c.submesh));
    EXPECT_TRUE(log_->Contains(c.error));
    EXPECT_EQ(m.GetTriangles(0), (std::vector<int>{0, 1, 2, 2, 3, 0}));
  }
  // A channel of another length, or fewer vertices than the indices use, is refused.
  log_->Clear();
  m.set_uv({{0, 0}});
  EXPECT_TRUE(log_->Contains("Mesh.uv is out of bounds"));
  EXPECT_EQ(m.uv().size(), 4u);
  m.set_vertices({{0, 0, 0}, {1, 0, 0}});
  EXPECT_TRUE(log_->Contains("Mesh.vertices is too small"));
  EXPECT_EQ(m.vertexCount(), 4);
  // More vertices: the channels that no longer fit go, the indices stay.
  m.set_vertices(std::vector<Vector3>(6, Vector3(0)));
  EXPECT_EQ(m.vertexCount(), 6);
  EXPECT_TRUE(m.uv().empty());
  EXPECT_TRUE(m.colors().empty());
  EXPECT_EQ(m.GetIndexCount(0), 6);

  // Sub-meshes with their own topology; triangles() reads the triangle ones, set it makes one sub-mesh.
  m.set_subMeshCount(2);
  ASSERT_TRUE(m.SetIndices({0, 1, 1, 2, 4, 5}, MeshTopology::Lines, 1));
  EXPECT_EQ(m.GetTopology(1), MeshTopology::Lines);
  EXPECT_EQ(m.GetIndices(1), (std::vector<int>{0, 1, 1, 2, 4, 5}));
  log_->Clear();
  EXPECT_TRUE(m.GetTriangles(1).empty());
  EXPECT_TRUE(log_->Contains("not made of triangles"));
  EXPECT_EQ(m.triangles().size(), 6u);
  m.set_triangles({5, 4, 3});
  EXPECT_EQ(m.subMeshCount(), 1);
  EXPECT_EQ(m.triangles(), (std::vector<int>{5, 4, 3}));
  // A bad list for set_triangles keeps every sub-mesh as it was.
  m.set_subMeshCount(2);
  m.set_triangles({0, 9, 1});
  EXPECT_EQ(m.subMeshCount(), 2);
  EXPECT_EQ(m.triangles(), (std::vector<int>{5, 4, 3}));
}

// Writing in place follows the rules of setting: the vertex count the indices need, the channels that no
// longer fit dropped, the kept uv channels only; what is written is what the mesh holds.
TEST_F(MeshTest, ChannelsWrittenInPlaceFollowTheRulesOfSetting) {
  Mesh m;
  FillQuads(m, 2);
  m.set_uv(std::vector<Vector2>(8, Vector2(0.5f)));
  const Bounds before = m.bounds();
  log_->Clear();
  EXPECT_EQ(m.WriteVertices(7), nullptr) << "the indices use 8 vertices";
  EXPECT_TRUE(log_->Contains("Mesh.vertices is too small"));
  EXPECT_EQ(m.vertexCount(), 8);
  EXPECT_EQ(m.uv().size(), 8u);

  // The same count keeps every channel; the storage written is the mesh's, and the box stays.
  Vector3* v = m.WriteVertices(8);
  ASSERT_NE(v, nullptr);
  for (int i = 0; i < 8; ++i) v[i] = Vector3(static_cast<float>(i), 0, 0);
  EXPECT_EQ(m.vertices()[7], Vector3(7, 0, 0));
  EXPECT_EQ(m.uv().size(), 8u);
  EXPECT_EQ(m.bounds(), before);

  // Another count drops the channels that no longer fit; the uv and colour channels come back at the
  // vertex count, new entries zero.
  ASSERT_NE(m.WriteVertices(12), nullptr);
  EXPECT_TRUE(m.uv().empty());
  Vector2* uv = m.WriteUVs(0);
  ASSERT_NE(uv, nullptr);
  EXPECT_EQ(m.uv().size(), 12u);
  EXPECT_EQ(m.uv()[11], Vector2(0, 0));
  uv[3] = {0.25f, 0.75f};
  EXPECT_EQ(m.uv()[3], Vector2(0.25f, 0.75f));
  ASSERT_NE(m.WriteUVs(1), nullptr);
  EXPECT_EQ(m.uv2().size(), 12u);
  Color* c = m.WriteColors();
  ASSERT_NE(c, nullptr);
  c[0] = Color(1, 0, 0, 1);
  EXPECT_EQ(m.colors().size(), 12u);
  EXPECT_EQ(m.colors()[0], Color(1, 0, 0, 1));
  log_->Clear();
  EXPECT_EQ(m.WriteUVs(2), nullptr);
  EXPECT_TRUE(log_->Contains("channel 2 is not kept"));
  // A set of none succeeds.
  m.Clear();
  EXPECT_TRUE(m.SetVertices(nullptr, 0));
  EXPECT_EQ(m.vertexCount(), 0);
}

TEST_F(MeshTest, IndicesAreThirtyTwoBitAndAMeshPastSixtyFiveThousandVerticesIsRecordedWhole) {
  // 20,000 quads: 80,000 vertices and 120,000 indices, the highest index well past 65,535.
  const int quads = 20000;
  GameObject* camObj = GameObject::Create("cam");
  camObj->transform()->set_position({10000, 0, -20000});
  camObj->AddComponent<Camera>()->farClipPlane = 100000;
  GameObject* go = GameObject::Create("board");
  Mesh* mesh = go->AddComponent<MeshFilter>()->mesh();
  mesh->set_name("batch");
  mesh->MarkDynamic();
  FillQuads(*mesh, quads);
  go->AddComponent<MeshRenderer>();
  EXPECT_TRUE(mesh->isDynamic());
  EXPECT_EQ(mesh->vertexCount(), 4 * quads);
  const std::vector<uint32_t>& idx = mesh->indexList(0);
  ASSERT_EQ(idx.size(), 6u * quads);
  EXPECT_EQ(idx.back(), 4u * quads - 4);
  EXPECT_EQ(idx[idx.size() - 4], 4u * quads - 2);
  EXPECT_EQ(mesh->bounds(), Bounds::FromMinMax({0, 0, 0}, {quads, 1, 0}));

  Frames(1);
  const engine::CameraRecord* rec = RenderRecord::Of("cam");
  ASSERT_NE(rec, nullptr);
  ASSERT_EQ(rec->draws.size(), 1u);
  EXPECT_EQ(rec->draws[0].mesh, "batch");
  EXPECT_EQ(rec->draws[0].vertexCount, 4 * quads);
  EXPECT_EQ(rec->draws[0].indexCount, 6 * quads);
}

TEST_F(MeshTest, MeshFilterCopiesTheSharedMeshOnceAndFreesItsCopies) {
  Mesh shared;
  shared.set_name("quad");
  shared.hideFlags = engine::HideFlags::HideAndDontSave;
  FillQuads(shared, 1);
  shared.set_uv({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
  GameObject* a = GameObject::Create("a");
  GameObject* b = GameObject::Create("b");
  MeshFilter* fa = a->AddComponent<MeshFilter>();
  MeshFilter* fb = b->AddComponent<MeshFilter>();
  fa->sharedMesh = &shared;
  fb->sharedMesh = &shared;

  Mesh* own = fa->mesh();
  ASSERT_NE(own, &shared);
  EXPECT_EQ(fa->mesh(), own);  // one copy, made on first read
  EXPECT_EQ(fa->sharedMesh.Get(), own);
  EXPECT_EQ(own->name(), "quad Instance");
  EXPECT_EQ(own->hideFlags, engine::HideFlags::HideAndDontSave);
  EXPECT_EQ(own->vertices(), shared.vertices());
  EXPECT_EQ(own->uv(), shared.uv());
  EXPECT_EQ(own->GetTriangles(0), shared.GetTriangles(0));
  EXPECT_EQ(own->bounds(), shared.bounds());
  // Changing the copy leaves the shared mesh and the other filter alone.
  own->Clear();
  EXPECT_EQ(shared.vertexCount(), 4);
  EXPECT_EQ(fb->sharedMesh.Get(), &shared);

  // Without a mesh, mesh() gives a new empty one.
  GameObject* c = GameObject::Create("c");
  Mesh* fresh = c->AddComponent<MeshFilter>()->mesh();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->vertexCount(), 0);

  engine::Ref<Mesh> held(own);
  engine::Object::DestroyImmediate(a);
  EXPECT_FALSE(held);
  EXPECT_TRUE(shared.IsAlive());
}

TEST_F(MeshTest, RendererBoundsFollowItsMeshAndTheRecordCountsEachSlotsSubMesh) {
  shader_.set_name("Standard");
  GameObject* camObj = GameObject::Create("cam");
  camObj->transform()->set_position({0, 0, -10});
  camObj->AddComponent<Camera>()->depth = 1;
  GameObject* side = GameObject::Create("side");
  side->transform()->set_position({0, 0, -10});
  side->transform()->set_eulerAngles({0, 180, 0});
  side->AddComponent<Camera>()->depth = 0;  // looks away from everything below: draws nothing

  // A renderer without a mesh keeps its hand-set box; with one, the mesh's box, moved with the object.
  GameObject* go = GameObject::Create("board");
  go->transform()->set_position({5, 0, 0});
  auto* r = go->AddComponent<MeshRenderer>();
  EXPECT_EQ(r->bounds(), Bounds({5, 0, 0}, {0.5f, 0.5f, 0.5f}));
  Mesh mesh;
  mesh.set_name("two parts");
  FillQuads(mesh, 3);
  go->AddComponent<MeshFilter>()->sharedMesh = &mesh;
  EXPECT_EQ(r->bounds(), Bounds::FromMinMax({5, 0, 0}, {8, 1, 0}));
  mesh.set_vertices(std::vector<Vector3>(12, Vector3(-40, 0, 0)));
  mesh.RecalculateBounds();
  EXPECT_EQ(r->bounds(), Bounds({-35, 0, 0}, {0, 0, 0}));  // now out of the camera's view

  FillQuads(mesh, 3);
  mesh.set_subMeshCount(2);
  ASSERT_TRUE(mesh.SetIndices({0, 1, 1, 2}, MeshTopology::Lines, 1));
  Material text(&shader_), normal(&shader_), over(&shader_);
  text.set_name("text");
  text.renderQueue = 3020;
  normal.set_name("normal");
  normal.renderQueue = 3010;
  over.set_name("over");
  over.renderQueue = 3030;
  r->sharedMaterials = {&text, &normal, &over};
  // A second renderer nearer the camera, with no mesh: counts 0.
  GameObject* plain = GameObject::Create("plain");
  plain->AddComponent<MeshRenderer>()->set_sharedMaterial(&normal);

  Frames(1);
  const engine::CameraRecord* rec = RenderRecord::Of("cam");
  ASSERT_NE(rec, nullptr);
  struct Row {
    std::string object, material, mesh;
    int queue, vertices, indices;
  };
  std::vector<Row> got;
  for (const engine::DrawRecord& d : rec->draws)
    got.push_back({d.objectName, d.materialName, d.mesh, d.renderQueue, d.vertexCount, d.indexCount});
  // Queue order; among equal queues above 2500, far to near. The third slot draws the last sub-mesh again.
  const std::vector<Row> expected = {
      {"board", "normal", "two parts", 3010, 12, 4},
      {"plain", "normal", "", 3010, 0, 0},
      {"board", "text", "two parts", 3020, 12, 18},
      {"board", "over", "two parts", 3030, 12, 4},
  };
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].object, expected[i].object);
    EXPECT_EQ(got[i].material, expected[i].material);
    EXPECT_EQ(got[i].mesh, expected[i].mesh);
    EXPECT_EQ(got[i].queue, expected[i].queue);
    EXPECT_EQ(got[i].vertices, expected[i].vertices);
    EXPECT_EQ(got[i].indices, expected[i].indices);
  }
  const engine::CameraRecord* away = RenderRecord::Of("side");
  ASSERT_NE(away, nullptr);
  EXPECT_TRUE(away->draws.empty());
  EXPECT_EQ(RenderRecord::Frame().cameras[0].cameraName, "side");
}

TEST_F(MeshTest, MaterialsComeFromAShaderOrACopyOfAnotherMaterial) {
  Material source(&shader_);
  source.set_name("font");
  source.renderQueue = 3000;
  source.SetFloat("_Cutoff", 0.5f);
  source.set_color(Color(1, 0, 0, 1));
  source.EnableKeyword("OUTLINE");
  Material copy(source);
  EXPECT_EQ(copy.name(), "font");
  EXPECT_EQ(copy.shader.Get(), &shader_);
  EXPECT_EQ(copy.renderQueue, 3000);
  EXPECT_EQ(copy.GetFloat("_Cutoff"), 0.5f);
  EXPECT_EQ(copy.color(), Color(1, 0, 0, 1));
  EXPECT_TRUE(copy.IsKeywordEnabled("OUTLINE"));
  copy.SetFloat("_Cutoff", 0.1f);
  copy.DisableKeyword("OUTLINE");
  EXPECT_EQ(source.GetFloat("_Cutoff"), 0.5f);
  EXPECT_TRUE(source.IsKeywordEnabled("OUTLINE"));
}

// With no engine an object is parked in the process-wide holder scene; one with a renderer stays sound
// through the program's exit (the holder outlives the renderers' registry). In a child process, which
// exits with the object still parked.
TEST(MeshNoEngineTest, AnObjectWithARendererMadeWithoutAnEngineLastsThroughExit) {
  ASSERT_EQ(engine::Engine::Current(), nullptr);
  EXPECT_EXIT(
      {
        GameObject* go = GameObject::Create("parked");
        go->AddComponent<MeshRenderer>();
        go->AddComponent<MeshFilter>();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
