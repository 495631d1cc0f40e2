// Feeds arbitrary bytes to the navigation data reader, as they come and again with the tile's CRC made to
// match, so that the checks of the tile itself are reached: a refusal gives a reason; data it takes loads
// into Detour and answers queries without reading outside the tile.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/assets/BundleFile.h"
#include "engine/core/Debug.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshData.h"

namespace {

void Try(const std::vector<uint8_t>& bytes) {
  engine::NavMeshDataContent content;
  std::string error;
  if (!engine::ReadNavMeshData(bytes.data(), bytes.size(), content, error)) {
    if (error.empty()) std::abort();
    return;
  }
  const int id = engine::NavMesh::AddNavMeshData(bytes);
  if (id == 0) return;
  // Queries over the whole of the mesh: a sample from far above, and a path between two such samples.
  engine::NavMeshHit a, b;
  engine::NavMesh::SamplePosition({0, 100, 0}, a, 1000, engine::NavMesh::AllAreas);
  engine::NavMesh::SamplePosition({50, -100, 50}, b, 1000, engine::NavMesh::AllAreas);
  engine::NavMeshPath path;
  if (a.hit && b.hit) engine::NavMesh::CalculatePath(a.position, b.position, engine::NavMesh::AllAreas, path);
  if (a.hit) engine::NavMesh::CalculatePath(a.position, {1e6f, 0, -1e6f}, engine::NavMesh::AllAreas, path);
  engine::NavMesh::RemoveNavMeshData(id);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (engine::Debug::SetConsoleOutput(false), true);
  (void)quiet;
  std::vector<uint8_t> bytes(data, data + size);
  Try(bytes);
  if (size >= engine::kNavMeshHeaderBytes) {
    const uint32_t crc = engine::Crc32(data + engine::kNavMeshHeaderBytes, size - engine::kNavMeshHeaderBytes);
    std::memcpy(bytes.data() + 40, &crc, 4);
    Try(bytes);
  }
  return 0;
}
