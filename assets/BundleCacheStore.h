#pragma once
// Where bundles live on the device. Downloads go to the persistent folder's "AssetCache": a bundle without
// hash is the file named after the bundle, a version is that name, "-" and the hash (names may hold "/"
// and so sub-folders). The package ships the same names under "AssetBundle/" in streaming assets. The
// version text and the bundle file info sit next to the bundles. Names that would leave either folder are
// refused: lookups find nothing and nothing is written.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class AssetBundle;
class AssetBundleCreateRequest;
}  // namespace engine

namespace Kestra {

class DownloadFileWriter;

class BundleCacheStore {
 public:
  static constexpr const char* kCacheFolderName = "AssetCache";
  static constexpr const char* kPackageFolder = "AssetBundle/";
  static constexpr const char* kVersionFileName = "version.txt";
  static constexpr const char* kFileInfoFileName = "file_info.txt";

  // Starts the download writer thread.
  BundleCacheStore();

  // The persistent folder joined with "AssetCache", computed on first use.
  const std::string& CachePath();

  // The cached "version.txt", else the package's; "" when neither exists.
  std::string LoadVersion();
  // The text of a version file's bytes (a leading UTF-8 byte-order mark dropped).
  static std::string VersionText(const std::vector<std::uint8_t>& bytes);
  // Writes "version.txt" into the cache folder, creating the folder; false (logged) on a file error.
  bool SaveVersion(const std::string& text);
  // The cached "file_info.txt", else the package's; empty when neither exists.
  std::vector<std::uint8_t> LoadFileInfoBytes();

  // The cache file of name and hash, else the package's "AssetBundle/<name>-<hash>"; "" when neither exists.
  std::string FindExact(const std::string& name, const std::string& hash, bool& inCache);
  // FindExact, else any cached version of the bundle, else any packaged version; "" when there is none.
  std::string FindAny(const std::string& name, const std::string& hash, bool& inCache);
  // The cache file of the plain name, else the package's.
  std::string FindPlain(const std::string& name, bool& inCache);
  bool IsCached(const std::string& name, const std::string& hash);

  // The engine opens the file found as above (FindAny when any is set); null when there is none. A cache
  // file opens at offset 0, a package file at the package's byte offset. path and inCache tell which
  // file was taken.
  engine::AssetBundle* Open(const std::string& name);
  engine::AssetBundle* Open(const std::string& name, const std::string& hash, bool any);
  std::shared_ptr<engine::AssetBundleCreateRequest> OpenAsync(const std::string& name, std::string* path = nullptr,
                                                              bool* inCache = nullptr);
  std::shared_ptr<engine::AssetBundleCreateRequest> OpenAsync(const std::string& name, const std::string& hash,
                                                              bool any, std::string* path = nullptr,
                                                              bool* inCache = nullptr);

  // A writer for the plain name (no size or md5 check), or for the version name with the expected size and
  // md5 from the file info (0 and "" skip the check). Null (logged) for a name or hash that is refused.
  std::shared_ptr<DownloadFileWriter> CreateWriter(const std::string& name);
  std::shared_ptr<DownloadFileWriter> CreateWriter(const std::string& name, std::int64_t size, const std::string& hash,
                                                   const std::string& md5 = "");

  void Delete(const std::string& name);
  void Delete(const std::string& name, const std::string& hash);
  // Deletes a file of the cache folder given by its full path (a broken download).
  void DeletePath(const std::string& path);
  // Deletes the cache folder with everything in it.
  void Clear();

  // The cache file for name (and hash); "" when the name or hash is refused.
  std::string CacheFile(const std::string& name);
  std::string CacheFile(const std::string& name, const std::string& hash);

 private:
  std::string m_cachePath;
};

}  // namespace Kestra
