#pragma once
// The baked arena of tests/data/nav (a 20 x 20 floor with its top at y = 0, a wall across its middle, an
// island nothing joins), added to the navigation meshes of the running engine.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshBuilder.h"

namespace kestra_test {

inline void AddArenaNavMesh() {
  const std::string path = std::string(KESTRA_TEST_DATA) + "/nav/arena.scene.json";
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  std::vector<uint8_t> data;
  std::string error;
  ASSERT_TRUE(engine::BuildSceneNavMeshData(text.str(), path, {}, data, error)) << error;
  ASSERT_NE(engine::NavMesh::AddNavMeshData(data), 0);
}

}  // namespace kestra_test
