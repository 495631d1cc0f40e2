// The navigation clip's path on a real baked mesh (the arena: a 20 x 20 floor with a wall across its middle
// and an island nothing joins): snapping the ends, corners and leg lengths, the kept path, partial paths.
#include "world/NavMeshAgentControlBehaviour.h"

#include <gtest/gtest.h>

#include <numeric>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshBuilder.h"
#include "support/EngineFixture.h"
#include "world/ArenaNavMesh.h"

namespace {

using engine::Vector3;

class NavControlTest : public kestra_test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    kestra_test::AddArenaNavMesh();
    b_.start = engine::GameObject::Create("start")->transform();
    b_.destination = engine::GameObject::Create("end")->transform();
  }
  void TearDown() override {
    engine::NavMesh::RemoveAllNavMeshData();
    EngineTest::TearDown();
  }
  NavMeshAgentControlBehaviour b_;
};

TEST_F(NavControlTest, APathAroundTheWallWithItsLegsAndSnappedEnds) {
  b_.start->set_position({-4, 3, 0});  // above the floor: snapped down onto it
  b_.destination->set_position({4, 0, 0});
  const auto& corners = b_.GetConer();
  ASSERT_GE(corners.size(), 3u) << "around the wall, not through it";
  EXPECT_NEAR(b_.start->position().y, 0, 0.3f) << "the start was moved onto the mesh";
  EXPECT_EQ(b_.conorDis().size(), corners.size() - 1);
  EXPECT_NEAR(std::accumulate(b_.conorDis().begin(), b_.conorDis().end(), 0.0f), b_.totalDis(), 1e-4);
  EXPECT_GT(b_.totalDis(), 8.0f);

  // Unchanged ends keep the path; an end gone keeps it too; a moved end works it out again.
  const std::vector<Vector3> before = corners;
  EXPECT_EQ(b_.GetConer(), before);
  engine::Transform* end = b_.destination.Get();
  b_.destination.Reset();
  EXPECT_EQ(b_.GetConer(), before);
  b_.destination = end;
  end->set_position({-4, 0, 3});
  EXPECT_LT(b_.GetConer().size(), before.size()) << "the same side of the wall: a straight path";
}

TEST_F(NavControlTest, MissingEndsPartialPathsAndFarStarts) {
  NavMeshAgentControlBehaviour lone;
  EXPECT_TRUE(lone.GetConer().empty());
  EXPECT_EQ(lone.totalDis(), 0);

  // The island is unreachable: a partial path gives no corners, and the same ends are not tried again.
  b_.start->set_position({-4, 0, 0});
  b_.destination->set_position({30, 0, 0});
  EXPECT_TRUE(b_.GetConer().empty());
  EXPECT_EQ(b_.totalDis(), 0);
  b_.set_pathCorner({{1, 0, 0}});
  EXPECT_EQ(b_.GetConer().size(), 1u) << "the same positions: not worked out again";

  // More than 20 units from the mesh: the start stays where it is and no path is found from there.
  b_.start->set_position({0, 50, 0});
  b_.destination->set_position({4, 0, 0});
  EXPECT_TRUE(b_.GetConer().empty());
  EXPECT_EQ(b_.start->position(), Vector3(0, 50, 0));
}

}  // namespace
