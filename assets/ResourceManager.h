#pragma once
// The game-side resource service: resource paths to asset identities, throttled asynchronous loads (normal
// loads, and low-priority free loads that run only while no normal load does), scene loads from their
// bundles, and the resident bundles held for the whole run. A component of the game scene, kept across
// scene loads.
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "assets/AssetID.h"
#include "assets/AssetManagerWaits.h"
#include "core/Singleton.h"
#include "engine/core/Routine.h"
#include "engine/scene/SceneManager.h"

namespace engine {
class AssetBundle;
class Object;
}  // namespace engine

namespace Velk {

class ResourceManager : public GameSingleton<ResourceManager> {
 public:
  using ObjectCallback = std::function<void(engine::Object*)>;
  // Gets the scene load's error text, "" when the scene loaded.
  using LevelCallback = std::function<void(const std::string& error)>;

  static constexpr const char* kLoggerName = "ResourceManager";
  static constexpr int kDefaultNormalLoadMaxCount = 6;
  static constexpr int kDefaultFreeLoadMaxCount = 3;
  static constexpr float kDefaultLoadCancelTimeOut = 60.0f;
  static constexpr const char* kLevelBundleFormat = "levels/{0}";

  // A load that gave up its queue slot and still runs; its callback comes when it really ends.
  struct WaitLoadTimeOutObject {
    ResourceManager* parent = nullptr;
    std::shared_ptr<Kestra::WaitLoadObject> request;
    ObjectCallback callBack;
    // False once the load ended (and the callback ran).
    bool checkLoading();
  };

  std::vector<std::string> residentBundleNames;
  std::vector<engine::Ref<engine::AssetBundle>> residentBundles;
  // 0 means no limit.
  int normalLoadMaxCount = kDefaultNormalLoadMaxCount;
  int freeLoadMaxCount = kDefaultFreeLoadMaxCount;
  // Seconds after which a load frees its queue slot; 0 means never.
  float loadCancelTimeOut = kDefaultLoadCancelTimeOut;
  int m_NormalLoadingCount = 0;
  int m_FreeLoadingCount = 0;
  std::list<WaitLoadTimeOutObject> timoutWaitLoad;

  // Loads the resident bundles (their references are kept for the run), then calls func.
  void initialize(std::function<void()> func);
  // Loads "levels/<scene lower-cased>" and the scene in it on the scheduler; loadCom runs when it ended,
  // failed or not, and gets the error (a failure is also logged).
  static void LoadLevel(const std::string& sceneName, LevelCallback loadCom, engine::LoadSceneMode mode,
                        bool syncLoad);
  // Queued asynchronous loads; getObj gets the asset or null (before the call returns when the asset
  // manager refuses the load at once).
  void LoadObject(const std::string& path, ObjectCallback getObj, bool freeLoad);
  void LoadObject(const Kestra::AssetID& assId, ObjectCallback getObj, bool freeLoad);
  engine::Object* LoadObjectSync(const std::string& path);
  engine::Object* LoadObjectSync(const std::string& bundleName, const std::string& assetName);
  engine::Object* LoadObjectSync(const Kestra::AssetID& assId);

  // Bundle: the path lower-cased; asset: the file name without folders and extension. Memoised per path.
  static Kestra::AssetID pathToAssetID(const std::string& path);
  static std::string pathToAssetBundleName(const std::string& path);
  static std::string pathToAssetName(const std::string& path);
  // Asks the engine to unload every bundle asset that nothing refers to.
  static void UnloadUnusedAssets();

  void Update() override;
  void OnDestroy() override;

 private:
  engine::Routine objQueueLoad(Kestra::AssetID assId, ObjectCallback getObj, bool freeLoad);
  static std::unordered_map<std::string, Kestra::AssetID>& AssetMap();
};

// The scripts' face of the resource manager. Script functions arrive as callables (empty for nil); truth
// values as integers, non-zero meaning true. Without a resource manager the loads call back with null.
class ResourceManagerFunction {
 public:
  using ObjectCallback = std::function<void(engine::Object*)>;
  using GameObjectCallback = std::function<void(engine::GameObject*)>;
  using ObjectsCallback = std::function<void(const std::vector<engine::Object*>&)>;
  using GameObjectsCallback = std::function<void(const std::vector<engine::GameObject*>&)>;

  // mode: 0 single, 1 additive. callBack gets the error text, "" when the scene loaded.
  static void LoadLevel(const std::string& levelName, ResourceManager::LevelCallback callBack, int mode, int sync);
  static void LoadObject(const std::string& path, ObjectCallback func);
  static void LoadObjectFree(const std::string& path, ObjectCallback func);
  static void LoadObjectByAssetBundleName(const std::string& bundleName, const std::string& assetName,
                                          ObjectCallback func);
  static void LoadObjectByAssetBundleNameFree(const std::string& bundleName, const std::string& assetName,
                                              ObjectCallback func);
  static void LoadGameObject(const std::string& path, GameObjectCallback func, int instance);
  static void LoadGameObjectFree(const std::string& path, GameObjectCallback func, int instance);
  static void LoadGameObjectByAssetBundleName(const std::string& bundleName, const std::string& assetName,
                                              GameObjectCallback func, int instance);
  static void LoadGameObjectByAssetBundleNameFree(const std::string& bundleName, const std::string& assetName,
                                                  GameObjectCallback func, int instance);
  static void LoadMutiGameObject(const std::vector<std::string>& paths, GameObjectsCallback func, int instance);
  static void LoadMutiGameObjectFree(const std::vector<std::string>& paths, GameObjectsCallback func, int instance);
  static void LoadMutiObject(const std::vector<std::string>& paths, ObjectsCallback func);
  static void LoadMutiObjectFree(const std::vector<std::string>& paths, ObjectsCallback func);
  static engine::GameObject* LoadGameObjectSync(const std::string& path, int instance);
  static engine::Object* LoadObjectSync(const std::string& path);
  static engine::Object* LoadObjectSyncByAssetBundleName(const std::string& bundleName, const std::string& assetName);
  static void UnloadUnusedAssets();
  static int EditorHasBundle(const std::string& bundleName);

  // The scene-object filter: a template is passed on as a copy named like it (instance) or as itself; any
  // other asset becomes null.
  static engine::GameObject* onGameObjectLoaded(engine::Object* obj, bool instance);

 private:
  static void loadMutiObj(const std::vector<std::string>& paths, bool freeLoad,
                          std::function<void(std::vector<engine::Object*>)> done);
};

}  // namespace Velk
