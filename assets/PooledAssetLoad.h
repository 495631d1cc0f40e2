#pragma once
// The one load behind each entry of the framework's asset pools (templates, sprites, scriptable objects):
// an asset by identity and type through the asset manager, on a scheduler routine. It ends with the object
// or with an error text; an asset of another type, or no asset, is an error too, so that nothing waiting on
// it waits for ever. A load that ended without its object may be started again.
#include <memory>
#include <string>
#include <unordered_map>

#include "assets/AssetID.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace engine {
struct TypeInfo;
}

namespace Kestra {

class PooledAssetLoad : public std::enable_shared_from_this<PooledAssetLoad> {
 public:
  // Starts loading; nothing while a load runs.
  void Start(const AssetID& id, const engine::TypeInfo* type);

  // The loaded object (null while loading, after a failure, or once the asset was destroyed).
  engine::Object* Object() const { return m_object.Get(); }
  template <class T>
  T* Object() const {
    return dynamic_cast<T*>(Object());
  }
  const std::string& Error() const { return m_error; }
  void SetError(std::string error) { m_error = std::move(error); }
  bool IsLoading() const { return m_loading; }
  // Over without an object: failed, or its asset went away since; a later request loads it again.
  bool NeedsLoad() const { return !m_loading && !m_object; }

 private:
  static engine::Routine Run(std::weak_ptr<PooledAssetLoad> weak, AssetID id, const engine::TypeInfo* type);
  void Finish(engine::Object* obj, const std::string& error);

  engine::Ref<engine::Object> m_object;
  std::string m_error;
  bool m_loading = false;
  const engine::TypeInfo* m_type = nullptr;
  AssetID m_id;
};

// An entry of one of those pools: its load, of one asset type, and its count of requests.
class PooledAssetEntry {
 public:
  explicit PooledAssetEntry(const engine::TypeInfo* type) : m_load(std::make_shared<PooledAssetLoad>()), m_type(type) {}
  void Retain() { ++m_refCount; }
  // Returns the new count.
  int Release() { return --m_refCount; }
  // Starts the load (again, after a failure).
  void StartLoad(const AssetID& assetID) { m_load->Start(assetID, m_type); }
  bool IsLoading() const { return m_load->IsLoading(); }
  bool NeedsLoad() const { return m_load->NeedsLoad(); }
  const std::string& Error() const { return m_load->Error(); }
  const std::shared_ptr<PooledAssetLoad>& Loader() const { return m_load; }

 protected:
  std::shared_ptr<PooledAssetLoad> m_load;
  const engine::TypeInfo* m_type;
  int m_refCount = 0;
};

// A wait on an entry's load: over once the load ended, with its object or its error.
template <class T>
class PooledAssetWait : public engine::CustomYieldInstruction {
 public:
  explicit PooledAssetWait(const PooledAssetEntry& entry) : m_load(entry.Loader()) {}
  bool keepWaiting() override {
    if (m_done) return false;
    if (m_load->IsLoading()) return true;
    m_done = true;
    if (T* obj = m_load->Object<T>())
      m_loaded = engine::Ref<T>(obj);
    else
      m_error = m_load->Error();
    return false;
  }
  T* LoadedObject() const { return m_loaded.Get(); }
  // Why the asset could not be had; empty on success and while waiting.
  const std::string& Error() const { return m_error; }

 private:
  std::shared_ptr<PooledAssetLoad> m_load;
  engine::Ref<T> m_loaded;
  std::string m_error;
  bool m_done = false;
};

// The entries of one pool by identity. A request makes and loads a new entry, loads a failed one again,
// counts one reference and gives a new wait on it.
template <class Entry, class Wait>
class PooledAssetTable {
 public:
  std::shared_ptr<Wait> Request(const AssetID& assetID) {
    std::shared_ptr<Entry>& entry = m_entries[assetID];
    if (!entry) entry = std::make_shared<Entry>();
    if (entry->NeedsLoad()) entry->StartLoad(assetID);
    entry->Retain();
    return std::make_shared<Wait>(*entry);
  }
  // One reference less; nothing for an identity never loaded.
  void Free(const AssetID& assetID) {
    if (auto it = m_entries.find(assetID); it != m_entries.end()) it->second->Release();
  }
  Entry* Find(const AssetID& assetID) const {
    auto it = m_entries.find(assetID);
    return it == m_entries.end() ? nullptr : it->second.get();
  }
  std::size_t Count() const { return m_entries.size(); }
  // Forgets every entry, for a second engine in one process (tests).
  void Reset() { m_entries.clear(); }

 protected:
  std::unordered_map<AssetID, std::shared_ptr<Entry>> m_entries;
};

}  // namespace Kestra
