#pragma once
// The loaded asset bundles: one item per bundle name with its reference count, its dependencies (resolved
// through the manifest and the active variants) and a release timer that unloads the bundle a while after
// its last reference was given back. Main thread only.
//
// Counts: every acquire adds one reference to the item and one to each of its dependencies; every release
// gives one back and never goes below 0. An item whose count reaches 0 starts its release timer, or, while
// its bundle is still loading, starts it when the load ends. A failed item (its own load or a dependency's)
// leaves the dictionary when its count reaches 0, so that a retry makes a new request. An item that left the dictionary while it was
// loading (unloaded at once, or dropped for a missing dependency) has its bundle unloaded when the load
// ends, unless the name was loaded again meanwhile.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "assets/AssetBundleInfo.h"
#include "assets/BundleFileInfo.h"
#include "core/Timer.h"
#include "engine/core/Object.h"

namespace engine {
class AssetBundle;
class AssetBundleManifest;
}  // namespace engine

namespace Kestra {

class AssetBundleManager;
class BundleLoader;
class WaitBundleTask;

class AssetBundleItem {
 public:
  static constexpr float kDefaultUnusedBundleAutoReleaseTime = 30.0f;
  // Seconds (scaled time) from the last release to the unload.
  static float UnusedBundleAutoReleaseTime;
  // Whether unloading a bundle gives back one reference of each dependency.
  static bool ReleaseDependenciesBundle;

  AssetBundleItem(AssetBundleManager* manager, std::string bundleName);
  // A failed item that carries only its error.
  explicit AssetBundleItem(std::string error);
  ~AssetBundleItem();
  AssetBundleItem(const AssetBundleItem&) = delete;
  AssetBundleItem& operator=(const AssetBundleItem&) = delete;

  const std::string& BundleName() const { return m_bundleName; }
  engine::AssetBundle* Bundle() const;
  const std::string& Error() const { return m_error; }
  int RefCount() const { return m_refCount; }
  // Null for an item acquired before its dependencies were known; slots of a synchronous acquire may be null.
  const std::vector<std::shared_ptr<AssetBundleItem>>* Dependencies() const {
    return m_hasDependencies ? &m_dependencies : nullptr;
  }
  bool IsLoading() const { return m_wait != nullptr; }
  bool HasReleaseTimer() const { return m_hasTimer; }

 private:
  friend class AssetBundleManager;
  void CancelTimer();

  std::string m_bundleName;
  engine::Ref<engine::AssetBundle> m_bundle;
  std::string m_error;
  std::shared_ptr<WaitBundleTask> m_wait;
  AssetBundleManager* m_manager = nullptr;
  std::vector<std::shared_ptr<AssetBundleItem>> m_dependencies;
  bool m_hasDependencies = false;
  int m_refCount = 0;
  Timer m_timer;
  bool m_hasTimer = false;
};

class AssetBundleManager {
 public:
  static constexpr int kUnrankedVariant = 2147483646;

  explicit AssetBundleManager(BundleLoader& loader);
  ~AssetBundleManager();
  AssetBundleManager(const AssetBundleManager&) = delete;
  AssetBundleManager& operator=(const AssetBundleManager&) = delete;

  // Preferred variant names, best first.
  std::vector<std::string> ActiveVariants;

  engine::AssetBundleManifest* Manifest() const;
  bool HasManifest() const { return Manifest() != nullptr; }
  void SetManifest(engine::AssetBundleManifest* manifest);

  // Loads the bundle and its dependencies (downloading them when needed); null (logged) on failure.
  std::shared_ptr<AssetBundleItem> AcquireAsync(const std::string& name);
  // Opens the bundle and its dependencies from the cache or the package at once; null when it is not there.
  std::shared_ptr<AssetBundleItem> AcquireSync(const std::string& name);
  // The manifest bundle (no hash) from local storage, or by download; false when it can not start.
  bool StartLocal(const std::string& name);
  bool StartRemote(const std::string& name);

  // The item once it and its dependencies are loaded, a failed item, or null while loading or unknown.
  std::shared_ptr<AssetBundleItem> GetReadyItem(const std::string& name) const;
  // Gives back one reference; false when the bundle is not loaded.
  bool Release(const std::string& name);
  // The same for the reference taken on that item: false once the item left the manager (unloaded, or
  // replaced by a later load of the same name), so an old holder never gives back a new holder's reference.
  bool Release(const std::shared_ptr<AssetBundleItem>& item);
  // Unloads at once; the dependencies' references are not touched.
  bool UnloadImmediate(const std::string& name);
  bool AllLoadsFinished();
  void UnloadAll();
  // Per frame: takes the results of ended loads.
  void FinishLoads();

  AssetBundleInfo GetBundleInfo(const std::string& name);
  std::string GetMd5(const std::string& name) const;
  int GetSize(const std::string& name) const;
  const BundleFileInfo* FileInfo() const { return m_fileInfo.get(); }
  // Installs the file info read from the bytes; empty bytes are ignored. Bytes that do not read leave the
  // current file info as it is and give false, with the reason in *error.
  bool SetFileInfo(std::span<const std::uint8_t> bytes, std::string* error = nullptr);
  void ClearFileInfo() { m_fileInfo.reset(); }

  // Bundles whose names start with a resident prefix stay loaded when their count reaches 0.
  void AddResidentPrefix(const std::string& prefix);
  int Count() const { return static_cast<int>(m_loaded.size()); }
  std::string Details() const;
  // The variant of a "base.variant" name that the active variants prefer.
  std::string RemapVariant(const std::string& name) const;

  std::shared_ptr<AssetBundleItem> Find(const std::string& name) const;
  std::size_t LoadingCount() const { return m_loading.size(); }

 private:
  // The start both acquires share: true, with the bundle's hash, when a load has to begin; false when the
  // item is already there (held then has one more reference on it) or can not be acquired (logged).
  bool BeginAcquire(const std::string& name, const char* caller, std::shared_ptr<AssetBundleItem>& held,
                    std::string& hash);
  // A bundle loaded without a hash (the manifest bundle), started by the loader's function given.
  bool StartWithoutHash(const std::string& name,
                        std::shared_ptr<WaitBundleTask> (BundleLoader::*start)(const std::string&));
  void Insert(const std::shared_ptr<AssetBundleItem>& item);
  void Erase(const std::shared_ptr<AssetBundleItem>& item);
  bool InDictionary(const std::shared_ptr<AssetBundleItem>& item) const;
  void AddRef(const std::shared_ptr<AssetBundleItem>& item);
  void ReleaseItem(const std::shared_ptr<AssetBundleItem>& item);
  // An item in the dictionary whose count reached 0: a failed one (itself or a dependency) leaves at
  // once, a loaded one starts its release timer unless it is resident.
  void Unused(const std::shared_ptr<AssetBundleItem>& item);
  static bool Failed(const AssetBundleItem& item);
  // Gives back the references the item took on its dependencies and forgets them.
  void ReleaseDependencies(AssetBundleItem& item);
  void StartTimer(const std::shared_ptr<AssetBundleItem>& item);
  void OnTimer(const std::shared_ptr<AssetBundleItem>& item);
  bool IsResident(const std::string& name) const;
  // Takes an ended load's result; false while it still runs.
  bool TakeResult(const std::shared_ptr<AssetBundleItem>& item);
  void AfterLoad(const std::shared_ptr<AssetBundleItem>& item);
  void Visit(const std::string& name, std::set<std::string>& seen, AssetBundleInfo& info);

  BundleLoader& m_loader;
  engine::Ref<engine::AssetBundleManifest> m_manifest;
  std::vector<std::shared_ptr<AssetBundleItem>> m_loading;
  // The dictionary in insertion order: sequence -> item, and name -> sequence.
  std::map<std::uint64_t, std::shared_ptr<AssetBundleItem>> m_order;
  std::unordered_map<std::string, std::uint64_t> m_loaded;
  std::uint64_t m_nextSeq = 0;
  std::set<std::string> m_residentPrefixes;
  std::unique_ptr<BundleFileInfo> m_fileInfo;
};

}  // namespace Kestra
