/*
 * Shares loaded templates by asset identity and drops unused ones on a timer. Requests and frees
 * change an entry's count through PooledAssetTable; the step to 0 stamps a time, which Sweep later
 * compares with the delay of the template's own PoolStrategy. The destructor disposes of the timer
 * because its task captures the pool by pointer.
 */
#include "assets/PrefabPool.h"

#include "core/Logging.h"
#include "core/Scheduler.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"

namespace Kestra {

KESTRA_REGISTER_TYPE(PoolStrategy, "Kestra.PoolStrategy", "ScriptBehaviour") {
  type.Field("prefabReleaseAfterFree", &PoolStrategy::prefabReleaseAfterFree);
  type.Field("instanceReleaseAfterFree", &PoolStrategy::instanceReleaseAfterFree);
  type.Field("instancePoolCount", &PoolStrategy::instancePoolCount);
  type.Members({"PrefabReleaseAfterFree", "InstanceReleaseAfterFree", "InstancePoolCount", "LastFreeTime"});
}

// ---- PrefabCacheEntry ----

void PrefabCacheEntry::Release() {
  // Tested before the decrement, so only the step from 1 to 0 stamps the time. Free reaches this
  // version because the table is built on PrefabCacheEntry; the base Release is not virtual.
  if (m_refCount == 1) m_lastFreeTime = engine::Time::realtimeSinceStartup();
  --m_refCount;
}

PrefabCacheEntry::PrefabCacheEntry() : PooledAssetEntry(engine::TypeRegistry::Get().Of<engine::GameObject>()) {}

engine::GameObject* PrefabCacheEntry::GetPrefab() const { return m_load->Object<engine::GameObject>(); }

PoolStrategy* PrefabCacheEntry::GetStrategy() const {
  engine::GameObject* prefab = GetPrefab();
  return prefab ? prefab->GetComponent<PoolStrategy>() : nullptr;
}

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
  PooledAssetTable::Reset();
  m_removeKeys.clear();
  StartSweep();
}

namespace {
engine::Routine LoadWithCallback(std::shared_ptr<WaitLoadPrefab> wait, Logger* logger,
                                 std::function<void(engine::GameObject*)> complete) {
  co_await wait;
  if (!wait->Error().empty()) {
    logger->LogError(wait->Error());
    // A failure still calls back, with null, so the caller is not left waiting.
    if (complete) complete(nullptr);
  } else if (complete) {
    complete(wait->LoadedObject());
  }
}
}  // namespace

void PrefabPool::Load(const AssetID& assetID, std::function<void(engine::GameObject*)> complete) {
  Scheduler::RunCoroutine(LoadWithCallback(Load(assetID), &m_logger, std::move(complete)));
}

void PrefabPool::Sweep() {
  const float now = engine::Time::realtimeSinceStartup();
  for (const auto& [id, entry] : m_entries) {
    const PoolStrategy* strategy = entry->GetStrategy();
    // With the default delay of 120, an entry freed at 100 goes at the first sweep after 220.
    if (strategy && entry->GetRefCount() == 0 && now > entry->GetLastFreeTime() + strategy->PrefabReleaseAfterFree())
      m_removeKeys.push_back(id);
  }
  // Erased in a second pass, since erasing inside the loop above would invalidate its iterator.
  for (const AssetID& id : m_removeKeys) m_entries.erase(id);
  m_removeKeys.clear();
}

}  // namespace Kestra
