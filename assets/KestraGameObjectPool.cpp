/*
 * Spawns copies of templates and takes them back for reuse, with one cache of idle instances for
 * each template. A spawn by identity returns a wait object that takes its instance once the
 * template has loaded, while a spawn by template object takes one at once. Both go through Take,
 * which enters the instance in the lookup that Free later uses to find the cache. The caches share
 * that lookup through a pointer, which the pool must cut before it goes. A timer starts sweeps of
 * expired idle instances and Update carries them on in slices.
 */
#include "assets/KestraGameObjectPool.h"

#include <algorithm>

#include "core/Scheduler.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/scene/SceneData.h"

namespace Kestra {

KESTRA_REGISTER_TYPE(GameObjectPool, "Kestra.GameObjectPool", "ScriptBehaviour") {
  type.Methods({"Spawn", "Free"});
  type.Members({"AssetCahces", "ObjectCaches"});
}

// ---- GameObjectCache ----

void GameObjectCache::SetPrefab(engine::GameObject* prefab) {
  m_prefab = engine::Ref<engine::GameObject>(prefab);
  // The strategy component is looked up once, here, so one added to the template later goes
  // unnoticed until the next SetPrefab. A null prefab clears both references.
  m_strategy = engine::Ref<PoolStrategy>(prefab ? prefab->GetComponent<PoolStrategy>() : nullptr);
  m_error.clear();
}

// Static with a weak pointer, so a running load does not keep its cache alive. The identity is
// taken by value because the coroutine can outlive the caller's reference.
engine::Routine GameObjectCache::LoadRoutine(std::weak_ptr<GameObjectCache> weak, AssetID assetID) {
  std::shared_ptr<WaitLoadPrefab> wait = PrefabPool::Instance().Load(assetID);
  co_await wait;
  std::shared_ptr<GameObjectCache> self = weak.lock();
  // A cache that died during the load also ends here, even when the load succeeded: nobody is left
  // to hold the reference.
  if (!self || !wait->LoadedObject()) {
    // A failed load holds no template: its reference goes back, and the next spawn asks again.
    PrefabPool::Instance().Free(assetID);
    if (self) {
      self->m_loading = false;
      self->m_error = wait->Error();
    }
    co_return;
  }
  // On success the PrefabPool reference is not given back. No co_await may come between these two
  // lines, since a waiting spawn reads "not loading, no template" as a failed load.
  self->m_loading = false;
  self->SetPrefab(wait->LoadedObject());
}

void GameObjectCache::LoadPrefab(const AssetID& assetID) {
  if (m_loading) return;
  // Set before the routine starts: if the load finished inside RunCoroutine, setting it afterwards
  // would leave the cache loading for ever. The cache must be owned by a shared_ptr, or the weak
  // pointer is empty and the template is dropped.
  m_loading = true;
  m_error.clear();
  if (!Scheduler::RunCoroutine(LoadRoutine(weak_from_this(), assetID))) {
    m_loading = false;
    m_error = "GameObjectCache::LoadPrefab error!no scheduler to load " + assetID.ToString();
  }
}

engine::GameObject* GameObjectCache::Instantiate() {
  // With A, B, C idle and C destroyed elsewhere, C is dropped, B is handed out and A stays.
  while (!m_idle.empty()) {
    engine::Ref<engine::GameObject> last = std::move(m_idle.back());
    m_idle.pop_back();
    engine::GameObject* obj = last.Get();
    if (!obj) continue;  // destroyed elsewhere while idle
    obj->SetActive(true);
    obj->transform()->SetParent(nullptr, true);
    return obj;
  }
  engine::GameObject* prefab = m_prefab.Get();
  return prefab ? engine::Instantiate(prefab) : nullptr;
}

void GameObjectCache::Discard(engine::GameObject* instance) {
  // The entry goes first because the id is read from the instance. After Detach there is no lookup
  // left and the instance is only destroyed.
  if (m_lookUp) m_lookUp->erase(instance->GetInstanceID());
  engine::Object::Destroy(instance);
}

int GameObjectCache::CachedCount() const {
  return static_cast<int>(std::count_if(m_idle.begin(), m_idle.end(), [](const auto& idle) { return static_cast<bool>(idle); }));
}

void GameObjectCache::PutBack(engine::GameObject* instance) {
  if (!instance) return;
  if (const PoolStrategy* strategy = m_strategy.Get()) {
    // Without max, a negative count would turn into a huge size_t and the cache would never be
    // full. A template without a strategy sets no bound at all.
    const auto cap = static_cast<std::size_t>(std::max(0, strategy->InstancePoolCount()));
    // Only live instances fill the cache: one destroyed elsewhere must not cost a live one its place.
    if (m_idle.size() >= cap) std::erase_if(m_idle, [](const engine::Ref<engine::GameObject>& idle) { return !idle; });
    // With a cap of 3 and three slots, one of them dead, pruning leaves 2 and the instance is
    // kept. A cap of 0 destroys every returned instance.
    if (m_idle.size() >= cap) {
      Discard(instance);
      return;
    }
  }
  // The cap comes from the template's strategy, the waiting time from the instance's own. The
  // stamp uses the same clock as the sweep.
  if (auto* own = instance->GetComponent<PoolStrategy>()) own->SetLastFreeTime(engine::Time::realtimeSinceStartup());
  m_idle.emplace_back(instance);
}

void GameObjectCache::SweepCache() {
  SweepCache(0, m_idle.size(), engine::Time::realtimeSinceStartup());
}

// Compacts the range in place: survivors move down to kept and the gap is erased. With A to F
// idle, from 2, count 3 and C expired, D and E move to 2 and 3, F lands on 4, and 4 is returned as
// the next index.
std::size_t GameObjectCache::SweepCache(std::size_t from, std::size_t count, float now) {
  const std::size_t end = std::min(m_idle.size(), from + count);
  std::size_t kept = std::min(from, end);
  for (std::size_t i = kept; i < end; ++i) {
    engine::GameObject* obj = m_idle[i].Get();
    if (obj) {
      const PoolStrategy* own = obj->GetComponent<PoolStrategy>();
      // An instance without its own strategy never expires. One freed at 100 with a delay of 30 is
      // still kept at 130 and goes only after that.
      if (!own || !(own->LastFreeTime() + own->InstanceReleaseAfterFree() < now)) {
        if (kept != i) m_idle[kept] = std::move(m_idle[i]);
        ++kept;
        continue;
      }
      Discard(obj);
    }
  }
  m_idle.erase(m_idle.begin() + static_cast<std::ptrdiff_t>(kept), m_idle.begin() + static_cast<std::ptrdiff_t>(end));
  return kept;
}

// ---- WaitSpawnGameObject ----

WaitSpawnGameObject::WaitSpawnGameObject(std::shared_ptr<GameObjectCache> cache, GameObjectPool* pool)
    : m_cache(std::move(cache)), m_pool(pool) {}

bool WaitSpawnGameObject::keepWaiting() {
  if (m_done) return false;
  if (!m_cache->HasPrefab() && m_cache->IsLoading()) return true;
  // Makes sure only one instance is taken, however often the step is called again.
  m_done = true;
  if (!m_cache->HasPrefab()) {
    m_error = m_cache->Error();
    return false;
  }
  // The wait shares ownership of the cache but not of the pool, which may be destroyed before the
  // template arrives.
  GameObjectPool* pool = m_pool.Get();
  if (!pool) {
    m_error = kPoolGone;
    return false;
  }
  m_instance = engine::Ref<engine::GameObject>(pool->Take(*m_cache));
  return false;
}

// ---- GameObjectPool ----

Logger& GameObjectPool::Log() {
  static Logger& logger = LogSystem::GetLogger(kLoggerName);
  return logger;
}

// The task captures this, so OnDestroy must dispose the timer.
void GameObjectPool::Awake() { m_timer = RepeatedTimer::Repeat(kSweepInterval, [this] { Sweep(); }); }

void GameObjectPool::OnDestroy() {
  if (m_timer) {
    m_timer->Dispose();
    m_timer.reset();
  }
  // Waits and load routines can hold a cache longer than the pool lives, and its lookup pointer
  // would then lead into a destroyed map.
  for (auto& [id, cache] : m_assetCaches) cache->Detach();
  for (auto& [id, cache] : m_objectCaches) cache->Detach();
  ComponentSingleton<GameObjectPool>::OnDestroy();
}

engine::GameObject* GameObjectPool::Take(GameObjectCache& cache) {
  engine::GameObject* obj = cache.Instantiate();
  // Overwrites the entry of a reused instance, which turns idle back to false. The plain cache
  // pointer holds because caches are not removed from the pool's maps.
  if (obj) m_lookUp[obj->GetInstanceID()] = SpawnLookUpEntry{engine::Ref<engine::GameObject>(obj), &cache, false};
  return obj;
}

// Spawns made during a load share it: three calls start one load and give three waits, each taking
// its own instance.
std::shared_ptr<WaitSpawnGameObject> GameObjectPool::Spawn(const AssetID& assetID) {
  std::shared_ptr<GameObjectCache>& cache = m_assetCaches[assetID];
  if (!cache) cache = std::make_shared<GameObjectCache>(&m_lookUp);
  // A new cache loads its template; one whose load failed tries again.
  if (!cache->HasPrefab() && !cache->IsLoading()) cache->LoadPrefab(assetID);
  return std::make_shared<WaitSpawnGameObject>(cache, this);
}

engine::GameObject* GameObjectPool::Spawn(engine::GameObject* prefab) {
  if (!prefab || !prefab->IsAlive()) return nullptr;
  std::shared_ptr<GameObjectCache>& cache = m_objectCaches[prefab->GetInstanceID()];
  if (!cache) {
    cache = std::make_shared<GameObjectCache>(&m_lookUp);
    cache->SetPrefab(prefab);
  }
  return Take(*cache);
}

void GameObjectPool::Free(engine::GameObject* instance) {
  if (!instance || !instance->IsAlive()) {
    Log().LogWarning(kNotAllocated);
    return;
  }
  auto it = m_lookUp.find(instance->GetInstanceID());
  if (it == m_lookUp.end()) {
    Log().LogWarning(kNotAllocated);
    engine::Object::Destroy(instance);
    return;
  }
  // A second Free of an idle instance must not destroy what the cache still holds.
  if (it->second.idle) {
    Log().LogWarning(kAlreadyFree, instance->name());
    return;
  }
  it->second.idle = true;
  // Read before PutBack, which may destroy the instance and erase this entry; the iterator must
  // not be used after that call.
  GameObjectCache* cache = it->second.cache;
  instance->SetActive(false);
  instance->transform()->SetParent(transform(), true);
  cache->PutBack(instance);
}

void GameObjectPool::Sweep() {
  if (IsSweeping()) return;  // the running pass goes on
  // Weak copies let spawns add caches to the maps between slices without upsetting the pass, and
  // do not keep a cache alive.
  m_sweepCaches.clear();
  for (auto& [id, cache] : m_assetCaches) m_sweepCaches.push_back(cache);
  for (auto& [id, cache] : m_objectCaches) m_sweepCaches.push_back(cache);
  m_sweepCache = 0;
  m_sweepIdle = 0;
  SweepStep();
}

bool GameObjectPool::SweepStep() {
  if (!IsSweeping()) return false;  // the frames between passes do nothing
  // Between two slices instances are only taken from and put back at the end of a cache's list, so the
  // index to go on from stays right for those before it; new ones wait for the next pass.
  const float now = engine::Time::realtimeSinceStartup();
  // The budget counts slots read, not instances destroyed. With caches of 300 and 10 and nothing
  // expired, the first slice reads 256 and the second the other 44 and then the 10, which ends the
  // pass.
  std::size_t budget = kSweepInstancesPerFrame;
  while (budget > 0 && IsSweeping()) {
    std::shared_ptr<GameObjectCache> cache = m_sweepCaches[m_sweepCache].lock();
    const std::size_t from = m_sweepIdle;
    if (cache && from < cache->IdleSlots()) {
      const std::size_t count = std::min(budget, cache->IdleSlots() - from);
      budget -= count;
      m_sweepIdle = cache->SweepCache(from, count, now);
      if (m_sweepIdle < cache->IdleSlots()) continue;
    }
    ++m_sweepCache;
    m_sweepIdle = 0;
  }
  if (!IsSweeping()) m_sweepCaches.clear();
  return IsSweeping();
}

void GameObjectPool::Update() { SweepStep(); }

}  // namespace Kestra
