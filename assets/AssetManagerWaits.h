#pragma once
// The wait objects of the asset manager. A frame routine co_awaits them (keepWaiting is true while the work
// runs); the asynchronous ones are also stepped once a frame by the manager's tick (Update returns true while
// it must be called again). All main-thread only.
#include <deque>
#include <memory>
#include <set>
#include <string>

#include "assets/WaitUpdateAssetBundle.h"
#include "engine/assets/AssetBundle.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/scene/SceneManager.h"

namespace engine {
struct TypeInfo;
}

namespace Kestra {

class AssetBundleItem;
class AssetBundleManager;
class BundleCacheStore;

// The warning of a load that found its bundle but not the asset in it (of that type, when one is given).
void WarnAssetNotInBundle(const std::string& bundleName, const std::string& assetName, const engine::TypeInfo* type);

class WaitLoadAsset : public engine::CustomYieldInstruction {
 public:
  // Empty on success (and while the work runs).
  const std::string& Error() const { return m_error; }
  void SetError(std::string error) { m_error = std::move(error); }
  bool HasError() const { return !m_error.empty(); }
  // The per-frame step; true while it must be called again.
  virtual bool Update() = 0;

 protected:
  std::string m_error;
};

class WaitLoadObject : public WaitLoadAsset {
 public:
  // The loaded object, or null (still loading or failed).
  virtual engine::Object* GetObject() = 0;
  template <class T>
  T* GetObject() {
    return dynamic_cast<T*>(GetObject());
  }
};

class WaitLoadObjectFromBundle : public WaitLoadObject {
 public:
  WaitLoadObjectFromBundle(std::string bundleName, std::string assetName, const engine::TypeInfo* type,
                           AssetBundleManager* manager);
  // A wait that is over at once with this error.
  static std::shared_ptr<WaitLoadObjectFromBundle> Failed(std::string bundleName, std::string assetName,
                                                          std::string error);

  bool Update() override;
  bool keepWaiting() override;
  engine::Object* GetObject() override;

  const std::string& BundleName() const { return m_bundleName; }
  const std::string& AssetName() const { return m_assetName; }
  const engine::TypeInfo* AssetType() const { return m_type; }

 protected:
  // Gives back the bundle reference taken by the acquire, once.
  void ReleaseBundle();

  std::string m_bundleName;
  std::string m_assetName;
  const engine::TypeInfo* m_type = nullptr;
  AssetBundleManager* m_manager = nullptr;
  // The bundle item the starting call acquired; the wait follows and releases that item only.
  std::weak_ptr<AssetBundleItem> m_item;
  std::shared_ptr<engine::AssetBundleRequest> m_request;
  bool m_released = false;
};

// Installs the manifest (null: none). The one it replaces is unloaded: the manifest bundle was unloaded when
// it was installed, so nothing else would ever free it, and a restart would keep one more each time.
void InstallManifest(AssetBundleManager& manager, engine::AssetBundleManifest* manifest);

// Loads the manifest asset of the manifest bundle, installs it and unloads the manifest bundle.
class WaitLoadManifest : public WaitLoadObjectFromBundle {
 public:
  WaitLoadManifest(std::string bundleName, AssetBundleManager* manager);
  bool keepWaiting() override;

 private:
  bool m_installed = false;
};

class WaitLoadLevel : public WaitLoadAsset, public std::enable_shared_from_this<WaitLoadLevel> {
 public:
  WaitLoadLevel(std::string levelName, std::string assetbundleName, engine::LoadSceneMode loadMode)
      : levelName(std::move(levelName)), assetbundleName(std::move(assetbundleName)), loadMode(loadMode) {}

  std::string levelName;
  std::string assetbundleName;
  engine::LoadSceneMode loadMode;

  // Class-wide turn keeping: single-mode loads run one after the other; additive loads wait for them.
  static std::deque<std::weak_ptr<WaitLoadLevel>>& SingleQueue();
  static std::set<const WaitLoadLevel*>& AdditiveSet();
  static void ClearTurns();
  // A single-mode load cancels the additive ones still running and queues itself.
  static void Enter(const std::shared_ptr<WaitLoadLevel>& wait);

 protected:
  bool InQueue() const;
  bool IsQueueHead() const;
  void LeaveTurns();
};

class WaitLoadLevelFromBundle : public WaitLoadLevel {
 public:
  WaitLoadLevelFromBundle(std::string levelName, std::string bundleName, engine::LoadSceneMode mode, bool syncLoad,
                          AssetBundleManager* manager);
  static std::shared_ptr<WaitLoadLevelFromBundle> Failed(std::string levelName, std::string bundleName,
                                                         engine::LoadSceneMode mode, std::string error);

  bool Update() override;
  bool keepWaiting() override;

  bool SyncLoad() const { return m_syncLoad; }

 private:
  enum class Turn { Go, Wait, Fail };
  Turn AskTurn();
  void ReleaseBundle();
  // The wait is over: it leaves the turn keeping and gives back its bundle.
  void Finish();

  AssetBundleManager* m_manager = nullptr;
  std::weak_ptr<AssetBundleItem> m_item;
  bool m_syncLoad = false;
  std::shared_ptr<engine::SceneLoadOperation> m_operation;
  int m_syncCounter = 0;
  int m_syncFrame = 0;
  bool m_started = false;
  bool m_finished = false;
  bool m_released = false;
};

// Waits for the update of the file-info bundle, then installs the file info from the cache.
class WaitLoadBundleFileInfo : public engine::CustomYieldInstruction {
 public:
  WaitLoadBundleFileInfo(std::shared_ptr<WaitUpdateAssetBundle> update, AssetBundleManager* manager,
                         BundleCacheStore* cache);
  bool keepWaiting() override;
  const std::string& Error() const { return m_error; }

 private:
  std::shared_ptr<WaitUpdateAssetBundle> m_update;
  AssetBundleManager* m_manager;
  BundleCacheStore* m_cache;
  std::string m_error;
  bool m_done = false;
};

// Waits until no bundle is loading, then unloads every bundle.
class WaitAssetManagerDispose : public engine::CustomYieldInstruction {
 public:
  explicit WaitAssetManagerDispose(AssetBundleManager* manager) : m_manager(manager) {}
  bool keepWaiting() override;

 private:
  AssetBundleManager* m_manager;
  bool m_done = false;
};

}  // namespace Kestra
