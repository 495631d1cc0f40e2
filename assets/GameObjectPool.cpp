/*
 * Keeps pools of reusable game objects, each built from a template that is loaded by asset ID or
 * given as a live object. Registrations and pending gets raise a pool's reference count; at zero
 * its strategy decides whether it ends now, later or not at all. Instances leave through pop and
 * come back through Release, which finds the owning pool in the shared m_LookUp by instance ID.
 * Requests for a template that is still loading become waits, polled by Update.
 * GameObjectPoolFunction forwards calls to the singleton component.
 */
#include "assets/GameObjectPool.h"

#include <algorithm>
#include <exception>
#include <iterator>

#include "assets/AssetIDField.h"
#include "assets/ResourceManager.h"
#include "engine/core/Debug.h"
#include "engine/core/Transform.h"
#include "engine/scene/SceneData.h"

namespace Velk {

KESTRA_REGISTER_TYPE(ResidentObjectManager, "Velk.ResidentObjectManager", "ScriptBehaviour") {
  type.Methods({"ResidentObject"});
}

// m_TrashRecycleInterval is read in Awake, so a later change does not alter the running timer.
// m_AlwaysInPool is used by LoadResident, and defaultPoolStrategy when a loaded template brings no
// strategy of its own.
KESTRA_REGISTER_TYPE(GameObjectPool, "Velk.GameObjectPool", "ScriptBehaviour") {
  type.Field("m_AlwaysInPool", &GameObjectPool::m_AlwaysInPool);
  type.Field("defaultPoolStrategy", &GameObjectPool::defaultPoolStrategy);
  type.Field("m_TrashRecycleInterval", &GameObjectPool::m_TrashRecycleInterval);
  type.Methods({"RegisterPool", "UnregisterPool", "Get", "Release", "SetPoolStrategy", "LoadResident"});
  type.Members({"poolParent"});
}

// On a template loaded by asset ID, Data takes precedence over the default strategy, but not over
// one set on the pool before loading ended.
KESTRA_REGISTER_TYPE(PoolStrategyComponent, "Velk.PoolStrategyComponent", "ScriptBehaviour") {
  type.Field("Data", &PoolStrategyComponent::Data);
}

namespace {

// Callbacks come from scripts and other services; one that throws must not leave a wait or a count behind.
template <class F, class A>
void Invoke(const F& callBack, const A& arg) {
  // An empty callback is allowed. As exceptions derived from std::exception stop here, Update goes
  // on to the remaining waits and callers still reach the steps after the call, such as Unref.
  if (!callBack) return;
  try {
    callBack(arg);
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("GameObjectPool callback error!") + e.what());
  }
}

}  // namespace

// ---- ResidentObjectManager ----

void ResidentObjectManager::ResidentObject(engine::GameObject* obj) {
  if (!obj || !obj->IsAlive()) return;
  obj->transform()->SetParent(transform(), true);
}

// ---- Pool ----

GameObjectPool::Pool::Pool(Kestra::AssetID assetId, LookUp* lookUp, GameObjectPool* owner)
    : assetId(std::move(assetId)), lookUp(lookUp), poolCollect(owner) {}

// The timer callbacks capture a raw this, so both timers must be stopped before the memory goes.
GameObjectPool::Pool::~Pool() {
  poolReleaseTimer.Dispose();
  if (cacheReleaseTimer) cacheReleaseTimer->Dispose();
}

// Copies the strategy, so later changes to the caller's object have no effect; null removes it.
// The old sweep timer is always dropped, because its period may no longer apply. A release
// countdown already running keeps its old delay.
void GameObjectPool::Pool::SetStrategy(const PoolStrategy* value) {
  if (value)
    strategy = *value;
  else
    strategy.reset();
  if (cacheReleaseTimer) {
    cacheReleaseTimer->Dispose();
    cacheReleaseTimer.reset();
  }
  // No sweep runs when the bound is negative, which means unbounded, or when the period is not
  // positive. In the latter case push enforces the bound itself.
  if (ended || !strategy || strategy->cacheMinCount < 0 || strategy->cacheReleaseTime <= 0) return;
  cacheReleaseTimer = Kestra::RepeatedTimer::Repeat(static_cast<float>(strategy->cacheReleaseTime),
                                                    [this] { SweepOne(); });
}

void GameObjectPool::Pool::SweepOne() {
  if (ended || !strategy) return;
  // Only live instances count towards the bound: a destroyed one must not cost a live one its place.
  if (PruneIdle() <= static_cast<std::size_t>(strategy->cacheMinCount)) return;
  // After pruning, the last entry is known to be live. With five live idle instances and
  // cacheMinCount 2, three ticks leave 4, 3 and 2; the next tick destroys nothing.
  engine::GameObject* obj = caches.back().Get();
  caches.pop_back();
  Forget(obj);
  engine::Object::Destroy(obj);  // one instance per tick
}

// Drops entries whose object was destroyed elsewhere and returns the number of live ones. Their
// m_LookUp entries stay until the trash pass.
std::size_t GameObjectPool::Pool::PruneIdle() {
  std::erase_if(caches, [](const engine::Ref<engine::GameObject>& idle) { return !idle; });
  return caches.size();
}

// Counts live idle instances without removing the dead ones, so it may be smaller than
// caches.size().
int GameObjectPool::Pool::IdleCount() const {
  return static_cast<int>(std::count_if(caches.begin(), caches.end(), [](const auto& idle) { return static_cast<bool>(idle); }));
}

// The one place where the count decides the pool's life. At zero or below, a pool without a
// strategy ends at once; with one, a positive poolReleaseTime starts a countdown, 0 ends it at
// once and a negative value keeps it. The call may therefore end the pool, so callers hold a
// shared_ptr across it.
void GameObjectPool::Pool::SetRefCount(int value) {
  refCount = value;
  if (ended) return;
  if (value >= 1) {
    // A new user during the countdown rescues the pool: with a delay of 30, going from 1 to 0 and
    // back to 1 before it runs out cancels the release.
    if (releasePending) {
      poolReleaseTimer.Dispose();
      releasePending = false;
    }
    return;
  }
  if (!strategy) {
    Destroy();
    return;
  }
  const int delay = strategy->poolReleaseTime;
  if (delay > 0) {
    if (releasePending) return;  // a running countdown is not restarted
    releasePending = true;
    poolReleaseTimer = Kestra::Timer::Delay(static_cast<float>(delay), [this] {
      releasePending = false;
      Destroy();
    });
  } else if (delay == 0) {
    Destroy();
  }
}

void GameObjectPool::Pool::Unref() {
  if (ended) return;
  // A surplus unregister is reported and changes nothing, so the count cannot go below zero here.
  if (refCount <= 0) {
    engine::Debug::LogWarning(std::string(kUnregisterUnused) + "AssetID=" + assetId.ToString());
    return;
  }
  SetRefCount(refCount - 1);
}

// Hands out the most recently returned live instance, or a new copy of the template when none is
// idle. Activating and parenting are left to the caller.
engine::GameObject* GameObjectPool::Pool::pop() {
  while (!caches.empty()) {
    engine::Ref<engine::GameObject> last = std::move(caches.back());
    caches.pop_back();
    // An idle instance destroyed elsewhere is skipped; the stale-entry sweep drops its lookup entry.
    engine::GameObject* obj = last.Get();
    if (!obj) continue;
    if (lookUp) {
      // Marks the instance as in use, so that Release accepts it again.
      if (auto it = lookUp->find(obj->GetInstanceID()); it != lookUp->end()) it->second.idle = false;
    }
    return obj;
  }
  engine::GameObject* tpl = clone.Get();
  // There is no template while it loads, after a failed load or once it was destroyed; callers
  // must expect null.
  if (!tpl) return nullptr;
  engine::GameObject* copy = engine::Instantiate(tpl);
  if (!copy) return nullptr;
  copy->set_name(tpl->name());
  // This entry is what later lets Release find the pool. It holds a raw pool pointer, which is why
  // Destroy removes the pool's entries.
  if (lookUp) (*lookUp)[copy->GetInstanceID()] = LookUpEntry{engine::Ref<engine::GameObject>(copy), this, false};
  return copy;
}

void GameObjectPool::Pool::Forget(engine::GameObject* obj) {
  if (lookUp) lookUp->erase(obj->GetInstanceID());
}

void GameObjectPool::Pool::push(engine::GameObject* obj) {
  if (!obj) {
    engine::Debug::LogError(kPushNull);
    return;
  }
  // Without a sweep timer a full cache refuses the object and destroys it; with one, the object is
  // cached and the sweep trims later. The size is compared first, so pruning runs only when the
  // cache looks full. With cacheMinCount 3 and three entries, one of them dead, pruning leaves two
  // and the object is kept.
  if (strategy && !cacheReleaseTimer && strategy->cacheMinCount >= 0 &&
      caches.size() >= static_cast<std::size_t>(strategy->cacheMinCount) &&
      PruneIdle() >= static_cast<std::size_t>(strategy->cacheMinCount)) {
    Forget(obj);
    engine::Object::Destroy(obj);
    return;
  }
  caches.emplace_back(obj);
  if (lookUp) {
    if (auto it = lookUp->find(obj->GetInstanceID()); it != lookUp->end()) it->second.idle = true;
  }
}

// Ends the pool for good; further calls do nothing. Idle instances are destroyed, while those
// handed out live on with their users.
void GameObjectPool::Pool::Destroy() {
  if (ended) return;
  std::shared_ptr<Pool> self = shared_from_this();  // the owner's map may hold the last other reference
  // Set before anything else is torn down, so that nested calls return early and open waits see
  // that the pool has ended.
  ended = true;
  poolReleaseTimer.Dispose();
  releasePending = false;
  if (cacheReleaseTimer) {
    cacheReleaseTimer->Dispose();
    cacheReleaseTimer.reset();
  }
  // Entries of handed-out instances go too, so a later Release finds no pool for them and destroys
  // them.
  if (lookUp) std::erase_if(*lookUp, [this](const auto& entry) { return entry.second.pool == this; });
  for (auto& idle : caches)
    if (engine::GameObject* obj = idle.Get()) engine::Object::Destroy(obj);
  caches.clear();
  // The owner looks the pool up by its key, so it is told while key and owner pointer are still
  // intact. Its map entry goes here, and self keeps the object alive for the lines below.
  if (poolCollect) poolCollect->onPoolEnded(this);
  // Only the reference is dropped; the template object itself is not destroyed here.
  clone.Reset();
  refCount = 0;
  lookUp = nullptr;
  poolCollect = nullptr;
  strategy.reset();
}

// ---- Waits ----

bool GameObjectPool::PoolWaitCreate::Update() {
  // Returning true keeps the wait in the list for the next frame. In both waits completed is set
  // before the callback, so it cannot be called twice.
  if (completed) return false;
  if (pool->HasEnded()) {
    completed = true;
    Invoke(callBack, std::string(kPoolEnded) + pool->assetId.ToString());
    return false;
  }
  if (pool->IsLoading()) return true;
  completed = true;
  // Error is empty when the template loaded, so an empty text tells the callback of success.
  Invoke(callBack, pool->Error);
  return false;
}

bool GameObjectPool::PoolWaitGetObj::Update() {
  if (completed) return false;
  if (pool->HasEnded()) {
    // Its count went with the pool: nothing to give back.
    completed = true;
    Invoke(callBack, static_cast<engine::GameObject*>(nullptr));
    return false;
  }
  if (pool->IsLoading()) return true;
  completed = true;
  // The count taken by Get has kept the pool from being released during the wait. After a failed
  // load pop returns null, and the callback receives that null.
  engine::GameObject* obj = pool->pop();
  if (obj) handOut(obj);
  Invoke(callBack, obj);
  // Given back after the callback, so a RegisterPool made inside it raises the count from 1 to 2
  // before this lowers it to 1, and the pool does not pass through zero.
  pool->Unref();
  return false;
}

// ---- GameObjectPool ----

void GameObjectPool::handOut(engine::GameObject* obj) {
  // Parented before activation, so the object wakes up in its final place. Without a resident
  // manager it keeps its current parent.
  if (ResidentObjectManager* resident = ResidentObjectManager::Singleton()) resident->ResidentObject(obj);
  obj->SetActive(true);
}

void GameObjectPool::Awake() {
  GameSingleton<GameObjectPool>::Awake();
  cacheTransform = engine::Ref<engine::Transform>(transform());
  // An interval of 0 or less turns the trash pass off.
  if (m_TrashRecycleInterval > 0)
    repeatTimer = Kestra::RepeatedTimer::Repeat(m_TrashRecycleInterval, [this] { recycleTrash(); });
}

void GameObjectPool::recycleTrash() {
  if (trashCursor) return;  // the running pass goes on
  // Starts at bucket 0 and does the first step at once; Update carries on with the rest.
  trashCursor = 0;
  recycleTrashStep();
}

bool GameObjectPool::recycleTrashStep() {
  // Removes entries of instances that were destroyed without passing through the pool. The work is
  // spread over frames: if a step covered 64 buckets, a table of 150 would take three steps,
  // ending at 64, 128 and 150. Returns true while buckets remain.
  if (!trashCursor) return false;
  // Bucket by bucket: a rehash between two frames (gets add entries) renumbers the buckets, so an entry
  // may be read twice or wait for the next pass, but none is lost.
  std::size_t bucket = *trashCursor;
  const std::size_t end = std::min(m_LookUp.bucket_count(), bucket + kTrashBucketsPerFrame);
  for (; bucket < end; ++bucket)
    for (auto it = m_LookUp.begin(bucket); it != m_LookUp.end(bucket); ++it)
      if (!it->second.obj) trashRecycleRemoveKeys.push_back(it->first);
  // Erased after the scan, because erasing an entry inside the loop would invalidate its iterator.
  // Erasing does not change the bucket count, so the cursor stays meaningful.
  for (int id : trashRecycleRemoveKeys) m_LookUp.erase(id);
  trashRecycleRemoveKeys.clear();
  if (bucket >= m_LookUp.bucket_count())
    trashCursor.reset();
  else
    trashCursor = bucket;
  return trashCursor.has_value();
}

void GameObjectPool::Update() {
  // One trash step per frame, then the waits. Gets run before registration waits, so an object may
  // arrive before the registration callback for the same pool.
  recycleTrashStep();
  for (auto it = waitGetObj.begin(); it != waitGetObj.end();) it = it->Update() ? std::next(it) : waitGetObj.erase(it);
  for (auto it = waitCreatePool.begin(); it != waitCreatePool.end();)
    it = it->Update() ? std::next(it) : waitCreatePool.erase(it);
}

void GameObjectPool::OnDestroy() {
  if (repeatTimer) {
    repeatTimer->Dispose();
    repeatTimer.reset();
  }
  m_LookUp.clear();
  trashCursor.reset();
  // Moved into locals because each Destroy calls onPoolEnded, which would otherwise erase from the
  // map being walked.
  auto data = std::move(m_Data);
  auto byObject = std::move(m_GameObjectPool);
  m_Data.clear();
  m_GameObjectPool.clear();
  for (auto& [id, pool] : data) pool->Destroy();
  for (auto& [id, pool] : byObject) pool->Destroy();
  // Waits still open end now (their pools have ended), with the singleton already gone, so that their
  // callbacks cannot start new work on this component.
  auto gets = std::move(waitGetObj);
  auto creates = std::move(waitCreatePool);
  waitGetObj.clear();
  waitCreatePool.clear();
  GameSingleton<GameObjectPool>::OnDestroy();
  // Each pool has ended, so open gets receive null and open registrations the pool-ended text.
  for (auto& wait : gets) wait.Update();
  for (auto& wait : creates) wait.Update();
}

void GameObjectPool::onPoolEnded(Pool* pool) {
  // A pool sits in one of two maps, by template instance ID or by asset ID. The pointer comparison
  // protects a different pool stored under the same key.
  if (pool->keyedByTemplate) {
    if (auto it = m_GameObjectPool.find(pool->templateKey); it != m_GameObjectPool.end() && it->second.get() == pool)
      m_GameObjectPool.erase(it);
  } else if (auto it = m_Data.find(pool->assetId); it != m_Data.end() && it->second.get() == pool) {
    m_Data.erase(it);
  }
}

GameObjectPool::Pool* GameObjectPool::FindPool(const Kestra::AssetID& id) const {
  auto it = m_Data.find(id);
  return it == m_Data.end() ? nullptr : it->second.get();
}

std::shared_ptr<GameObjectPool::Pool> GameObjectPool::findShared(engine::GameObject* obj) const {
  // Accepts a template or an instance made from one: the template map is tried first, then the
  // owner recorded in m_LookUp. A null or dead object yields null.
  if (!obj || !obj->IsAlive()) return nullptr;
  const int id = obj->GetInstanceID();
  if (auto it = m_GameObjectPool.find(id); it != m_GameObjectPool.end()) return it->second;
  if (auto it = m_LookUp.find(id); it != m_LookUp.end() && it->second.pool) return it->second.pool->shared_from_this();
  return nullptr;
}

GameObjectPool::Pool* GameObjectPool::FindPool(engine::GameObject* obj) const { return findShared(obj).get(); }

std::shared_ptr<GameObjectPool::Pool> GameObjectPool::createPool(const Kestra::AssetID& id, bool freeLoad) {
  auto pool = std::make_shared<Pool>(id, &m_LookUp, this);
  // The first count belongs to the caller: a registration keeps it until UnregisterPool, a get
  // gives it back when its wait completes. Count and map entry are in place before loading starts,
  // so an immediate answer meets a complete pool.
  pool->SetRefCount(1);
  m_Data[id] = pool;
  loadTemplate(pool, freeLoad);
  return pool;
}

void GameObjectPool::loadTemplate(const std::shared_ptr<Pool>& pool, bool freeLoad) {
  // Also serves as the retry after a failure: the old error is cleared and the pool counts as
  // loading again.
  pool->Error.clear();
  pool->loading = true;
  // A weak reference, so a pending load does not keep an unwanted pool alive.
  std::weak_ptr<Pool> weak = pool;
  auto loaded = [weak](engine::Object* asset) {
    std::shared_ptr<Pool> p = weak.lock();
    if (!p || p->ended) return;  // the pool ended while its template loaded
    p->loading = false;
    auto* tpl = dynamic_cast<engine::GameObject*>(asset);
    // A null asset means the load failed; a non-null one that failed the cast is an asset of
    // another type. The two get different error texts.
    if (!asset) {
      p->Error = kLoadFailed + p->assetId.ToString();
    } else if (!tpl) {
      p->Error = kNotGameObject + p->assetId.ToString();
    } else {
      p->clone = engine::Ref<engine::GameObject>(tpl);
      // Order of precedence: a strategy already set on the pool, then the template's own
      // component, then the default.
      if (!p->strategy) {
        if (auto* own = tpl->GetComponent<PoolStrategyComponent>())
          p->SetStrategy(&own->Data);
        else if (p->poolCollect)
          p->SetStrategy(&p->poolCollect->defaultPoolStrategy);
      }
    }
  };
  ResourceManager* resources = ResourceManager::Singleton();
  if (!resources) {
    // Without a resource manager the load fails through the same callback, so the pool does not
    // stay in the loading state.
    loaded(nullptr);
    return;
  }
  resources->LoadObject(pool->assetId, std::move(loaded), freeLoad);
}

void GameObjectPool::RegisterPool(const Kestra::AssetID& path, bool freeLoad, ErrorCallback callBack) {
  if (auto it = m_Data.find(path); it != m_Data.end()) {
    std::shared_ptr<Pool> pool = it->second;
    // Each registration adds one count, whether or not the template loads, and needs its own
    // UnregisterPool.
    pool->SetRefCount(pool->refCount + 1);
    // A failed template is asked for again: the failure may have been passing (a download, say).
    if (!pool->IsLoading() && !pool->IsLoaded() && !pool->Error.empty()) loadTemplate(pool, freeLoad);
    if (!callBack) return;
    if (pool->IsLoading())
      waitCreatePool.push_back(PoolWaitCreate{pool, std::move(callBack)});
    else
      Invoke(callBack, pool->Error);
    return;
  }
  std::shared_ptr<Pool> pool = createPool(path, freeLoad);
  // For a new pool the callback comes from a later Update, even if the template was loaded at
  // once. For a known pool that is not loading it runs inside the call.
  if (callBack) waitCreatePool.push_back(PoolWaitCreate{pool, std::move(callBack)});
}

void GameObjectPool::RegisterPool(engine::GameObject* obj) {
  if (!obj || !obj->IsAlive()) return;
  // If the object is already a template or a pooled instance, its existing pool gains a count and
  // no second pool is made.
  if (std::shared_ptr<Pool> pool = findShared(obj)) {
    pool->SetRefCount(pool->refCount + 1);
    return;
  }
  auto pool = std::make_shared<Pool>(Kestra::AssetID(), &m_LookUp, this);
  pool->clone = engine::Ref<engine::GameObject>(obj);
  // The template is kept out of sight, and across scene loads, with the idle instances.
  obj->SetActive(false);
  obj->transform()->SetParent(poolParent(), true);
  pool->keyedByTemplate = true;
  // The ID is stored because the template may be dead by the time the pool ends and has to be
  // found in the map. No strategy is set here, so unless SetPoolStrategy adds one, the last
  // unregister ends the pool at once.
  pool->templateKey = obj->GetInstanceID();
  m_GameObjectPool[pool->templateKey] = pool;
  pool->SetRefCount(1);
}

void GameObjectPool::UnregisterPool(const Kestra::AssetID& path) {
  if (auto it = m_Data.find(path); it != m_Data.end()) {
    // This reference outlasts the map entry, which Unref may erase.
    std::shared_ptr<Pool> pool = it->second;
    pool->Unref();
  }
}

void GameObjectPool::UnregisterPool(engine::GameObject* obj) {
  std::shared_ptr<Pool> pool = findShared(obj);
  if (!pool) return;
  // On the last count the object is taken out from under the pool's parent, before Unref can end
  // the pool. findShared has already ruled out a null or dead object.
  if (pool->refCount <= 1) obj->transform()->SetParent(nullptr, true);
  pool->Unref();
}

void GameObjectPool::Get(const Kestra::AssetID& assetId, ObjectCallback callBack, bool freeLoad) {
  if (auto it = m_Data.find(assetId); it != m_Data.end()) {
    std::shared_ptr<Pool> pool = it->second;
    // The request holds a count of its own while it is served: a pool registered once goes from 1
    // to 2 here and back to 1 afterwards.
    pool->SetRefCount(pool->refCount + 1);
    if (!pool->IsLoading() && !pool->IsLoaded() && !pool->Error.empty()) loadTemplate(pool, freeLoad);
    if (pool->IsLoading()) {
      waitGetObj.push_back(PoolWaitGetObj{pool, std::move(callBack)});
      return;
    }
    engine::GameObject* result = pool->pop();
    if (result) handOut(result);
    // Even if this ends the pool, the result survives: pop has taken it out of the idle list, and
    // Destroy touches idle instances only.
    pool->Unref();
    Invoke(callBack, result);
    return;
  }
  std::shared_ptr<Pool> pool = createPool(assetId, freeLoad);
  // An asset nobody registered gets a pool for this one request. Its count of 1 returns to 0 after
  // delivery, and the strategy then decides how long the pool remains.
  waitGetObj.push_back(PoolWaitGetObj{pool, std::move(callBack)});
}

namespace {
engine::GameObject* Place(engine::GameObject* obj, engine::Transform* parent) {
  // Passes null through, so a failed pop becomes a null result. A given parent takes precedence
  // over the resident manager.
  if (!obj) return nullptr;
  if (parent) {
    obj->transform()->SetParent(parent, true);
  } else if (ResidentObjectManager* resident = ResidentObjectManager::Singleton()) {
    resident->ResidentObject(obj);
  }
  obj->SetActive(true);
  return obj;
}
}  // namespace

engine::GameObject* GameObjectPool::Get(const Kestra::AssetID& key, engine::Transform* parent) {
  // The immediate form neither loads nor creates a pool and takes no count: it returns null when
  // the asset has no pool or its template is not ready.
  Pool* pool = FindPool(key);
  return pool ? Place(pool->pop(), parent) : nullptr;
}

engine::GameObject* GameObjectPool::Get(engine::GameObject* key, engine::Transform* parent) {
  // The key may be the template or an instance; an instance yields another object from the same
  // pool.
  Pool* pool = FindPool(key);
  return pool ? Place(pool->pop(), parent) : nullptr;
}

void GameObjectPool::Release(engine::GameObject* obj) {
  if (!obj || !obj->IsAlive()) return;
  auto it = m_LookUp.find(obj->GetInstanceID());
  // Objects unknown to the pools, including those whose pool has ended, are destroyed, so a caller
  // can release without knowing the origin.
  if (it == m_LookUp.end() || !it->second.pool) {
    engine::Object::Destroy(obj);
    return;
  }
  // Caching it twice would hand one object to two users.
  if (it->second.idle) {
    engine::Debug::LogWarning(kReleaseIdle + obj->name());
    return;
  }
  Pool* pool = it->second.pool;
  // Deactivated and moved before push, because push may destroy the object or mark it idle for the
  // next pop.
  obj->SetActive(false);
  obj->transform()->SetParent(poolParent(), true);
  pool->push(obj);
}

void GameObjectPool::SetPoolStrategy(const Kestra::AssetID& assetId, const PoolStrategy* strategy) {
  // Affects an existing pool only; for an unknown asset the strategy is not remembered.
  if (Pool* pool = FindPool(assetId)) pool->SetStrategy(strategy);
}

void GameObjectPool::SetPoolStrategy(engine::GameObject* obj, const PoolStrategy* strategy) {
  if (Pool* pool = FindPool(obj)) pool->SetStrategy(strategy);
}

void GameObjectPool::LoadResident() {
  if (residentLoaded) return;
  // Runs once per component. Each listed asset gets a count that is not given back here, so it
  // stays pooled until someone unregisters it or the component is destroyed.
  residentLoaded = true;
  for (const Kestra::AssetID& id : m_AlwaysInPool) RegisterPool(id, true, nullptr);
}

// ---- GameObjectPoolFunction ----

namespace {
Kestra::AssetID FromPath(const std::string& path) { return ResourceManager::pathToAssetID(path); }
Kestra::AssetID FromNames(const std::string& bundleName, const std::string& assetName) {
  return Kestra::AssetID(bundleName, assetName);
}
}  // namespace

// In this group the path and name variants are turned into an AssetID and share the ById functions
// where one fits. Without a pool component the calls do nothing, callbacks are not run and getters
// return null.
void GameObjectPoolFunction::LoadResident() {
  if (GameObjectPool* pool = GameObjectPool::Singleton()) pool->LoadResident();
}
// The only variant that lets the caller choose freeLoad, as an int where any non-zero value is
// true; the other registrations pass true.
void GameObjectPoolFunction::RegisterPoolByPath(const std::string& path, ErrorCallback func, int freeLoad) {
  if (GameObjectPool* pool = GameObjectPool::Singleton()) pool->RegisterPool(FromPath(path), freeLoad != 0, std::move(func));
}
void GameObjectPoolFunction::RegisterPoolByAssetBundleName(const std::string& bundleName, const std::string& assetName,
                                                           ErrorCallback func) {
  RegisterPoolByAssetId(FromNames(bundleName, assetName), std::move(func));
}
void GameObjectPoolFunction::RegisterPoolByAssetId(const Kestra::AssetID& assId, ErrorCallback func) {
  if (GameObjectPool* pool = GameObjectPool::Singleton()) pool->RegisterPool(assId, true, std::move(func));
}
void GameObjectPoolFunction::RegisterPoolByGameObject(engine::GameObject* obj) {
  if (GameObjectPool* pool = GameObjectPool::Singleton(); pool && obj) pool->RegisterPool(obj);
}
void GameObjectPoolFunction::UnregisterPoolByPath(const std::string& path) { UnregisterPoolByAssetId(FromPath(path)); }
void GameObjectPoolFunction::UnregisterPoolByAssetBundleName(const std::string& bundleName,
                                                             const std::string& assetName) {
  UnregisterPoolByAssetId(FromNames(bundleName, assetName));
}
void GameObjectPoolFunction::UnregisterPoolByAssetId(const Kestra::AssetID& assId) {
  if (GameObjectPool* pool = GameObjectPool::Singleton()) pool->UnregisterPool(assId);
}
void GameObjectPoolFunction::UnregisterPoolByGameObject(engine::GameObject* obj) {
  if (GameObjectPool* pool = GameObjectPool::Singleton(); pool && obj) pool->UnregisterPool(obj);
}
void GameObjectPoolFunction::SetPoolStrategyByPath(const std::string& path, const PoolStrategy* strategy) {
  SetPoolStrategyByAssetId(FromPath(path), strategy);
}
void GameObjectPoolFunction::SetPoolStrategyByAssetBundleName(const std::string& bundleName,
                                                              const std::string& assetName,
                                                              const PoolStrategy* strategy) {
  SetPoolStrategyByAssetId(FromNames(bundleName, assetName), strategy);
}
void GameObjectPoolFunction::SetPoolStrategyByAssetId(const Kestra::AssetID& assId, const PoolStrategy* strategy) {
  if (GameObjectPool* pool = GameObjectPool::Singleton()) pool->SetPoolStrategy(assId, strategy);
}
void GameObjectPoolFunction::SetPoolStrategyByGameObject(engine::GameObject* obj, const PoolStrategy* strategy) {
  if (GameObjectPool* pool = GameObjectPool::Singleton(); pool && obj) pool->SetPoolStrategy(obj, strategy);
}
void GameObjectPoolFunction::GetByPathSmart(const std::string& path, ObjectCallback func) {
  GetByAssetIdSmart(FromPath(path), std::move(func));
}
void GameObjectPoolFunction::GetByAssetBundleNameSmart(const std::string& bundleName, const std::string& assetName,
                                                       ObjectCallback func) {
  GetByAssetIdSmart(FromNames(bundleName, assetName), std::move(func));
}
// Works without an earlier registration, since Get creates the pool on demand; the immediate
// getters below need an existing one.
void GameObjectPoolFunction::GetByAssetIdSmart(const Kestra::AssetID& assId, ObjectCallback func) {
  if (GameObjectPool* pool = GameObjectPool::Singleton()) pool->Get(assId, std::move(func), true);
}
engine::GameObject* GameObjectPoolFunction::GetByPath(const std::string& path) { return GetByAssetId(FromPath(path)); }
engine::GameObject* GameObjectPoolFunction::GetByAssetBundleName(const std::string& bundleName,
                                                                 const std::string& assetName) {
  return GetByAssetId(FromNames(bundleName, assetName));
}
engine::GameObject* GameObjectPoolFunction::GetByAssetId(const Kestra::AssetID& assId) {
  return GetByAssetIdWithParent(assId, nullptr);
}
engine::GameObject* GameObjectPoolFunction::GetByGameObject(engine::GameObject* obj) {
  return GetByGameObjectWithParent(obj, nullptr);
}
engine::GameObject* GameObjectPoolFunction::GetByPathWithParent(const std::string& path,
                                                                engine::GameObject* parentHandle) {
  return GetByAssetIdWithParent(FromPath(path), parentHandle);
}
engine::GameObject* GameObjectPoolFunction::GetByAssetBundleNameWithParent(const std::string& bundleName,
                                                                           const std::string& assetName,
                                                                           engine::GameObject* parentHandle) {
  return GetByAssetIdWithParent(FromNames(bundleName, assetName), parentHandle);
}
engine::GameObject* GameObjectPoolFunction::GetByAssetIdWithParent(const Kestra::AssetID& assId,
                                                                   engine::GameObject* parentHandle) {
  GameObjectPool* pool = GameObjectPool::Singleton();
  // When the transform is null, Place falls back to the resident manager.
  return pool ? pool->Get(assId, engine::LiveTransformOf(parentHandle)) : nullptr;
}
engine::GameObject* GameObjectPoolFunction::GetByGameObjectWithParent(engine::GameObject* obj,
                                                                      engine::GameObject* parentHandle) {
  GameObjectPool* pool = GameObjectPool::Singleton();
  return pool && obj ? pool->Get(obj, engine::LiveTransformOf(parentHandle)) : nullptr;
}
void GameObjectPoolFunction::Release(engine::GameObject* obj) {
  if (GameObjectPool* pool = GameObjectPool::Singleton(); pool && obj) pool->Release(obj);
}

}  // namespace Velk

// ---- Serialisation ----

bool engine::FieldTraits<Velk::GameObjectPool::PoolStrategy>::Read(const Json& j, Velk::GameObjectPool::PoolStrategy& out,
                                                                   FieldReader& r) {
  // A JSON null is accepted and leaves the strategy as it was; any other non-object is an error.
  if (j.is_null()) return true;
  if (!j.is_object()) {
    r.error = "expected a pool strategy object, got " + std::string(j.type_name());
    return false;
  }
  // Pairs each key with the field it fills. Absent keys keep their value: an object holding just
  // cacheMinCount 2 changes that field alone.
  for (auto [key, field] : {std::pair{"cacheReleaseTime", &out.cacheReleaseTime},
                            std::pair{"cacheMinCount", &out.cacheMinCount},
                            std::pair{"poolReleaseTime", &out.poolReleaseTime}}) {
    if (j.contains(key) && !FieldTraits<int>::Read(j[key], *field, r)) {
      // The key is put in front of the inner error, so the message names the field that failed.
      // Fields read before it keep their new values.
      r.error = std::string(key) + ": " + r.error;
      return false;
    }
  }
  return true;
}

engine::Json engine::FieldTraits<Velk::GameObjectPool::PoolStrategy>::Write(const Velk::GameObjectPool::PoolStrategy& v,
                                                                            FieldWriter&) {
  // Writes all three fields under the keys that Read looks for, so a written strategy reads back
  // unchanged.
  return Json{{"cacheReleaseTime", v.cacheReleaseTime},
              {"cacheMinCount", v.cacheMinCount},
              {"poolReleaseTime", v.poolReleaseTime}};
}
