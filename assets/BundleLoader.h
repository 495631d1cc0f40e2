#pragma once
// Decides for each bundle request whether it opens from the cache folder, from the package, or is
// downloaded first, and steps the running tasks once a frame (main thread). Tasks still waiting in the
// download queue are not stepped: the queue hands them over when it starts them.
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "assets/BundleDownloadQueue.h"
#include "assets/BundleDownloadTask.h"
#include "assets/WaitBundleTask.h"
#include "assets/WaitUpdateAssetBundle.h"

namespace engine {
class AssetBundle;
}

namespace Kestra {

class BundleCacheStore;
class BundleFileInfo;

class BundleLoader {
 public:
  static constexpr const char* kInvalidHashError = "Bundle hash is invalid";
  static constexpr const char* kInvalidNameError = "Bundle name is invalid";

  BundleLoader(BundleCacheStore& cache, BundleDownloadQueue& queue);
  ~BundleLoader();
  BundleLoader(const BundleLoader&) = delete;
  BundleLoader& operator=(const BundleLoader&) = delete;

  // Accept any local version of a bundle instead of the recorded hash.
  bool IgnoreHashCheck = false;
  // Not 0: loads of bundles that are not local fail instead of downloading.
  int AuditType = 0;
  // Where downloads take the expected size and md5 of a bundle.
  void SetFileInfoSource(std::function<const BundleFileInfo*()> source) { m_fileInfo = std::move(source); }

  // Opens the plain name from cache or package; null when there is no such file.
  std::shared_ptr<WaitBundleTask> LoadAsync(const std::string& name);
  // Opens that version from cache or package (any local version with IgnoreHashCheck); null when none.
  std::shared_ptr<WaitBundleTask> LoadAsync(const std::string& name, const std::string& hash);
  // Opens a local version, else downloads it first (joining a running task of the same version). Null
  // when the audit type forbids the download or the name or hash is refused.
  std::shared_ptr<WaitBundleTask> LoadOrDownload(const std::string& name, const std::string& hash);
  // Downloads the plain name (the remote manifest) and opens it.
  std::shared_ptr<WaitBundleTask> Download(const std::string& name);
  // Brings that version into the cache without opening it.
  std::shared_ptr<WaitUpdateAssetBundle> Update(const std::string& name, const std::string& hash);
  // Downloads the plain name into the cache (the file-info bundle), with no local test.
  std::shared_ptr<WaitUpdateAssetBundle> Update(const std::string& name);

  engine::AssetBundle* LoadSync(const std::string& name, const std::string& hash);
  engine::AssetBundle* LoadSync(const std::string& name);

  bool IsLocal(const std::string& name, const std::string& hash);
  bool IsDownloading(const std::string& name, const std::string& hash) const;

  void Step();
  // Tasks still queued or downloading finish into the cache but are not opened.
  void MarkAllDownloadOnly();

  std::size_t TaskCount() const { return m_tasks.size(); }
  // Tasks that the per-frame step looks at (opening, or downloading).
  std::size_t SteppedCount() const { return m_stepped.size(); }
  BundleCacheStore& Cache() { return m_cache; }
  BundleDownloadQueue& Queue() { return m_queue; }

 private:
  std::shared_ptr<BundleDownloadTask> FindTask(const std::string& name, const std::string& hash) const;
  std::shared_ptr<BundleDownloadTask> FindTask(const std::string& name) const;
  std::shared_ptr<BundleDownloadTask> FindTask(const std::string& name, const std::string* hash) const;
  std::shared_ptr<BundleDownloadTask> StartDownload(const std::string& name, const std::string& hash, bool downloadOnly);
  std::shared_ptr<WaitBundleTask> Open(const std::string& name, const std::string& hash, bool any);
  void Add(const std::shared_ptr<BundleDownloadTask>& task);
  void Forget(BundleDownloadTask* task);

  BundleCacheStore& m_cache;
  BundleDownloadQueue& m_queue;
  std::function<const BundleFileInfo*()> m_fileInfo;
  // Every task by its start number (start order), the start numbers by bundle name, and the tasks that
  // can make progress.
  std::map<std::uint64_t, std::shared_ptr<BundleDownloadTask>> m_tasks;
  std::unordered_map<const BundleDownloadTask*, std::uint64_t> m_numbers;
  std::unordered_multimap<std::string, std::uint64_t> m_byName;
  std::list<std::shared_ptr<BundleDownloadTask>> m_stepped;
  std::uint64_t m_nextNumber = 0;
};

}  // namespace Kestra
