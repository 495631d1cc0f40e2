// The asset manager facade as scripts see it: its settings, operations and wait objects. Waits reach Lua
// owned by Lua (a routine can Yield(wait) on them); the callback forms take Lua functions. A type argument is
// a type name ("GameObject"), a Type from LuaHelper.GetType, or nil for any type.
#include "assets/AssetManager.h"
#include "engine/core/TypeRegistry.h"
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"

namespace Kestra {
namespace {

// Wraps the type argument in a class of its own, so that the LuaValue below can accept names and
// nil for it without changing how a plain TypeInfo pointer is read. Null stands for any type.
struct AssetType {
  const engine::TypeInfo* info = nullptr;
};

// Download start or finish, read from the facade on every call (its state may be made anew).
struct DownloadEventHandle {
  // True picks the start event, false the finish event; the handle holds no other state, so
  // separate handles of one kind reach the same event.
  bool start = true;
  DownloadEvent& Event() const { return start ? AssetManager::DownloadStartEvent() : AssetManager::DownloadFinishEvent(); }
  int Add(DownloadEvent::Handler handler) { return Event().Add(std::move(handler)); }
  void Remove(int id) { Event().Remove(id); }
};

}  // namespace
}  // namespace Kestra

// Stands between two halves of the Kestra namespace because a specialisation of an engine template
// can not be written inside it, and must be declared before the bindings further down would
// instantiate it.
template <>
struct engine::LuaValue<Kestra::AssetType> {
  static constexpr const char* kLuaType = "Type | string | nil";  // a type or its registered name
  static void Push(lua_State* L, const Kestra::AssetType& t) {
    LuaValue<const engine::TypeInfo*>::Push(L, t.info);
  }
  // Takes any string, known type or not; looking the name up is left to Check. The test is
  // lua_type, not lua_isstring, because the latter also accepts numbers. lua_isnil does not match
  // an absent argument, which Check does read as nil.
  static bool Is(lua_State* L, int idx) {
    return lua_isnil(L, idx) || lua_type(L, idx) == LUA_TSTRING || LuaValue<const engine::TypeInfo*>::Is(L, idx);
  }
  static Kestra::AssetType Check(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return {};
    if (lua_type(L, idx) == LUA_TSTRING) {
      const std::string name = LuaValue<std::string>::Check(L, idx);
      const engine::TypeInfo* info = engine::TypeRegistry::Get().Find(name);
      // A misspelt name must fail here: passed on as null it would mean any type, and the load
      // would no longer be limited to the type the script asked for.
      if (!info) throw LuaArgError("unknown type '" + name + "'");
      return {info};
    }
    return {LuaValue<const engine::TypeInfo*>::Check(L, idx)};
  }
};

namespace Kestra {
namespace {

// The facade's object loads are all from bundles: scripts get that class, with its names.
using WaitObject = std::shared_ptr<WaitLoadObjectFromBundle>;
// Narrows the facade's general wait to the class with bundle and asset names. The shared pointer
// keeps its ownership through the cast; a wait of another class would come out null.
WaitObject FromBundle(std::shared_ptr<WaitLoadObject> wait) {
  return std::dynamic_pointer_cast<WaitLoadObjectFromBundle>(std::move(wait));
}
using WaitLevel = std::shared_ptr<WaitLoadLevel>;
using Complete = AssetManager::CompleteDelegate;

std::nullptr_t NoValue() { return nullptr; }  // a setting that scripts may only set
// Each read makes a new handle. An id got through one handle can be removed through the next,
// since both look the event up in the facade.
std::shared_ptr<DownloadEventHandle> StartEvent() { return std::make_shared<DownloadEventHandle>(DownloadEventHandle{true}); }
std::shared_ptr<DownloadEventHandle> FinishEvent() { return std::make_shared<DownloadEventHandle>(DownloadEventHandle{false}); }

// LoadRemoteManifest is overloaded, so its address alone is ambiguous; a function per form gives
// each a name to bind. The wrappers ending in "Then" are the callback forms.
std::shared_ptr<WaitLoadManifest> RemoteManifest(std::string name) { return AssetManager::LoadRemoteManifest(name); }
void RemoteManifestThen(std::string name, Complete complete) { AssetManager::LoadRemoteManifest(name, std::move(complete)); }
std::shared_ptr<WaitLoadBundleFileInfo> FileInfo() { return AssetManager::LoadBundleFileInfo(); }
void FileInfoThen(Complete complete) { AssetManager::LoadBundleFileInfo(std::move(complete)); }

// The digit is the number of Lua arguments: 1 is the name, 2 adds the hash, 3 is the name with
// both callbacks, 4 is name, hash and both. Without a hash the facade takes the md5 from the file
// info.
std::shared_ptr<WaitUpdateAssetBundle> Update1(std::string name) { return AssetManager::UpdateBundle(name); }
std::shared_ptr<WaitUpdateAssetBundle> Update2(std::string name, std::string hash) {
  return AssetManager::UpdateBundle(name, hash);
}
void Update3(std::string name, AssetManager::UpdateDelegate update, Complete complete) {
  AssetManager::UpdateBundle(name, std::move(update), std::move(complete));
}
void Update4(std::string name, std::string hash, AssetManager::UpdateDelegate update, Complete complete) {
  AssetManager::UpdateBundle(name, hash, std::move(update), std::move(complete));
}

// A nil id arrives as a null pointer and is replaced by the empty identity, because the facade
// takes a reference. The other object and level loads by id do the same.
WaitObject LoadById(const AssetID* id) { return FromBundle(AssetManager::LoadObject(id ? *id : AssetID::Empty)); }
WaitObject LoadByIdTyped(const AssetID* id, AssetType type) {
  return FromBundle(AssetManager::LoadObject(id ? *id : AssetID::Empty, type.info));
}
WaitObject LoadByName(std::string bundle, std::string asset) { return FromBundle(AssetManager::LoadObject(bundle, asset)); }
WaitObject LoadByNameTyped(std::string bundle, std::string asset, AssetType type) {
  return FromBundle(AssetManager::LoadObject(bundle, asset, type.info));
}
// The callback is the third argument, so a script that wants any type still passes nil:
// LoadObject(id, nil, fn).
void LoadByIdThen(const AssetID* id, AssetType type, AssetManager::ObjectDelegate complete) {
  AssetManager::LoadObject(id ? *id : AssetID::Empty, type.info, std::move(complete));
}
void LoadByNameThen(std::string bundle, std::string asset, AssetType type, AssetManager::ObjectDelegate complete) {
  AssetManager::LoadObject(bundle, asset, type.info, std::move(complete));
}

WaitLevel LevelById(const AssetID* id, engine::LoadSceneMode mode, bool sync) {
  return AssetManager::LoadLevel(id ? *id : AssetID::Empty, mode, sync);
}
WaitLevel LevelByName(std::string bundle, std::string scene, engine::LoadSceneMode mode, bool sync) {
  return AssetManager::LoadLevel(bundle, scene, mode, sync);
}
void LevelByIdThen(const AssetID* id, engine::LoadSceneMode mode, bool sync, Complete complete) {
  AssetManager::LoadLevel(id ? *id : AssetID::Empty, mode, sync, std::move(complete));
}
void LevelByNameThen(std::string bundle, std::string scene, engine::LoadSceneMode mode, bool sync, Complete complete) {
  AssetManager::LoadLevel(bundle, scene, mode, sync, std::move(complete));
}

bool Cached1(std::string name) { return AssetManager::IsVersionCached(name); }
bool Cached2(std::string name, std::string hash) { return AssetManager::IsVersionCached(name, hash); }
// A default argument is not part of a function's type, so the form without a type needs a function
// of its own.
engine::Object* SyncAny(std::string bundle, std::string asset) { return AssetManager::LoadObjectSync(bundle, asset); }
engine::Object* SyncTyped(std::string bundle, std::string asset, AssetType type) {
  return AssetManager::LoadObjectSync(bundle, asset, type.info);
}
// The facade returns the info by value; the heap copy gives Lua an object to own, which later
// facade calls do not change.
std::shared_ptr<AssetBundleInfo> BundleInfo(std::string name) {
  return std::make_shared<AssetBundleInfo>(AssetManager::GetBundleInfo(name));
}

// The typed view of a wait's object: null when it is not of that type.
engine::Object* ObjectAs(WaitLoadObject* wait, AssetType type) {
  engine::Object* obj = wait->GetObject();
  // Returned unfiltered for a nil type. The null test must come before typeid, which throws
  // bad_typeid for a dereferenced null pointer.
  if (!obj || !type.info) return obj;
  // typeid on the dereferenced object gives its run-time class, so an object of a derived class
  // passes when its base is asked for. A class the registry does not know gives null.
  const engine::TypeInfo* actual = engine::TypeRegistry::Get().FindByCpp(typeid(*obj));
  return actual && (actual == type.info || actual->IsSubclassOf(type.info)) ? obj : nullptr;
}
engine::Object* ObjectAny(WaitLoadObject* wait) { return wait->GetObject(); }
std::string AssetError(WaitLoadAsset* wait) { return wait->Error(); }
// levelName, assetbundleName and loadMode are data members of the wait; these getters let them be
// bound as properties without a setter, so that scripts read them but do not replace them.
std::string LevelName(WaitLoadLevel* wait) { return wait->levelName; }
std::string LevelBundle(WaitLoadLevel* wait) { return wait->assetbundleName; }
engine::LoadSceneMode LevelMode(WaitLoadLevel* wait) { return wait->loadMode; }

std::shared_ptr<AssetID> NewId(std::string bundle, std::string asset) { return std::make_shared<AssetID>(bundle, asset); }
// A copy, so that a script works on its own object and not on the shared constant.
std::shared_ptr<AssetID> EmptyId() { return std::make_shared<AssetID>(AssetID::Empty); }
// Comparing with nil gives false instead of an error.
bool IdEquals(AssetID* id, const AssetID* other) { return other && id->Equals(*other); }

std::vector<std::string> Cached(AssetBundleInfo* i) { return i->CachedBundles; }
std::vector<std::string> UnCached(AssetBundleInfo* i) { return i->UnCachedBundles; }
std::vector<std::string> Downloading(AssetBundleInfo* i) { return i->DownloadingBundles; }

}  // namespace

// Registers the identity, info, event handle and wait classes, then the facade itself. Wait
// classes come base first, in the order of their inheritance.
KESTRA_LUA_BINDING(engine::LuaBinder::kFramework) {
  using engine::LuaClass;
  LuaClass<AssetID>(L, "Kestra.AssetID")
      .StaticMethod("New", &NewId)
      .StaticProperty("Empty", &EmptyId)
      .Property("BundleName", &AssetID::BundleName)
      .Property("AssetName", &AssetID::AssetName)
      .Property("IsEmpty", &AssetID::IsEmpty)
      .Method("ToString", &AssetID::ToString)
      .Method("Equals", &IdEquals);
  LuaClass<AssetBundleInfo>(L, "Kestra.AssetBundleInfo")
      .Property("CachedBundles", &Cached)
      .Property("UnCachedBundles", &UnCached)
      .Property("DownloadingBundles", &Downloading)
      .Property("IsCached", &AssetBundleInfo::IsCached);
  LuaClass<DownloadEventHandle>(L, "Kestra.DownloadEvent")
      .Method("Add", &DownloadEventHandle::Add)
      .Method("Remove", &DownloadEventHandle::Remove);

  // The yield base is what lets a routine wait on the object; Error, bound here, is inherited by
  // the object, manifest and level waits.
  LuaClass<WaitLoadAsset>(L, "Kestra.WaitLoadAsset").Base<engine::CustomYieldInstruction>().Property("Error", &AssetError);
  // GetObject is bound twice: without an argument it returns the object as it is, with a type it
  // returns null for an object of another type.
  LuaClass<WaitLoadObject>(L, "Kestra.WaitLoadObject")
      .Base<WaitLoadAsset>()
      .Method("GetObject", &ObjectAny)
      .Method("GetObject", &ObjectAs);
  LuaClass<WaitLoadObjectFromBundle>(L, "Kestra.WaitLoadObjectFromBundle")
      .Base<WaitLoadObject>()
      .Property("BundleName", &WaitLoadObjectFromBundle::BundleName)
      .Property("AssetName", &WaitLoadObjectFromBundle::AssetName);
  LuaClass<WaitLoadManifest>(L, "Kestra.WaitLoadManifest").Base<WaitLoadObjectFromBundle>();
  LuaClass<WaitLoadLevel>(L, "Kestra.WaitLoadLevel")
      .Base<WaitLoadAsset>()
      .Property("levelName", &LevelName)
      .Property("assetbundleName", &LevelBundle)
      .Property("loadMode", &LevelMode);
  LuaClass<WaitLoadLevelFromBundle>(L, "Kestra.WaitLoadLevelFromBundle").Base<WaitLoadLevel>();
  // Has the yield base directly, not WaitLoadAsset, so Error has to be bound here again.
  LuaClass<WaitUpdateAssetBundle>(L, "Kestra.WaitUpdateAssetBundle")
      .Base<engine::CustomYieldInstruction>()
      .Property("Progress", &WaitUpdateAssetBundle::Progress)
      .Property("DownloadSpeed", &WaitUpdateAssetBundle::DownloadSpeed)
      .Property("BytesDownloaded", &WaitUpdateAssetBundle::BytesDownloaded)
      .Property("ContentLength", &WaitUpdateAssetBundle::ContentLength)
      .Property("Error", &WaitUpdateAssetBundle::Error);
  LuaClass<WaitLoadBundleFileInfo>(L, "Kestra.WaitLoadBundleFileInfo")
      .Base<engine::CustomYieldInstruction>()
      .Property("Error", &WaitLoadBundleFileInfo::Error);
  // Has nothing to read: scripts just yield on it until it ends.
  LuaClass<WaitAssetManagerDispose>(L, "Kestra.WaitAssetManagerDispose").Base<engine::CustomYieldInstruction>();

  // A property with one function has no setter. Repeated method names are the forms of one call,
  // with yield and callback forms side by side; the callback forms return nothing. LoadObject has
  // six, and its two forms with three arguments, (id, type, callback) and (bundle, asset, type),
  // already differ in the first one.
  LuaClass<AssetManager>(L, "Kestra.AssetManager")
      // Settings
      .StaticProperty("DownloadingURL", &AssetManager::DownloadingURL, &AssetManager::SetDownloadingURL)
      .StaticProperty("DefualtUrlVariant", &NoValue, &AssetManager::SetDefualtUrlVariant)
      .StaticProperty("DownloadWorkerCount", &AssetManager::DownloadWorkerCount, &AssetManager::SetDownloadWorkerCount)
      .StaticProperty("IgnoreHashCheck", &AssetManager::IgnoreHashCheck, &AssetManager::SetIgnoreHashCheck)
      .StaticProperty("UnusedBundleAutoReleaseTime", &AssetManager::UnusedBundleAutoReleaseTime,
                      &AssetManager::SetUnusedBundleAutoReleaseTime)
      .StaticProperty("ReleaseDependenciesBundle", &AssetManager::ReleaseDependenciesBundle,
                      &AssetManager::SetReleaseDependenciesBundle)
      .StaticProperty("ActiveVariants", &AssetManager::ActiveVariants, &AssetManager::SetActiveVariants)
      .StaticMethod("SetAuditType", &AssetManager::SetAuditType)
      .StaticProperty("Manifest", &AssetManager::Manifest)
      .StaticProperty("HasManifest", &AssetManager::HasManifest)
      .StaticProperty("CachePath", &AssetManager::CachePath)
      .StaticProperty("ABCount", &AssetManager::ABCount)
      .StaticMethod("GetABItemDetails", &AssetManager::GetABItemDetails)
      .StaticProperty("DownloadStartEvent", &StartEvent)
      .StaticProperty("DownloadFinishEvent", &FinishEvent)
      // Manifest and file info
      .StaticMethod("LoadLocalManifest", &AssetManager::LoadLocalManifest)
      .StaticMethod("LoadRemoteManifest", &RemoteManifest)
      .StaticMethod("LoadRemoteManifest", &RemoteManifestThen)
      .StaticMethod("LoadBundleFileInfo", &FileInfo)
      .StaticMethod("LoadBundleFileInfo", &FileInfoThen)
      .StaticMethod("LoadLocalBundleFileInfo", &AssetManager::LoadLocalBundleFileInfo)
      // Updates
      .StaticMethod("UpdateBundle", &Update1)
      .StaticMethod("UpdateBundle", &Update2)
      .StaticMethod("UpdateBundle", &Update3)
      .StaticMethod("UpdateBundle", &Update4)
      // Assets and scenes
      .StaticMethod("LoadObject", &LoadById)
      .StaticMethod("LoadObject", &LoadByIdTyped)
      .StaticMethod("LoadObject", &LoadByName)
      .StaticMethod("LoadObject", &LoadByNameTyped)
      .StaticMethod("LoadObject", &LoadByIdThen)
      .StaticMethod("LoadObject", &LoadByNameThen)
      .StaticMethod("LoadLevel", &LevelById)
      .StaticMethod("LoadLevel", &LevelByName)
      .StaticMethod("LoadLevel", &LevelByIdThen)
      .StaticMethod("LoadLevel", &LevelByNameThen)
      // Synchronous and plain operations
      .StaticMethod("IsVersionCached", &Cached1)
      .StaticMethod("IsVersionCached", &Cached2)
      .StaticMethod("LoadBundleSync", &AssetManager::LoadBundleSync)
      .StaticMethod("LoadObjectSync", &SyncAny)
      .StaticMethod("LoadObjectSync", &SyncTyped)
      .StaticMethod("GetBundleInfo", &BundleInfo)
      .StaticMethod("GetBundleSize", &AssetManager::GetBundleSize)
      .StaticMethod("GetBundleMd5", &AssetManager::GetBundleMd5)
      .StaticMethod("UnloadAsseBundle", &AssetManager::UnloadAsseBundle)
      .StaticMethod("UnloadAsseBundleImmediate", &AssetManager::UnloadAsseBundleImmediate)
      .StaticMethod("AddResidentBundlePrefix", &AssetManager::AddResidentBundlePrefix)
      .StaticMethod("ClearCache", &AssetManager::ClearCache)
      .StaticMethod("LoadVersion", &AssetManager::LoadVersion)
      .StaticMethod("SaveVersion", &AssetManager::SaveVersion)
      .StaticMethod("CalculateVersion", &AssetManager::CalculateVersion)
      .StaticMethod("Dispose", &AssetManager::Dispose);
}

}  // namespace Kestra
