/*
 * Casts rays at colliders of known size and place and checks what is hit, where, how far off and
 * in which order. It also checks bounds, colliders read from a scene file and a point test on a 2D
 * polygon. Tests place an object with PhysicsTest::At and add the collider themselves, while
 * RowTest sets up three boxes in a line for one shared ray. Many tests change an object and query
 * again with no frame run between, so their results hold only if a query sees the current
 * transforms and fields. Expected numbers follow by hand from position, scale and size, so
 * changing a shape means reworking them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "engine/scene/SceneManager.h"
#include "support/EngineFixture.h"

namespace {

using engine::Physics;
using engine::Ray;
using engine::RaycastHit;
using engine::Vector2;
using engine::Vector3;

class PhysicsTest : public kestra_test::EngineTest {
 protected:
  // Gives an object with a world position and no collider, so a ray can't meet it until the caller
  // adds one.
  engine::GameObject* At(const std::string& name, Vector3 pos) {
    auto* go = engine::GameObject::Create(name);
    go->transform()->set_position(pos);
    return go;
  }
};

// The tolerance applies to each axis on its own, not to the distance between the points.
void ExpectNear(Vector3 a, Vector3 b, float tol, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
}

// One object per shape, each alone in the world, cast at from several sides.
TEST_F(PhysicsTest, RaysHitEachShapeAtItsSurfaceWithItsNormal) {
  // For a miss, point and normal stay zero and are not read.
  struct Case {
    const char* what;
    std::function<void(engine::GameObject*)> make;
    Ray ray;
    bool hits;
    Vector3 point, normal;
  };
  // With its centre at x = 1 the box spans x 0..2, y -2..2 and z -3..3. A ray at x = -0.5
  // therefore passes beside it, though it would hit if the centre were ignored.
  const auto box = [](engine::GameObject* go) {
    auto* b = go->AddComponent<engine::BoxCollider>();
    b->set_size({2, 4, 6});
    b->set_center({1, 0, 0});
  };
  const auto sphere = [](engine::GameObject* go) { go->AddComponent<engine::SphereCollider>()->set_radius(2); };
  // Direction 0 lays the capsule along x. The height includes the round ends: 6 long means x from
  // -3 to 3, with the straight part between -2 and 2, so a ray at x = 3.2 misses.
  const auto capsuleX = [](engine::GameObject* go) {
    auto* c = go->AddComponent<engine::CapsuleCollider>();
    c->set_direction(0);
    c->set_radius(1);
    c->set_height(6);
  };
  const auto mesh = [](engine::GameObject* go) {
    // A unit quad in the x-y plane at z = 0, and a second at z = 3 behind it.
    go->AddComponent<engine::MeshCollider>()->SetTriangles(
        {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {-1, -1, 3}, {1, -1, 3}, {1, 1, 3}, {-1, 1, 3}},
        {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7});
  };
  // Worked example for the sphere off centre: at y = 1 a sphere of radius 2 is met at z = -sqrt(4
  // - 1) = -1.732, and the normal is that point divided by 2. Both mesh quads are wound alike, yet
  // the expected normals differ in sign, because the normal is turned towards the ray's origin.
  const Case cases[] = {
      {"box from -z, centre offset", box, {{1, 0, -10}, {0, 0, 1}}, true, {1, 0, -3}, {0, 0, -1}},
      {"box from +x", box, {{10, 1, 1}, {-1, 0, 0}}, true, {2, 1, 1}, {1, 0, 0}},
      {"box from above, unnormalised direction", box, {{0.5f, 9, 0}, {0, -5, 0}}, true, {0.5f, 2, 0}, {0, 1, 0}},
      {"box passed beside", box, {{-0.5f, 0, -10}, {0, 0, 1}}, false, {}, {}},
      {"sphere head on", sphere, {{0, 0, -10}, {0, 0, 1}}, true, {0, 0, -2}, {0, 0, -1}},
      {"sphere off centre", sphere, {{0, 1, -10}, {0, 0, 1}}, true, {0, 1, -1.7320508f}, {0, 0.5f, -0.8660254f}},
      {"sphere missed", sphere, {{0, 2.1f, -10}, {0, 0, 1}}, false, {}, {}},
      {"capsule along x, its round end", capsuleX, {{10, 0, 0}, {-1, 0, 0}}, true, {3, 0, 0}, {1, 0, 0}},
      {"capsule along x, its side", capsuleX, {{1.5f, 10, 0}, {0, -1, 0}}, true, {1.5f, 1, 0}, {0, 1, 0}},
      {"capsule beyond its end", capsuleX, {{3.2f, 10, 0}, {0, -1, 0}}, false, {}, {}},
      {"mesh front triangle", mesh, {{0.5f, 0.5f, -5}, {0, 0, 1}}, true, {0.5f, 0.5f, 0}, {0, 0, -1}},
      {"mesh from behind faces the ray", mesh, {{0.2f, -0.5f, 10}, {0, 0, -1}}, true, {0.2f, -0.5f, 3}, {0, 0, 1}},
      {"mesh outside the quads", mesh, {{1.5f, 0, -5}, {0, 0, 1}}, false, {}, {}},
  };
  for (const Case& c : cases) {
    auto* go = At(c.what, {0, 0, 0});
    c.make(go);
    RaycastHit hit;
    ASSERT_EQ(Physics::Raycast(c.ray, hit), c.hits) << c.what;
    if (c.hits) {
      ExpectNear(hit.point, c.point, 2e-3f, c.what);
      ExpectNear(hit.normal, c.normal, 2e-3f, c.what);
      // Measured in world units even for the direction of length 5: from y = 9 to y = 2 must give
      // 7, not 7 / 5.
      EXPECT_NEAR(hit.distance, glm::distance(c.ray.origin, c.point), 2e-3f) << c.what;
      EXPECT_EQ(hit.gameObject(), go) << c.what;
      EXPECT_EQ(hit.transform(), go->transform()) << c.what;
      EXPECT_EQ(hit.collider, go->GetComponent<engine::Collider>()) << c.what;
    }
    // Removed at once, since no frame runs in this loop and a deferred destroy would leave the
    // shape in the way of the next case.
    engine::Object::DestroyImmediate(go);
  }
}

// A row of boxes along +z at z = 0, 10, 20 on layers 0, 8 and 9.
class RowTest : public PhysicsTest {
 protected:
  // The boxes keep their default size of 1, so their near faces lie 99.5, 109.5 and 119.5 from the
  // ray's origin.
  void SetUp() override {
    PhysicsTest::SetUp();
    const int layers[] = {0, 8, 9};
    for (int i = 0; i < 3; ++i) {
      row[i] = At("box" + std::to_string(i), {0, 0, 10.0f * static_cast<float>(i)});
      row[i]->set_layer(layers[i]);
      row[i]->AddComponent<engine::BoxCollider>();
    }
  }
  // Keeps the order RaycastAll returns, so comparing with a list also checks that hits come
  // nearest first. The default mask of -1 has every layer bit set, unlike the default of
  // Physics::Raycast, which omits layer 2.
  std::vector<std::string> AllNames(float maxDistance = Physics::kInfinity, int mask = -1) {
    std::vector<std::string> out;
    for (const RaycastHit& h : Physics::RaycastAll(ray, maxDistance, mask)) out.push_back(h.gameObject()->name());
    return out;
  }
  // Returns "none" on a miss, a name no box in the row has.
  std::string NearestName(float maxDistance = Physics::kInfinity, int mask = -1) {
    RaycastHit hit;
    return Physics::Raycast(ray, hit, maxDistance, mask) ? hit.gameObject()->name() : "none";
  }
  Ray ray{{0, 0, -100}, {0, 0, 1}};
  engine::GameObject* row[3] = {};
};

TEST_F(RowTest, NearestFirstWithinDistanceAndMask) {
  struct Case {
    float maxDistance;
    int mask;
    std::string nearest;
    std::vector<std::string> all;
  };
  // The distances sit 0.1 either side of a face. In the last case layer 0 is masked out and 109.4
  // ends just short of box1's face at 109.5, so nothing is left to hit.
  const Case cases[] = {
      {Physics::kInfinity, -1, "box0", {"box0", "box1", "box2"}},
      {99.6f, -1, "box0", {"box0"}},  // the first face is at 99.5
      {99.4f, -1, "none", {}},
      {Physics::kInfinity, (1 << 8) | (1 << 9), "box1", {"box1", "box2"}},
      {Physics::kInfinity, 1 << 9, "box2", {"box2"}},
      {Physics::kInfinity, 1 << 3, "none", {}},
      {109.4f, ~(1 << 0), "none", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NearestName(c.maxDistance, c.mask), c.nearest) << c.maxDistance << " " << c.mask;
    EXPECT_EQ(AllNames(c.maxDistance, c.mask), c.all) << c.maxDistance << " " << c.mask;
  }
  row[0]->set_layer(2);  // "Ignore Raycast" is left out by the default mask
  RaycastHit hit;
  // Called without a mask on purpose: NearestName passes -1 and would still find box0 on layer 2.
  ASSERT_TRUE(Physics::Raycast(ray, hit));
  EXPECT_EQ(hit.gameObject(), row[1]);
  EXPECT_NEAR(hit.distance, 109.5f, 2e-3f);
}

TEST_F(RowTest, DisabledInactiveAndDestroyedCollidersAreNotHit) {
  // Two separate ways to leave the world: the component is disabled on one box, the whole object
  // is inactive on the other. Both must be reversible.
  row[0]->GetComponent<engine::BoxCollider>()->set_enabled(false);
  row[1]->SetActive(false);
  EXPECT_EQ(AllNames(), std::vector<std::string>{"box2"});
  row[0]->GetComponent<engine::BoxCollider>()->set_enabled(true);
  row[1]->SetActive(true);
  engine::Object::Destroy(row[0]);  // like every lookup, the ray sees it until the frame ends
  EXPECT_EQ(NearestName(), "box0");
  // The pending destroy takes effect here; row[0] must not be used after this line.
  Frames(1);
  EXPECT_EQ(NearestName(), "box1");
  engine::Object::DestroyImmediate(row[1]);
  EXPECT_EQ(AllNames(), std::vector<std::string>{"box2"});
  // Only the component goes; the object row[2] lives on without a collider.
  engine::Object::DestroyImmediate(row[2]->GetComponent<engine::BoxCollider>());
  EXPECT_EQ(AllNames(), std::vector<std::string>{});
}

TEST_F(RowTest, CollidersFollowTheirTransformsAndFields) {
  // Moving the nearest box aside, then its parent back in line, between queries.
  row[0]->transform()->set_position({5, 0, 0});
  EXPECT_EQ(NearestName(), "box1");
  auto* parent = At("parent", {0, 0, 30});
  // A local position of zero then puts the box at its parent's place, z = 30, behind box2 at z =
  // 20, so it becomes the last hit.
  row[0]->transform()->SetParent(parent->transform(), true);
  row[0]->transform()->set_localPosition({0, 0, 0});
  EXPECT_EQ(AllNames(), (std::vector<std::string>{"box1", "box2", "box0"}));
  parent->transform()->set_position({0, 0, -30});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(ray, hit));
  EXPECT_EQ(hit.gameObject(), row[0]);
  EXPECT_NEAR(hit.point.z, -30.5f, 2e-3f);
  // Scale and rotation of the parent, and the collider's own size.
  parent->transform()->set_localScale({1, 1, 4});
  // Half the box's depth times the parent's scale: 0.5 * 4 = 2, so the near face moves from -30.5
  // to -32.
  ASSERT_TRUE(Physics::Raycast(ray, hit));
  EXPECT_NEAR(hit.point.z, -32.0f, 2e-3f);
  // Size and scale multiply: half of 2 is 1, times 4 gives 4, so the face is at -30 - 4 = -34.
  row[0]->GetComponent<engine::BoxCollider>()->set_size({1, 1, 2});
  ASSERT_TRUE(Physics::Raycast(ray, hit));
  EXPECT_NEAR(hit.point.z, -34.0f, 2e-3f);
  parent->transform()->set_eulerAngles({0, 90, 0});  // its long side now lies along x
  ASSERT_TRUE(Physics::Raycast(ray, hit));
  EXPECT_NEAR(hit.point.z, -30.5f, 2e-3f);
  // The bounds are aligned to the world axes, so after the quarter turn the half-length of 4 shows
  // up in x and only 0.5 remains in z.
  const engine::Bounds b = row[0]->GetComponent<engine::Collider>()->bounds();
  ExpectNear(b.min(), {-4, -0.5f, -30.5f}, 2e-3f, "rotated bounds min");
  ExpectNear(b.max(), {4, 0.5f, -29.5f}, 2e-3f, "rotated bounds max");
}

TEST_F(PhysicsTest, BoundsAndTheirClosestPoint) {
  auto* go = At("s", {1, 2, 3});
  go->transform()->set_localScale({2, 3, 1});
  auto* s = go->AddComponent<engine::SphereCollider>();
  // The centre is in local space and is scaled with the object: 1 + 1 * 2 = 3 in x.
  s->set_center({1, 0, 0});
  s->set_radius(0.5f);
  engine::Bounds b = s->bounds();  // the largest scale axis sizes the sphere: radius 1.5 around (3, 2, 3)
  ExpectNear(b.center, {3, 2, 3}, 1e-4f, "center");
  ExpectNear(b.extents, {1.5f, 1.5f, 1.5f}, 1e-4f, "extents");
  ExpectNear(s->ClosestPointOnBounds({3, 2.5f, 3}), {3, 2.5f, 3}, 1e-4f, "inside stays");
  // Clamped to the bounding box axis by axis, not to the sphere: x to 3 + 1.5 and z to 3 - 1.5.
  // The result is a point outside the sphere itself.
  ExpectNear(s->ClosestPointOnBounds({10, 2, -10}), {4.5f, 2, 1.5f}, 1e-4f, "outside clamps");
  go->transform()->set_position({0, 0, 0});
  ExpectNear(s->bounds().center, {2, 0, 0}, 1e-4f, "moved");
}

TEST_F(PhysicsTest, SceneFileColliders) {
  std::string pkg = *dir_ / "package";
  std::filesystem::create_directories(pkg + "/Scenes");
  // The stream is a temporary, so the file is closed and written by the end of the statement,
  // before the scene is loaded.
  std::ofstream(pkg + "/BuildSettings.json") << R"({"scenes": ["S"]})";
  // Along the z axis Wall spans 5..7, because its centre is offset by 1, and Pole spans 15..25,
  // because direction 2 lays its height of 10 along z. From z = -10 that gives distances of 15 and
  // 25.
  std::ofstream(pkg + "/Scenes/S.scene.json") << R"({"objects": [
    {"name": "Off", "transform": {"position": [0, 0, 1]}, "components": [
      {"type": "BoxCollider", "enabled": false}]},
    {"name": "Wall", "layer": 13, "transform": {"position": [0, 0, 5]}, "components": [
      {"type": "BoxCollider", "fields": {"size": [4, 4, 2], "center": [0, 0, 1], "isTrigger": true}}]},
    {"name": "Pole", "layer": 14, "transform": {"position": [0, 0, 20]}, "components": [
      {"type": "CapsuleCollider", "fields": {"radius": 1, "height": 10, "direction": 2}}]},
    {"name": "Floor", "components": [
      {"type": "MeshCollider", "fields": {"vertices": [[-9, -1, -9], [9, -1, -9], [0, -1, 9]],
                                           "triangles": [0, 2, 1]}}]}]})";
  ASSERT_TRUE(eng().scenes().LoadBuildSettings(pkg));
  ASSERT_NE(eng().scenes().LoadNow("S", engine::LoadSceneMode::Single), nullptr);
  // Bit 0 is in the mask so that Off, the nearest box, is missing from the hits because it is
  // disabled and not because of its layer. Floor is on that layer too but lies below the ray.
  auto hits = Physics::RaycastAll({{0, 0, -10}, {0, 0, 1}}, 100, (1 << 13) | (1 << 14) | 1);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].gameObject()->name(), "Wall");
  EXPECT_NEAR(hits[0].distance, 15, 2e-3f);
  // A trigger is still reported by a ray.
  EXPECT_TRUE(hits[0].collider->isTrigger());
  EXPECT_EQ(hits[1].gameObject()->name(), "Pole");
  EXPECT_NEAR(hits[1].distance, 25, 2e-3f);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({{0, 5, 0}, {0, -1, 0}}, hit));
  EXPECT_EQ(hit.gameObject()->name(), "Floor");
  EXPECT_NEAR(hit.point.y, -1, 2e-3f);
}

TEST_F(PhysicsTest, BadMeshIndicesDropTheirTriangle) {
  // Must exist before SetTriangles is called to catch the message logged there.
  kestra_test::LogCapture log;
  auto* go = At("m", {0, 0, 0});
  // Seven indices: one good triangle, one naming vertex 7 of 3, and a lone -1 that fills no
  // triangle. The good one must survive the others.
  go->AddComponent<engine::MeshCollider>()->SetTriangles({{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}}, {0, 1, 2, 0, 1, 7, -1});
  RaycastHit hit;
  EXPECT_TRUE(Physics::Raycast({{0, 0, -1}, {0, 0, 1}}, hit));
  EXPECT_TRUE(log.Contains("MeshCollider: triangles with indices outside the 3 vertices are left out"));
  // Empty lists replace the earlier mesh, so the ray that hit before now finds nothing.
  go->GetComponent<engine::MeshCollider>()->SetTriangles({}, {});
  EXPECT_FALSE(Physics::Raycast({{0, 0, -1}, {0, 0, 1}}, hit));
}

TEST_F(PhysicsTest, DegenerateRaysHitNothing) {
  At("b", {0, 0, 0})->AddComponent<engine::BoxCollider>();
  RaycastHit hit;
  EXPECT_FALSE(Physics::Raycast({{0, 0, -5}, {0, 0, 0}}, hit)) << "no direction";
  EXPECT_FALSE(Physics::Raycast({{0, 0, -5}, {0, 0, 1}}, hit, 0)) << "no length";
  EXPECT_FALSE(Physics::Raycast({{0, 0, -5}, {0, 0, 1}}, hit, -3)) << "negative length";
  EXPECT_FALSE(Physics::Raycast({{0, 0, -5}, {0, 0, -1}}, hit)) << "pointing away";
  EXPECT_TRUE(Physics::RaycastAll({{0, 0, -5}, {0, 0, 0}}).empty());
  // From inside a convex collider the ray does not hit it, only what lies beyond.
  EXPECT_FALSE(Physics::Raycast({{0, 0.1f, 0}, {0, 0, 1}}, hit)) << "inside the box";
  At("ball", {0, 0, 3})->AddComponent<engine::SphereCollider>();
  // The ray starts inside the box, which is skipped, and goes on to the ball in front of it.
  ASSERT_TRUE(Physics::Raycast({{0, 0.1f, 0}, {0, 0, 1}}, hit));
  EXPECT_EQ(hit.gameObject()->name(), "ball");
  EXPECT_FALSE(Physics::Raycast({{0, 0.1f, 3}, {0, 0, 1}}, hit)) << "inside the sphere";
}

TEST_F(PhysicsTest, PolygonOverlapPoint) {
  auto* go = At("poly", {10, 0, 5});
  auto* p = go->AddComponent<engine::PolygonCollider2D>();
  // A polygon without points contains nothing, not even its own position.
  EXPECT_FALSE(p->OverlapPoint({10, 0})) << "no points";
  // A concave "L": the square (0,0)-(2,2) without its upper right quarter.
  p->points = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  // The offset is added to the points before the transform applies. With the object at (10, 0),
  // the L covers x 9..11 and y -1..1, and its inner corner (1, 1) lands on (10, 0). The object's z
  // plays no part.
  p->offset = {-1, -1};
  struct Case {
    Vector2 point;
    bool inside;
  };
  const Case cases[] = {
      {{9.5f, -0.5f}, true},  {{10.5f, 0.5f}, false},  // the cut-out corner
      {{9.5f, 0.5f}, true},   {{10.5f, -0.5f}, true},
      {{9, -1}, true},        {{10, 0}, true},  // a vertex and the inner corner: on the edge
      {{11.01f, -0.5f}, false}, {{8.9f, 0}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(p->OverlapPoint(c.point), c.inside) << c.point.x << "," << c.point.y;
  go->transform()->set_localScale({2, 2, 1});  // now (8,-2)-(12,2) with the corner (10..12, 0..2) cut
  EXPECT_TRUE(p->OverlapPoint({11.5f, -1.5f}));
  EXPECT_FALSE(p->OverlapPoint({11, 1}));
  go->transform()->set_eulerAngles({0, 0, 90});  // the cut corner turns to (8..10, 0..2)
  // Turning back by 90 degrees and undoing scale and offset takes (11, 1) to (1.5, 0.5), in the
  // L's lower right arm. Before the turn the same point lay in the cut corner.
  EXPECT_TRUE(p->OverlapPoint({11, 1}));
  EXPECT_FALSE(p->OverlapPoint({9, 1}));
  // The point was inside just before the turn-off and nothing else changes, so the flag alone
  // decides the answer.
  p->enabled = false;
  EXPECT_FALSE(p->OverlapPoint({11, 1}));
}

}  // namespace
