/*
 * Finds, opens, writes and deletes bundle files, looking first in a cache folder under the
 * persistent data path and then in the files shipped with the package. Bundle names and hashes are
 * checked before they become cache paths, and a refused one gives an empty path, which callers
 * treat as nothing to open, write or delete. Lookups also report where the file was found, because
 * a packaged bundle is opened at the package's byte offset and a cached one at zero.
 */
#include "assets/BundleCacheStore.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "assets/BundlePath.h"
#include "core/Logging.h"
#include "assets/DownloadFileWriter.h"
#include "assets/StreamingAssets.h"
#include "engine/assets/AssetBundle.h"
#include "engine/core/Application.h"

namespace fs = std::filesystem;

namespace Kestra {
namespace {

// A packaged file's physical path, "" when the package does not ship it.
std::string PackageFile(const std::string& relative) {
  return StreamingAssets::Existed(relative) ? StreamingAssets::GetPhysicPath(relative) : std::string();
}

// Clamped before the cast, since a negative offset would turn into a huge unsigned one.
std::uint64_t PackageOffset() { return static_cast<std::uint64_t>(std::max(0, StreamingAssets::FileByteOffset())); }

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// True means refused and logged. An empty hash passes, as it stands for a file without one.
bool Refuse(const std::string& name, const std::string& hash) {
  if (!BundlePath::IsSafeName(name)) {
    LogSystem::GetLogger("AssetManager").LogError("BundleCacheStore error!invalid bundle name=" + name);
    return true;
  }
  if (!hash.empty() && !BundlePath::IsSafeHash(hash)) {
    LogSystem::GetLogger("AssetManager").LogError("BundleCacheStore error!invalid bundle hash=" + hash + " name=" + name);
    return true;
  }
  return false;
}

}  // namespace

BundleCacheStore::BundleCacheStore() { DownloadFileWriter::StartWorker(); }

const std::string& BundleCacheStore::CachePath() {
  // Built on first use and kept, so later calls return the same string.
  if (m_cachePath.empty()) m_cachePath = engine::Application::persistentDataPath() + "/" + kCacheFolderName;
  return m_cachePath;
}

std::string BundleCacheStore::CacheFile(const std::string& name) {
  if (Refuse(name, "")) return {};
  return CachePath() + "/" + name;
}

std::string BundleCacheStore::CacheFile(const std::string& name, const std::string& hash) {
  if (hash.empty()) return CacheFile(name);
  if (Refuse(name, hash)) return {};
  // Name ui/main with hash ab12 gives ui/main-ab12 under the cache folder; without a hash it is
  // plain ui/main.
  return CachePath() + "/" + name + "-" + hash;
}

std::string BundleCacheStore::LoadVersion() {
  std::error_code ec;
  const std::string cached = CachePath() + "/" + kVersionFileName;
  std::vector<std::uint8_t> bytes;
  if (fs::is_regular_file(cached, ec)) {
    // The package is asked only when no cached file exists. A cached file that is empty or
    // unreadable still wins and gives empty text.
    bytes = ReadFile(cached);
  } else if (auto packaged = StreamingAssets::ReadAllBytes(std::string(kPackageFolder) + kVersionFileName)) {
    bytes = std::move(*packaged);
  }
  return VersionText(bytes);
}

std::string BundleCacheStore::VersionText(const std::vector<std::uint8_t>& bytes) {
  std::string text(bytes.begin(), bytes.end());
  // Drops a UTF-8 byte order mark, which would otherwise become part of the version text. Text
  // shorter than three bytes simply does not match.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  return text;
}

bool BundleCacheStore::SaveVersion(const std::string& text) {
  std::error_code ec;
  // A failure here is not tested, because opening the file then fails and the stream check below
  // reports it.
  fs::create_directories(CachePath(), ec);
  const std::string path = CachePath() + "/" + kVersionFileName;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Closing flushes the buffer, so a late write error such as a full disk shows in the stream
  // state tested next.
  out.close();
  if (!out) {
    LogSystem::GetLogger("AssetManager").LogError("BundleCacheStore::SaveVersion error!can not write " + path);
    return false;
  }
  return true;
}

std::vector<std::uint8_t> BundleCacheStore::LoadFileInfoBytes() {
  std::error_code ec;
  const std::string cached = CachePath() + "/" + kFileInfoFileName;
  if (fs::is_regular_file(cached, ec)) return ReadFile(cached);
  auto packaged = StreamingAssets::ReadAllBytes(std::string(kPackageFolder) + kFileInfoFileName);
  return packaged ? std::move(*packaged) : std::vector<std::uint8_t>{};
}

std::string BundleCacheStore::FindExact(const std::string& name, const std::string& hash, bool& inCache) {
  inCache = false;
  const std::string file = CacheFile(name, hash);
  // A refused name or hash stops here, before it can be used for a package lookup.
  if (file.empty()) return {};
  std::error_code ec;
  if (fs::is_regular_file(file, ec)) {
    inCache = true;
    return file;
  }
  return PackageFile(kPackageFolder + (hash.empty() ? name : name + "-" + hash));
}

// Falls back in steps: the exact file in cache or package, then another version in the cache, then
// another version in the package.
std::string BundleCacheStore::FindAny(const std::string& name, const std::string& hash, bool& inCache) {
  std::string found = FindExact(name, hash, inCache);
  // The name is checked again because FindExact also returns empty for a refused one. A refused
  // hash with a good name still goes on to the other versions.
  if (!found.empty() || !BundlePath::IsSafeName(name)) return found;
  const std::string fileName(BundlePath::FileName(name));
  const fs::path folder = fs::path(CachePath()) / std::string(BundlePath::Folder(name));
  std::error_code ec;
  std::vector<std::string> versions;
  // With the error code given, a missing folder yields an empty range instead of an exception.
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    std::error_code typeError;
    if (entry.is_regular_file(typeError) && BundlePath::IsVersionOf(entry.path().filename().string(), fileName))
      versions.push_back(entry.path().string());
  }
  if (!versions.empty()) {
    // Directory order is arbitrary; the first by name keeps the choice stable.
    inCache = true;
    // This is text order, not age: of two paths differing only at the end, -10 comes before -9.
    return *std::min_element(versions.begin(), versions.end());
  }
  const std::string prefix = kPackageFolder + name + "-";
  for (const std::string& rel : StreamingAssets::FindFilesStartWith(prefix)) {
    // The prefix also matches files in folders: for name ui, it would find ui-old/menu. A slash
    // after the prefix marks such a file.
    if (rel.find('/', prefix.size()) != std::string::npos) continue;
    if (BundlePath::IsVersionOf(std::string(BundlePath::FileName(rel)), fileName)) {
      inCache = false;
      return PackageFile(rel);
    }
  }
  return {};
}

std::string BundleCacheStore::FindPlain(const std::string& name, bool& inCache) { return FindExact(name, "", inCache); }

// True for a packaged copy as well, since only being found counts and inCache is ignored.
bool BundleCacheStore::IsCached(const std::string& name, const std::string& hash) {
  bool inCache = false;
  return !FindExact(name, hash, inCache).empty();
}

engine::AssetBundle* BundleCacheStore::Open(const std::string& name) { return Open(name, "", false); }

engine::AssetBundle* BundleCacheStore::Open(const std::string& name, const std::string& hash, bool any) {
  bool inCache = false;
  const std::string path = any ? FindAny(name, hash, inCache) : FindExact(name, hash, inCache);
  if (path.empty()) return nullptr;
  return engine::AssetBundle::LoadFromFile(path, 0, inCache ? 0 : PackageOffset());
}

std::shared_ptr<engine::AssetBundleCreateRequest> BundleCacheStore::OpenAsync(const std::string& name,
                                                                              std::string* path, bool* inCache) {
  return OpenAsync(name, "", false, path, inCache);
}

std::shared_ptr<engine::AssetBundleCreateRequest> BundleCacheStore::OpenAsync(const std::string& name,
                                                                              const std::string& hash, bool any,
                                                                              std::string* pathOut, bool* inCacheOut) {
  bool inCache = false;
  const std::string path = any ? FindAny(name, hash, inCache) : FindExact(name, hash, inCache);
  // Both outputs are written even when nothing is found: the path is then empty and inCache false.
  if (pathOut) *pathOut = path;
  if (inCacheOut) *inCacheOut = inCache;
  if (path.empty()) return nullptr;
  return engine::AssetBundle::LoadFromFileAsync(path, 0, inCache ? 0 : PackageOffset());
}

std::shared_ptr<DownloadFileWriter> BundleCacheStore::CreateWriter(const std::string& name) {
  const std::string target = CacheFile(name);
  if (target.empty()) return nullptr;
  return std::make_shared<DownloadFileWriter>(name, target, 0, "");
}

std::shared_ptr<DownloadFileWriter> BundleCacheStore::CreateWriter(const std::string& name, std::int64_t size,
                                                                   const std::string& hash, const std::string& md5) {
  // Without a hash the plain writer is made, and size and md5 are not passed on.
  if (hash.empty()) return CreateWriter(name);
  const std::string target = CacheFile(name, hash);
  if (target.empty()) return nullptr;
  return std::make_shared<DownloadFileWriter>(name, target, size, md5);
}

void BundleCacheStore::Delete(const std::string& name) { DeletePath(CacheFile(name)); }

void BundleCacheStore::Delete(const std::string& name, const std::string& hash) { DeletePath(CacheFile(name, hash)); }

void BundleCacheStore::DeletePath(const std::string& path) {
  if (path.empty()) return;
  // Only files inside the cache folder.
  const fs::path rel = fs::path(path).lexically_relative(CachePath());
  // The comparison is purely on the text of the paths. With cache folder /d/c, the path /d/x
  // becomes ../x and is rejected. The folder itself gives a single dot and is stopped by the
  // regular-file test below.
  if (rel.empty() || *rel.begin() == "..") return;
  std::error_code ec;
  if (fs::is_regular_file(path, ec)) fs::remove(path, ec);
}

// Removes the folder itself too; SaveVersion creates it again. Errors are dropped, so some files
// may remain without notice.
void BundleCacheStore::Clear() {
  std::error_code ec;
  fs::remove_all(CachePath(), ec);
}

}  // namespace Kestra
