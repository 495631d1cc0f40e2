/*
 * Carries asset, manifest, level, file-info and dispose work across frames until it ends. For
 * loads from a bundle, Update starts the engine request once the bundle is ready, and keepWaiting
 * then watches that request and gives the bundle back at its end. Such a wait keeps a weak link to
 * the item found when it was built, so a later item under the same name is not taken for its own.
 * Level loads also share two static collections that settle whose turn it is, so a level wait has
 * to go through Enter before its Update asks for a turn.
 */
#include "assets/AssetManagerWaits.h"

#include <algorithm>

#include "assets/AssetBundleManager.h"
#include "assets/BundleCacheStore.h"
#include "assets/AssetManager.h"
#include "core/Format.h"
#include "core/Logging.h"
#include "engine/assets/Assets.h"
#include "engine/core/Time.h"

namespace Kestra {

namespace {
// Whether the manager still holds, under the name, the item that a wait's starting call acquired. Once it
// does not (unloaded at once, or everything disposed), a later load of the same name belongs to someone else.
bool StillHeld(AssetBundleManager* manager, const std::weak_ptr<AssetBundleItem>& item, const std::string& name) {
  // An expired link locks to null and is rejected before Find is asked, so a missing item on both
  // sides never counts as a match.
  auto mine = item.lock();
  return mine && manager->Find(name) == mine;
}

// Gives back the reference the starting call took on the item, once.
void GiveBack(AssetBundleManager* manager, const std::weak_ptr<AssetBundleItem>& item, bool& released) {
  if (released) return;
  // Raised before the call, so an error path followed by a normal end cannot release the same
  // reference twice.
  released = true;
  if (manager) manager->Release(item.lock());
}
}  // namespace

void WarnAssetNotInBundle(const std::string& bundleName, const std::string& assetName, const engine::TypeInfo* type) {
  const Logger& log = LogSystem::GetLogger(AssetManager::kLoggerName);
  if (type)
    log.LogWarning("The asset {0} of type {1} is not in the bundle {2}", assetName, type->name, bundleName);
  else
    log.LogWarning("The asset {0} is not in the bundle {1}", assetName, bundleName);
}

// ---- WaitLoadObjectFromBundle ----

WaitLoadObjectFromBundle::WaitLoadObjectFromBundle(std::string bundleName, std::string assetName,
                                                   const engine::TypeInfo* type, AssetBundleManager* manager)
    : m_bundleName(std::move(bundleName)), m_assetName(std::move(assetName)), m_type(type), m_manager(manager) {
  // The item has to be in the manager already. If Find has nothing, the link stays empty and the
  // first Update fails the wait.
  if (m_manager) m_item = m_manager->Find(m_bundleName);
}

std::shared_ptr<WaitLoadObjectFromBundle> WaitLoadObjectFromBundle::Failed(std::string bundleName,
                                                                           std::string assetName, std::string error) {
  // The null manager keeps Update from doing anything. The error must not be empty: an empty one
  // counts as no error, and with no request keepWaiting would stay true.
  auto wait = std::make_shared<WaitLoadObjectFromBundle>(std::move(bundleName), std::move(assetName), nullptr, nullptr);
  wait->m_error = std::move(error);
  wait->m_released = true;
  return wait;
}

void WaitLoadObjectFromBundle::ReleaseBundle() { GiveBack(m_manager, m_item, m_released); }

bool WaitLoadObjectFromBundle::Update() {
  if (HasError() || m_request || !m_manager) return false;
  if (!StillHeld(m_manager, m_item, m_bundleName)) {
    // The bundle left the manager while it loaded: it will never be ready.
    m_error = Format(AssetManager::kLoadBundleFailed, m_bundleName, m_assetName);
    // The item is no longer the manager's, so the reference counts as settled and Release is not
    // called.
    m_released = true;
    return false;
  }
  auto item = m_manager->GetReadyItem(m_bundleName);
  if (!item) return true;  // still loading
  // A ready item may carry an error, so this is tested before its bundle is touched.
  if (!item->Error().empty()) {
    m_error = item->Error();
    // A failed dependency leaves the bundle itself loaded with the reference this load took.
    ReleaseBundle();
    return false;
  }
  // Returning false ends only the stepping. The wait itself goes on until keepWaiting sees this
  // request done.
  m_request = item->Bundle()->LoadAssetAsync(m_assetName, m_type);
  return false;
}

bool WaitLoadObjectFromBundle::keepWaiting() {
  if (HasError()) return false;
  // No request yet means that Update has not found the bundle ready, so this is still waiting and
  // not an end.
  if (!m_request || !m_request->isDone()) return true;
  // Runs whether or not the asset was found. Polling again after success is harmless because of
  // m_released, and after a missing asset the error returns earlier, so the warning is logged
  // once.
  ReleaseBundle();
  // A bundle without that asset, or with it under another type, is a failure, not an empty success.
  if (!m_request->asset()) {
    WarnAssetNotInBundle(m_bundleName, m_assetName, m_type);
    m_error = Format(AssetManager::kLoadBundleFailed, m_bundleName, m_assetName);
  }
  return false;
}

// Null covers both a running load and a failed one; Error tells them apart.
engine::Object* WaitLoadObjectFromBundle::GetObject() {
  return m_request && m_request->isDone() ? m_request->asset() : nullptr;
}

// ---- WaitLoadManifest ----

void InstallManifest(AssetBundleManager& manager, engine::AssetBundleManifest* manifest) {
  // Read before SetManifest overwrites it. Installing the same pointer again must not unload it,
  // hence the comparison below.
  engine::AssetBundleManifest* old = manager.Manifest();
  manager.SetManifest(manifest);
  if (old && old != manifest) engine::Resources::UnloadAsset(old);
}

WaitLoadManifest::WaitLoadManifest(std::string bundleName, AssetBundleManager* manager)
    : WaitLoadObjectFromBundle(std::move(bundleName), AssetManager::kManifestAssetName,
                               engine::TypeRegistry::Get().Of<engine::AssetBundleManifest>(), manager) {}

bool WaitLoadManifest::keepWaiting() {
  // The base call comes first because it settles the error and the bundle reference. If the bundle
  // itself failed there is no request, and the block below is skipped.
  if (WaitLoadObjectFromBundle::keepWaiting()) return true;
  if (!m_installed && m_request && m_request->isDone()) {
    // Set before the work, so a later poll cannot unload a bundle that has since been loaded again
    // under this name.
    m_installed = true;
    // A load that ended after a dispose installs nothing: the manager has moved on.
    if (!StillHeld(m_manager, m_item, m_bundleName)) return false;
    if (auto* manifest = dynamic_cast<engine::AssetBundleManifest*>(m_request->asset())) {
      InstallManifest(*m_manager, manifest);
    }
    // Also reached when the asset is missing or of another type: nothing is installed then, but
    // the bundle still goes.
    m_manager->UnloadImmediate(m_bundleName);
  }
  return false;
}

// ---- WaitLoadLevel: turns ----

std::deque<std::weak_ptr<WaitLoadLevel>>& WaitLoadLevel::SingleQueue() {
  // Weak entries let a caller drop a wait without the queue keeping it alive.
  static std::deque<std::weak_ptr<WaitLoadLevel>> queue;
  return queue;
}

std::set<const WaitLoadLevel*>& WaitLoadLevel::AdditiveSet() {
  // The pointers serve as identities: they are compared by address and not dereferenced.
  static std::set<const WaitLoadLevel*> set;
  return set;
}

// Waits that have not started yet fail when they next ask for a turn, since they are in neither
// collection. An additive scene already loading is unloaded when it completes.
void WaitLoadLevel::ClearTurns() {
  SingleQueue().clear();
  AdditiveSet().clear();
}

void WaitLoadLevel::Enter(const std::shared_ptr<WaitLoadLevel>& wait) {
  if (wait->loadMode == engine::LoadSceneMode::Additive) {
    AdditiveSet().insert(wait.get());
  } else {
    // Order of entry matters. With additive A, single S, additive B, the entry of S removes A,
    // which then fails or has its scene unloaded; B joins afterwards and waits until S has left
    // the queue.
    AdditiveSet().clear();
    SingleQueue().push_back(wait);
  }
}

bool WaitLoadLevel::InQueue() const {
  for (const auto& w : SingleQueue())
    if (w.lock().get() == this) return true;
  return false;
}

// Changes the shared queue although it is const. Only expired entries at the front are dropped;
// those further back go when they reach the front or when LeaveTurns runs.
bool WaitLoadLevel::IsQueueHead() const {
  auto& queue = SingleQueue();
  // A wait dropped by its caller before it finished gives up its turn.
  while (!queue.empty() && queue.front().expired()) queue.pop_front();
  return !queue.empty() && queue.front().lock().get() == this;
}

void WaitLoadLevel::LeaveTurns() {
  auto& queue = SingleQueue();
  queue.erase(std::remove_if(queue.begin(), queue.end(),
                             [this](const std::weak_ptr<WaitLoadLevel>& w) {
                               auto p = w.lock();
                               return !p || p.get() == this;
                             }),
              queue.end());
  AdditiveSet().erase(this);
}

// ---- WaitLoadLevelFromBundle ----

WaitLoadLevelFromBundle::WaitLoadLevelFromBundle(std::string levelName, std::string bundleName,
                                                 engine::LoadSceneMode mode, bool syncLoad,
                                                 AssetBundleManager* manager)
    : WaitLoadLevel(std::move(levelName), std::move(bundleName), mode), m_manager(manager), m_syncLoad(syncLoad) {
  // Reads the member because the bundleName argument has already been moved from.
  if (m_manager) m_item = m_manager->Find(assetbundleName);
}

std::shared_ptr<WaitLoadLevelFromBundle> WaitLoadLevelFromBundle::Failed(std::string levelName, std::string bundleName,
                                                                         engine::LoadSceneMode mode,
                                                                         std::string error) {
  auto wait = std::make_shared<WaitLoadLevelFromBundle>(std::move(levelName), std::move(bundleName), mode, false,
                                                        nullptr);
  wait->m_error = std::move(error);
  wait->m_released = true;
  // Makes keepWaiting return false at once. The wait was not entered for a turn, so there is none
  // to leave.
  wait->m_finished = true;
  return wait;
}

void WaitLoadLevelFromBundle::ReleaseBundle() { GiveBack(m_manager, m_item, m_released); }

// Every end of a started or failed load must pass through here. A single-mode wait that stayed at
// the head while its caller still held it would block all later level loads.
void WaitLoadLevelFromBundle::Finish() {
  if (m_finished) return;
  m_finished = true;
  LeaveTurns();
  ReleaseBundle();
}

WaitLoadLevelFromBundle::Turn WaitLoadLevelFromBundle::AskTurn() {
  if (loadMode == engine::LoadSceneMode::Additive) {
    // Absence from the set means a single-mode load entered after this one, or the turns were
    // cleared.
    if (!AdditiveSet().count(this)) {
      m_error = Format(AssetManager::kSingleLevelChanged, levelName, assetbundleName);
      return Turn::Fail;
    }
    IsQueueHead();  // drops abandoned entries
    return SingleQueue().empty() ? Turn::Go : Turn::Wait;
  }
  if (!InQueue()) {
    m_error = Format(AssetManager::kLevelNotInQueue, levelName, assetbundleName);
    return Turn::Fail;
  }
  return IsQueueHead() ? Turn::Go : Turn::Wait;
}

bool WaitLoadLevelFromBundle::Update() {
  if (HasError() || m_started || !m_manager) return false;
  if (!StillHeld(m_manager, m_item, assetbundleName)) {
    m_error = Format(AssetManager::kLoadLevelFailed, assetbundleName, levelName);
    m_released = true;
    Finish();
    return false;
  }
  auto item = m_manager->GetReadyItem(assetbundleName);
  if (!item) return true;
  if (!item->Error().empty()) {
    m_error = item->Error();
    Finish();
    return false;
  }
  // The turn is asked for only once the bundle is ready, but the place in the queue dates from
  // Enter. A head whose bundle is slow therefore holds back those behind it.
  switch (AskTurn()) {
    case Turn::Wait:
      return true;
    case Turn::Fail:
      Finish();
      return false;
    case Turn::Go:
      break;
  }
  // Stops further stepping, so the scene load is requested at most once.
  m_started = true;
  // A scene the bundle does not hold is the caller's failure, not a load that silently never happens.
  if (m_syncLoad) {
    if (!engine::SceneManager::LoadScene(levelName, loadMode)) {
      m_error = Format(AssetManager::kLoadLevelFailed, assetbundleName, levelName);
      Finish();
      return false;
    }
    m_syncCounter = 1;
    m_syncFrame = engine::Time::frameCount();
  } else {
    m_operation = engine::SceneManager::LoadSceneAsync(levelName, loadMode);
    if (!m_operation) {
      m_error = Format(AssetManager::kLoadLevelFailed, assetbundleName, levelName);
      Finish();
      return false;
    }
  }
  return false;
}

bool WaitLoadLevelFromBundle::keepWaiting() {
  if (m_finished) return false;
  // Catches an error set from outside through SetError, which has not given up the turn or the
  // bundle yet.
  if (HasError()) {
    Finish();
    return false;
  }
  if (!m_started) return true;
  if (m_syncLoad) {
    // The engine loads the scene at the start of the frame after the call; the wait reports it one frame
    // later, so everything the scene's objects do on waking has run.
    const int frame = engine::Time::frameCount();
    // For a call in frame 10, frame 10 waits, frame 11 moves the counter to 2 and waits again, and
    // frame 12 goes on.
    if (frame <= m_syncFrame) return true;
    if (m_syncCounter == 1) {
      m_syncCounter = 2;
      m_syncFrame = frame;
      return true;
    }
  } else {
    if (!m_operation->isDone()) return true;
    if (!m_operation->error.empty()) m_error = m_operation->error;
  }
  // The set is asked again because a single-mode load may have entered after this one got its
  // turn. A load that failed by itself keeps its own error.
  if (!HasError() && loadMode == engine::LoadSceneMode::Additive && !AdditiveSet().count(this)) {
    // A single-mode load started meanwhile: the additive scene does not belong to the new level.
    engine::Scene* scene = m_operation ? m_operation->scene : engine::SceneManager::GetSceneByName(levelName);
    // A synchronous load has no operation to name its scene, so that scene was looked up by level
    // name.
    if (scene) engine::SceneManager::UnloadSceneAsync(scene);
    m_error = Format(AssetManager::kSingleLevelChanged, levelName, assetbundleName);
  }
  Finish();
  return false;
}

// ---- WaitLoadBundleFileInfo ----

WaitLoadBundleFileInfo::WaitLoadBundleFileInfo(std::shared_ptr<WaitUpdateAssetBundle> update,
                                               AssetBundleManager* manager, BundleCacheStore* cache)
    : m_update(std::move(update)), m_manager(manager), m_cache(cache) {}

bool WaitLoadBundleFileInfo::keepWaiting() {
  if (m_done) return false;
  // No update to wait for ends the wait without an error, and no file info is installed.
  if (!m_update) {
    m_done = true;
    return false;
  }
  if (m_update->keepWaiting()) return true;
  // Set before the outcome is known, so a failure is not tried again on the next poll.
  m_done = true;
  if (!m_update->Error().empty()) {
    m_error = m_update->Error();
    return false;
  }
  std::vector<std::uint8_t> bytes = m_cache->LoadFileInfoBytes();
  // A missing file, an unreadable one and an empty one all arrive here as no bytes.
  if (bytes.empty()) {
    m_error = AssetManager::kFileInfoEmpty;
    return false;
  }
  m_manager->SetFileInfo(bytes, &m_error);
  return false;
}

// ---- WaitAssetManagerDispose ----

bool WaitAssetManagerDispose::keepWaiting() {
  if (m_done) return false;
  if (!m_manager->AllLoadsFinished()) return true;
  // Keeps a later poll from unloading bundles loaded after this dispose.
  m_done = true;
  m_manager->UnloadAll();
  return false;
}

}  // namespace Kestra
