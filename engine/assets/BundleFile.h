#pragma once
// The asset-bundle container (docs/bundle-format.md). All numbers little-endian:
//   0  "KBND"   4  format version (u32)   8  bundle size (u64, header + table + data)
//   16 table size (u32)   20 CRC-32 of the table (u32)   24 table, then the entries' bytes.
// Table: bundle name (u16 length + UTF-8), entry count (u32), then per entry: kind (u8), name (u16 length +
// UTF-8), data offset from the bundle's first byte (u64), data size (u64), CRC-32 of the data (u32).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

enum class AssetKind : uint8_t {
  Text = 1,
  Template = 2,
  Scene = 3,
  Texture = 4,
  Material = 5,
  Shader = 6,
  Sprite = 7,
  ScriptableObject = 8,
  Manifest = 9,
  AnimatorController = 10,  // controllers and override controllers
  AnimationClip = 11,
  NavMesh = 12,  // the navigation data of a scene of the same bundle, written by the builder
  Font = 13,     // a TrueType/OpenType file, drawn as a dynamic font
  Atlas = 14,    // a texture atlas's sprite records; its packed texture is an entry beside it
  AudioClip = 15,  // a 16-bit PCM WAV file, read by the audio module
  NoiseProfile = 16,  // a virtual camera noise profile (JSON), read by the virtual-camera module
};
const char* AssetKindName(AssetKind kind);
// "text", "template", ... as in build files; false for an unknown name.
bool AssetKindFromName(const std::string& name, AssetKind& out);

// A scene's navigation data is the entry of the scene's name with this added.
constexpr const char* kNavMeshEntrySuffix = ".navmesh";

constexpr char kBundleMagic[4] = {'K', 'B', 'N', 'D'};
constexpr uint32_t kBundleFormatVersion = 1;
constexpr size_t kBundleHeaderBytes = 24;
constexpr uint32_t kMaxBundleEntries = 1u << 16;
constexpr uint32_t kMaxBundleTableBytes = 16u << 20;
constexpr uint64_t kMaxBundleBytes = (1ull << 31) - 1;  // sizes are recorded as 32-bit signed

struct BundleEntry {
  AssetKind kind = AssetKind::Text;
  std::string name;
  uint64_t offset = 0;
  uint64_t size = 0;
  uint32_t crc = 0;
};

struct BundleToc {
  std::string name;
  uint64_t size = 0;  // bytes of the whole bundle
  std::vector<BundleEntry> entries;
};

struct BundleEntryData {
  AssetKind kind;
  std::string name;
  std::vector<uint8_t> bytes;
};

// The name an asset object gets from its entry name: the file name without its kind's extension
// ("prefabs/Hero.prefab.json" -> "Hero", "lua/main.lua.bytes" -> "main.lua").
std::string AssetStem(const std::string& entryName);

uint32_t Crc32(const uint8_t* data, size_t size);

// Reads the header and table from the first bytes of data (a bundle, possibly followed by other bytes) and
// checks every entry's place and CRC. False with the reason in error.
bool ReadBundleToc(const uint8_t* data, size_t size, BundleToc& out, std::string& error);

// Only the header: the whole bundle's size, for readers that load it from a file. False when it is no bundle.
bool PeekBundleSize(const uint8_t* header, size_t size, uint64_t& bundleSize, std::string& error);

std::vector<uint8_t> WriteBundle(const std::string& bundleName, const std::vector<BundleEntryData>& entries);

}  // namespace engine
