#pragma once
// Navigation data: one built mesh as bundles carry it (docs/bundle-format.md, "Navigation data"). All numbers
// little-endian:
//   0 "KNAV"   4 format version (u32, 1)   8 Detour tile version (u32)   12 the build settings (six f32:
//   agent radius, height, climb, slope, cell size, cell height)   36 tile size T (u32)   40 CRC-32 of the
//   tile (u32)   44 the Detour tile, T bytes, nothing after it.
// The data comes in downloaded bundles, so the reader checks every count and index of the tile against its
// size before Detour sees it: Detour itself trusts its input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

constexpr char kNavMeshMagic[4] = {'K', 'N', 'A', 'V'};
constexpr uint32_t kNavMeshFormatVersion = 1;
constexpr size_t kNavMeshHeaderBytes = 44;
constexpr uint32_t kMaxNavMeshTileBytes = 64u << 20;

// The settings a mesh was built with, as the data records them.
struct NavMeshDataSettings {
  float agentRadius = 0, agentHeight = 0, agentClimb = 0, agentSlope = 0, cellSize = 0, cellHeight = 0;
};

struct NavMeshDataContent {
  NavMeshDataSettings settings;
  std::vector<uint8_t> tile;  // the Detour tile, checked
};

std::vector<uint8_t> WriteNavMeshData(const NavMeshDataSettings& settings, const uint8_t* tile, size_t tileSize);

// False with the reason in error when the data is damaged, of another version, or its tile does not hold
// together.
bool ReadNavMeshData(const uint8_t* data, size_t size, NavMeshDataContent& out, std::string& error);

// The checks of a Detour tile alone: header, sizes of its parts, and every index its polygons, detail meshes
// and tree hold. False with the reason in error.
bool CheckDetourTile(const uint8_t* tile, size_t size, std::string& error);

}  // namespace engine
