#include "assets/SpritePool.h"

#include "core/Scheduler.h"
#include "engine/assets/Assets.h"
#include "engine/core/TypeRegistry.h"

namespace Kestra {

namespace {

// Load(identity) of both pools: the entry of the identity, made and loaded when new, loaded again when an
// earlier load failed; one reference more; a new wait on it.
template <class Wait, class Entry>
std::shared_ptr<Wait> Request(std::unordered_map<AssetID, std::shared_ptr<Entry>>& entries, const AssetID& id,
                              void (Entry::*load)(const AssetID&)) {
  std::shared_ptr<Entry>& entry = entries[id];
  if (!entry) entry = std::make_shared<Entry>();
  if (entry->NeedsLoad()) ((*entry).*load)(id);
  entry->Retain();
  return std::make_shared<Wait>(entry);
}

template <class Entry>
void Forget(std::unordered_map<AssetID, std::shared_ptr<Entry>>& entries, const AssetID& id) {
  if (auto it = entries.find(id); it != entries.end()) it->second->Release();
}

template <class Entry>
Entry* Lookup(const std::unordered_map<AssetID, std::shared_ptr<Entry>>& entries, const AssetID& id) {
  auto it = entries.find(id);
  return it == entries.end() ? nullptr : it->second.get();
}

template <class Wait, class T>
engine::Routine YieldThenCall(std::shared_ptr<Wait> wait, std::function<void(T*)> complete) {
  co_await wait;
  if (complete) complete(wait->LoadedObject());
}

}  // namespace

// ---- Sprites ----

void SpriteCacheEntry::Load(const AssetID& assetID) {
  m_load->Start(assetID, engine::TypeRegistry::Get().Of<engine::Sprite>());
}

engine::Sprite* SpriteCacheEntry::GetSprite() const { return m_load->Object<engine::Sprite>(); }

engine::Sprite* WaitLoadSprite::LoadedObject() const { return dynamic_cast<engine::Sprite*>(Loaded()); }

std::shared_ptr<WaitLoadSprite> SpritePool::Load(const AssetID& assetID) {
  return Request<WaitLoadSprite>(m_entries, assetID, &SpriteCacheEntry::Load);
}

void SpritePool::Load(const AssetID& assetID, std::function<void(engine::Sprite*)> complete) {
  Scheduler::RunCoroutine(YieldThenCall(Load(assetID), std::move(complete)));
}

void SpritePool::Free(const AssetID& assetID) { Forget(m_entries, assetID); }

SpriteCacheEntry* SpritePool::Find(const AssetID& assetID) const { return Lookup(m_entries, assetID); }

// ---- Scriptable objects ----

void ScriptableCache::LoadObject(const AssetID& assetID) {
  m_load->Start(assetID, engine::TypeRegistry::Get().Of<engine::ScriptableObject>());
}

engine::ScriptableObject* ScriptableCache::GetObject() const { return m_load->Object<engine::ScriptableObject>(); }

engine::ScriptableObject* WaitLoadScriptable::LoadedObject() const {
  return dynamic_cast<engine::ScriptableObject*>(Loaded());
}

std::shared_ptr<WaitLoadScriptable> ScriptablePool::Load(const AssetID& assetID) {
  return Request<WaitLoadScriptable>(m_entries, assetID, &ScriptableCache::LoadObject);
}

void ScriptablePool::Load(const AssetID& assetID, std::function<void(engine::ScriptableObject*)> complete) {
  Scheduler::RunCoroutine(YieldThenCall(Load(assetID), std::move(complete)));
}

void ScriptablePool::Free(const AssetID& assetID) { Forget(m_entries, assetID); }

ScriptableCache* ScriptablePool::Find(const AssetID& assetID) const { return Lookup(m_entries, assetID); }

}  // namespace Kestra
