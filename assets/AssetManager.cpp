/*
 * Runs asset, scene and bundle requests through one State, made on first use, whose parts do the
 * work. A load asks the bundle manager for the bundle, wraps the request in a wait object and
 * appends it to the pending list; bundle updates go to the loader and get their wait from there.
 * Each frame Tick steps the loader, lets the manager finish loads, steps the pending waits and
 * then updates the callback handler. Callback forms call the yield form and record its wait with
 * that handler. Dispose empties the lists but keeps the State, while Reset deletes it.
 */
#include "assets/AssetManager.h"

#include <filesystem>
#include <list>

#include "assets/AssetBundleManager.h"
#include "assets/AssetBundleManifestExtension.h"
#include "assets/BundleCacheStore.h"
#include "assets/BundleDownloadQueue.h"
#include "assets/BundleLoader.h"
#include "core/Format.h"
#include "core/Logging.h"
#include "core/Scheduler.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/Assets.h"

namespace Kestra {

namespace {

// The facade's state, made on first use in the order its parts depend on each other.
struct State {
  int auditType = 0;
  Logger& logger = LogSystem::GetLogger(AssetManager::kLoggerName);
  // Declaration order is construction order: the loader takes the cache and the queue, and the
  // manager takes the loader, so each must stand above its user. Destruction runs the other way
  // round.
  BundleCacheStore cache;
  BundleDownloadQueue queue;
  BundleLoader loader{cache, queue};
  AssetBundleManager manager{loader};
  // A list keeps its iterators valid while a step appends new waits during Tick's walk.
  std::list<std::shared_ptr<WaitLoadAsset>> pending;
  CustomYieldActionHandler handler;
  MulticastAction::Id tick = 0;
  // Set while Tick runs, so that a nested call returns at once.
  bool ticking = false;
  std::uint64_t disposals = 0;  // a step that disposes ends the walk over the list it cleared
};

// Hands out the pointer by reference: S() fills it and Reset() nulls it. Reading it does not make
// a State, which lets Reset() find out that there is none.
State*& Current() {
  static State* s = nullptr;  // lives to the end of the process, as the static class does
  return s;
}

State& S() {
  State*& s = Current();
  if (!s) s = new State();
  return *s;
}

// The scheduler's frame event goes with the scheduler's object (a restarted engine has a new one), so the
// tick is put back whenever it is missing.
State& Ticked() {
  // Calls that leave work for later frames come through here; plain reads and settings use S() and
  // do not touch the scheduler.
  State& s = S();
  if (s.tick == 0 || !Scheduler::FrameEvent().Contains(s.tick)) s.tick = Scheduler::FrameEvent().Add(&AssetManager::Tick);
  return s;
}

void Record(std::shared_ptr<engine::CustomYieldInstruction> wait, std::function<void()> update,
            std::function<void()> complete) {
  Ticked().handler.Record(CustomYieldAction(std::move(wait), std::move(update), std::move(complete)));
}

}  // namespace

// ---- Settings ----

const std::string& AssetManager::DownloadingURL() { return BundleDownloadTask::DownloadingURL(); }
void AssetManager::SetDownloadingURL(const std::string& url) {
  std::string u = url;
  // Tested for empty first because back() needs a character. One slash goes: "a/b/" becomes "a/b".
  if (!u.empty() && u.back() == '/') u.pop_back();
  BundleDownloadTask::SetDownloadingURL(std::move(u));
}
void AssetManager::SetDefualtUrlVariant(const std::string& variant) { BundleDownloadTask::SetDefualtUrlVariant(variant); }
int AssetManager::DownloadWorkerCount() { return S().queue.DownloadWorkerCount; }
void AssetManager::SetDownloadWorkerCount(int count) { S().queue.DownloadWorkerCount = count; }
bool AssetManager::IgnoreHashCheck() { return S().loader.IgnoreHashCheck; }
void AssetManager::SetIgnoreHashCheck(bool ignore) { S().loader.IgnoreHashCheck = ignore; }
// This setting and ReleaseDependenciesBundle are statics of AssetBundleItem, not part of State,
// which is why Reset() puts them back by hand.
float AssetManager::UnusedBundleAutoReleaseTime() { return AssetBundleItem::UnusedBundleAutoReleaseTime; }
void AssetManager::SetUnusedBundleAutoReleaseTime(float seconds) { AssetBundleItem::UnusedBundleAutoReleaseTime = seconds; }
bool AssetManager::ReleaseDependenciesBundle() { return AssetBundleItem::ReleaseDependenciesBundle; }
void AssetManager::SetReleaseDependenciesBundle(bool release) { AssetBundleItem::ReleaseDependenciesBundle = release; }
const std::vector<std::string>& AssetManager::ActiveVariants() { return S().manager.ActiveVariants; }
void AssetManager::SetActiveVariants(std::vector<std::string> variants) { S().manager.ActiveVariants = std::move(variants); }
void AssetManager::SetAuditType(int auditType) {
  S().auditType = auditType;
  S().loader.AuditType = auditType;
}
engine::AssetBundleManifest* AssetManager::Manifest() { return S().manager.Manifest(); }
bool AssetManager::HasManifest() { return S().manager.HasManifest(); }
const std::string& AssetManager::CachePath() { return S().cache.CachePath(); }
int AssetManager::ABCount() { return S().manager.Count(); }
std::string AssetManager::GetABItemDetails() { return S().manager.Details(); }
DownloadEvent& AssetManager::DownloadStartEvent() { return S().queue.DownloadStartEvent; }
DownloadEvent& AssetManager::DownloadFinishEvent() { return S().queue.DownloadFinishEvent; }

// ---- Parts ----

AssetBundleManager& AssetManager::BundleManager() { return S().manager; }
BundleLoader& AssetManager::Loader() { return S().loader; }
BundleCacheStore& AssetManager::CacheStore() { return S().cache; }
BundleDownloadQueue& AssetManager::DownloadQueue() { return S().queue; }
CustomYieldActionHandler& AssetManager::Handler() { return S().handler; }
std::size_t AssetManager::PendingCount() { return S().pending.size(); }
void AssetManager::AddPending(std::shared_ptr<WaitLoadAsset> wait) { Ticked().pending.push_back(std::move(wait)); }

void AssetManager::Reset() {
  State*& s = Current();
  // Without a State there is nothing to unload, and S() would make one just to delete it.
  if (!s) return;
  // Unhooked first: a tick that ran after the delete would make a fresh State through S().
  if (s->tick) Scheduler::FrameEvent().Remove(s->tick);
  WaitLoadLevel::ClearTurns();
  s->handler.Clear();
  s->pending.clear();
  s->manager.UnloadAll();
  InstallManifest(s->manager, nullptr);
  AssetBundleItem::UnusedBundleAutoReleaseTime = AssetBundleItem::kDefaultUnusedBundleAutoReleaseTime;
  AssetBundleItem::ReleaseDependenciesBundle = false;
  delete s;
  s = nullptr;
}

// One frame of work. The loader steps first and the manager finishes loads next, so that the waits
// stepped after them see this frame's results; the handler comes last, after the waits that ended
// in this tick.
void AssetManager::Tick() {
  State& s = S();
  if (s.ticking) return;
  s.ticking = true;
  s.loader.Step();
  s.manager.FinishLoads();
  for (auto it = s.pending.begin(); it != s.pending.end();) {
    // The wait is held while it steps: a step may start (append) or dispose (clear) others.
    std::shared_ptr<WaitLoadAsset> wait = *it;
    const std::uint64_t disposals = s.disposals;
    // Stays false when Update throws a std::exception, so a failing wait is logged once and
    // dropped instead of being stepped again each frame.
    bool again = false;
    try {
      again = wait->Update();
    } catch (const std::exception& e) {
      s.logger.LogError("AssetManager::Tick error!{0}", std::string(e.what()));
    }
    // The step called Dispose, so the list was cleared and "it" points at a freed node: leave
    // before using it. For example, a count of 0 read before the step is 1 now.
    if (s.disposals != disposals) break;
    // The next position is taken after the step, so a wait appended by the last one is still
    // reached in this tick.
    it = again ? std::next(it) : s.pending.erase(it);
  }
  s.handler.Update();
  s.ticking = false;
}

// ---- Manifest and file info ----

namespace {
// Shared by the local and remote forms, which differ in the manager call that starts the load. The
// wait is made and queued after a successful start, so null means that nothing was queued.
std::shared_ptr<WaitLoadManifest> StartManifest(const std::string& name, bool remote) {
  State& s = Ticked();
  const bool started = remote ? s.manager.StartRemote(name) : s.manager.StartLocal(name);
  if (!started) {
    s.logger.LogError(AssetManager::kCanNotLoadManifest, name);
    return nullptr;
  }
  auto wait = std::make_shared<WaitLoadManifest>(name, &s.manager);
  s.pending.push_back(wait);
  return wait;
}
}  // namespace

std::shared_ptr<WaitLoadManifest> AssetManager::LoadLocalManifest(const std::string& name) {
  return StartManifest(name, false);
}

std::shared_ptr<WaitLoadManifest> AssetManager::LoadRemoteManifest(const std::string& name) {
  return StartManifest(name, true);
}

void AssetManager::LoadRemoteManifest(const std::string& name, CompleteDelegate complete) {
  auto wait = LoadRemoteManifest(name);
  if (!wait) {
    // A manifest that could not even start is a failure; an empty text would read as success.
    if (complete) complete(Format(kCanNotLoadManifest, name));
    return;
  }
  // The lambda holds the wait, which keeps it alive as long as the recorded action and lets the
  // error be read at completion.
  Record(wait, nullptr, [wait, complete] {
    if (complete) complete(wait->Error());
  });
}

// Fetches the file info as a bundle update without a hash and wraps that wait together with the
// manager and the cache. The result is not put in the pending list, so Tick does not step it
// there.
std::shared_ptr<WaitLoadBundleFileInfo> AssetManager::LoadBundleFileInfo() {
  State& s = Ticked();
  return std::make_shared<WaitLoadBundleFileInfo>(s.loader.Update(kFileInfoBundleName), &s.manager, &s.cache);
}

void AssetManager::LoadBundleFileInfo(CompleteDelegate complete) {
  auto wait = LoadBundleFileInfo();
  Record(wait, nullptr, [wait, complete] {
    if (complete) complete(wait->Error());
  });
}

std::string AssetManager::LoadLocalBundleFileInfo() {
  State& s = S();
  std::vector<std::uint8_t> bytes = s.cache.LoadFileInfoBytes();
  std::string error;
  s.manager.SetFileInfo(bytes, &error);
  return error;
}

// ---- Updates ----

std::shared_ptr<WaitUpdateAssetBundle> AssetManager::UpdateBundle(const std::string& bundleName) {
  return UpdateBundle(bundleName, S().manager.GetMd5(bundleName));
}

std::shared_ptr<WaitUpdateAssetBundle> AssetManager::UpdateBundle(const std::string& bundleName,
                                                                  const std::string& hash) {
  return Ticked().loader.Update(bundleName, hash);
}

void AssetManager::UpdateBundle(const std::string& bundleName, UpdateDelegate update, CompleteDelegate complete) {
  UpdateBundle(bundleName, S().manager.GetMd5(bundleName), std::move(update), std::move(complete));
}

void AssetManager::UpdateBundle(const std::string& bundleName, const std::string& hash, UpdateDelegate update,
                                CompleteDelegate complete) {
  auto wait = UpdateBundle(bundleName, hash);
  std::function<void()> onUpdate;
  if (update) {
    onUpdate = [wait, update] {
      // Read from the wait at each call, so the delegate gets the current figures, not those of
      // the start.
      update(wait->Progress(), wait->DownloadSpeed(), wait->BytesDownloaded(), wait->ContentLength());
    };
  }
  Record(wait, std::move(onUpdate), [wait, complete] {
    if (complete) complete(wait->Error());
  });
}

// ---- Assets and scenes ----

std::shared_ptr<WaitLoadObject> AssetManager::LoadObject(const AssetID& id, const engine::TypeInfo* type) {
  return LoadObject(id.BundleName(), id.AssetName(), type);
}

std::shared_ptr<WaitLoadObject> AssetManager::LoadObject(const std::string& bundleName, const std::string& assetName,
                                                         const engine::TypeInfo* type) {
  State& s = Ticked();
  // A refused bundle gives a wait that has already failed, and it stays out of the pending list.
  // The callback form counts on this: it records the result without a null check.
  if (!s.manager.AcquireAsync(bundleName))
    return WaitLoadObjectFromBundle::Failed(bundleName, assetName, Format(kLoadBundleFailed, bundleName, assetName));
  auto wait = std::make_shared<WaitLoadObjectFromBundle>(bundleName, assetName, type, &s.manager);
  s.pending.push_back(wait);
  return wait;
}

void AssetManager::LoadObject(const AssetID& id, const engine::TypeInfo* type, ObjectDelegate complete) {
  LoadObject(id.BundleName(), id.AssetName(), type, std::move(complete));
}

void AssetManager::LoadObject(const std::string& bundleName, const std::string& assetName,
                              const engine::TypeInfo* type, ObjectDelegate complete) {
  auto wait = LoadObject(bundleName, assetName, type);
  Record(wait, nullptr, [wait, complete] {
    if (complete) complete(wait->GetObject(), wait->Error());
  });
}

std::shared_ptr<WaitLoadLevel> AssetManager::LoadLevel(const AssetID& id, engine::LoadSceneMode mode, bool syncLoad) {
  return LoadLevel(id.BundleName(), id.AssetName(), mode, syncLoad);
}

std::shared_ptr<WaitLoadLevel> AssetManager::LoadLevel(const std::string& bundleName, const std::string& sceneName,
                                                       engine::LoadSceneMode mode, bool syncLoad) {
  State& s = Ticked();
  if (!s.manager.AcquireAsync(bundleName))
    return WaitLoadLevelFromBundle::Failed(sceneName, bundleName, mode, Format(kLoadLevelFailed, bundleName, sceneName));
  auto wait = std::make_shared<WaitLoadLevelFromBundle>(sceneName, bundleName, mode, syncLoad, &s.manager);
  // Enters the turns before joining the pending list, so the first Update finds the wait already
  // there.
  WaitLoadLevel::Enter(wait);
  s.pending.push_back(wait);
  return wait;
}

void AssetManager::LoadLevel(const AssetID& id, engine::LoadSceneMode mode, bool syncLoad, CompleteDelegate complete) {
  LoadLevel(id.BundleName(), id.AssetName(), mode, syncLoad, std::move(complete));
}

void AssetManager::LoadLevel(const std::string& bundleName, const std::string& sceneName, engine::LoadSceneMode mode,
                             bool syncLoad, CompleteDelegate complete) {
  auto wait = LoadLevel(bundleName, sceneName, mode, syncLoad);
  Record(wait, nullptr, [wait, complete] {
    if (complete) complete(wait->Error());
  });
}

// ---- Synchronous and plain operations ----

bool AssetManager::IsVersionCached(const std::string& bundleName) {
  const std::string hash = S().manager.GetMd5(bundleName);
  // A bundle without a recorded md5 has no version to look for, so the cache is not asked. The
  // overload below passes any hash on as it is.
  if (hash.empty()) return false;
  return S().cache.IsCached(bundleName, hash);
}

bool AssetManager::IsVersionCached(const std::string& bundleName, const std::string& hash) {
  return S().cache.IsCached(bundleName, hash);
}

engine::AssetBundle* AssetManager::LoadBundleSync(const std::string& bundleName) {
  // Null comes back both when the acquire fails and when the item holds no bundle.
  // UnloadAsseBundle gives back the reference taken here.
  auto item = S().manager.AcquireSync(bundleName);
  return item ? item->Bundle() : nullptr;
}

// Holds a bundle reference just for the load: taken by AcquireSync, given back after the asset was
// read, whether it was found or not. The early return has no reference to give back.
engine::Object* AssetManager::LoadObjectSync(const std::string& bundleName, const std::string& assetName,
                                             const engine::TypeInfo* type) {
  State& s = S();
  auto item = s.manager.AcquireSync(bundleName);
  if (!item) return nullptr;
  engine::Object* obj = nullptr;
  if (engine::AssetBundle* bundle = item->Bundle()) obj = bundle->LoadAsset(assetName, type);
  if (!obj) WarnAssetNotInBundle(bundleName, assetName, type);
  s.manager.Release(bundleName);
  return obj;
}

AssetBundleInfo AssetManager::GetBundleInfo(const std::string& bundleName) { return S().manager.GetBundleInfo(bundleName); }
int AssetManager::GetBundleSize(const std::string& bundleName) { return S().manager.GetSize(bundleName); }
std::string AssetManager::GetBundleMd5(const std::string& bundleName) { return S().manager.GetMd5(bundleName); }
bool AssetManager::UnloadAsseBundle(const std::string& bundleName) { return S().manager.Release(bundleName); }
bool AssetManager::UnloadAsseBundleImmediate(const std::string& bundleName) {
  return S().manager.UnloadImmediate(bundleName);
}
void AssetManager::AddResidentBundlePrefix(const std::string& prefix) { S().manager.AddResidentPrefix(prefix); }
void AssetManager::ClearCache() { S().cache.Clear(); }
std::string AssetManager::LoadVersion() { return S().cache.LoadVersion(); }
void AssetManager::SaveVersion(const std::string& text) { S().cache.SaveVersion(text); }

std::string AssetManager::CalculateVersion() {
  State& s = S();
  engine::AssetBundleManifest* manifest = s.manager.Manifest();
  // With both lists empty no md5 is folded, so the stamp is "018D" whatever the file info holds.
  if (!manifest) return AssetBundleManifestExtension::CalculateVersion({}, {}, s.manager.FileInfo());
  return AssetBundleManifestExtension::CalculateVersion(manifest->GetAllAssetBundles(),
                                                        manifest->GetAllAssetBundlesWithVariant(), s.manager.FileInfo());
}

// Ends the pending work at once but leaves the unloading to the returned wait, which gets the
// manager for it. Waits that already failed keep their own error.
std::shared_ptr<WaitAssetManagerDispose> AssetManager::Dispose() {
  State& s = Ticked();
  // Tells a Tick in progress that its list is about to be cleared under it.
  ++s.disposals;
  s.handler.Clear();
  s.loader.MarkAllDownloadOnly();
  InstallManifest(s.manager, nullptr);
  WaitLoadLevel::ClearTurns();
  // Waits still pending would never be stepped again and so never end: they end here, as disposed.
  for (auto& wait : s.pending)
    if (!wait->HasError()) wait->SetError(WaitBundleTask::kDisposedError);
  s.pending.clear();
  return std::make_shared<WaitAssetManagerDispose>(&s.manager);
}

}  // namespace Kestra
