/*
 * Builds a nav mesh from the arena scene, lets a Lua script steer an agent on it, then runs frames
 * until the walk is over. The script and the C++ checks work on the same walker.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshBuilder.h"
#include "support/LuaFixture.h"

namespace {

class NavLuaTest : public kestra_test::LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
    const std::string file = std::string(KESTRA_TEST_DATA) + "/nav/arena.scene.json";
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<uint8_t> data;
    std::string error;
    // A fatal failure here skips the test body, but TearDown still runs.
    ASSERT_TRUE(engine::BuildSceneNavMeshData(text.str(), file, {}, data, error)) << error;
    ASSERT_NE(engine::NavMesh::AddNavMeshData(data), 0);
    walker_ = engine::GameObject::Create("Walker");
    walker_->transform()->set_position({-5, 0, 0});
    agent_ = walker_->AddComponent<engine::NavMeshAgent>();
    engine::LuaValue<engine::GameObject*>::Push(state_->L(), walker_);
    lua_setglobal(state_->L(), "walker");
  }
  void TearDown() override {
    // The mesh data is reached through static calls, not owned by the fixture, so it would outlast
    // this test.
    engine::NavMesh::RemoveAllNavMeshData();
    LuaTest::TearDown();
  }
  engine::GameObject* walker_ = nullptr;
  engine::NavMeshAgent* agent_ = nullptr;
};

// The script's destination is walked on the player loop's clock at the speed the script set.
TEST_F(NavLuaTest, ScriptsDriveTheQueriesAndTheAgent) {
  EXPECT_EQ(RunCases("nav_face_test"), 3);
  ASSERT_TRUE(agent_->hasPath());
  EXPECT_FLOAT_EQ(agent_->speed, 8);
  Frames(240);
  EXPECT_FALSE(agent_->hasPath());
  // This is also where SetUp placed the walker, so the hasPath() checks before and after the
  // frames are what show a walk took place.
  EXPECT_NEAR(glm::distance(walker_->transform()->position(), engine::Vector3(-5, 0, 0)), 0, 0.2f);
}

}  // namespace
