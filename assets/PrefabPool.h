#pragma once
// The framework's template pool: object templates shared by asset identity with reference counts. An entry
// whose count is back at 0 is forgotten by a sweep every 10 seconds once its template's PoolStrategy delay
// has passed; entries without one stay. Forgetting only drops the reference: unloading is the bundle
// manager's business.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "assets/AssetID.h"
#include "assets/PooledAssetLoad.h"
#include "core/Singleton.h"
#include "core/Timer.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace engine {
class GameObject;
}

namespace Kestra {

class Logger;

// Placed on a template: how long its pooled forms live. Its copies on instances carry their own values.
class PoolStrategy : public engine::ScriptBehaviour {
 public:
  static constexpr float kDefaultPrefabReleaseAfterFree = 120.0f;
  static constexpr float kDefaultInstanceReleaseAfterFree = 60.0f;
  static constexpr int kDefaultInstancePoolCount = 5;

  float PrefabReleaseAfterFree() const { return prefabReleaseAfterFree; }
  float InstanceReleaseAfterFree() const { return instanceReleaseAfterFree; }
  int InstancePoolCount() const { return instancePoolCount; }
  // Real time since start-up when the instance was last returned.
  float LastFreeTime() const { return m_LastFreeTime; }
  void SetLastFreeTime(float value) { m_LastFreeTime = value; }

  float prefabReleaseAfterFree = kDefaultPrefabReleaseAfterFree;
  float instanceReleaseAfterFree = kDefaultInstanceReleaseAfterFree;
  int instancePoolCount = kDefaultInstancePoolCount;

 private:
  float m_LastFreeTime = 0;
};

class PrefabCacheEntry : public PooledAssetEntry {
 public:
  PrefabCacheEntry();
  // When the last reference goes, the real time is noted for the sweep.
  void Release();
  // Starts the template load (again, when an earlier one failed).
  void Load(const AssetID& assetID) { StartLoad(assetID); }

  engine::GameObject* GetPrefab() const;
  int GetRefCount() const { return m_refCount; }
  // The template's PoolStrategy, or null.
  PoolStrategy* GetStrategy() const;
  float GetLastFreeTime() const { return m_lastFreeTime; }
  const std::string& GetError() const { return Error(); }
  bool HasPrefab() const { return GetPrefab() != nullptr; }

 private:
  float m_lastFreeTime = -1;
};

// Over once the entry has its template or an error.
class WaitLoadPrefab : public PooledAssetWait<engine::GameObject> {
 public:
  using PooledAssetWait::PooledAssetWait;
};

class PrefabPool : public Singleton<PrefabPool>, public PooledAssetTable<PrefabCacheEntry, WaitLoadPrefab> {
 public:
  static constexpr const char* kLoggerName = "PrefabPool";
  static constexpr float kSweepInterval = 10.0f;

  std::shared_ptr<WaitLoadPrefab> Load(const AssetID& assetID) { return Request(assetID); }
  // A routine yields the load; an error is logged and complete gets null.
  void Load(const AssetID& assetID, std::function<void(engine::GameObject*)> complete);
  // The template sweep (the timer's task).
  void Sweep();
  // Forgets every entry and starts the sweep anew, for a second engine in one process (tests): the timers
  // of the first engine's scheduler end with it.
  void Reset();

 private:
  friend class Singleton<PrefabPool>;
  PrefabPool();
  ~PrefabPool();
  void StartSweep();

  Logger& m_logger;
  std::vector<AssetID> m_removeKeys;
  std::shared_ptr<RepeatedTimer> m_timer;
};

}  // namespace Kestra
