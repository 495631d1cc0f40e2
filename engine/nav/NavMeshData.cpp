/*
 * Packs a built Detour tile behind a fixed 44-byte header and takes such data apart again. Writing
 * trusts its caller, while reading goes step by step: magic and versions, settings, tile size,
 * CRC, then the structure of the tile, each step relying on the ones before it. The structural
 * check first proves that the counts in the tile's header add up to its exact size, and only then
 * follows the offsets and indices inside. The tile is copied to the result only when everything
 * has passed.
 */
#include "engine/nav/NavMeshData.h"

#include <DetourNavMesh.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "engine/assets/BundleFile.h"

namespace engine {

namespace {

// Lowest byte first whatever the host's byte order: 44 becomes 2C 00 00 00.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Stores the float's bit pattern, so GetF32 gives back exactly the value written.
void PutF32(std::vector<uint8_t>& out, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  PutU32(out, v);
}
// Each byte is widened before its shift: as a plain int, a top byte of 0x80 or more shifted by 24
// would run into the sign bit.
uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
float GetF32(const uint8_t* p) {
  uint32_t v = GetU32(p);
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}

// Rounds up to a multiple of four: 5 gives 8, and 8 stays 8.
uint64_t Align4(uint64_t x) { return (x + 3) & ~uint64_t{3}; }

bool Finite(const float* f, int n) {
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(f[i])) return false;
  return true;
}

// Reads count records of T at offset of the tile; memcpy keeps the reads aligned whatever the buffer.
template <class T>
T At(const uint8_t* tile, uint64_t offset, uint64_t index) {
  // Nothing is checked here: the caller must already know that record index lies wholly inside the
  // tile. The index counts records, not bytes, so float 7 is read 28 bytes past offset.
  T v;
  std::memcpy(&v, tile + offset + index * sizeof(T), sizeof(T));
  return v;
}

// Counts past these do not come from a mesh kestra-bundle can build, and keep the size sums far from
// overflow.
constexpr int kMaxCount = 1 << 22;
// Coordinates stay within this of the origin, and vertices near the tile's bounds, so that the squared
// distances Detour compares stay finite: an infinite one leaves its nearest-edge search with no edge at all.
constexpr float kMaxCoordinate = 1e7f;

}  // namespace

// The order of the writes is the header's layout: 4 + 4 + 4 + 24 + 4 + 4 bytes make the 44 that
// ReadNavMeshData reads at fixed offsets, so the two must change together. The tile is not checked
// here; a broken or oversized one is refused only on reading.
std::vector<uint8_t> WriteNavMeshData(const NavMeshDataSettings& s, const uint8_t* tile, size_t tileSize) {
  std::vector<uint8_t> out(kNavMeshMagic, kNavMeshMagic + 4);
  PutU32(out, kNavMeshFormatVersion);
  PutU32(out, static_cast<uint32_t>(DT_NAVMESH_VERSION));
  for (float f : {s.agentRadius, s.agentHeight, s.agentClimb, s.agentSlope, s.cellSize, s.cellHeight}) PutF32(out, f);
  PutU32(out, static_cast<uint32_t>(tileSize));
  PutU32(out, Crc32(tile, tileSize));
  out.insert(out.end(), tile, tile + tileSize);
  return out;
}

// On failure out.tile is untouched, but out.settings may already hold values from the refused
// data, so callers should use out only after true.
bool ReadNavMeshData(const uint8_t* data, size_t size, NavMeshDataContent& out, std::string& error) {
  // The size test comes first: it covers the fixed-offset header reads below and keeps size -
  // kNavMeshHeaderBytes from wrapping around.
  if (size < kNavMeshHeaderBytes || std::memcmp(data, kNavMeshMagic, 4) != 0) {
    error = "not navigation data (no \"KNAV\" header)";
    return false;
  }
  const uint32_t version = GetU32(data + 4);
  if (version != kNavMeshFormatVersion) {
    error = "navigation data of format version " + std::to_string(version) + "; this build reads version " +
            std::to_string(kNavMeshFormatVersion);
    return false;
  }
  const uint32_t tileVersion = GetU32(data + 8);
  if (tileVersion != static_cast<uint32_t>(DT_NAVMESH_VERSION)) {
    error = "navigation data with a mesh tile of version " + std::to_string(tileVersion) + "; this build reads " +
            std::to_string(DT_NAVMESH_VERSION);
    return false;
  }
  NavMeshDataSettings& s = out.settings;
  float* fields[] = {&s.agentRadius, &s.agentHeight, &s.agentClimb, &s.agentSlope, &s.cellSize, &s.cellHeight};
  for (int i = 0; i < 6; ++i) {
    *fields[i] = GetF32(data + 12 + 4 * i);
    if (!std::isfinite(*fields[i]) || *fields[i] < 0) {
      error = "navigation data with a build setting that is not a number of zero or more";
      return false;
    }
  }
  // The size must match exactly, so a tile of 1000 bytes needs data of 1044. This has to come
  // before the CRC, which reads tileSize bytes.
  const uint32_t tileSize = GetU32(data + 36);
  if (tileSize > kMaxNavMeshTileBytes || tileSize != size - kNavMeshHeaderBytes) {
    error = "navigation data whose mesh tile of " + std::to_string(tileSize) + " bytes does not fill the " +
            std::to_string(size - kNavMeshHeaderBytes) + " bytes after the header";
    return false;
  }
  const uint8_t* tile = data + kNavMeshHeaderBytes;
  // A matching CRC only shows that the bytes are the ones written, not that they form a usable
  // tile, hence the structural check after it.
  if (Crc32(tile, tileSize) != GetU32(data + 40)) {
    error = "navigation data whose mesh tile does not match its CRC (damaged)";
    return false;
  }
  if (!CheckDetourTile(tile, tileSize, error)) {
    error = "navigation data with a broken mesh tile: " + error;
    return false;
  }
  out.tile.assign(tile, tile + tileSize);
  return true;
}

// Works from the outside in: header fields, then the size of the parts, then their contents. Reads
// past the header depend on the size check, so new checks of vertices, polygons or tree nodes
// belong after it.
bool CheckDetourTile(const uint8_t* tile, size_t size, std::string& error) {
  if (size < sizeof(dtMeshHeader)) {
    error = "shorter than its header";
    return false;
  }
  const dtMeshHeader h = At<dtMeshHeader>(tile, 0, 0);
  if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) {
    error = "not a mesh tile of version " + std::to_string(DT_NAVMESH_VERSION);
    return false;
  }
  // One tile per mesh, at the origin of its grid; no off-mesh connections are built.
  if (h.x != 0 || h.y != 0 || h.layer != 0) {
    error = "a tile placed off its grid's origin";
    return false;
  }
  // The counts are signed in the header. A negative one would turn into a huge number when widened
  // for the offsets below.
  for (int c : {h.polyCount, h.vertCount, h.maxLinkCount, h.detailMeshCount, h.detailVertCount, h.detailTriCount,
                h.bvNodeCount})
    if (c < 0 || c > kMaxCount) {
      error = "a count out of range";
      return false;
    }
  // Polygons name their vertices with 16-bit indices, which is why the vertex count is held to
  // 0xffff.
  if (h.polyCount < 1 || h.vertCount < 3 || h.maxLinkCount < 1 || h.polyCount > 0x7fff || h.vertCount > 0xffff) {
    error = "no polygons or links, or more than one tile holds";
    return false;
  }
  // offMeshBase is the index of the first off-mesh polygon, so without any it equals the polygon
  // count. One detail mesh per polygon lets the loop below use the same index for both.
  if (h.offMeshConCount != 0 || h.offMeshBase != h.polyCount || h.detailMeshCount != h.polyCount) {
    error = "off-mesh connections or a detail mesh count other than the polygon count";
    return false;
  }
  // Finiteness is tested separately because NaN < 0 is false: the sign tests alone would let NaN
  // through.
  if (!Finite(&h.walkableHeight, 1) || !Finite(&h.walkableRadius, 1) || !Finite(&h.walkableClimb, 1) ||
      !Finite(h.bmin, 3) || !Finite(h.bmax, 3) || !Finite(&h.bvQuantFactor, 1) || h.walkableHeight < 0 ||
      h.walkableRadius < 0 || h.walkableClimb < 0 || h.bvQuantFactor <= 0) {
    error = "a bound or agent size that is not a usable number";
    return false;
  }
  // The grid's cell is the tile's extent: a flat or inverted one would divide by zero in every lookup.
  if (!(h.bmax[0] - h.bmin[0] > 1e-3f) || !(h.bmax[2] - h.bmin[2] > 1e-3f) || !(h.bmax[1] >= h.bmin[1])) {
    error = "bounds without extent";
    return false;
  }
  float lo[3], hi[3];
  for (int a = 0; a < 3; ++a) {
    if (std::abs(h.bmin[a]) > kMaxCoordinate || std::abs(h.bmax[a]) > kMaxCoordinate) {
      error = "bounds further than " + std::to_string(static_cast<long long>(kMaxCoordinate)) + " units from the origin";
      return false;
    }
    // The margin is the tile's own extent on that axis, but at least one unit, so a level floor
    // still gets some room. Bounds of 0 to 50 admit -50 to 100; a height range of 2 to 2 admits 1
    // to 3.
    const float margin = std::max(1.0f, h.bmax[a] - h.bmin[a]);
    lo[a] = h.bmin[a] - margin;
    hi[a] = h.bmax[a] + margin;
  }
  // Takes count vertices of three floats each; i % 3 is the axis. It reads the tile directly, so
  // it may run only once the sizes have been found to fit.
  const auto inBounds = [&](uint64_t offset, int count) {
    for (int i = 0; i < count * 3; ++i) {
      const float f = At<float>(tile, offset, static_cast<uint64_t>(i));
      if (!(f >= lo[i % 3] && f <= hi[i % 3])) return false;  // NaN fails too
    }
    return true;
  };
  // The parts follow one another in Detour's order, each padded to four bytes, so every offset is
  // the previous one plus the padded size of the part before it. The sums are in 64 bits, where
  // counts up to kMaxCount cannot overflow them.
  const uint64_t verts = Align4(sizeof(dtMeshHeader));
  const uint64_t polys = verts + Align4(uint64_t{12} * h.vertCount);
  const uint64_t links = polys + Align4(sizeof(dtPoly) * uint64_t(h.polyCount));
  const uint64_t details = links + Align4(sizeof(dtLink) * uint64_t(h.maxLinkCount));
  const uint64_t detailVerts = details + Align4(sizeof(dtPolyDetail) * uint64_t(h.detailMeshCount));
  const uint64_t detailTris = detailVerts + Align4(uint64_t{12} * h.detailVertCount);
  const uint64_t bvTree = detailTris + Align4(uint64_t{4} * h.detailTriCount);
  const uint64_t end = bvTree + Align4(sizeof(dtBVNode) * uint64_t(h.bvNodeCount));
  if (end != size) {
    error = "its parts take " + std::to_string(end) + " bytes, not the " + std::to_string(size) + " it has";
    return false;
  }
  if (!inBounds(verts, h.vertCount) || !inBounds(detailVerts, h.detailVertCount)) {
    error = "a vertex far outside the tile's bounds, or not a finite number";
    return false;
  }
  for (int i = 0; i < h.polyCount; ++i) {
    const dtPoly p = At<dtPoly>(tile, polys, static_cast<uint64_t>(i));
    if (p.vertCount < 3 || p.vertCount > DT_VERTS_PER_POLYGON || p.getType() != DT_POLYTYPE_GROUND) {
      error = "polygon " + std::to_string(i) + " has " + std::to_string(p.vertCount) + " corners or is not ground";
      return false;
    }
    for (int k = 0; k < p.vertCount; ++k) {
      // An edge with this flag leads out of the tile and its other bits are no polygon number.
      // Otherwise the neighbour is stored plus one, with 0 for none: in a tile of 5 polygons, 5 is
      // valid and names polygon 4.
      const bool external = (p.neis[k] & DT_EXT_LINK) != 0;
      if (p.verts[k] >= h.vertCount || (!external && p.neis[k] > h.polyCount)) {
        error = "polygon " + std::to_string(i) + " names a vertex or neighbour it does not have";
        return false;
      }
    }
    const dtPolyDetail d = At<dtPolyDetail>(tile, details, static_cast<uint64_t>(i));
    // Base and count are added in 64 bits: in 32, a base of 0xffffffff plus 1 would wrap to 0 and
    // pass.
    if (d.triCount < 1 || uint64_t{d.vertBase} + d.vertCount > uint64_t(h.detailVertCount) ||
        uint64_t{d.triBase} + d.triCount > uint64_t(h.detailTriCount)) {
      error = "the detail mesh of polygon " + std::to_string(i) + " lies outside the tile";
      return false;
    }
    bool boundary = false;
    for (int t = 0; t < d.triCount; ++t) {
      // Four bytes per triangle: three corners and a byte of edge flags, two bits per edge. Corner
      // numbers count the polygon's own corners first and its extra detail vertices after them, so
      // 4 corners and 2 extra vertices allow 0 to 5.
      const uint8_t* tri = tile + detailTris + (uint64_t{d.triBase} + t) * 4;
      for (int k = 0; k < 3; ++k) {
        if (tri[k] >= p.vertCount + d.vertCount) {
          error = "the detail mesh of polygon " + std::to_string(i) + " names a vertex it does not have";
          return false;
        }
        boundary = boundary || ((tri[3] >> (2 * k)) & DT_DETAIL_EDGE_BOUNDARY) != 0;
      }
    }
    // Detour finds a point's nearest place on a polygon among its outline's edges; it must have some.
    if (!boundary) {
      error = "the detail mesh of polygon " + std::to_string(i) + " has no outline";
      return false;
    }
  }
  for (int i = 0; i < h.bvNodeCount; ++i) {
    const dtBVNode n = At<dtBVNode>(tile, bvTree, static_cast<uint64_t>(i));
    // A leaf names a polygon; an inner node's negative index is how far its subtree reaches.
    if (n.i >= 0 ? n.i >= h.polyCount : (n.i == INT_MIN || -n.i > h.bvNodeCount - i)) {
      error = "tree node " + std::to_string(i) + " points outside the tile";
      return false;
    }
  }
  return true;
}

}  // namespace engine
