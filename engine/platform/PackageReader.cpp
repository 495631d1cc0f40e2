/*
 * Opens files below a root folder and hands them out as streams that give at most maxChunk bytes a
 * call. Current chooses the reader, open checks the path and measures the file, and the stream
 * then counts its position against that size.
 */
#include "engine/platform/PackageReader.h"

#include <filesystem>
#include <sstream>

#include "engine/core/Application.h"

namespace engine {

PackageStream::PackageStream(std::ifstream in, int64_t size, int maxChunk)
    : in_(std::move(in)), size_(size), maxChunk_(maxChunk) {}

// With 100000 bytes left and a chunk of 65536, skip(100000) returns 65536 and a second call 34464,
// so callers must loop.
int64_t PackageStream::skip(int64_t n) {
  if (closed_ || n <= 0) return 0;
  int64_t k = std::min(n, available());
  if (maxChunk_ > 0) k = std::min<int64_t>(k, maxChunk_);
  pos_ += k;
  in_.seekg(pos_);
  return k;
}

int PackageStream::read(uint8_t* buf, int len) {
  if (closed_ || !in_ || len < 0) return -1;
  int64_t k = std::min<int64_t>(len, available());
  if (maxChunk_ > 0) k = std::min<int64_t>(k, maxChunk_);
  if (k == 0) return 0;
  in_.read(reinterpret_cast<char*>(buf), static_cast<std::streamsize>(k));
  // The position advances by what really arrived, so available() stays right after a short read.
  int64_t got = in_.gcount();
  pos_ += got;
  if (got == 0) return -1;
  return static_cast<int>(got);
}

void PackageStream::close() {
  closed_ = true;
  in_.close();
}

namespace {
std::shared_ptr<PackageReader> g_override;
std::unique_ptr<PackageReader> g_default;

// Compares whole parts between slashes: "a..b" passes, "a/../b" does not.
bool SafePackagePath(const std::string& p) {
  if (p.empty() || p.front() == '/') return false;
  std::stringstream ss(p);
  std::string part;
  while (std::getline(ss, part, '/'))
    if (part == "..") return false;
  return true;
}
}  // namespace

PackageReader::PackageReader(std::string root, int maxChunk) : root_(std::move(root)), maxChunk_(maxChunk) {}

// The pointer is borrowed. A changed root replaces the default reader and ends the life of the one
// returned before.
PackageReader* PackageReader::Current() {
  if (g_override) return g_override.get();
  const std::string& root = Application::streamingAssetsPath();
  if (root.empty()) return nullptr;
  if (!g_default || g_default->root() != root) g_default = std::make_unique<PackageReader>(root);
  return g_default.get();
}

void PackageReader::SetCurrent(std::shared_ptr<PackageReader> reader) { g_override = std::move(reader); }

std::unique_ptr<PackageStream> PackageReader::open(const std::string& path) const {
  // The package holds only what was put into it: a path that climbs out of it names nothing.
  if (!SafePackagePath(path)) return nullptr;
  std::filesystem::path full = std::filesystem::path(root_) / path;
  // The error code makes file system failures come back as null instead of exceptions.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(full, ec)) return nullptr;
  auto size = std::filesystem::file_size(full, ec);
  if (ec) return nullptr;
  std::ifstream in(full, std::ios::binary);
  if (!in) return nullptr;
  return std::make_unique<PackageStream>(std::move(in), static_cast<int64_t>(size), maxChunk_);
}

std::string AndroidEnvironment::GetExternalStorageDirectory() { return Application::opts().externalStorageDirectory; }

}  // namespace engine
