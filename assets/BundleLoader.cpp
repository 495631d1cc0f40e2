#include "assets/BundleLoader.h"

#include "assets/BundleCacheStore.h"
#include "assets/BundleFileInfo.h"
#include "assets/BundlePath.h"
#include "core/Logging.h"
#include "engine/assets/AssetBundle.h"

namespace Kestra {
namespace {

// The error for a name or hash that must not become a file name, or "".
std::string CheckNames(const std::string& name, const std::string& hash) {
  if (!BundlePath::IsSafeName(name)) return BundleLoader::kInvalidNameError;
  if (!hash.empty() && !BundlePath::IsSafeHash(hash)) return BundleLoader::kInvalidHashError;
  return {};
}

bool Refused(const std::string& name, const std::string& hash) {
  const std::string error = CheckNames(name, hash);
  if (error.empty()) return false;
  LogSystem::GetLogger("AssetManager").LogError("BundleLoader error!" + error + ": name=" + name + " hash=" + hash);
  return true;
}

}  // namespace

BundleLoader::BundleLoader(BundleCacheStore& cache, BundleDownloadQueue& queue) : m_cache(cache), m_queue(queue) {
  m_queue.SetStartHook([this](const std::shared_ptr<BundleDownloadTask>& task) {
    if (m_numbers.contains(task.get())) m_stepped.push_back(task);
  });
}

BundleLoader::~BundleLoader() { m_queue.SetStartHook(nullptr); }

void BundleLoader::Add(const std::shared_ptr<BundleDownloadTask>& task) {
  const std::uint64_t number = m_nextNumber++;
  m_tasks.emplace(number, task);
  m_numbers.emplace(task.get(), number);
  m_byName.emplace(task->BundleName(), number);
}

void BundleLoader::Forget(BundleDownloadTask* task) {
  auto it = m_numbers.find(task);
  if (it == m_numbers.end()) return;
  const std::uint64_t number = it->second;
  m_numbers.erase(it);
  auto [first, last] = m_byName.equal_range(task->BundleName());
  for (auto n = first; n != last; ++n) {
    if (n->second == number) {
      m_byName.erase(n);
      break;
    }
  }
  m_tasks.erase(number);
}

std::shared_ptr<BundleDownloadTask> BundleLoader::FindTask(const std::string& name, const std::string* hash) const {
  // The earliest started task of that name (and hash, when one is given).
  std::shared_ptr<BundleDownloadTask> found;
  std::uint64_t foundNumber = 0;
  auto [first, last] = m_byName.equal_range(name);
  for (auto it = first; it != last; ++it) {
    if (found && it->second > foundNumber) continue;
    const auto& task = m_tasks.at(it->second);
    if (hash && task->Hash() != *hash) continue;
    found = task;
    foundNumber = it->second;
  }
  return found;
}

std::shared_ptr<BundleDownloadTask> BundleLoader::FindTask(const std::string& name, const std::string& hash) const {
  return FindTask(name, &hash);
}

std::shared_ptr<BundleDownloadTask> BundleLoader::FindTask(const std::string& name) const {
  return FindTask(name, nullptr);
}

std::shared_ptr<BundleDownloadTask> BundleLoader::StartDownload(const std::string& name, const std::string& hash,
                                                                bool downloadOnly) {
  std::int64_t size = 0;
  std::string md5;
  if (!hash.empty() && m_fileInfo) {
    if (const BundleFileInfo* info = m_fileInfo()) {
      size = info->GetSize(name);
      md5 = info->GetMd5(name);
    }
  }
  auto task = std::make_shared<BundleDownloadTask>(m_cache, name, hash, downloadOnly, size, std::move(md5));
  Add(task);
  m_queue.Add(task);
  return task;
}

std::shared_ptr<WaitBundleTask> BundleLoader::Open(const std::string& name, const std::string& hash, bool any) {
  if (Refused(name, hash)) return nullptr;
  std::string path;
  bool inCache = false;
  auto load = hash.empty() && !any ? m_cache.OpenAsync(name, &path, &inCache)
                                   : m_cache.OpenAsync(name, hash, any, &path, &inCache);
  if (!load) return nullptr;
  auto task = std::make_shared<BundleDownloadTask>(m_cache, name, hash, std::move(load), std::move(path), inCache);
  Add(task);
  m_stepped.push_back(task);
  return std::make_shared<WaitBundleTask>(task);
}

std::shared_ptr<WaitBundleTask> BundleLoader::LoadAsync(const std::string& name) { return Open(name, "", false); }

std::shared_ptr<WaitBundleTask> BundleLoader::LoadAsync(const std::string& name, const std::string& hash) {
  return Open(name, hash, IgnoreHashCheck);
}

std::shared_ptr<WaitBundleTask> BundleLoader::LoadOrDownload(const std::string& name, const std::string& hash) {
  if (Refused(name, hash)) return nullptr;
  if (IgnoreHashCheck || m_cache.IsCached(name, hash)) return LoadAsync(name, hash);
  if (AuditType != 0) return nullptr;
  if (auto task = FindTask(name, hash)) {
    task->SetDownloadOnly(false);
    return std::make_shared<WaitBundleTask>(task);
  }
  return std::make_shared<WaitBundleTask>(StartDownload(name, hash, false));
}

std::shared_ptr<WaitBundleTask> BundleLoader::Download(const std::string& name) {
  if (Refused(name, "")) return nullptr;
  if (auto task = FindTask(name)) {
    task->SetDownloadOnly(false);
    return std::make_shared<WaitBundleTask>(task);
  }
  return std::make_shared<WaitBundleTask>(StartDownload(name, "", false));
}

std::shared_ptr<WaitUpdateAssetBundle> BundleLoader::Update(const std::string& name, const std::string& hash) {
  if (hash.empty()) return std::make_shared<WaitUpdateAssetBundle>(kInvalidHashError);
  if (const std::string error = CheckNames(name, hash); !error.empty()) {
    Refused(name, hash);
    return std::make_shared<WaitUpdateAssetBundle>(error);
  }
  if (m_cache.IsCached(name, hash)) return std::make_shared<WaitUpdateAssetBundle>(std::string());
  if (auto task = FindTask(name, hash)) return std::make_shared<WaitUpdateAssetBundle>(task);
  return std::make_shared<WaitUpdateAssetBundle>(StartDownload(name, hash, true));
}

std::shared_ptr<WaitUpdateAssetBundle> BundleLoader::Update(const std::string& name) {
  if (Refused(name, "")) return std::make_shared<WaitUpdateAssetBundle>(kInvalidNameError);
  if (auto task = FindTask(name)) return std::make_shared<WaitUpdateAssetBundle>(task);
  return std::make_shared<WaitUpdateAssetBundle>(StartDownload(name, "", true));
}

engine::AssetBundle* BundleLoader::LoadSync(const std::string& name, const std::string& hash) {
  if (Refused(name, hash)) return nullptr;
  return m_cache.Open(name, hash, IgnoreHashCheck);
}

engine::AssetBundle* BundleLoader::LoadSync(const std::string& name) {
  if (Refused(name, "")) return nullptr;
  return m_cache.Open(name);
}

bool BundleLoader::IsLocal(const std::string& name, const std::string& hash) {
  if (!CheckNames(name, hash).empty()) return false;
  return m_cache.IsCached(name, hash);
}

bool BundleLoader::IsDownloading(const std::string& name, const std::string& hash) const {
  const auto task = FindTask(name, hash);
  return task && task->InQueue();
}

void BundleLoader::Step() {
  // A task that ends here may start a waiting one, which joins the end of the list and is stepped too.
  for (auto it = m_stepped.begin(); it != m_stepped.end();) {
    // Held, so a task that a callback drops from elsewhere finishes its step.
    const std::shared_ptr<BundleDownloadTask> task = *it;
    if (task->Step()) {
      ++it;
    } else {
      it = m_stepped.erase(it);
      Forget(task.get());
    }
  }
}

void BundleLoader::MarkAllDownloadOnly() {
  for (const auto& [number, task] : m_tasks)
    if (task->InQueue()) task->SetDownloadOnly(true);
}

}  // namespace Kestra
