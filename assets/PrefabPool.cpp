#include "assets/PrefabPool.h"

#include "core/Logging.h"
#include "core/Scheduler.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"

namespace Kestra {

KESTRA_REGISTER_TYPE(PoolStrategy, "Kestra.PoolStrategy", "MonoBehaviour") {
  type.Field("prefabReleaseAfterFree", &PoolStrategy::prefabReleaseAfterFree);
  type.Field("instanceReleaseAfterFree", &PoolStrategy::instanceReleaseAfterFree);
  type.Field("instancePoolCount", &PoolStrategy::instancePoolCount);
  type.Members({"PrefabReleaseAfterFree", "InstanceReleaseAfterFree", "InstancePoolCount", "LastFreeTime"});
}

// ---- PrefabCacheEntry ----

void PrefabCacheEntry::Release() {
  if (m_refCount == 1) m_lastFreeTime = engine::Time::realtimeSinceStartup();
  --m_refCount;
}

void PrefabCacheEntry::Load(const AssetID& assetID) {
  m_load->Start(assetID, engine::TypeRegistry::Get().Of<engine::GameObject>());
}

engine::GameObject* PrefabCacheEntry::GetPrefab() const { return m_load->Object<engine::GameObject>(); }

PoolStrategy* PrefabCacheEntry::GetStrategy() const {
  engine::GameObject* prefab = GetPrefab();
  return prefab ? prefab->GetComponent<PoolStrategy>() : nullptr;
}

// ---- WaitLoadPrefab ----

engine::GameObject* WaitLoadPrefab::LoadedObject() const { return dynamic_cast<engine::GameObject*>(Loaded()); }

// ---- PrefabPool ----

PrefabPool::PrefabPool() : m_logger(LogSystem::GetLogger(kLoggerName)) { StartSweep(); }

PrefabPool::~PrefabPool() {
  if (m_timer) m_timer->Dispose();
}

void PrefabPool::StartSweep() {
  if (m_timer) m_timer->Dispose();
  m_timer = RepeatedTimer::Repeat(kSweepInterval, [this] { Sweep(); });
}

void PrefabPool::Reset() {
  m_entries.clear();
  m_removeKeys.clear();
  StartSweep();
}

std::shared_ptr<WaitLoadPrefab> PrefabPool::Load(const AssetID& assetID) {
  std::shared_ptr<PrefabCacheEntry>& entry = m_entries[assetID];
  if (!entry) entry = std::make_shared<PrefabCacheEntry>();
  // A new entry loads; a failed one loads again, since the failure may have been passing.
  if (entry->NeedsLoad()) entry->Load(assetID);
  entry->Retain();
  return std::make_shared<WaitLoadPrefab>(entry);
}

namespace {
engine::Routine LoadWithCallback(std::shared_ptr<WaitLoadPrefab> wait, Logger* logger,
                                 std::function<void(engine::GameObject*)> complete) {
  co_await wait;
  if (!wait->Error().empty()) {
    logger->LogError(wait->Error());
    if (complete) complete(nullptr);
  } else if (complete) {
    complete(wait->LoadedObject());
  }
}
}  // namespace

void PrefabPool::Load(const AssetID& assetID, std::function<void(engine::GameObject*)> complete) {
  Scheduler::RunCoroutine(LoadWithCallback(Load(assetID), &m_logger, std::move(complete)));
}

void PrefabPool::Free(const AssetID& assetID) {
  if (auto it = m_entries.find(assetID); it != m_entries.end()) it->second->Release();
}

PrefabCacheEntry* PrefabPool::Find(const AssetID& assetID) const {
  auto it = m_entries.find(assetID);
  return it == m_entries.end() ? nullptr : it->second.get();
}

void PrefabPool::Sweep() {
  const float now = engine::Time::realtimeSinceStartup();
  for (const auto& [id, entry] : m_entries) {
    const PoolStrategy* strategy = entry->GetStrategy();
    if (strategy && entry->GetRefCount() == 0 && now > entry->GetLastFreeTime() + strategy->PrefabReleaseAfterFree())
      m_removeKeys.push_back(id);
  }
  for (const AssetID& id : m_removeKeys) m_entries.erase(id);
  m_removeKeys.clear();
}

}  // namespace Kestra
