#pragma once
// The framework's sprite and scriptable-object pools: each asset is loaded once per identity and the same
// object is handed to every later request. Requests and frees are counted; nothing acts on the counts and
// entries are never dropped. A load that failed (or found another type) ends its waits with an error, and
// the next request for that identity loads it again.
#include <functional>
#include <memory>
#include <string>

#include "assets/AssetID.h"
#include "assets/PooledAssetLoad.h"
#include "core/Singleton.h"
#include "engine/assets/Assets.h"

namespace Kestra {

class SpriteCacheEntry : public PooledAssetEntry {
 public:
  SpriteCacheEntry();
  void Load(const AssetID& assetID) { StartLoad(assetID); }
  bool HasSprite() const { return GetSprite() != nullptr; }
  engine::Sprite* GetSprite() const { return m_load->Object<engine::Sprite>(); }
  int GetRefCount() const { return m_refCount; }
};

class WaitLoadSprite : public PooledAssetWait<engine::Sprite> {
 public:
  using PooledAssetWait::PooledAssetWait;
};

class SpritePool : public Singleton<SpritePool>, public PooledAssetTable<SpriteCacheEntry, WaitLoadSprite> {
 public:
  std::shared_ptr<WaitLoadSprite> Load(const AssetID& assetID) { return Request(assetID); }
  // A routine yields the load, then calls complete with the sprite or null.
  void Load(const AssetID& assetID, std::function<void(engine::Sprite*)> complete);

 private:
  friend class Singleton<SpritePool>;
  SpritePool() = default;
};

class ScriptableCache : public PooledAssetEntry {
 public:
  ScriptableCache();
  engine::ScriptableObject* GetObject() const { return m_load->Object<engine::ScriptableObject>(); }
  void SetError(std::string error) { m_load->SetError(std::move(error)); }
  int ReferenceCount() const { return m_refCount; }
  void LoadObject(const AssetID& assetID) { StartLoad(assetID); }
  // The object is there, or the load failed.
  bool HasLoaded() const { return GetObject() != nullptr || !Error().empty(); }
};

// Error is the cache's error after a failed load.
class WaitLoadScriptable : public PooledAssetWait<engine::ScriptableObject> {
 public:
  using PooledAssetWait::PooledAssetWait;
};

class ScriptablePool : public Singleton<ScriptablePool>, public PooledAssetTable<ScriptableCache, WaitLoadScriptable> {
 public:
  std::shared_ptr<WaitLoadScriptable> Load(const AssetID& assetID) { return Request(assetID); }
  void Load(const AssetID& assetID, std::function<void(engine::ScriptableObject*)> complete);

 private:
  friend class Singleton<ScriptablePool>;
  ScriptablePool() = default;
};

}  // namespace Kestra
