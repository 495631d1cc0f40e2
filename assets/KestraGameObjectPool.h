#pragma once
// The framework's spawn pool (Kestra.GameObjectPool), apart from the game's pool (Velk.GameObjectPool).
//
// Scene objects are spawned from templates, by identity (the template comes from the PrefabPool) or from a
// template object, and come back with Free. Each template has a GameObjectCache with its idle instances
// (the most recently returned is reused first); one lookup keyed by instance id knows, for every instance
// the pool handed out or holds, its cache and whether it is idle. A sweep every 10 seconds destroys idle
// instances whose own PoolStrategy says they waited long enough, a bounded share of them each frame.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "assets/AssetID.h"
#include "assets/PrefabPool.h"
#include "core/Logging.h"
#include "core/Singleton.h"
#include "core/Timer.h"
#include "core/TypeName.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"

namespace Kestra {

class GameObjectCache;

struct SpawnLookUpEntry {
  engine::Ref<engine::GameObject> obj;
  GameObjectCache* cache = nullptr;
  bool idle = false;
};
// Instance id -> entry.
using SpawnLookUp = std::unordered_map<int, SpawnLookUpEntry>;

class GameObjectCache : public std::enable_shared_from_this<GameObjectCache> {
 public:
  explicit GameObjectCache(SpawnLookUp* lookUp) : m_lookUp(lookUp) {}

  void SetPrefab(engine::GameObject* prefab);
  // Takes the template from the PrefabPool (one reference, kept while the cache lives).
  void LoadPrefab(const AssetID& assetID);
  // An idle instance, activated and detached to the scene root, or a new copy; null without a template.
  engine::GameObject* Instantiate();
  // Keeps the returned instance idle, or destroys it when the template's strategy says the cache is full.
  void PutBack(engine::GameObject* instance);
  // Destroys idle instances whose own strategy's delay has passed.
  void SweepCache();
  // The same over at most count idle instances from index from on; the index to go on from next.
  std::size_t SweepCache(std::size_t from, std::size_t count, float now);
  std::size_t IdleSlots() const { return m_idle.size(); }

  bool HasPrefab() const { return static_cast<bool>(m_prefab); }
  engine::GameObject* Prefab() const { return m_prefab.Get(); }
  // Idle instances still alive (one destroyed elsewhere waits in the list until it is passed over).
  int CachedCount() const;
  PoolStrategy* GetPoolStrategy() const { return m_strategy.Get(); }
  bool IsLoading() const { return m_loading; }
  // Why the last template load failed; empty otherwise.
  const std::string& Error() const { return m_error; }
  // The pool that owned the cache has gone.
  void Detach() { m_lookUp = nullptr; }

 private:
  static engine::Routine LoadRoutine(std::weak_ptr<GameObjectCache> weak, AssetID assetID);
  void Discard(engine::GameObject* instance);

  SpawnLookUp* m_lookUp;
  engine::Ref<engine::GameObject> m_prefab;
  engine::Ref<PoolStrategy> m_strategy;
  std::vector<engine::Ref<engine::GameObject>> m_idle;
  bool m_loading = false;
  std::string m_error;
};

class GameObjectPool;

class WaitSpawnGameObject : public engine::CustomYieldInstruction {
 public:
  static constexpr const char* kPoolGone = "The pool of this spawn was destroyed.";

  WaitSpawnGameObject(std::shared_ptr<GameObjectCache> cache, GameObjectPool* pool);
  // The step: over once the cache has its template (an instance is taken) or its load failed.
  bool keepWaiting() override;
  engine::GameObject* Instance() const { return m_instance.Get(); }
  // The template load's error when it failed; empty otherwise.
  const std::string& Error() const { return m_error; }

 private:
  std::shared_ptr<GameObjectCache> m_cache;
  engine::Ref<GameObjectPool> m_pool;
  engine::Ref<engine::GameObject> m_instance;
  std::string m_error;
  bool m_done = false;
};

class GameObjectPool : public ComponentSingleton<GameObjectPool> {
 public:
  static constexpr const char* kLoggerName = "GameObjectPool";
  static constexpr float kSweepInterval = 10.0f;
  // Idle instances the instance sweep reads in one frame: a pass over 100,000 goes on over frames.
  static constexpr std::size_t kSweepInstancesPerFrame = 256;
  static constexpr const char* kNotAllocated = "Try to free an instance not allocated by this pool.";
  static constexpr const char* kAlreadyFree = "Try to free an instance that is already free in this pool: {0}";
  static constexpr const char* kNoComponent = "Can not load prefab with componet: {0}";

  static Logger& Log();

  std::shared_ptr<WaitSpawnGameObject> Spawn(const AssetID& assetID);
  engine::GameObject* Spawn(engine::GameObject* prefab);
  template <class T>
  T* Spawn(T* prefab);
  void Free(engine::GameObject* instance);

  const std::unordered_map<AssetID, std::shared_ptr<GameObjectCache>>& AssetCahces() const { return m_assetCaches; }
  // Template id -> cache.
  const std::unordered_map<int, std::shared_ptr<GameObjectCache>>& ObjectCaches() const { return m_objectCaches; }
  // Starts the instance sweep (the timer's task) and runs its first slice; it goes on at each frame.
  void Sweep();
  // One frame's slice of a running sweep; false once the pass is over.
  bool SweepStep();
  bool IsSweeping() const { return m_sweepCache < m_sweepCaches.size(); }

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  friend class WaitSpawnGameObject;
  // An instance of the cache, entered in the lookup as handed out.
  engine::GameObject* Take(GameObjectCache& cache);

  std::unordered_map<AssetID, std::shared_ptr<GameObjectCache>> m_assetCaches;
  std::unordered_map<int, std::shared_ptr<GameObjectCache>> m_objectCaches;
  SpawnLookUp m_lookUp;
  std::shared_ptr<RepeatedTimer> m_timer;
  // The running sweep: the caches in sweep order, the one it is in and the idle index it goes on from.
  std::vector<std::weak_ptr<GameObjectCache>> m_sweepCaches;
  std::size_t m_sweepCache = 0;
  std::size_t m_sweepIdle = 0;
};

template <class T>
T* GameObjectPool::Spawn(T* prefab) {
  if (!prefab || !prefab->IsAlive()) return nullptr;
  engine::GameObject* copy = Spawn(prefab->gameObject());
  if (!copy) return nullptr;
  if (T* component = copy->GetComponent<T>()) return component;
  Log().LogError(kNoComponent, SimpleTypeName<T>());
  // Nobody gets the copy, so it must not be left in the scene.
  m_lookUp.erase(copy->GetInstanceID());
  engine::Object::Destroy(copy);
  return nullptr;
}

}  // namespace Kestra
