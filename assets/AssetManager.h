#pragma once
// The entry point of the asset framework: every asset, scene and bundle update the game asks for passes
// here. It owns one each of the cache store, the download queue, the loader and the bundle manager, the
// pending wait objects and a CustomYieldActionHandler for the callback forms. Its state is made on first
// use; the per-frame tick runs on the scheduler's frame event. Main thread only.
//
// Every asynchronous operation has a yield form (returns the wait object) and a callback form (records the
// wait with the handler, which calls update every frame while it waits and complete once when it stops).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assets/AssetBundleInfo.h"
#include "assets/AssetID.h"
#include "assets/AssetManagerWaits.h"
#include "assets/BundleDownloadTask.h"
#include "engine/scene/SceneManager.h"

namespace engine {
class AssetBundle;
class AssetBundleManifest;
class Object;
struct TypeInfo;
}  // namespace engine

namespace Kestra {

class AssetBundleManager;
class BundleCacheStore;
class BundleDownloadQueue;
class BundleLoader;
class CustomYieldActionHandler;

class AssetManager {
 public:
  static constexpr const char* kLoggerName = "AssetManager";
  static constexpr const char* kManifestAssetName = "AssetBundleManifest";
  static constexpr const char* kFileInfoBundleName = "file_info.txt";
  static constexpr const char* kCanNotLoadManifest = "Can not load local manifest: {0}";
  static constexpr const char* kLoadBundleFailed = "Load asset bundle {0}:{1} failed.";
  static constexpr const char* kLoadLevelFailed = "Load Level {0}:{1} failed.";
  static constexpr const char* kSingleLevelChanged = "Single level changed \"{0}\" in \"{1}\"";
  static constexpr const char* kLevelNotInQueue = "Level wait not in queue \"{0}\" in \"{1}\"";
  static constexpr const char* kFileInfoEmpty = "Load from cache error!File info data is empty!";

  using UpdateDelegate = std::function<void(float progress, int downloadSpeed, int bytesDownloaded, int contentLength)>;
  using CompleteDelegate = std::function<void(const std::string& error)>;
  using ObjectDelegate = std::function<void(engine::Object* obj, const std::string& error)>;

  // ---- Settings ----
  static const std::string& DownloadingURL();
  // A trailing "/" is cut off; empty means no downloads.
  static void SetDownloadingURL(const std::string& url);
  static void SetDefualtUrlVariant(const std::string& variant);
  static int DownloadWorkerCount();
  static void SetDownloadWorkerCount(int count);
  static bool IgnoreHashCheck();
  static void SetIgnoreHashCheck(bool ignore);
  static float UnusedBundleAutoReleaseTime();
  static void SetUnusedBundleAutoReleaseTime(float seconds);
  static bool ReleaseDependenciesBundle();
  static void SetReleaseDependenciesBundle(bool release);
  static const std::vector<std::string>& ActiveVariants();
  static void SetActiveVariants(std::vector<std::string> variants);
  // Not 0: loads of bundles that are not local fail instead of downloading.
  static void SetAuditType(int auditType);
  static engine::AssetBundleManifest* Manifest();
  static bool HasManifest();
  static const std::string& CachePath();
  static int ABCount();
  static std::string GetABItemDetails();
  static DownloadEvent& DownloadStartEvent();
  static DownloadEvent& DownloadFinishEvent();

  // ---- Manifest and file info ----
  // Null (logged) when the manifest bundle can not be started.
  static std::shared_ptr<WaitLoadManifest> LoadLocalManifest(const std::string& name);
  static std::shared_ptr<WaitLoadManifest> LoadRemoteManifest(const std::string& name);
  static void LoadRemoteManifest(const std::string& name, CompleteDelegate complete);
  static std::shared_ptr<WaitLoadBundleFileInfo> LoadBundleFileInfo();
  static void LoadBundleFileInfo(CompleteDelegate complete);
  // Reads the file info from the cache folder, else the package, and installs it when there is one.
  // "" when the file info was installed (or there is none); else why it does not read.
  static std::string LoadLocalBundleFileInfo();

  // ---- Updates ----
  // The version the file info records.
  static std::shared_ptr<WaitUpdateAssetBundle> UpdateBundle(const std::string& bundleName);
  static std::shared_ptr<WaitUpdateAssetBundle> UpdateBundle(const std::string& bundleName, const std::string& hash);
  static void UpdateBundle(const std::string& bundleName, UpdateDelegate update, CompleteDelegate complete);
  static void UpdateBundle(const std::string& bundleName, const std::string& hash, UpdateDelegate update,
                           CompleteDelegate complete);

  // ---- Assets and scenes ----
  // type null: any type.
  static std::shared_ptr<WaitLoadObject> LoadObject(const AssetID& id, const engine::TypeInfo* type = nullptr);
  static std::shared_ptr<WaitLoadObject> LoadObject(const std::string& bundleName, const std::string& assetName,
                                                    const engine::TypeInfo* type = nullptr);
  static void LoadObject(const AssetID& id, const engine::TypeInfo* type, ObjectDelegate complete);
  static void LoadObject(const std::string& bundleName, const std::string& assetName, const engine::TypeInfo* type,
                         ObjectDelegate complete);
  static std::shared_ptr<WaitLoadLevel> LoadLevel(const AssetID& id, engine::LoadSceneMode mode, bool syncLoad);
  static std::shared_ptr<WaitLoadLevel> LoadLevel(const std::string& bundleName, const std::string& sceneName,
                                                  engine::LoadSceneMode mode, bool syncLoad);
  static void LoadLevel(const AssetID& id, engine::LoadSceneMode mode, bool syncLoad, CompleteDelegate complete);
  static void LoadLevel(const std::string& bundleName, const std::string& sceneName, engine::LoadSceneMode mode,
                        bool syncLoad, CompleteDelegate complete);

  // ---- Synchronous and plain operations ----
  static bool IsVersionCached(const std::string& bundleName);
  static bool IsVersionCached(const std::string& bundleName, const std::string& hash);
  // The reference taken stays taken.
  static engine::AssetBundle* LoadBundleSync(const std::string& bundleName);
  static engine::Object* LoadObjectSync(const std::string& bundleName, const std::string& assetName,
                                        const engine::TypeInfo* type = nullptr);
  static AssetBundleInfo GetBundleInfo(const std::string& bundleName);
  static int GetBundleSize(const std::string& bundleName);
  static std::string GetBundleMd5(const std::string& bundleName);
  static bool UnloadAsseBundle(const std::string& bundleName);
  static bool UnloadAsseBundleImmediate(const std::string& bundleName);
  static void AddResidentBundlePrefix(const std::string& prefix);
  static void ClearCache();
  static std::string LoadVersion();
  static void SaveVersion(const std::string& text);
  static std::string CalculateVersion();
  // Ends the pending loads and unloads every bundle once none is loading.
  static std::shared_ptr<WaitAssetManagerDispose> Dispose();

  // ---- Parts, for the services built on the manager ----
  static AssetBundleManager& BundleManager();
  static BundleLoader& Loader();
  static BundleCacheStore& CacheStore();
  static BundleDownloadQueue& DownloadQueue();
  static CustomYieldActionHandler& Handler();
  static std::size_t PendingCount();
  // Appends a wait to the pending list stepped by the tick.
  static void AddPending(std::shared_ptr<WaitLoadAsset> wait);
  // The per-frame tick (normally run by the scheduler's frame event).
  static void Tick();
  // Unloads everything and drops the state (settings included); the next use makes it anew. For a second
  // engine in one process, whose persistent folder may differ (tests).
  static void Reset();
};

}  // namespace Kestra
