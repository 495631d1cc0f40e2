/*
 * Writes asset bundles to bytes, reads their tables back, and maps asset kinds and file names to
 * other names. WriteBundle lays out the table first and fills in the data offsets afterwards,
 * since they depend on the finished table's length. ReadBundleToc checks from the outside in:
 * header, total size, table CRC, then each entry, so that a later step can rely on bounds already
 * proved. Numbers pass through Put and Cursor byte by byte, which keeps the format independent of
 * the machine's byte order.
 */
#include "engine/assets/BundleFile.h"

#include <zlib.h>

#include <cstring>
#include <unordered_set>

namespace engine {

namespace {
// The one table behind both name lookups. ReadBundleToc also decides by it whether a kind byte is
// valid, so a new AssetKind needs a row here, or bundles holding it are refused for an unknown
// kind.
constexpr struct {
  AssetKind kind;
  const char* name;
} kKindNames[] = {
    {AssetKind::Text, "text"},         {AssetKind::Template, "template"}, {AssetKind::Scene, "scene"},
    {AssetKind::Texture, "texture"},   {AssetKind::Material, "material"}, {AssetKind::Shader, "shader"},
    {AssetKind::Sprite, "sprite"},     {AssetKind::ScriptableObject, "scriptable"},
    {AssetKind::Manifest, "manifest"}, {AssetKind::AnimatorController, "controller"},
    {AssetKind::AnimationClip, "clip"}, {AssetKind::NavMesh, "navmesh"},
    {AssetKind::Font, "font"},
    {AssetKind::Atlas, "atlas"},
    {AssetKind::AudioClip, "audio"},
    {AssetKind::NoiseProfile, "noise"},
};

// Reads forward through bytes it doesn't own, which must outlive it. pos_ never passes n_, so n_ -
// pos_ can't wrap round. A failed Str may already have consumed the length prefix, so reading on
// after a failure makes no sense.
class Cursor {
 public:
  Cursor(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  bool U8(uint8_t& v) { return Take(&v, 1); }
  bool U16(uint16_t& v) { return Int(v); }
  bool U32(uint32_t& v) { return Int(v); }
  bool U64(uint64_t& v) { return Int(v); }
  bool Str(std::string& s) {
    uint16_t len = 0;
    if (!U16(len) || len > n_ - pos_) return false;
    s.assign(reinterpret_cast<const char*>(p_ + pos_), len);
    pos_ += len;
    return true;
  }
  bool AtEnd() const { return pos_ == n_; }

 private:
  template <class T>
  bool Int(T& v) {
    uint8_t b[sizeof(T)];
    if (!Take(b, sizeof(T))) return false;
    v = 0;
    // Each byte is widened to T before the shift, so the upper bytes of a 64-bit value aren't
    // lost. The bytes 2C 01 read as a uint16_t give 0x2C + (0x01 << 8) = 300.
    for (size_t i = 0; i < sizeof(T); ++i) v |= static_cast<T>(static_cast<T>(b[i]) << (8 * i));
    return true;
  }
  bool Take(uint8_t* out, size_t k) {
    if (k > n_ - pos_) return false;
    std::memcpy(out, p_ + pos_, k);
    pos_ += k;
    return true;
  }
  const uint8_t* p_;
  size_t n_;
  size_t pos_ = 0;
};

template <class T>
void Put(std::vector<uint8_t>& out, T v) {
  for (size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutStr(std::vector<uint8_t>& out, const std::string& s) {
  Put<uint16_t>(out, static_cast<uint16_t>(s.size()));
  out.insert(out.end(), s.begin(), s.end());
}
template <class T>
void PutAt(std::vector<uint8_t>& out, size_t at, T v) {
  for (size_t i = 0; i < sizeof(T); ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
}  // namespace

const char* AssetKindName(AssetKind kind) {
  for (auto& k : kKindNames)
    if (k.kind == kind) return k.name;
  return "unknown";
}

bool AssetKindFromName(const std::string& name, AssetKind& out) {
  for (auto& k : kKindNames)
    if (name == k.name) {
      out = k.kind;
      return true;
    }
  return false;
}

std::string AssetStem(const std::string& entryName) {
  auto slash = entryName.find_last_of('/');
  std::string file = slash == std::string::npos ? entryName : entryName.substr(slash + 1);
  // The compound extensions come before the last-dot rule, which would turn "Hero.prefab.json"
  // into "Hero.prefab". The comparison ignores ASCII case, while the stem keeps its own.
  for (std::string ext : {".prefab.json", ".scene.json", ".mat.json", ".shader.json", ".sprite.json", ".asset.json",
                          ".overridecontroller.json", ".controller.json", ".anim.json", ".atlas.json", ".noise.json"}) {
    if (file.size() > ext.size()) {
      std::string tail = file.substr(file.size() - ext.size());
      for (char& c : tail)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (tail == ext) return file.substr(0, file.size() - ext.size());
    }
  }
  auto dot = file.rfind('.');
  return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

uint32_t Crc32(const uint8_t* data, size_t size) {
  uLong crc = crc32(0L, Z_NULL, 0);
  while (size > 0) {
    // zlib takes the length as a uInt, so a larger buffer goes in by pieces of at most 1 GiB, each
    // continuing the CRC of the one before.
    uInt chunk = static_cast<uInt>(size > (1u << 30) ? (1u << 30) : size);
    crc = crc32(crc, data, chunk);
    data += chunk;
    size -= chunk;
  }
  return static_cast<uint32_t>(crc);
}

bool PeekBundleSize(const uint8_t* header, size_t size, uint64_t& bundleSize, std::string& error) {
  if (size < kBundleHeaderBytes || std::memcmp(header, kBundleMagic, 4) != 0) {
    error = "not an asset bundle (no bundle header)";
    return false;
  }
  Cursor c(header + 4, kBundleHeaderBytes - 4);
  uint32_t version = 0;
  c.U32(version);
  c.U64(bundleSize);
  if (version != kBundleFormatVersion) {
    error = "unsupported bundle format version " + std::to_string(version);
    return false;
  }
  if (bundleSize < kBundleHeaderBytes || bundleSize > kMaxBundleBytes) {
    error = "bad bundle size " + std::to_string(bundleSize);
    return false;
  }
  return true;
}

bool ReadBundleToc(const uint8_t* data, size_t size, BundleToc& out, std::string& error) {
  out = BundleToc{};
  uint64_t bundleSize = 0;
  if (!PeekBundleSize(data, size, bundleSize, error)) return false;
  if (bundleSize > size) {
    error = "truncated bundle: " + std::to_string(size) + " of " + std::to_string(bundleSize) + " bytes";
    return false;
  }
  Cursor h(data + 16, 8);
  uint32_t tableSize = 0, tableCrc = 0;
  h.U32(tableSize);
  h.U32(tableCrc);
  // Must come before the CRC, which reads tableSize bytes. The subtraction can't wrap, because
  // PeekBundleSize has refused sizes below the header's.
  if (tableSize > kMaxBundleTableBytes || tableSize > bundleSize - kBundleHeaderBytes) {
    error = "bad table size " + std::to_string(tableSize);
    return false;
  }
  const uint8_t* table = data + kBundleHeaderBytes;
  if (Crc32(table, tableSize) != tableCrc) {
    error = "the table of contents is damaged (CRC mismatch)";
    return false;
  }
  Cursor c(table, tableSize);
  uint32_t count = 0;
  if (!c.Str(out.name) || !c.U32(count)) {
    error = "the table of contents is cut short";
    return false;
  }
  if (out.name.empty()) {
    error = "the bundle has no name";
    return false;
  }
  if (count > kMaxBundleEntries) {
    error = "too many entries: " + std::to_string(count);
    return false;
  }
  const uint64_t dataStart = kBundleHeaderBytes + tableSize;
  std::unordered_set<std::string> names;
  // The count comes from the file, so the space set aside in advance is capped; a longer table
  // grows as its entries are actually read.
  out.entries.reserve(count < 1024 ? count : 1024);
  for (uint32_t i = 0; i < count; ++i) {
    BundleEntry e;
    uint8_t kind = 0;
    if (!c.U8(kind) || !c.Str(e.name) || !c.U64(e.offset) || !c.U64(e.size) || !c.U32(e.crc)) {
      error = "the table of contents is cut short at entry " + std::to_string(i);
      return false;
    }
    e.kind = static_cast<AssetKind>(kind);
    if (std::string(AssetKindName(e.kind)) == "unknown") {
      error = "entry '" + e.name + "' has the unknown kind " + std::to_string(kind);
      return false;
    }
    if (e.name.empty() || !names.insert(e.name).second) {
      error = "entry " + std::to_string(i) + " has an empty or repeated name '" + e.name + "'";
      return false;
    }
    // The offset is compared with the end first, so that bundleSize - e.offset can't wrap; adding
    // offset and size could overflow. In a 60-byte bundle whose data starts at 55, an entry at 55
    // may have at most 5 bytes.
    if (e.offset < dataStart || e.offset > bundleSize || e.size > bundleSize - e.offset) {
      error = "entry '" + e.name + "' lies outside the bundle";
      return false;
    }
    if (Crc32(data + e.offset, static_cast<size_t>(e.size)) != e.crc) {
      error = "entry '" + e.name + "' is damaged (CRC mismatch)";
      return false;
    }
    out.entries.push_back(std::move(e));
  }
  if (!c.AtEnd()) {
    error = "the table of contents has trailing bytes";
    return false;
  }
  // Set last: on failure the size is still 0, though the name and earlier entries may already be
  // filled in.
  out.size = bundleSize;
  return true;
}

// Bundle and entry names must be non-empty and entry names unique, or ReadBundleToc refuses the
// result. For a bundle "a" with one entry "b" of 5 bytes, the table takes 7 bytes for name and
// count plus 24 for the entry, so the data starts at 24 + 31 = 55 and the bundle is 60 bytes long.
std::vector<uint8_t> WriteBundle(const std::string& bundleName, const std::vector<BundleEntryData>& entries) {
  std::vector<uint8_t> table;
  PutStr(table, bundleName);
  Put<uint32_t>(table, static_cast<uint32_t>(entries.size()));
  std::vector<size_t> offsetSlots;
  for (auto& e : entries) {
    Put<uint8_t>(table, static_cast<uint8_t>(e.kind));
    PutStr(table, e.name);
    offsetSlots.push_back(table.size());
    Put<uint64_t>(table, 0);
    Put<uint64_t>(table, e.bytes.size());
    Put<uint32_t>(table, Crc32(e.bytes.data(), e.bytes.size()));
  }
  uint64_t at = kBundleHeaderBytes + table.size();
  for (size_t i = 0; i < entries.size(); ++i) {
    PutAt<uint64_t>(table, offsetSlots[i], at);
    at += entries[i].bytes.size();
  }
  std::vector<uint8_t> out;
  for (char m : kBundleMagic) out.push_back(static_cast<uint8_t>(m));
  Put<uint32_t>(out, kBundleFormatVersion);
  Put<uint64_t>(out, at);
  Put<uint32_t>(out, static_cast<uint32_t>(table.size()));
  // Taken after the offsets are filled in, because the CRC covers them too.
  Put<uint32_t>(out, Crc32(table.data(), table.size()));
  out.insert(out.end(), table.begin(), table.end());
  out.reserve(at);
  for (auto& e : entries) out.insert(out.end(), e.bytes.begin(), e.bytes.end());
  return out;
}

}  // namespace engine
