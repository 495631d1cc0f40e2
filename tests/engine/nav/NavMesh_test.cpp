#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include <DetourNavMesh.h>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleBuilder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshBuilder.h"
#include "engine/nav/NavMeshData.h"
#include "engine/physics/Physics.h"
#include "engine/scene/SceneManager.h"
#include "support/EngineFixture.h"

namespace {

using engine::NavMesh;
using engine::NavMeshHit;
using engine::NavMeshPath;
using engine::NavMeshPathStatus;
using engine::Vector3;

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

const std::string kArena = std::string(KESTRA_TEST_DATA) + "/nav/arena.scene.json";

// The arena: a 20 x 20 floor with its top at y = 0, a wall 1 wide and 12 long (x in -0.5..0.5, z in -6..6)
// across its middle, and a 6 x 6 island at x = 30 that nothing joins to the floor.
std::vector<uint8_t> BuildArena() {
  std::vector<uint8_t> data;
  std::string error;
  EXPECT_TRUE(engine::BuildSceneNavMeshData(ReadText(kArena), kArena, {}, data, error)) << error;
  return data;
}

class NavMeshTest : public kestra_test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    static const std::vector<uint8_t> arena = BuildArena();
    data_ = arena;
    id_ = NavMesh::AddNavMeshData(data_);
    ASSERT_NE(id_, 0);
  }
  void TearDown() override {
    NavMesh::RemoveAllNavMeshData();
    EngineTest::TearDown();
  }
  std::vector<uint8_t> data_;
  int id_ = 0;
};

TEST_F(NavMeshTest, SamplesThePointNearestTheSourceWithinTheDistance) {
  const float nan = std::nanf("");
  struct Case {
    const char* what;
    Vector3 source;
    float maxDistance;
    int areaMask;
    bool found;
    Vector3 position;  // checked when found
  } cases[] = {
      {"on the floor", {-5, 0, 3}, 1, NavMesh::AllAreas, true, {-5, 0, 3}},
      {"above the floor", {-5, 1.5f, 3}, 2, NavMesh::AllAreas, true, {-5, 0, 3}},
      {"above the floor, out of reach", {-5, 1.5f, 3}, 1, NavMesh::AllAreas, false, {}},
      // The mesh keeps the agent's radius (0.5) from the wall, so the wall's middle is a unit from it.
      {"inside the wall, near", {0, 0, 0}, 0.5f, NavMesh::AllAreas, false, {}},
      {"inside the wall, reachable", {0.2f, 0, 0}, 2, NavMesh::AllAreas, true, {1, 0, 0}},
      {"on the island", {30, 0, 1}, 1, NavMesh::AllAreas, true, {30, 0, 1}},
      {"far off", {0, 0, 50}, 5, NavMesh::AllAreas, false, {}},
      {"far off, a long way", {0, 0, 1e5f}, 2e5f, NavMesh::AllAreas, true, {0, 0, 9.5f}},
      {"further than a mesh is ever near", {0, 0, 1e20f}, 1e21f, NavMesh::AllAreas, false, {}},
      {"no area in the mask", {-5, 0, 3}, 1, 0, false, {}},
      {"only the walkable area", {-5, 0, 3}, 1, 1 << NavMesh::kWalkableArea, true, {-5, 0, 3}},
      {"not a number", {nan, 0, 0}, 5, NavMesh::AllAreas, false, {}},
      {"a distance that is not a number", {-5, 0, 3}, nan, NavMesh::AllAreas, false, {}},
  };
  for (const Case& c : cases) {
    NavMeshHit hit;
    ASSERT_EQ(NavMesh::SamplePosition(c.source, hit, c.maxDistance, c.areaMask), c.found) << c.what;
    EXPECT_EQ(hit.hit, c.found) << c.what;
    if (!c.found) continue;
    EXPECT_NEAR(hit.position.y, c.position.y, 0.2f) << c.what;
    EXPECT_NEAR(hit.position.z, c.position.z, 0.2f) << c.what;
    // From far off every point of the floor's edge is as near as a float tells.
    if (std::abs(c.source.z) < 1e3f) {
      EXPECT_NEAR(hit.position.x, c.position.x, 0.2f) << c.what;
      EXPECT_NEAR(hit.distance, glm::distance(c.source, hit.position), 1e-3f) << c.what;
    }
    EXPECT_EQ(hit.mask, 1 << NavMesh::kWalkableArea) << c.what;
  }
}

// Every leg of a path that crosses the wall's line (x = 0) does so past its end (|z| > 6).
void ExpectClearOfWall(const std::vector<Vector3>& corners) {
  for (size_t i = 1; i < corners.size(); ++i) {
    const Vector3 a = corners[i - 1], b = corners[i];
    if ((a.x < 0) == (b.x < 0) || a.x == b.x) continue;
    const float t = -a.x / (b.x - a.x);
    EXPECT_GT(std::abs(a.z + (b.z - a.z) * t), 6.0f) << "leg " << i << " runs through the wall";
  }
}

TEST_F(NavMeshTest, CompletePathGoesAroundTheWall) {
  NavMeshPath path;
  ASSERT_TRUE(NavMesh::CalculatePath({-5, 0, 0}, {5, 0, 0}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
  ASSERT_GE(path.corners.size(), 3u);
  EXPECT_NEAR(glm::distance(path.corners.front(), Vector3(-5, 0, 0)), 0, 0.2f);
  EXPECT_NEAR(glm::distance(path.corners.back(), Vector3(5, 0, 0)), 0, 0.2f);
  ExpectClearOfWall(path.corners);
  // The bends hug the wall's end: within a couple of units of it, never further out than the floor.
  for (size_t i = 1; i + 1 < path.corners.size(); ++i) {
    const Vector3 c = path.corners[i];
    EXPECT_LT(std::abs(c.x), 2.0f) << i;
    EXPECT_GT(std::abs(c.z), 6.0f) << i;
    EXPECT_LT(std::abs(c.z), 8.0f) << i;
    EXPECT_NEAR(c.y, 0, 0.2f) << i;
  }
  // A path along one side of the wall is a straight line.
  ASSERT_TRUE(NavMesh::CalculatePath({-5, 0, -3}, {-5, 0, 3}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
  EXPECT_EQ(path.corners.size(), 2u);
}

TEST_F(NavMeshTest, PartialAndInvalidPaths) {
  NavMeshPath path;
  // The island is on the mesh but not reachable: the path ends on the floor, at its point nearest the island.
  ASSERT_TRUE(NavMesh::CalculatePath({-5, 0, 0}, {30, 0, 0}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathPartial);
  ASSERT_FALSE(path.corners.empty());
  EXPECT_NEAR(path.corners.back().x, 9.5f, 0.3f);
  ExpectClearOfWall(path.corners);
  // A target away from every polygon: partial, towards the nearest.
  ASSERT_TRUE(NavMesh::CalculatePath({-5, 0, 0}, {-5, 0, -40}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathPartial);
  EXPECT_NEAR(path.corners.back().z, -9.5f, 0.3f);
  // A start off the mesh, or outside the mask, gives no path at all.
  for (auto [start, mask] : {std::pair{Vector3(0, 0, 50), NavMesh::AllAreas}, std::pair{Vector3(-5, 5, 0), -1},
                             std::pair{Vector3(-5, 0, 0), 0}}) {
    path.corners = {{1, 2, 3}};
    path.status = NavMeshPathStatus::PathComplete;
    EXPECT_FALSE(NavMesh::CalculatePath(start, {5, 0, 0}, mask, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathInvalid);
    EXPECT_TRUE(path.corners.empty());
  }
}

// The triangulated surface covers the floor less the wall and the agent's radius, and the island.
TEST_F(NavMeshTest, TriangulationIsTheWalkableSurface) {
  const engine::NavMeshTriangulation t = NavMesh::CalculateTriangulation();
  ASSERT_FALSE(t.indices.empty());
  ASSERT_EQ(t.indices.size() % 3, 0u);
  ASSERT_EQ(t.areas.size(), t.indices.size() / 3);
  float area = 0;
  for (size_t i = 0; i < t.indices.size(); i += 3) {
    for (int k = 0; k < 3; ++k) ASSERT_LT(t.indices[i + k], static_cast<int>(t.vertices.size()));
    const Vector3 a = t.vertices[t.indices[i]], b = t.vertices[t.indices[i + 1]], c = t.vertices[t.indices[i + 2]];
    area += glm::length(glm::cross(b - a, c - a)) / 2;
    EXPECT_NEAR(a.y, 0, 0.2f);
    EXPECT_EQ(t.areas[i / 3], NavMesh::kWalkableArea);
  }
  // 19 x 19 of floor less 2 x 13 around the wall, and 5 x 5 of island; the rasterising costs a little.
  EXPECT_NEAR(area, 19 * 19 - 2 * 13 + 5 * 5, 25.0f);
  NavMesh::RemoveNavMeshData(id_);
  EXPECT_TRUE(NavMesh::CalculateTriangulation().vertices.empty());
}

TEST_F(NavMeshTest, MeshesAddAndRemove) {
  NavMeshHit hit;
  ASSERT_TRUE(NavMesh::SamplePosition({-5, 0, 3}, hit, 1, NavMesh::AllAreas));
  NavMesh::RemoveNavMeshData(id_);
  EXPECT_FALSE(NavMesh::SamplePosition({-5, 0, 3}, hit, 1, NavMesh::AllAreas));
  NavMeshPath path;
  EXPECT_FALSE(NavMesh::CalculatePath({-5, 0, 0}, {5, 0, 0}, NavMesh::AllAreas, path));
}

// ---------------------------------------------------------------------------------------------------------
// Agents

class NavMeshAgentTest : public NavMeshTest {
 protected:
  engine::NavMeshAgent* Agent(Vector3 at) {
    auto* go = engine::GameObject::Create("Walker");
    go->transform()->set_position(at);
    return go->AddComponent<engine::NavMeshAgent>();
  }
};

TEST_F(NavMeshAgentTest, WarpAndMoveStayOnTheMesh) {
  engine::NavMeshAgent* agent = Agent({-5, 0.3f, 0});
  ASSERT_TRUE(agent->isOnNavMesh());
  EXPECT_NEAR(agent->transform()->position().y, 0, 0.15f) << "placed on the surface when enabled";

  ASSERT_TRUE(agent->Warp({5, 0, 3}));
  EXPECT_NEAR(glm::distance(agent->transform()->position(), Vector3(5, 0, 3)), 0, 0.15f);
  EXPECT_FALSE(agent->Warp({0, 0, 50})) << "no mesh there";
  EXPECT_NEAR(glm::distance(agent->transform()->position(), Vector3(5, 0, 3)), 0, 0.15f) << "a failed warp keeps it";

  // Into the wall: stopped at the mesh's edge, the agent's radius from the wall's face.
  agent->Move({-10, 0, 0});
  EXPECT_NEAR(agent->transform()->position().x, 1.0f, 0.2f);
  EXPECT_NEAR(agent->transform()->position().z, 3.0f, 0.2f);
  // Off the floor's edge: stopped there, still on the mesh.
  agent->Move({0, 0, 30});
  EXPECT_NEAR(agent->transform()->position().z, 9.5f, 0.2f);
  agent->Move({0, 0, 1e30f});
  EXPECT_NEAR(agent->transform()->position().z, 9.5f, 0.2f);
  EXPECT_TRUE(agent->isOnNavMesh());
  NavMeshHit hit;
  ASSERT_TRUE(NavMesh::SamplePosition(agent->transform()->position(), hit, 0.05f, NavMesh::AllAreas));

  // Moved away by its transform, the agent stands where the transform put it.
  agent->transform()->set_position({-5, 0, -5});
  agent->Move({0, 0, 1});
  EXPECT_NEAR(glm::distance(agent->transform()->position(), Vector3(-5, 0, -4)), 0, 0.15f);
}

TEST_F(NavMeshAgentTest, AgentOffTheMeshRefusesOnceAndLogs) {
  engine::NavMeshAgent* agent = Agent({0, 0, 50});
  EXPECT_FALSE(agent->isOnNavMesh());
  agent->Move({1, 0, 0});
  agent->Move({1, 0, 0});
  EXPECT_FALSE(agent->SetDestination({5, 0, 0}));
  EXPECT_EQ(log_->Count("can only be called on an active agent that has been placed on a NavMesh"), 1);
  EXPECT_EQ(agent->transform()->position(), Vector3(0, 0, 50));
  // Warped onto the mesh, it works; disabled, it is off the mesh again.
  ASSERT_TRUE(agent->Warp({-5, 0, 0}));
  EXPECT_TRUE(agent->isOnNavMesh());
  agent->set_enabled(false);
  EXPECT_FALSE(agent->isOnNavMesh());
  EXPECT_FALSE(agent->Warp({-5, 0, 1}));
}

TEST_F(NavMeshAgentTest, WalksThePathToItsDestinationAtItsSpeed) {
  engine::NavMeshAgent* agent = Agent({-5, 0, 0});
  agent->speed = 6;
  agent->angularSpeed = 360;
  ASSERT_TRUE(agent->SetDestination({5, 0, 0}));
  EXPECT_TRUE(agent->hasPath());
  EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::PathComplete);
  const float total = agent->remainingDistance();
  EXPECT_GT(total, 14.0f) << "around the wall, longer than the straight 10";
  std::vector<Vector3> trail{agent->transform()->position()};
  for (int frame = 0; frame < 600 && agent->hasPath(); ++frame) {
    Frames(1);
    trail.push_back(agent->transform()->position());
    const float step = glm::distance(trail[trail.size() - 2], trail.back());
    ASSERT_LE(step, 6.0f / 60.0f + 1e-3f) << "frame " << frame;
  }
  EXPECT_FALSE(agent->hasPath());
  EXPECT_NEAR(glm::distance(agent->transform()->position(), Vector3(5, 0, 0)), 0, 0.2f);
  // It took the time its speed gives for the path's length, give or take a frame.
  EXPECT_NEAR(static_cast<float>(trail.size() - 1) / 60.0f, total / 6.0f, 2.0f / 60.0f);
  ExpectClearOfWall(trail);
  // It faces the way it walked last: the last leg runs towards +x and down to z = 0.
  const Vector3 forward = agent->transform()->forward();
  EXPECT_GT(forward.x, 0.3f);

  // A stopped agent keeps its path but stands; stoppingDistance ends the walk short.
  ASSERT_TRUE(agent->SetDestination({5, 0, 5}));
  agent->set_isStopped(true);
  Frames(10);
  EXPECT_NEAR(glm::distance(agent->transform()->position(), Vector3(5, 0, 0)), 0, 0.2f);
  agent->set_isStopped(false);
  agent->stoppingDistance = 2;
  Frames(120);
  EXPECT_FALSE(agent->hasPath());
  EXPECT_NEAR(agent->transform()->position().z, 3.0f, 0.2f);
}

TEST_F(NavMeshAgentTest, PartialDestinationIsWalkedToItsEnd) {
  engine::NavMeshAgent* agent = Agent({5, 0, 0});
  agent->speed = 20;
  ASSERT_TRUE(agent->SetDestination({30, 0, 0}));
  EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::PathPartial);
  Frames(120);
  EXPECT_NEAR(agent->transform()->position().x, 9.5f, 0.3f);
  EXPECT_FALSE(agent->SetDestination({std::nanf(""), 0, 0}));
}

// ---------------------------------------------------------------------------------------------------------
// Building

class NavMeshBuildTest : public kestra_test::EngineTest {
 protected:
  void TearDown() override {
    NavMesh::RemoveAllNavMeshData();
    EngineTest::TearDown();
  }
  engine::GameObject* Floor() {
    auto* floor = engine::GameObject::Create("Floor");
    floor->transform()->set_position({0, -0.5f, 0});
    floor->AddComponent<engine::BoxCollider>()->set_size({10, 1, 10});
    return floor;
  }
  // Builds the active scene's objects and adds the mesh.
  bool BuildScene(const engine::NavMeshBuildSettings& settings = {}) {
    engine::NavMeshGeometry g;
    engine::CollectNavMeshGeometry(engine::SceneManager::GetActiveScene()->GetRootGameObjects(), settings.layerMask, g);
    std::vector<uint8_t> data;
    std::string error;
    if (!engine::BuildNavMeshData(g, settings, data, error)) {
      error_ = error;
      return false;
    }
    return NavMesh::AddNavMeshData(data) != 0;
  }
  bool Walkable(Vector3 p, float reach = 0.3f) {
    NavMeshHit hit;
    return NavMesh::SamplePosition(p, hit, reach, NavMesh::AllAreas);
  }
  std::string error_;
};

// Each kind of collider on the floor's middle takes the surface under it away (or gives its own top).
TEST_F(NavMeshBuildTest, CollidersOfEveryShapeShapeTheMesh) {
  struct Case {
    const char* what;
    std::function<void(engine::GameObject*)> make;
    bool middleWalkable;
  } cases[] = {
      {"box", [](engine::GameObject* go) { go->AddComponent<engine::BoxCollider>()->set_size({2, 3, 2}); }, false},
      {"sphere", [](engine::GameObject* go) { go->AddComponent<engine::SphereCollider>()->set_radius(1.2f); }, false},
      {"capsule", [](engine::GameObject* go) { go->AddComponent<engine::CapsuleCollider>()->set_radius(1); }, false},
      {"trigger box", [](engine::GameObject* go) {
         auto* b = go->AddComponent<engine::BoxCollider>();
         b->set_size({2, 3, 2});
         b->set_isTrigger(true);
       }, true},
      {"disabled box", [](engine::GameObject* go) {
         auto* b = go->AddComponent<engine::BoxCollider>();
         b->set_size({2, 3, 2});
         b->set_enabled(false);
       }, true},
      {"inactive box", [](engine::GameObject* go) {
         go->AddComponent<engine::BoxCollider>()->set_size({2, 3, 2});
         go->SetActive(false);
       }, true},
      {"box on a layer left out", [](engine::GameObject* go) {
         go->AddComponent<engine::BoxCollider>()->set_size({2, 3, 2});
         go->set_layer(9);
       }, true},
  };
  for (const Case& c : cases) {
    for (auto* root : engine::SceneManager::GetActiveScene()->GetRootGameObjects()) engine::Object::DestroyImmediate(root);
    NavMesh::RemoveAllNavMeshData();
    Floor();
    auto* obstacle = engine::GameObject::Create("Obstacle");
    obstacle->transform()->set_position({0, 1, 0});
    c.make(obstacle);
    engine::NavMeshBuildSettings settings;
    settings.layerMask = ~(1 << 9);
    ASSERT_TRUE(BuildScene(settings)) << c.what << ": " << error_;
    EXPECT_EQ(Walkable({0, 0, 0}), c.middleWalkable) << c.what;
    EXPECT_TRUE(Walkable({-3.5f, 0, -3.5f})) << c.what;
  }
}

TEST_F(NavMeshBuildTest, MeshCollidersWalkOnTheirTopSide) {
  // A ramp from y = 0 at z = -4 to y = 2 at z = 4 (about 14 degrees), as a mesh collider under a parent
  // that moves it, wound clockwise seen from above; and the same quad wound the other way round, whose top
  // faces down, at x = 20.
  auto* parent = engine::GameObject::Create("Parent");
  parent->transform()->set_position({0, 0, 0});
  auto* ramp = engine::GameObject::Create("Ramp");
  ramp->transform()->SetParent(parent->transform(), false);
  const std::vector<Vector3> quad{{-4, 0, -4}, {-4, 2, 4}, {4, 2, 4}, {4, 0, -4}};
  ramp->AddComponent<engine::MeshCollider>()->SetTriangles(quad, {0, 1, 2, 0, 2, 3});
  auto* under = engine::GameObject::Create("Under");
  under->transform()->set_position({20, 0, 0});
  under->AddComponent<engine::MeshCollider>()->SetTriangles(quad, {0, 2, 1, 0, 3, 2});
  ASSERT_TRUE(BuildScene()) << error_;
  EXPECT_TRUE(Walkable({0, 1, 0}));
  EXPECT_FALSE(Walkable({20, 1, 0}));
  NavMeshPath path;
  ASSERT_TRUE(NavMesh::CalculatePath({0, 0.1f, -3}, {0, 1.9f, 3}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
  EXPECT_NEAR(path.corners.back().y, 1.75f, 0.2f);
}

TEST_F(NavMeshBuildTest, BuildErrorsAreReported) {
  engine::NavMeshGeometry empty;
  std::vector<uint8_t> data;
  std::string error;
  EXPECT_FALSE(engine::BuildNavMeshData(empty, {}, data, error));
  EXPECT_NE(error.find("no collider geometry"), std::string::npos) << error;
  // A wall alone: nothing an agent can stand on (its top is narrower than the agent).
  auto* wall = engine::GameObject::Create("Wall");
  wall->AddComponent<engine::BoxCollider>()->set_size({0.5f, 3, 4});
  EXPECT_FALSE(BuildScene());
  EXPECT_NE(error_.find("nothing in the scene is walkable"), std::string::npos) << error_;
  engine::NavMeshBuildSettings bad;
  bad.cellSize = 0;
  Floor();
  EXPECT_FALSE(BuildScene(bad));
  EXPECT_NE(error_.find("out of range"), std::string::npos) << error_;
  bad = {};
  bad.cellSize = 0.01f;
  auto* big = engine::GameObject::Create("Big");
  big->AddComponent<engine::BoxCollider>()->set_size({1000, 1, 1000});
  EXPECT_FALSE(BuildScene(bad));
  EXPECT_NE(error_.find("too large for one navigation tile"), std::string::npos) << error_;

  engine::NavMeshBuildSettings s;
  for (auto [text, ok] : std::initializer_list<std::pair<const char*, bool>>{
           {"true", true}, {R"({"agentRadius": 0.3, "layerMask": 4294967295})", true}, {"false", false},
           {R"({"agentRadius": "wide"})", false}, {R"({"agentRadios": 1})", false}, {R"({"agentSlope": 120})", false},
           {R"({"layerMask": 1.5})", false}, {"[1]", false}}) {
    std::string e;
    EXPECT_EQ(engine::ReadNavMeshBuildSettings(nlohmann::json::parse(text), s, e), ok) << text << ": " << e;
  }
  std::string e;
  ASSERT_TRUE(engine::ReadNavMeshBuildSettings(nlohmann::json::parse(R"({"agentRadius": 0.3, "layerMask": 6})"), s, e));
  EXPECT_FLOAT_EQ(s.agentRadius, 0.3f);
  EXPECT_EQ(s.layerMask, 6);
  EXPECT_FLOAT_EQ(s.agentHeight, 2.0f);
}

// ---------------------------------------------------------------------------------------------------------
// Stored data

uint32_t U32At(const std::vector<uint8_t>& d, size_t at) {
  uint32_t v;
  std::memcpy(&v, d.data() + at, 4);
  return v;
}
void SetU32(std::vector<uint8_t>& d, size_t at, uint32_t v) { std::memcpy(d.data() + at, &v, 4); }
// Rewrites the tile's CRC, so that a change inside the tile reaches the tile's own checks.
void Reseal(std::vector<uint8_t>& d) {
  SetU32(d, 40, engine::Crc32(d.data() + engine::kNavMeshHeaderBytes, d.size() - engine::kNavMeshHeaderBytes));
}

TEST_F(NavMeshTest, DamagedDataIsRefusedWithItsReason) {
  const size_t tile = engine::kNavMeshHeaderBytes;
  dtMeshHeader h;
  std::memcpy(&h, data_.data() + tile, sizeof h);
  const auto align4 = [](size_t n) { return (n + 3) & ~size_t{3}; };
  const size_t polys = tile + align4(sizeof(dtMeshHeader)) + align4(12 * h.vertCount);
  const size_t detailTris = polys + align4(sizeof(dtPoly) * h.polyCount) + align4(sizeof(dtLink) * h.maxLinkCount) +
                            align4(sizeof(dtPolyDetail) * h.detailMeshCount) + align4(12 * h.detailVertCount);
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* reason;
  } cases[] = {
      {"empty", [](auto& d) { d.clear(); }, "not navigation data"},
      {"cut in the header", [](auto& d) { d.resize(20); }, "not navigation data"},
      {"another magic", [](auto& d) { d[0] = 'X'; }, "not navigation data"},
      {"a later format", [](auto& d) { SetU32(d, 4, 2); }, "format version 2"},
      {"another tile version", [](auto& d) { SetU32(d, 8, 99); }, "tile of version 99"},
      {"a setting not a number", [](auto& d) { SetU32(d, 12, 0x7fc00000u); }, "build setting"},
      {"cut in the tile", [](auto& d) { d.resize(d.size() - 8); }, "does not fill"},
      {"bytes after the tile", [](auto& d) { d.push_back(0); }, "does not fill"},
      {"a flipped byte", [](auto& d) { d[d.size() / 2] ^= 0x40; }, "CRC"},
      {"a link count beyond the parts", [&](auto& d) { SetU32(d, tile + 32, U32At(d, tile + 32) + 1); Reseal(d); }, "parts take"},
      {"a tile off its grid", [&](auto& d) { SetU32(d, tile + 8, 3); Reseal(d); }, "off its grid"},
      {"no links", [&](auto& d) { SetU32(d, tile + 32, 0); Reseal(d); }, "no polygons"},
      {"a polygon vertex out of range", [&](auto& d) {
         const uint16_t v = 0xfff0;
         std::memcpy(d.data() + polys + offsetof(dtPoly, verts), &v, 2);
         Reseal(d);
       }, "names a vertex or neighbour"},
      {"a polygon with 9 corners", [&](auto& d) { d[polys + offsetof(dtPoly, vertCount)] = 9; Reseal(d); }, "9 corners"},
      {"detail triangles without an outline", [&](auto& d) {
         for (int t = 0; t < h.detailTriCount; ++t) d[detailTris + 4 * t + 3] = 0;
         Reseal(d);
       }, "has no outline"},
      {"a vertex far off", [&](auto& d) {
         const float far = 1e30f;
         std::memcpy(d.data() + polys - 12 * h.vertCount, &far, 4);
         Reseal(d);
       }, "far outside the tile's bounds"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> d = data_;
    c.damage(d);
    engine::NavMeshDataContent content;
    std::string error;
    EXPECT_FALSE(engine::ReadNavMeshData(d.data(), d.size(), content, error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    log_->Clear();
    EXPECT_EQ(NavMesh::AddNavMeshData(d), 0) << c.what;
    EXPECT_TRUE(log_->Contains("The navigation data is refused: " + error)) << c.what;
  }
  engine::NavMeshDataContent content;
  std::string error;
  EXPECT_TRUE(engine::ReadNavMeshData(data_.data(), data_.size(), content, error)) << error;
  EXPECT_FLOAT_EQ(content.settings.agentRadius, 0.5f);
}

// ---------------------------------------------------------------------------------------------------------
// From the build file to the loaded scene

TEST_F(NavMeshBuildTest, BundleBuildStoresTheSceneMeshAndTheSceneLoadsIt) {
  const std::string content = dir_->path();
  std::filesystem::create_directories(content + "/scenes");
  // The arena with an agent in it, which must find the scene's mesh when it wakes.
  nlohmann::json arena = nlohmann::json::parse(ReadText(kArena));
  arena["objects"].push_back(nlohmann::json::parse(
      R"({"name": "Walker", "transform": {"position": [-5, 0.3, 2]}, "components": [{"type": "NavMeshAgent"}]})"));
  {
    std::ofstream(content + "/scenes/Arena.scene.json") << arena.dump();
  }
  std::filesystem::copy_file(kArena, content + "/scenes/Plain.scene.json");
  {
    std::ofstream(content + "/build.json") << R"({"bundles": [{"name": "levels", "files": [
      {"path": "scenes/Arena.scene.json", "navigation": {"agentRadius": 0.5}},
      {"path": "scenes/Plain.scene.json", "navigation": false}]}]})";
  }
  engine::BundleBuildOptions opt;
  opt.buildFile = content + "/build.json";
  opt.outputDir = content + "/out";
  // Without a navigation builder the build refuses the scene that asks for one.
  engine::BundleBuildResult refused = engine::BuildBundles(opt);
  ASSERT_FALSE(refused.ok);
  ASSERT_EQ(refused.errors.size(), 1u);
  EXPECT_NE(refused.errors[0].find("cannot make navigation data"), std::string::npos) << refused.errors[0];

  opt.sceneNavigation = engine::BuildSceneNavigation;
  engine::BundleBuildResult built = engine::BuildBundles(opt);
  ASSERT_TRUE(built.ok) << (built.errors.empty() ? "" : built.errors[0]);

  engine::AssetBundle* bundle = engine::AssetBundle::LoadFromFile(content + "/out/levels");
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(bundle->GetAllScenePaths().size(), 2u);
  // The navigation data is the scene's, not an asset of its own.
  EXPECT_TRUE(bundle->GetAllAssetNames().empty());
  EXPECT_FALSE(bundle->Contains("scenes/Arena.scene.json.navmesh"));
  NavMeshHit hit;
  EXPECT_FALSE(NavMesh::SamplePosition({-5, 0, 3}, hit, 1, NavMesh::AllAreas));
  ASSERT_NE(eng().scenes().LoadNow("Plain", engine::LoadSceneMode::Single), nullptr);
  EXPECT_FALSE(NavMesh::SamplePosition({-5, 0, 3}, hit, 1, NavMesh::AllAreas)) << "a scene built without one";
  ASSERT_NE(eng().scenes().LoadNow("Arena", engine::LoadSceneMode::Single), nullptr);
  EXPECT_TRUE(NavMesh::SamplePosition({-5, 0, 3}, hit, 1, NavMesh::AllAreas));
  engine::GameObject* walker = engine::GameObject::Find("Walker");
  ASSERT_NE(walker, nullptr);
  auto* agent = walker->GetComponent<engine::NavMeshAgent>();
  ASSERT_NE(agent, nullptr);
  EXPECT_TRUE(agent->isOnNavMesh());
  EXPECT_NEAR(walker->transform()->position().y, 0, 0.15f) << "placed on the scene's mesh as it woke";
  NavMeshPath path;
  EXPECT_TRUE(NavMesh::CalculatePath({-5, 0, 0}, {5, 0, 0}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
  // The scene's mesh goes with the scene.
  ASSERT_NE(eng().scenes().LoadNow("Plain", engine::LoadSceneMode::Single), nullptr);
  EXPECT_FALSE(NavMesh::SamplePosition({-5, 0, 3}, hit, 1, NavMesh::AllAreas));
  bundle->Unload(true);

  // Navigation data of something that is not a scene, a file passed off as navigation data, and a scene
  // with nothing to walk on are refused.
  std::filesystem::create_directories(content + "/scenes");
  {
    std::ofstream(content + "/scenes/Empty.scene.json") << R"({"objects": []})";
  }
  for (auto [files, reason] : std::initializer_list<std::pair<const char*, const char*>>{
           {R"({"path": "build.json", "navigation": true})", "built for scenes only"},
           {R"({"path": "build.json", "kind": "navmesh"})", "unknown kind 'navmesh'"},
           {R"({"path": "scenes/Empty.scene.json", "navigation": true})", "no collider geometry"},
           {R"({"path": "scenes/Plain.scene.json", "navigation": {"cellSize": "fine"}})", "\"cellSize\" is not a number"}}) {
    {
      std::ofstream(content + "/bad.json") << R"({"bundles": [{"name": "b", "files": [)" << files << "]}]}";
    }
    opt.buildFile = content + "/bad.json";
    engine::BundleBuildResult bad = engine::BuildBundles(opt);
    ASSERT_FALSE(bad.ok) << files;
    ASSERT_FALSE(bad.errors.empty()) << files;
    EXPECT_NE(bad.errors[0].find(reason), std::string::npos) << bad.errors[0];
  }
}

}  // namespace
