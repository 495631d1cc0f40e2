/*
 * Turns paths, or bundle and asset names, into loads through the asset manager and hands the
 * results to callbacks. Queued object loads are routines that share two counters of running loads,
 * one normal and one free; a load that outlasts loadCancelTimeOut gives back its slot and moves to
 * timoutWaitLoad, which Update polls. ResourceManagerFunction is a static front that looks up the
 * singleton and answers null for objects when there is none. Scene loads need no instance and run
 * on the Scheduler.
 */
#include "assets/ResourceManager.h"

#include <algorithm>
#include <cctype>

#include "assets/AssetManager.h"
#include "core/Format.h"
#include "core/Logging.h"
#include "core/Scheduler.h"
#include "engine/assets/AssetBundle.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/scene/SceneData.h"

namespace Velk {

KESTRA_REGISTER_TYPE(ResourceManager, "Velk.ResourceManager", "ScriptBehaviour") {
  type.Field("residentBundleNames", &ResourceManager::residentBundleNames);
  type.Field("normalLoadMaxCount", &ResourceManager::normalLoadMaxCount);
  type.Field("freeLoadMaxCount", &ResourceManager::freeLoadMaxCount);
  type.Field("loadCancelTimeOut", &ResourceManager::loadCancelTimeOut);
  type.Methods({"initialize", "LoadLevel", "LoadObject", "LoadObjectSync", "pathToAssetID", "pathToAssetBundleName",
                "pathToAssetName", "UnloadUnusedAssets"});
}

namespace {
// The unsigned char parameter matters: std::tolower is undefined for negative values, which a
// plain char can hold for non-ASCII bytes.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}
}  // namespace

// ---- Paths ----

std::unordered_map<std::string, Kestra::AssetID>& ResourceManager::AssetMap() {
  static std::unordered_map<std::string, Kestra::AssetID> map;
  return map;
}

Kestra::AssetID ResourceManager::pathToAssetID(const std::string& path) {
  auto& map = AssetMap();
  // The key is the path exactly as written, so two spellings that differ only in case get separate
  // entries. Nothing here removes entries, so the map grows with the number of distinct paths.
  if (auto it = map.find(path); it != map.end()) return it->second;
  Kestra::AssetID id(pathToAssetBundleName(path), pathToAssetName(path));
  map.emplace(path, id);
  return id;
}

// The whole path names the bundle, extension included: "UI/Icons/Star.png" gives
// "ui/icons/star.png", while pathToAssetName gives "Star" with its case kept.
std::string ResourceManager::pathToAssetBundleName(const std::string& path) { return Lower(path); }

std::string ResourceManager::pathToAssetName(const std::string& path) {
  // Either kind of slash separates folders. A path that ends in one gives an empty name.
  const std::size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // Only the last extension is cut, so "a.b.png" becomes "a.b".
  if (const std::size_t dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
  return name;
}

void ResourceManager::UnloadUnusedAssets() { engine::Resources::UnloadUnusedAssets(); }

// ---- Initialisation and scenes ----

void ResourceManager::initialize(std::function<void()> func) {
  // Calling this again replaces the resident set rather than adding to it. The loads are
  // synchronous, so func runs after the last of them and before this method returns.
  residentBundles.clear();
  for (const std::string& name : residentBundleNames)
    residentBundles.emplace_back(Kestra::AssetManager::LoadBundleSync(name));
  if (func) func();
}

namespace {
Kestra::Logger& Log() { return Kestra::LogSystem::GetLogger(ResourceManager::kLoggerName); }

// The name and callback are taken by value because the routine outlives the call that starts it;
// references would dangle after the first wait.
engine::Routine LevelRoutine(std::string sceneName, ResourceManager::LevelCallback loadCom,
                             engine::LoadSceneMode mode, bool syncLoad) {
  // Only the bundle name is lowered; the scene itself is requested under the name as given.
  const std::string bundle = Kestra::Format(ResourceManager::kLevelBundleFormat, Lower(sceneName));
  std::shared_ptr<Kestra::WaitLoadLevel> wait = Kestra::AssetManager::LoadLevel(bundle, sceneName, mode, syncLoad);
  co_await wait;
  // A scene that did not load is the caller's to know, not a load that quietly completed.
  const std::string error = wait->Error();
  if (!error.empty()) Log().LogError("ResourceManager::LoadLevel error!{0}", error);
  // Called on success and on failure alike; an empty string means the scene loaded.
  if (loadCom) loadCom(error);
}
}  // namespace

void ResourceManager::LoadLevel(const std::string& sceneName, LevelCallback loadCom, engine::LoadSceneMode mode,
                                bool syncLoad) {
  Kestra::Scheduler::RunCoroutine(LevelRoutine(sceneName, std::move(loadCom), mode, syncLoad));
}

// ---- Queued loads ----

void ResourceManager::LoadObject(const std::string& path, ObjectCallback getObj, bool freeLoad) {
  LoadObject(pathToAssetID(path), std::move(getObj), freeLoad);
}

void ResourceManager::LoadObject(const Kestra::AssetID& assId, ObjectCallback getObj, bool freeLoad) {
  StartCoroutine(objQueueLoad(assId, std::move(getObj), freeLoad));
}

// Works in two phases: wait for a free slot, then poll the load once a frame until it ends or
// times out. There is no queue object, each waiting request rechecks the counters itself. A limit
// of 0 means no limit; with normalLoadMaxCount at 2 and two loads running, a third waits until a
// check finds the count at 1.
engine::Routine ResourceManager::objQueueLoad(Kestra::AssetID assId, ObjectCallback getObj, bool freeLoad) {
  if (freeLoad) {
    // Background loads never hold back what the player waits for.
    while (m_NormalLoadingCount > 0 || (freeLoadMaxCount != 0 && m_FreeLoadingCount >= freeLoadMaxCount))
      co_await engine::NextFrame();
  } else {
    while (normalLoadMaxCount != 0 && m_NormalLoadingCount >= normalLoadMaxCount) co_await engine::NextFrame();
  }
  // Bound once, so that the increment and whichever decrement ends the load touch the same
  // counter.
  int& counter = freeLoad ? m_FreeLoadingCount : m_NormalLoadingCount;
  std::shared_ptr<Kestra::WaitLoadObject> wait = Kestra::AssetManager::LoadObject(assId, nullptr);
  // No wait stands between the slot check and this line, so two requests resumed in the same frame
  // cannot both take the last slot.
  ++counter;
  // The clock starts once the slot is taken; time spent waiting for a slot does not count towards
  // the timeout.
  const float start = engine::Time::realtimeSinceStartup();
  while (true) {
    if (!wait->keepWaiting()) {
      // The slot is given back before the callback, so a load requested from within the callback
      // already finds it free.
      --counter;
      if (getObj) getObj(wait->GetObject());
      co_return;
    }
    // A timeout of 0 switches this off. With a timeout of 5, a load started at 10 leaves its slot
    // at the first check after 15.
    if (loadCancelTimeOut != 0 && engine::Time::realtimeSinceStartup() - start > loadCancelTimeOut) {
      // Gives up the slot only: the load goes on and calls back when it really ends.
      --counter;
      // The callback moves along with the wait, so it is called from one place only: here it
      // passes to Update. Loads parked in this list no longer count against either limit, so more
      // loads may be running than the limits suggest.
      timoutWaitLoad.push_back(WaitLoadTimeOutObject{this, wait, std::move(getObj)});
      co_return;
    }
    co_await engine::NextFrame();
  }
}

// Returns true while the load still runs. On false the callback has already been made, and the
// caller must drop the entry or it would be made again.
bool ResourceManager::WaitLoadTimeOutObject::checkLoading() {
  if (request->keepWaiting()) return true;
  if (callBack) callBack(request->GetObject());
  return false;
}

void ResourceManager::Update() {
  // erase returns the position after the removed entry, so the loop advances itself only past
  // entries that are kept.
  for (auto it = timoutWaitLoad.begin(); it != timoutWaitLoad.end();)
    it = it->checkLoading() ? std::next(it) : timoutWaitLoad.erase(it);
}

engine::Object* ResourceManager::LoadObjectSync(const std::string& path) { return LoadObjectSync(pathToAssetID(path)); }

engine::Object* ResourceManager::LoadObjectSync(const std::string& bundleName, const std::string& assetName) {
  return Kestra::AssetManager::LoadObjectSync(bundleName, assetName, nullptr);
}

engine::Object* ResourceManager::LoadObjectSync(const Kestra::AssetID& assId) {
  return LoadObjectSync(assId.BundleName(), assId.AssetName());
}

void ResourceManager::OnDestroy() {
  residentBundles.clear();
  GameSingleton<ResourceManager>::OnDestroy();
}

// ---- ResourceManagerFunction ----

engine::GameObject* ResourceManagerFunction::onGameObjectLoaded(engine::Object* obj, bool instance) {
  // The cast gives null both for a failed load and for an asset that is not a GameObject, so
  // callers cannot tell the two apart.
  auto* go = dynamic_cast<engine::GameObject*>(obj);
  if (!go) return nullptr;
  if (!instance) return go;
  engine::GameObject* copy = engine::Instantiate(go);
  // The copy takes the template's name, whatever name Instantiate gave it, so lookups by name work
  // the same for both.
  if (copy) copy->set_name(go->name());
  return copy;
}

void ResourceManagerFunction::LoadLevel(const std::string& levelName, ResourceManager::LevelCallback callBack,
                                        int mode, int sync) {
  // Only the value of Additive selects an additive load; any other number falls back to Single.
  // Any nonzero sync asks for a synchronous load.
  ResourceManager::LoadLevel(levelName, std::move(callBack),
                             mode == static_cast<int>(engine::LoadSceneMode::Additive) ? engine::LoadSceneMode::Additive
                                                                                       : engine::LoadSceneMode::Single,
                             sync != 0);
}

namespace {
ResourceManager* Manager() {
  ResourceManager* rm = ResourceManager::Singleton();
  if (!rm) Log().LogError("ResourceManagerFunction error!there is no ResourceManager");
  return rm;
}

void QueueObject(const Kestra::AssetID& id, ResourceManagerFunction::ObjectCallback func, bool freeLoad) {
  ResourceManager* rm = Manager();
  if (!rm) {
    // Without a manager the callback is made at once, before this function returns, rather than
    // from a later frame.
    if (func) func(nullptr);
    return;
  }
  rm->LoadObject(id, std::move(func), freeLoad);
}

void QueueGameObject(const Kestra::AssetID& id, ResourceManagerFunction::GameObjectCallback func, bool instance,
                     bool freeLoad) {
  // The conversion, and the copy if one is wanted, happens when the load ends. With no callback no
  // copy is made, so none is left in the scene without an owner.
  QueueObject(id, [func = std::move(func), instance](engine::Object* obj) {
    if (func) func(ResourceManagerFunction::onGameObjectLoaded(obj, instance));
  }, freeLoad);
}
}  // namespace

void ResourceManagerFunction::LoadObject(const std::string& path, ObjectCallback func) {
  QueueObject(ResourceManager::pathToAssetID(path), std::move(func), false);
}
void ResourceManagerFunction::LoadObjectFree(const std::string& path, ObjectCallback func) {
  QueueObject(ResourceManager::pathToAssetID(path), std::move(func), true);
}
void ResourceManagerFunction::LoadObjectByAssetBundleName(const std::string& bundleName, const std::string& assetName,
                                                          ObjectCallback func) {
  QueueObject(Kestra::AssetID(bundleName, assetName), std::move(func), false);
}
void ResourceManagerFunction::LoadObjectByAssetBundleNameFree(const std::string& bundleName,
                                                              const std::string& assetName, ObjectCallback func) {
  QueueObject(Kestra::AssetID(bundleName, assetName), std::move(func), true);
}
void ResourceManagerFunction::LoadGameObject(const std::string& path, GameObjectCallback func, int instance) {
  QueueGameObject(ResourceManager::pathToAssetID(path), std::move(func), instance != 0, false);
}
void ResourceManagerFunction::LoadGameObjectFree(const std::string& path, GameObjectCallback func, int instance) {
  QueueGameObject(ResourceManager::pathToAssetID(path), std::move(func), instance != 0, true);
}
void ResourceManagerFunction::LoadGameObjectByAssetBundleName(const std::string& bundleName,
                                                              const std::string& assetName, GameObjectCallback func,
                                                              int instance) {
  QueueGameObject(Kestra::AssetID(bundleName, assetName), std::move(func), instance != 0, false);
}
void ResourceManagerFunction::LoadGameObjectByAssetBundleNameFree(const std::string& bundleName,
                                                                  const std::string& assetName,
                                                                  GameObjectCallback func, int instance) {
  QueueGameObject(Kestra::AssetID(bundleName, assetName), std::move(func), instance != 0, true);
}

namespace {
// The array and the count are shared with the load callbacks, so both stay alive until the last of
// them is gone. An empty path list satisfies the condition at once and finishes with an empty
// array.
engine::Routine MultiRoutine(std::shared_ptr<std::vector<engine::Object*>> results, std::shared_ptr<std::size_t> done,
                             std::function<void(std::vector<engine::Object*>)> finish) {
  while (*done < results->size()) co_await engine::NextFrame();
  if (finish) finish(*results);
}
}  // namespace

void ResourceManagerFunction::loadMutiObj(const std::vector<std::string>& paths, bool freeLoad,
                                          std::function<void(std::vector<engine::Object*>)> done) {
  ResourceManager* rm = Manager();
  if (!rm) {
    // One null for each path, so callers that index the result by path work in this case too.
    if (done) done(std::vector<engine::Object*>(paths.size(), nullptr));
    return;
  }
  auto results = std::make_shared<std::vector<engine::Object*>>(paths.size(), nullptr);
  auto count = std::make_shared<std::size_t>(0);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    // Each callback writes to its own index, so the results follow the order of the paths and not
    // the order in which loads end. If the third of three paths ends first, slot 2 is filled and
    // the count becomes 1.
    rm->LoadObject(paths[i], [results, count, i](engine::Object* obj) {
      (*results)[i] = obj;
      // Null results are counted too; otherwise one failed load would keep MultiRoutine waiting
      // for ever.
      ++*count;
    }, freeLoad);
  }
  Kestra::Scheduler::RunCoroutine(MultiRoutine(results, count, std::move(done)));
}

namespace {
// The multi-load's array passed through the scene-object filter.
std::function<void(std::vector<engine::Object*>)> FilterAll(ResourceManagerFunction::GameObjectsCallback func,
                                                            bool instance) {
  return [func = std::move(func), instance](std::vector<engine::Object*> objs) {
    std::vector<engine::GameObject*> out;
    out.reserve(objs.size());
    // Objects that are not a GameObject become null instead of being skipped, which keeps the
    // positions in step with the paths.
    for (engine::Object* o : objs) out.push_back(ResourceManagerFunction::onGameObjectLoaded(o, instance));
    if (func) func(out);
  };
}
}  // namespace

void ResourceManagerFunction::LoadMutiGameObject(const std::vector<std::string>& paths, GameObjectsCallback func,
                                                 int instance) {
  loadMutiObj(paths, false, FilterAll(std::move(func), instance != 0));
}
void ResourceManagerFunction::LoadMutiGameObjectFree(const std::vector<std::string>& paths, GameObjectsCallback func,
                                                     int instance) {
  loadMutiObj(paths, true, FilterAll(std::move(func), instance != 0));
}
void ResourceManagerFunction::LoadMutiObject(const std::vector<std::string>& paths, ObjectsCallback func) {
  loadMutiObj(paths, false, std::move(func));
}
void ResourceManagerFunction::LoadMutiObjectFree(const std::vector<std::string>& paths, ObjectsCallback func) {
  loadMutiObj(paths, true, std::move(func));
}

engine::GameObject* ResourceManagerFunction::LoadGameObjectSync(const std::string& path, int instance) {
  // Uses the same filter as the queued loads, so a missing manager, a failed load and an asset of
  // another type all end as null.
  return onGameObjectLoaded(LoadObjectSync(path), instance != 0);
}
engine::Object* ResourceManagerFunction::LoadObjectSync(const std::string& path) {
  ResourceManager* rm = Manager();
  return rm ? rm->LoadObjectSync(path) : nullptr;
}
engine::Object* ResourceManagerFunction::LoadObjectSyncByAssetBundleName(const std::string& bundleName,
                                                                         const std::string& assetName) {
  ResourceManager* rm = Manager();
  return rm ? rm->LoadObjectSync(bundleName, assetName) : nullptr;
}
void ResourceManagerFunction::UnloadUnusedAssets() { ResourceManager::UnloadUnusedAssets(); }
// Answers 0 for every name; the argument is not looked at.
int ResourceManagerFunction::EditorHasBundle(const std::string&) { return 0; }

}  // namespace Velk
