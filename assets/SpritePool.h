#pragma once
// The framework's sprite and scriptable-object pools: each asset is loaded once per identity and the same
// object is handed to every later request. Requests and frees are counted; nothing acts on the counts and
// entries are never dropped. A load that failed (or found another type) ends its waits with an error, and
// the next request for that identity loads it again.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "assets/AssetID.h"
#include "assets/PooledAssetLoad.h"
#include "core/Singleton.h"
#include "engine/core/Routine.h"

namespace engine {
class Sprite;
class ScriptableObject;
}  // namespace engine

namespace Kestra {

class SpriteCacheEntry {
 public:
  SpriteCacheEntry() : m_load(std::make_shared<PooledAssetLoad>()) {}
  void Retain() { ++m_refCount; }
  int Release() { return --m_refCount; }
  void Load(const AssetID& assetID);
  bool HasSprite() const { return GetSprite() != nullptr; }
  engine::Sprite* GetSprite() const;
  int GetRefCount() const { return m_refCount; }
  bool IsLoading() const { return m_load->IsLoading(); }
  bool NeedsLoad() const { return m_load->NeedsLoad(); }
  const std::string& Error() const { return m_load->Error(); }
  const std::shared_ptr<PooledAssetLoad>& Loader() const { return m_load; }

 private:
  std::shared_ptr<PooledAssetLoad> m_load;
  int m_refCount = 0;
};

class WaitLoadSprite : public PooledAssetWait {
 public:
  explicit WaitLoadSprite(const std::shared_ptr<SpriteCacheEntry>& entry) : PooledAssetWait(entry->Loader()) {}
  engine::Sprite* LoadedObject() const;
};

class SpritePool : public Singleton<SpritePool> {
 public:
  std::shared_ptr<WaitLoadSprite> Load(const AssetID& assetID);
  void Load(const AssetID& assetID, std::function<void(engine::Sprite*)> complete);
  void Free(const AssetID& assetID);
  SpriteCacheEntry* Find(const AssetID& assetID) const;
  // Forgets every entry, for a second engine in one process (tests).
  void Reset() { m_entries.clear(); }

 private:
  friend class Singleton<SpritePool>;
  SpritePool() = default;
  std::unordered_map<AssetID, std::shared_ptr<SpriteCacheEntry>> m_entries;
};

class ScriptableCache {
 public:
  ScriptableCache() : m_load(std::make_shared<PooledAssetLoad>()) {}
  engine::ScriptableObject* GetObject() const;
  const std::string& Error() const { return m_load->Error(); }
  void SetError(std::string error) { m_load->SetError(std::move(error)); }
  int ReferenceCount() const { return m_refCount; }
  void Retain() { ++m_refCount; }
  int Release() { return --m_refCount; }
  void LoadObject(const AssetID& assetID);
  // The object is there, or the load failed.
  bool HasLoaded() const { return GetObject() != nullptr || !Error().empty(); }
  bool IsLoading() const { return m_load->IsLoading(); }
  bool NeedsLoad() const { return m_load->NeedsLoad(); }
  const std::shared_ptr<PooledAssetLoad>& Loader() const { return m_load; }

 private:
  std::shared_ptr<PooledAssetLoad> m_load;
  int m_refCount = 0;
};

// Error is the cache's error after a failed load.
class WaitLoadScriptable : public PooledAssetWait {
 public:
  explicit WaitLoadScriptable(const std::shared_ptr<ScriptableCache>& cache) : PooledAssetWait(cache->Loader()) {}
  engine::ScriptableObject* LoadedObject() const;
};

class ScriptablePool : public Singleton<ScriptablePool> {
 public:
  std::shared_ptr<WaitLoadScriptable> Load(const AssetID& assetID);
  void Load(const AssetID& assetID, std::function<void(engine::ScriptableObject*)> complete);
  void Free(const AssetID& assetID);
  ScriptableCache* Find(const AssetID& assetID) const;
  // Forgets every entry, for a second engine in one process (tests).
  void Reset() { m_entries.clear(); }

 private:
  friend class Singleton<ScriptablePool>;
  ScriptablePool() = default;
  std::unordered_map<AssetID, std::shared_ptr<ScriptableCache>> m_entries;
};

}  // namespace Kestra
