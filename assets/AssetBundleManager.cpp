/*
 * Shares loaded bundles by name through reference counts. An acquire adds a reference to an item
 * already in the dictionary, or starts a load, enters a new item and acquires its dependencies the
 * same way. Asynchronous loads also wait in m_loading until FinishLoads or AllLoadsFinished takes
 * their result. A count that falls to 0 leads to Unused, which drops a failed item or starts the
 * timer that ends in the unload. m_order and m_loaded are two halves of one dictionary and have to
 * change together.
 */
#include "assets/AssetBundleManager.h"

#include <algorithm>

#include "assets/BundleCacheStore.h"
#include "assets/BundleLoader.h"
#include "assets/WaitBundleTask.h"
#include "core/Logging.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/Assets.h"
#include "engine/core/Debug.h"

namespace Kestra {
namespace {

Logger& Log() { return LogSystem::GetLogger("AssetBundleManager"); }

// Cuts at the first dot: "ui.hd" gives "ui". Without a dot, find gives npos and the whole name
// comes back.
std::string BaseName(const std::string& name) { return name.substr(0, name.find('.')); }

// What a failed acquire's message starts with when the manifest does not list the bundle (its name is the
// message's first argument).
std::string NotListed(const engine::AssetBundleManifest* manifest, const std::string& name) {
  return manifest && !manifest->HasAssetBundle(name) ? "The manifest does not list the bundle {0}. " : "";
}

}  // namespace

float AssetBundleItem::UnusedBundleAutoReleaseTime = AssetBundleItem::kDefaultUnusedBundleAutoReleaseTime;
bool AssetBundleItem::ReleaseDependenciesBundle = false;

AssetBundleItem::AssetBundleItem(AssetBundleManager* manager, std::string bundleName)
    : m_bundleName(std::move(bundleName)), m_manager(manager) {}

AssetBundleItem::AssetBundleItem(std::string error) : m_error(std::move(error)) {}

AssetBundleItem::~AssetBundleItem() { CancelTimer(); }

engine::AssetBundle* AssetBundleItem::Bundle() const { return m_bundle.Get(); }

void AssetBundleItem::CancelTimer() {
  if (!m_hasTimer) return;
  m_timer.Dispose();
  m_timer = Timer();
  m_hasTimer = false;
}

// The loader asks for the file info through this function each time, so it sees the one
// SetFileInfo installed last. The function captures this, which is why the destructor takes it out
// again.
AssetBundleManager::AssetBundleManager(BundleLoader& loader) : m_loader(loader) {
  m_loader.SetFileInfoSource([this] { return m_fileInfo.get(); });
}

AssetBundleManager::~AssetBundleManager() {
  m_loader.SetFileInfoSource(nullptr);
  // Timer callbacks capture the manager, so they must not outlive it. The dependency lists are
  // emptied because items that depend on each other would keep each other alive through their
  // shared pointers.
  for (auto& [seq, item] : m_order) {
    item->CancelTimer();
    item->m_dependencies.clear();
  }
  for (auto& item : m_loading) item->m_dependencies.clear();
}

engine::AssetBundleManifest* AssetBundleManager::Manifest() const { return m_manifest.Get(); }

void AssetBundleManager::SetManifest(engine::AssetBundleManifest* manifest) {
  m_manifest = engine::Ref<engine::AssetBundleManifest>(manifest);
}

// Each sequence in m_loaded has its entry in m_order, which at() relies on.
std::shared_ptr<AssetBundleItem> AssetBundleManager::Find(const std::string& name) const {
  auto it = m_loaded.find(name);
  return it == m_loaded.end() ? nullptr : m_order.at(it->second);
}

// An item of the same name is replaced, and the new one goes to the end of the order: with a at 0
// and b at 1, inserting a again erases 0 and stores it at 2.
void AssetBundleManager::Insert(const std::shared_ptr<AssetBundleItem>& item) {
  if (auto old = m_loaded.find(item->BundleName()); old != m_loaded.end()) m_order.erase(old->second);
  const std::uint64_t seq = m_nextSeq++;
  m_order.emplace(seq, item);
  m_loaded[item->BundleName()] = seq;
}

// Compares the item and not just the name, so an old item can not remove a newer one that took its
// name.
void AssetBundleManager::Erase(const std::shared_ptr<AssetBundleItem>& item) {
  auto it = m_loaded.find(item->BundleName());
  if (it == m_loaded.end() || m_order.at(it->second) != item) return;
  m_order.erase(it->second);
  m_loaded.erase(it);
}

bool AssetBundleManager::InDictionary(const std::shared_ptr<AssetBundleItem>& item) const {
  return Find(item->BundleName()) == item;
}

bool AssetBundleManager::IsResident(const std::string& name) const {
  // A plain text prefix: "ui" matches "ui_main" and also "uikit". An empty prefix would match
  // every name.
  for (const std::string& prefix : m_residentPrefixes)
    if (name.compare(0, prefix.size(), prefix) == 0) return true;
  return false;
}

// A release timer may be running on an item at count 0. It has to stop here, or it would unload
// the bundle under its new holder; OnTimer does not look at the count again.
void AssetBundleManager::AddRef(const std::shared_ptr<AssetBundleItem>& item) {
  ++item->m_refCount;
  item->CancelTimer();
}

void AssetBundleManager::ReleaseItem(const std::shared_ptr<AssetBundleItem>& item) {
  if (item->m_refCount <= 0) return;
  --item->m_refCount;
  // An item that already left the dictionary was unloaded; a loading one is looked at when it ends.
  if (item->m_refCount == 0 && !item->IsLoading() && InDictionary(item)) Unused(item);
}

// Looks at the item and its own dependency list, one level deep. Null slots, which a synchronous
// acquire can leave, do not count as failures.
bool AssetBundleManager::Failed(const AssetBundleItem& item) {
  if (!item.Error().empty()) return true;
  for (const auto& dependency : item.m_dependencies)
    if (dependency && !dependency->Error().empty()) return true;
  return false;
}

void AssetBundleManager::Unused(const std::shared_ptr<AssetBundleItem>& item) {
  if (Failed(*item)) {
    // A failure is not kept for the release time: the next acquire asks again. The references this item
    // took on its dependencies go back with it, so a failed dependency leaves too.
    Erase(item);
    if (engine::AssetBundle* bundle = item->m_bundle.Get()) bundle->Unload(false);
    item->m_bundle.Reset();
    ReleaseDependencies(*item);
    return;
  }
  if (!IsResident(item->BundleName())) StartTimer(item);
}

void AssetBundleManager::StartTimer(const std::shared_ptr<AssetBundleItem>& item) {
  item->CancelTimer();
  // Held weakly, so that a pending timer does not keep an item alive that has left the manager.
  std::weak_ptr<AssetBundleItem> weak = item;
  item->m_timer = Timer::Delay(AssetBundleItem::UnusedBundleAutoReleaseTime, [this, weak] {
    if (auto it = weak.lock()) OnTimer(it);
  });
  item->m_hasTimer = true;
}

void AssetBundleManager::OnTimer(const std::shared_ptr<AssetBundleItem>& item) {
  item->m_hasTimer = false;
  item->m_timer = Timer();
  if (engine::AssetBundle* bundle = item->m_bundle.Get()) bundle->Unload(false);
  item->m_bundle.Reset();
  Erase(item);
  // With the switch off, the dependencies keep the references this item took on them, so their
  // counts do not fall with its unload.
  if (!AssetBundleItem::ReleaseDependenciesBundle) return;
  if (!item->m_hasDependencies) {
    engine::Debug::LogError("AssetBundleItem:Release Error,Dependencies is null:" + item->BundleName());
    return;
  }
  ReleaseDependencies(*item);
}

void AssetBundleManager::ReleaseDependencies(AssetBundleItem& item) {
  // Taken out first: a release may end a dependency, and the list must not change under the walk.
  const auto dependencies = std::move(item.m_dependencies);
  item.m_dependencies.clear();
  for (const auto& dependency : dependencies)
    if (dependency) ReleaseItem(dependency);
}

// Picks the candidate with the lowest rank, which is its variant's index in ActiveVariants. With
// {"hd", "sd"} active and "ui.sd", "ui.hd" listed, "ui.sd" ranks 1 and is taken first, then
// "ui.hd" ranks 0 and replaces it. A base without variants gives the name back unchanged.
std::string AssetBundleManager::RemapVariant(const std::string& name) const {
  engine::AssetBundleManifest* manifest = Manifest();
  if (!manifest) return name;
  const std::string base = BaseName(name);
  // Starts one above the unranked value, 2147483647 and still within a 32-bit int, so that an
  // unlisted variant can win when nothing better exists.
  int bestRank = kUnrankedVariant + 1;
  std::string best;
  for (const std::string& candidate : manifest->GetVariantsOf(base)) {
    const std::size_t dot = candidate.find('.');
    std::string variant = dot == std::string::npos ? std::string() : candidate.substr(dot + 1);
    // Only the part between the first and second dot counts: "ui.hd.x" has the variant "hd".
    if (const std::size_t second = variant.find('.'); second != std::string::npos) variant.resize(second);
    auto it = std::find(ActiveVariants.begin(), ActiveVariants.end(), variant);
    const int rank = it == ActiveVariants.end() ? kUnrankedVariant : static_cast<int>(it - ActiveVariants.begin());
    // Strictly less, so of equal ranks the first candidate stays.
    if (rank < bestRank) {
      bestRank = rank;
      best = candidate;
    }
  }
  if (best.empty()) return name;
  if (bestRank == kUnrankedVariant)
    Log().LogWarning("Ambitious asset bundle variant chosen because there was no matching active variant: " + best);
  return best;
}

bool AssetBundleManager::BeginAcquire(const std::string& name, const char* caller,
                                      std::shared_ptr<AssetBundleItem>& held, std::string& hash) {
  // Looked up before the manifest check, so a bundle that is already held can be acquired again
  // without a manifest. On false the callers return held as it is: the shared item here, null
  // after the errors below.
  if ((held = Find(name))) {
    AddRef(held);
    return false;
  }
  if (!Manifest()) {
    Log().LogError(std::string("AssetBundleManager::") + caller + " error!no manifest installed, bundle={0}", name);
    return false;
  }
  hash = GetMd5(name);
  if (!m_loader.IgnoreHashCheck && hash.empty()) {
    Log().LogError(NotListed(Manifest(), name) + "The bundle {0} is not record in the manifest.", name);
    return false;
  }
  return true;
}

std::shared_ptr<AssetBundleItem> AssetBundleManager::AcquireAsync(const std::string& name) {
  std::shared_ptr<AssetBundleItem> held;
  std::string hash;
  if (!BeginAcquire(name, "AcquireAsync", held, hash)) return held;
  auto wait = m_loader.LoadOrDownload(name, hash);
  // A load that fails at once ends here, before an item exists, so there is nothing to undo.
  if (!wait || !wait->Error().empty()) {
    Log().LogError(NotListed(Manifest(), name) + "Load bundle {0} with hash {1} is failed.", name, hash);
    return nullptr;
  }
  auto item = std::make_shared<AssetBundleItem>(this, name);
  item->m_wait = std::move(wait);
  // Entered before the dependencies are walked: if one of them depends on this bundle in turn, it
  // finds this item and adds a reference instead of recursing without end.
  Insert(item);
  std::vector<std::shared_ptr<AssetBundleItem>> dependencies;
  for (const std::string& dependencyName : Manifest()->GetAllDependencies(name)) {
    const std::string remapped = RemapVariant(dependencyName);
    auto dependency = AcquireAsync(remapped);
    if (!dependency) {
      Log().LogError("Mssing dependency bundle {0}.", remapped);
      // Give back what this acquire took, and let the started load end without an owner.
      for (const auto& taken : dependencies) ReleaseItem(taken);
      Erase(item);
      m_loading.push_back(item);
      return nullptr;
    }
    dependencies.push_back(std::move(dependency));
  }
  item->m_dependencies = std::move(dependencies);
  item->m_hasDependencies = true;
  // This acquire's own reference comes last, once each dependency is held, so the failing path
  // above has none to give back.
  AddRef(item);
  m_loading.push_back(item);
  return item;
}

// Unlike AcquireAsync, a dependency that can not be opened does not fail the acquire: its slot in
// the list stays null and the item is still returned.
std::shared_ptr<AssetBundleItem> AssetBundleManager::AcquireSync(const std::string& name) {
  std::shared_ptr<AssetBundleItem> held;
  std::string hash;
  if (!BeginAcquire(name, "AcquireSync", held, hash)) return held;
  engine::AssetBundle* bundle = m_loader.LoadSync(name, hash);
  if (!bundle) {
    // Not being there is no error of its own here; not being in the release is.
    if (const std::string notListed = NotListed(Manifest(), name); !notListed.empty())
      Log().LogError(notListed + "It is not in the cache or the package.", name);
    return nullptr;
  }
  auto item = std::make_shared<AssetBundleItem>(this, name);
  item->m_bundle = engine::Ref<engine::AssetBundle>(bundle);
  Insert(item);
  std::vector<std::shared_ptr<AssetBundleItem>> dependencies;
  for (const std::string& dependencyName : Manifest()->GetAllDependencies(name))
    dependencies.push_back(AcquireSync(RemapVariant(dependencyName)));
  item->m_dependencies = std::move(dependencies);
  item->m_hasDependencies = true;
  AddRef(item);
  return item;
}

bool AssetBundleManager::StartLocal(const std::string& name) {
  return StartWithoutHash(name, &BundleLoader::LoadAsync);
}

bool AssetBundleManager::StartRemote(const std::string& name) {
  return StartWithoutHash(name, &BundleLoader::Download);
}

bool AssetBundleManager::StartWithoutHash(const std::string& name,
                                          std::shared_ptr<WaitBundleTask> (BundleLoader::*start)(const std::string&)) {
  if (auto item = Find(name)) {
    AddRef(item);
    return true;
  }
  auto wait = (m_loader.*start)(name);
  if (!wait) return false;
  auto item = std::make_shared<AssetBundleItem>(this, name);
  item->m_wait = std::move(wait);
  // Marks the dependencies as known and empty, so that Dependencies() gives an empty list and not
  // null.
  item->m_hasDependencies = true;
  Insert(item);
  AddRef(item);
  m_loading.push_back(item);
  return true;
}

// The item's own error comes first, then its dependencies in list order. A dependency still
// loading gives null even if a later one has already failed; that failure shows once the earlier
// one has ended.
std::shared_ptr<AssetBundleItem> AssetBundleManager::GetReadyItem(const std::string& name) const {
  auto item = Find(name);
  if (!item) return nullptr;
  if (!item->Error().empty()) return item;
  if (!item->Bundle()) return nullptr;
  for (const auto& dependency : item->m_dependencies) {
    if (!dependency) continue;
    // The item made here has no name and is not in the dictionary, so releasing it gives false;
    // the reference has to go back by bundle name.
    if (!dependency->Error().empty()) return std::make_shared<AssetBundleItem>(dependency->Error());
    if (!dependency->Bundle()) return nullptr;
  }
  return item;
}

// Also true for an item already at count 0 that waits for its timer; ReleaseItem changes nothing
// then.
bool AssetBundleManager::Release(const std::string& name) {
  auto item = Find(name);
  if (!item) return false;
  ReleaseItem(item);
  return true;
}

bool AssetBundleManager::Release(const std::shared_ptr<AssetBundleItem>& item) {
  if (!item || !InDictionary(item)) return false;
  ReleaseItem(item);
  return true;
}

// Ignores the reference count. An item still loading has no bundle yet; it stays in m_loading, and
// AfterLoad unloads the result when the load ends.
bool AssetBundleManager::UnloadImmediate(const std::string& name) {
  auto item = Find(name);
  if (!item) return false;
  item->CancelTimer();
  if (engine::AssetBundle* bundle = item->m_bundle.Get()) bundle->Unload(false);
  item->m_bundle.Reset();
  Erase(item);
  return true;
}

bool AssetBundleManager::TakeResult(const std::shared_ptr<AssetBundleItem>& item) {
  // Already taken: AllLoadsFinished leaves such items in m_loading, and the next FinishLoads
  // removes them through this line.
  if (!item->m_wait) return true;
  if (item->m_wait->keepWaiting()) return false;
  const std::string error = item->m_wait->Error();
  if (!error.empty()) {
    item->m_error = error;
  } else {
    item->m_bundle = engine::Ref<engine::AssetBundle>(item->m_wait->Bundle());
  }
  // IsLoading is false from here on, so a later release to 0 goes to Unused at once instead of
  // waiting for the load to end.
  item->m_wait.reset();
  AfterLoad(item);
  return true;
}

void AssetBundleManager::AfterLoad(const std::shared_ptr<AssetBundleItem>& item) {
  if (!InDictionary(item)) {
    // Nobody holds this load any more. The engine hands out one bundle per name, so a bundle that the
    // dictionary's item of the same name may share stays.
    if (!Find(item->BundleName())) {
      if (engine::AssetBundle* bundle = item->m_bundle.Get()) bundle->Unload(false);
    }
    item->m_bundle.Reset();
    return;
  }
  // A release during the load only lowered the count. If it reached 0, the timer or the removal
  // that ReleaseItem put off happens now.
  if (item->m_refCount == 0) Unused(item);
}

void AssetBundleManager::FinishLoads() {
  for (std::size_t i = 0; i < m_loading.size();) {
    // Held: a release timer or a callback may drop the item meanwhile.
    const auto item = m_loading[i];
    if (TakeResult(item)) {
      m_loading.erase(std::find(m_loading.begin(), m_loading.end(), item));
    } else {
      // Only a running load moves the index on; after an erase the next item has slid into this
      // place.
      ++i;
    }
  }
}

// Stops at the first load still running, so results behind it are not taken in this call. With no
// loads at all it gives true.
bool AssetBundleManager::AllLoadsFinished() {
  for (std::size_t i = 0; i < m_loading.size(); ++i) {
    const auto item = m_loading[i];
    if (!TakeResult(item)) return false;
  }
  return true;
}

// Drops everything whatever the counts say, and the file info with it. The manifest, the active
// variants and the resident prefixes stay.
void AssetBundleManager::UnloadAll() {
  m_fileInfo.reset();
  for (auto& [seq, item] : m_order) {
    item->CancelTimer();
    if (engine::AssetBundle* bundle = item->m_bundle.Get()) bundle->Unload(false);
    item->m_bundle.Reset();
    item->m_dependencies.clear();
  }
  for (auto& item : m_loading) item->m_dependencies.clear();
  m_loading.clear();
  m_order.clear();
  m_loaded.clear();
}

void AssetBundleManager::Visit(const std::string& name, std::set<std::string>& seen, AssetBundleInfo& info) {
  // Marked before its dependencies are walked, so a bundle reached by two paths is listed once and
  // a dependency cycle ends.
  if (!seen.insert(name).second) return;
  const std::string hash = GetMd5(name);
  if (m_loader.IsLocal(name, hash)) {
    info.CachedBundles.push_back(name);
  } else if (m_loader.IsDownloading(name, hash)) {
    info.DownloadingBundles.push_back(name);
  } else {
    info.UnCachedBundles.push_back(name);
  }
  for (const std::string& dependency : Manifest()->GetAllDependencies(name)) Visit(RemapVariant(dependency), seen, info);
}

AssetBundleInfo AssetBundleManager::GetBundleInfo(const std::string& name) {
  AssetBundleInfo info;
  // Visit uses the manifest without a check of its own, so it has to be there before the walk
  // starts.
  if (!HasManifest()) {
    Log().LogError("AssetBundleManager::GetBundleInfo error!no manifest installed, bundle={0}", name);
    return info;
  }
  std::set<std::string> seen;
  Visit(name, seen, info);
  return info;
}

std::string AssetBundleManager::GetMd5(const std::string& name) const {
  return m_fileInfo ? m_fileInfo->GetMd5(name) : std::string();
}

// 0 also stands for having no file info, so it does not prove that a bundle is empty.
int AssetBundleManager::GetSize(const std::string& name) const { return m_fileInfo ? m_fileInfo->GetSize(name) : 0; }

bool AssetBundleManager::SetFileInfo(std::span<const std::uint8_t> bytes, std::string* error) {
  if (error) error->clear();
  if (bytes.empty()) return true;
  // Read into a separate object first, so the file info in use is replaced only after the bytes
  // were read.
  auto info = BundleFileInfo::FromBytes(bytes, error);
  if (!info) return false;
  m_fileInfo = std::move(info);
  return true;
}

void AssetBundleManager::AddResidentPrefix(const std::string& prefix) { m_residentPrefixes.insert(prefix); }

std::string AssetBundleManager::Details() const {
  std::string text;
  // Walks m_order, so the bundles come in the order they were entered, each followed by its
  // indented dependencies and a blank line.
  for (const auto& [seq, item] : m_order) {
    text += item->BundleName() + "\trefCount=" + std::to_string(item->RefCount()) + "\n";
    for (const auto& dependency : item->m_dependencies)
      if (dependency) text += "\t" + dependency->BundleName() + "\trefCount=" + std::to_string(dependency->RefCount()) + "\n";
    text += "\n";
  }
  return text;
}

}  // namespace Kestra
