#pragma once
// The game's pool of scene objects made from object templates (Velk.GameObjectPool).
//
// One Pool per asset identity (its template loaded through the resource manager) or per template object
// given directly. Every instance a pool made is listed in one lookup shared by all pools, keyed by the
// instance's id, with its pool and whether it is idle; idle instances wait in their pool's stack (last in,
// first out) under the pool component's transform. A pool lives while registrations hold it; when its count
// falls to 0 its strategy decides when it ends. The stale-entry sweep reads a bounded share of the lookup
// each frame. Gets that find the template still loading, and
// registrations that asked to hear of the load, wait in two lists that the component steps every frame.
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "assets/AssetID.h"
#include "core/Singleton.h"
#include "core/Timer.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Serialization.h"

namespace Velk {

class GameObjectPool;

// Keeps handed-out objects alive across scene loads: they become children of its own object.
class ResidentObjectManager : public GameSingleton<ResidentObjectManager> {
 public:
  void ResidentObject(engine::GameObject* obj);
};

class GameObjectPool : public GameSingleton<GameObjectPool> {
 public:
  class Pool;

  class PoolStrategy {
   public:
    PoolStrategy() = default;
    PoolStrategy(int cacheReleaseTime, int cacheMinCount, int poolReleaseTime)
        : cacheReleaseTime(cacheReleaseTime), cacheMinCount(cacheMinCount), poolReleaseTime(poolReleaseTime) {}
    int CacheReleaseTime() const { return cacheReleaseTime; }
    int CacheMinCount() const { return cacheMinCount; }
    int PoolReleaseTime() const { return poolReleaseTime; }

    // Seconds between idle-instance sweeps; 0 or less: no sweep.
    int cacheReleaseTime = 0;
    // Idle instances kept; negative: no bound and no sweep.
    int cacheMinCount = -1;
    // Seconds an unregistered pool survives; 0: none, negative: for ever.
    int poolReleaseTime = 0;
  };

  struct LookUpEntry {
    engine::Ref<engine::GameObject> obj;
    Pool* pool = nullptr;
    bool idle = false;
  };
  // Instance id -> entry.
  using LookUp = std::unordered_map<int, LookUpEntry>;
  using ErrorCallback = std::function<void(const std::string&)>;
  using ObjectCallback = std::function<void(engine::GameObject*)>;

  class Pool : public std::enable_shared_from_this<Pool> {
   public:
    Pool(Kestra::AssetID assetId, LookUp* lookUp, GameObjectPool* owner);
    ~Pool();
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    const Kestra::AssetID& AssetID() const { return assetId; }
    // Null when the pool has none.
    const PoolStrategy* Strategy() const { return strategy ? &*strategy : nullptr; }
    void SetStrategy(const PoolStrategy* value);
    int RefCount() const { return refCount; }
    void SetRefCount(int value);
    // One registration less; a count already at 0 stays there (logged).
    void Unref();

    // True while the template load runs.
    bool IsLoading() const { return loading; }
    bool IsLoaded() const { return static_cast<bool>(clone); }
    bool HasEnded() const { return ended; }
    // Idle instances still alive (one destroyed elsewhere waits in the stack until it is passed over).
    int IdleCount() const;
    engine::GameObject* Template() const { return clone.Get(); }

    // An idle instance or a new copy of the template; null when there is neither.
    engine::GameObject* pop();
    void push(engine::GameObject* obj);
    void Destroy();

    Kestra::AssetID assetId;
    int refCount = 0;
    engine::Ref<engine::GameObject> clone;
    std::string Error;
    std::vector<engine::Ref<engine::GameObject>> caches;
    LookUp* lookUp = nullptr;
    Kestra::Timer poolReleaseTimer;
    std::shared_ptr<Kestra::RepeatedTimer> cacheReleaseTimer;
    GameObjectPool* poolCollect = nullptr;
    std::optional<PoolStrategy> strategy;

   private:
    friend class GameObjectPool;
    void SweepOne();
    void Forget(engine::GameObject* obj);
    // Drops idle entries whose instance was destroyed elsewhere; the live count is what remains.
    std::size_t PruneIdle();

    bool keyedByTemplate = false;
    int templateKey = 0;  // the template's id, for pools keyed by their template object
    bool loading = false;
    bool releasePending = false;
    bool ended = false;
  };

  // A registration that asked to hear when the template is there (or failed).
  struct PoolWaitCreate {
    std::shared_ptr<Pool> pool;
    ErrorCallback callBack;
    bool completed = false;
    // True: keep the entry.
    bool Update();
  };
  // A get that waits for the template.
  struct PoolWaitGetObj {
    std::shared_ptr<Pool> pool;
    ObjectCallback callBack;
    bool completed = false;
    bool Update();
  };

  static constexpr float kDefaultTrashRecycleInterval = 10.0f;
  // Lookup buckets the stale-entry sweep reads in one frame: a pass over 100,000 entries is spread over
  // frames instead of stalling one.
  static constexpr std::size_t kTrashBucketsPerFrame = 1024;
  static constexpr const char* kLoadFailed = "PoolObj Loaded failed!AssetID=";
  static constexpr const char* kNotGameObject = "PoolObj Loaded is not GameObject!AssetID=";
  static constexpr const char* kPoolEnded = "PoolObj ended before its template loaded!AssetID=";
  static constexpr const char* kPushNull = "GameObjectPool:Pool:push error!obj is NULL!";
  static constexpr const char* kReleaseIdle = "GameObjectPool:Release warning!obj is already in its pool!obj=";
  static constexpr const char* kUnregisterUnused = "GameObjectPool:UnregisterPool warning!pool has no registration!";

  // ---- Operations ----
  void RegisterPool(const Kestra::AssetID& path, bool freeLoad, ErrorCallback callBack);
  void RegisterPool(engine::GameObject* obj);
  void UnregisterPool(const Kestra::AssetID& path);
  void UnregisterPool(engine::GameObject* obj);
  void Get(const Kestra::AssetID& assetId, ObjectCallback callBack, bool freeLoad);
  engine::GameObject* Get(const Kestra::AssetID& key, engine::Transform* parent);
  engine::GameObject* Get(engine::GameObject* key, engine::Transform* parent);
  void Release(engine::GameObject* obj);
  void SetPoolStrategy(const Kestra::AssetID& assetId, const PoolStrategy* strategy);
  void SetPoolStrategy(engine::GameObject* obj, const PoolStrategy* strategy);
  void LoadResident();
  engine::Transform* poolParent() const { return cacheTransform.Get(); }

  // ---- Inspection ----
  Pool* FindPool(const Kestra::AssetID& id) const;
  // By template, else by instance.
  Pool* FindPool(engine::GameObject* obj) const;
  std::size_t PoolCount() const { return m_Data.size() + m_GameObjectPool.size(); }
  std::size_t WaitCount() const { return waitGetObj.size() + waitCreatePool.size(); }
  // Whether a stale-entry sweep is under way (it goes on at each frame's step).
  bool IsRecyclingTrash() const { return trashCursor.has_value(); }

  // Starts a stale-entry sweep (the sweep timer's task) and runs its first slice.
  void recycleTrash();
  // One frame's slice of a running sweep; false once the pass is over.
  bool recycleTrashStep();

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  // ---- State ----
  std::unordered_map<Kestra::AssetID, std::shared_ptr<Pool>> m_Data;
  std::unordered_map<int, std::shared_ptr<Pool>> m_GameObjectPool;  // template id -> pool
  LookUp m_LookUp;
  std::list<PoolWaitGetObj> waitGetObj;
  std::list<PoolWaitCreate> waitCreatePool;
  bool residentLoaded = false;
  engine::Ref<engine::Transform> cacheTransform;
  // Set on the component.
  std::vector<Kestra::AssetID> m_AlwaysInPool;
  PoolStrategy defaultPoolStrategy{30, 5, 60};
  float m_TrashRecycleInterval = kDefaultTrashRecycleInterval;
  std::vector<int> trashRecycleRemoveKeys;
  std::optional<std::size_t> trashCursor;  // the next lookup bucket of the running sweep
  std::shared_ptr<Kestra::RepeatedTimer> repeatTimer;

 private:
  friend class Pool;
  std::shared_ptr<Pool> createPool(const Kestra::AssetID& id, bool freeLoad);
  // Starts the template load of an identity pool (again, after a failure).
  void loadTemplate(const std::shared_ptr<Pool>& pool, bool freeLoad);
  std::shared_ptr<Pool> findShared(engine::GameObject* obj) const;
  void onPoolEnded(Pool* pool);
  // An instance handed out: resident (when the manager exists) and active.
  static void handOut(engine::GameObject* obj);
};

// Placed on an object template to give its pool a strategy.
class PoolStrategyComponent : public engine::ScriptBehaviour {
 public:
  GameObjectPool::PoolStrategy Data;
};

// The scripts' face of the pool: every operation by path, by bundle and asset name, by identity, and some by
// scene object. Script functions arrive as callables, empty for nil; truth values as integers.
class GameObjectPoolFunction {
 public:
  using ErrorCallback = GameObjectPool::ErrorCallback;
  using ObjectCallback = GameObjectPool::ObjectCallback;
  using PoolStrategy = GameObjectPool::PoolStrategy;

  static void LoadResident();
  static void RegisterPoolByPath(const std::string& path, ErrorCallback func, int freeLoad);
  static void RegisterPoolByAssetBundleName(const std::string& bundleName, const std::string& assetName,
                                            ErrorCallback func);
  static void RegisterPoolByAssetId(const Kestra::AssetID& assId, ErrorCallback func);
  static void RegisterPoolByGameObject(engine::GameObject* obj);
  static void UnregisterPoolByPath(const std::string& path);
  static void UnregisterPoolByAssetBundleName(const std::string& bundleName, const std::string& assetName);
  static void UnregisterPoolByAssetId(const Kestra::AssetID& assId);
  static void UnregisterPoolByGameObject(engine::GameObject* obj);
  static void SetPoolStrategyByPath(const std::string& path, const PoolStrategy* strategy);
  static void SetPoolStrategyByAssetBundleName(const std::string& bundleName, const std::string& assetName,
                                               const PoolStrategy* strategy);
  static void SetPoolStrategyByAssetId(const Kestra::AssetID& assId, const PoolStrategy* strategy);
  static void SetPoolStrategyByGameObject(engine::GameObject* obj, const PoolStrategy* strategy);
  static void GetByPathSmart(const std::string& path, ObjectCallback func);
  static void GetByAssetBundleNameSmart(const std::string& bundleName, const std::string& assetName,
                                        ObjectCallback func);
  static void GetByAssetIdSmart(const Kestra::AssetID& assId, ObjectCallback func);
  static engine::GameObject* GetByPath(const std::string& path);
  static engine::GameObject* GetByAssetBundleName(const std::string& bundleName, const std::string& assetName);
  static engine::GameObject* GetByAssetId(const Kestra::AssetID& assId);
  static engine::GameObject* GetByGameObject(engine::GameObject* obj);
  static engine::GameObject* GetByPathWithParent(const std::string& path, engine::GameObject* parentHandle);
  static engine::GameObject* GetByAssetBundleNameWithParent(const std::string& bundleName,
                                                            const std::string& assetName,
                                                            engine::GameObject* parentHandle);
  static engine::GameObject* GetByAssetIdWithParent(const Kestra::AssetID& assId, engine::GameObject* parentHandle);
  static engine::GameObject* GetByGameObjectWithParent(engine::GameObject* obj, engine::GameObject* parentHandle);
  static void Release(engine::GameObject* obj);
};

}  // namespace Velk

// A strategy as a serialised field: {"cacheReleaseTime": n, "cacheMinCount": n, "poolReleaseTime": n}; a
// missing value keeps its default.
template <>
struct engine::FieldTraits<Velk::GameObjectPool::PoolStrategy> {
  static bool Read(const Json& j, Velk::GameObjectPool::PoolStrategy& out, FieldReader& r);
  static Json Write(const Velk::GameObjectPool::PoolStrategy& v, FieldWriter& w);
};
