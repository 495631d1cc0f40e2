/*
 * Checks the bookkeeping and the geometry behind culling. Targets are registered with one shared
 * manager, which hands back a node for each, and that node is what unregisters the target later.
 * The frustum helper is compared with the camera's own planes, both with a bound routine and
 * without one. The sphere tests need no engine and work on plain values. The manager and the
 * helper's binding outlive a single test, so the tests that change them put them back.
 */
#include "world/CullingManager.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "support/EngineFixture.h"

namespace {

using engine::Bounds;
using engine::Plane;
using engine::Vector3;

// The least a registered renderer is: boxes and an engine renderer.
struct Target : Kestra::CullingTarget {
  std::vector<Bounds> boxes;
  // When set, the target reports null bounds, which is different from an empty list of boxes.
  bool none = false;
  engine::Ref<engine::Renderer> renderer;
  const std::vector<Bounds>* CullingBounds() const override { return none ? nullptr : &boxes; }
  engine::Renderer* CulledRenderer() override { return renderer.Get(); }
};

class CullingManagerTest : public kestra_test::EngineTest {
 protected:
  Kestra::CullingManager& manager() { return Kestra::CullingManager::Instance(); }
};

// The targets live on the stack, so all of them are unregistered before the test ends; the manager
// would otherwise keep pointers to dead objects.
TEST_F(CullingManagerTest, ListKeepsRegistrationOrderAndRemovesByNode) {
  Target a, b, c;
  auto* na = manager().RegisterRenderer(&a);
  auto* nb = manager().RegisterRenderer(&b);
  auto* nc = manager().RegisterRenderer(&c);
  EXPECT_EQ(manager().Registered(), (std::vector<Kestra::CullingTarget*>{&a, &b, &c}));
  manager().UnregisterRenderer(nb);
  EXPECT_EQ(manager().Registered(), (std::vector<Kestra::CullingTarget*>{&a, &c}));
  // A freed node is reused; the new registration still goes last.
  auto* nb2 = manager().RegisterRenderer(&b);
  // Getting the old node back does not bring back the old place: b was second and is now last.
  EXPECT_EQ(nb2, nb);
  EXPECT_EQ(manager().Registered(), (std::vector<Kestra::CullingTarget*>{&a, &c, &b}));
  manager().UnregisterRenderer(na);
  manager().UnregisterRenderer(nc);
  manager().UnregisterRenderer(nb2);
  EXPECT_EQ(manager().registeredCount(), 0u);
}

TEST_F(CullingManagerTest, PlaneHelperMatchesTheEngineWithAndWithoutItsRoutine) {
  auto* go = engine::GameObject::Create("cam");
  go->transform()->set_position({1, 2, -5});
  go->transform()->set_eulerAngles({10, 20, 0});
  engine::Camera* cam = go->AddComponent<engine::Camera>();
  const std::array<Plane, 6> expected = cam->FrustumPlanes();
  // The second name matches no routine, which makes the helper work out the planes another way.
  // Both ways must agree with the camera within 1e-4.
  for (const char* routine : {"Internal_ExtractPlanes", "NoSuchRoutine"}) {
    GeometryUtilityHelper::Bind(routine);
    EXPECT_EQ(GeometryUtilityHelper::HasRoutine(), std::string(routine) == "Internal_ExtractPlanes");
    std::array<Plane, 6> planes{};
    GeometryUtilityHelper::ExtractPlanes(planes, *cam);
    for (int i = 0; i < 6; ++i) {
      EXPECT_NEAR(planes[i].distance, expected[i].distance, 1e-4f) << routine << " plane " << i;
      EXPECT_NEAR(glm::length(planes[i].normal - expected[i].normal), 0, 1e-4f) << routine << " plane " << i;
    }
  }
  // The binding is shared by the whole process, so the working routine is restored for whatever
  // runs next.
  GeometryUtilityHelper::Bind("Internal_ExtractPlanes");
}

// From (3, 0, 0) the box face at x = 1 is 2 away, so radius 2 touches and 1.999 falls short. From
// (2, 2, 2) the corner (1, 1, 1) is sqrt(3), about 1.73205, away: 1.7 misses and 1.7321 reaches.
// Merely widening the box by the radius would wrongly accept 1.7.
TEST(SphereBounds, IntersectsSpheresAndBoxesTouchingIncluded) {
  const Bounds box = Bounds::FromMinMax({-1, -1, -1}, {1, 1, 1});
  struct Case {
    const char* name;
    SphereBounds s;
    bool hitsBox;
  } cases[] = {
      {"centre inside, zero radius", {{0.5f, 0.5f, 0.5f}, 0}, true},
      {"touching a face", {{3, 0, 0}, 2}, true},
      {"just short of a face", {{3, 0, 0}, 1.999f}, false},
      {"near a corner, out of reach", {{2, 2, 2}, 1.7f}, false},
      {"reaching a corner", {{2, 2, 2}, 1.7321f}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.s.Intersects(box), c.hitsBox) << c.name;
  // The centres are 3 apart: radii 1 + 2 just touch, while 1 + 1.99 = 2.99 do not.
  EXPECT_TRUE(SphereBounds({0, 0, 0}, 1).Intersects(SphereBounds({3, 0, 0}, 2)));  // touching
  EXPECT_FALSE(SphereBounds({0, 0, 0}, 1).Intersects(SphereBounds({3, 0, 0}, 1.99f)));
}

}  // namespace
