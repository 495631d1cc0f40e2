/*
 * Opens asset bundles from files or memory, builds their assets on first request and frees them
 * again. Opening checks the table of contents and the optional CRC, installs the reference hooks
 * and the scene source, and adds the bundle to one process-wide list. LoadAsset picks entries by
 * kind and name; LoadEntry caches the result in a slot, and Build makes the object, coming back
 * through Resolve for the assets it refers to. Unload destroys the objects or hands them to the
 * orphan table, and the unused-asset pass frees from both by reference count.
 */
#include "engine/assets/AssetBundle.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/JsonText.h"
#include "engine/core/Transform.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"

namespace engine {

namespace {

// Owns the bundles in the order they were opened, which is also the search order for references
// that name no bundle and for scenes.
std::vector<std::unique_ptr<AssetBundle>>& Loaded() {
  static std::vector<std::unique_ptr<AssetBundle>> loaded;
  return loaded;
}

// Assets of bundles unloaded with unloadAllLoadedObjects off: they stay valid until the process ends.
// Their names stay known so that asset references to them (in copies of kept templates) still resolve.
struct Orphans {
  // Templates are owned by their holder scene and other assets by objects, so freeing an orphan
  // takes a different path for each.
  std::vector<std::unique_ptr<Scene>> holders;
  std::vector<std::unique_ptr<Object>> objects;
  // Keyed by address and keeps nothing alive, while byName holds a Ref that the reference counts
  // must allow for. If a bundle is opened and unloaded again, its new orphan takes over the byName
  // key and the older one stays in names.
  std::unordered_map<const Object*, std::pair<std::string, std::string>> names;
  std::map<std::pair<std::string, std::string>, Ref<Object>> byName;
};
Orphans& orphans() {
  static Orphans o;
  return o;
}

// Asynchronous loads finish on a frame-start hook of the running engine. The hook and the scene source hold
// a token; when that engine goes, the token expires and the next engine gets its own.
struct Job {
  int framesLeft;
  std::function<void()> run;
};
std::vector<Job>& Jobs() {
  static std::vector<Job> jobs;
  return jobs;
}
std::weak_ptr<int> g_pumpToken;
std::weak_ptr<int> g_sourceToken;
bool g_hooksInstalled = false;

void RunJobs() {
  // The list is moved out before running, so a job that schedules another one appends to a fresh
  // list instead of growing the one being walked.
  std::vector<Job> jobs = std::move(Jobs());
  Jobs().clear();
  std::vector<Job> later;
  for (auto& j : jobs) {
    // Counted down before the test: a job with 2 frames left becomes 1 and waits, then becomes 0
    // in the next pass and runs.
    if (--j.framesLeft > 0) {
      later.push_back(std::move(j));
      continue;
    }
    Engine::Get().Guard(j.run);
  }
  // Waiting jobs go behind those scheduled during this pass; each has its own count, so the order
  // here does not delay them.
  for (auto& j : later) Jobs().push_back(std::move(j));
}

void Schedule(std::function<void()> run) {
  // Without an engine there is no frame to wait for, so the work runs before Schedule returns and
  // the caller gets a request that is already complete.
  Engine* e = Engine::Current();
  if (!e) {
    run();
    return;
  }
  if (g_pumpToken.expired()) {
    Jobs().clear();  // left by an engine that is gone
    auto token = std::make_shared<int>(0);
    g_pumpToken = token;
    // The captured token looks unused but is what keeps g_pumpToken alive. Without it the token
    // would expire at the end of this block, and the next Schedule would clear the waiting jobs
    // and add a second hook.
    e->AddFrameStartHook([token] { RunJobs(); });
  }
  Jobs().push_back({kAsyncLoadFrames, std::move(run)});
}

// Called on every Open that passes its checks. A bundle opened before an engine exists is still
// found later, because the source walks Loaded() at the time of the request.
void EnsureSceneSource() {
  Engine* e = Engine::Current();
  if (!e || !g_sourceToken.expired()) return;
  auto token = std::make_shared<int>(0);
  g_sourceToken = token;
  e->scenes().AddSource({"asset bundles", [token](const std::string& nameOrPath) -> std::optional<SceneDocument> {
                           for (auto& b : Loaded())
                             if (auto doc = b->FindScene(nameOrPath)) return doc;
                           return std::nullopt;
                         }});
}

// Loaded bundles come first and match by the loose rules of AssetNameMatches; the orphan table
// needs the exact bundle and entry name. A miss logs a warning and gives null.
Object* ResolveLoaded(const std::string& bundle, const std::string& asset, const TypeInfo* expected) {
  if (bundle.empty()) {
    for (auto& b : Loaded())
      if (Object* o = b->LoadAsset(asset, expected)) return o;
  } else if (AssetBundle* b = AssetBundle::FindLoaded(bundle)) {
    if (Object* o = b->LoadAsset(asset, expected)) return o;
  }
  auto it = orphans().byName.find({bundle, asset});
  if (it != orphans().byName.end() && it->second) return it->second.Get();
  Debug::LogWarning("The asset '" + asset + "' of bundle '" + bundle + "' is not in a loaded asset bundle.");
  return nullptr;
}

void EnsureHooks() {
  // Set once per process, unlike the scene source, because these hooks do not belong to an engine.
  if (g_hooksInstalled) return;
  g_hooksInstalled = true;
  SetAssetHooks(ResolveLoaded, [](const Object* o, std::string& bundle, std::string& asset) {
    return AssetBundle::FindAssetName(o, bundle, asset);
  });
}

// Changes ASCII letters only, so the bytes of UTF-8 names pass through and the result does not
// depend on the locale.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}
std::string FileName(const std::string& path) {
  auto p = path.find_last_of('/');
  return p == std::string::npos ? path : path.substr(p + 1);
}
// Cuts the last extension only: "a.tar.gz" becomes "a.tar". A name whose only dot is the first
// character, such as ".cfg", stays whole.
std::string Stem(const std::string& file) {
  auto p = file.rfind('.');
  return p == std::string::npos || p == 0 ? file : file.substr(0, p);
}
}  // namespace

// Ignores case. The entry "Assets/UI/Icon.png" answers to its full path, to "icon.png" and to
// "Icon". An empty query matches nothing, so a blank reference can not pick an arbitrary asset.
bool AssetNameMatches(const std::string& entry, const std::string& query) {
  if (query.empty()) return false;
  std::string e = Lower(entry), q = Lower(query);
  if (e == q) return true;
  std::string f = FileName(e);
  return f == q || Stem(f) == q || Lower(AssetStem(entry)) == q;
}

namespace {
std::string SceneNameOf(const std::string& nameOrPath) {
  std::string stem = FileName(nameOrPath);
  // The longest ending has to come first: "Levels/Cave.scene.json" gives "Cave", while testing
  // ".json" first would stop at "Cave.scene". A file name that is nothing but the ending is left
  // as it is.
  for (std::string ext : {".scene.json", ".json", ".scene"}) {
    if (stem.size() > ext.size() && stem.compare(stem.size() - ext.size(), ext.size(), ext) == 0) {
      stem.resize(stem.size() - ext.size());
      break;
    }
  }
  return stem;
}

// Gives the type an entry of this kind is built as, or null for scenes and navigation data, which
// are not loadable objects. The kinds that break out of the switch are looked up by type name in
// the registry.
const TypeInfo* KindType(AssetKind k) {
  auto& r = TypeRegistry::Get();
  switch (k) {
    case AssetKind::Text: return r.Of<TextAsset>();
    case AssetKind::Template: return r.Of<GameObject>();
    case AssetKind::Texture: return r.Of<Texture2D>();
    case AssetKind::Font: return r.Of<Font>();
    case AssetKind::Material: return r.Of<Material>();
    case AssetKind::Shader: return r.Of<Shader>();
    case AssetKind::Sprite: return r.Of<Sprite>();
    case AssetKind::ScriptableObject: return r.Of<ScriptableObject>();
    case AssetKind::Manifest: return r.Of<AssetBundleManifest>();
    case AssetKind::Scene:
    case AssetKind::NavMesh: return nullptr;
    case AssetKind::AnimatorController:
    case AssetKind::AnimationClip:
    case AssetKind::Atlas:
    case AssetKind::AudioClip:
    case AssetKind::NoiseProfile: break;
  }
  const std::string* name = DataAssetTypeName(k);
  return name ? r.Find(*name) : nullptr;
}

// Whether an entry of this kind can give an object of the asked type (a final check follows the load).
bool KindMayFit(AssetKind k, const TypeInfo* type) {
  // Refused even when no type is asked for, which keeps these entries out of LoadAsset,
  // LoadAllAssets and Contains. The other tests spare the building of entries that could not fit.
  if (k == AssetKind::Scene || k == AssetKind::NavMesh) return false;
  if (!type) return true;
  const TypeInfo* kt = KindType(k);
  if (kt && kt->IsSubclassOf(type)) return true;
  // A kind of another module may hold a more derived type (a controller or an override controller).
  if (kt && DataAssetTypeName(k) && type->IsSubclassOf(kt)) return true;
  // A template may carry the component asked for; that shows only once it is built, when Fit looks
  // for it.
  if (k == AssetKind::Template && type->isComponent) return true;
  // The concrete type stands inside the entry's JSON, so a request for any derived type has to let
  // the entry through.
  return k == AssetKind::ScriptableObject && type->IsSubclassOf("ScriptableObject");
}

// Turns a built asset into what was asked for: the object itself if its type fits, a component of
// a template's root if a component type is asked for, otherwise null.
Object* Fit(Object* o, const TypeInfo* type) {
  if (!o || !type) return o;
  if (const TypeInfo* t = o->GetType(); t && t->IsSubclassOf(type)) return o;
  if (auto* go = dynamic_cast<GameObject*>(o); go && type->isComponent) return go->GetComponent(type);
  return nullptr;
}

// Reads one bundle that may sit inside a larger file. The header tells the size, then just that
// range is read: with offset 200 and size 500 in a file of 1000 bytes, bytes 200 to 699 end up in
// out.
bool ReadBundleFile(const std::string& path, uint64_t offset, std::vector<uint8_t>& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "Unable to open archive file: " + path;
    return false;
  }
  in.seekg(0, std::ios::end);
  std::streamoff end = in.tellg();
  // tellg gives -1 on failure, so the sign is tested before the cast, which would turn it into a
  // huge number that passes the comparison.
  if (end < 0 || static_cast<uint64_t>(end) < offset) {
    error = "Failed to read data for the AssetBundle '" + path + "': the offset " + std::to_string(offset) +
            " lies past the end of the file";
    return false;
  }
  uint64_t available = static_cast<uint64_t>(end) - offset;
  uint8_t header[kBundleHeaderBytes] = {};
  // Limited to what the file has, so a file shorter than a header still gets its reason from
  // PeekBundleSize instead of a bare read error.
  size_t headerBytes = available < kBundleHeaderBytes ? static_cast<size_t>(available) : kBundleHeaderBytes;
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(reinterpret_cast<char*>(header), static_cast<std::streamsize>(headerBytes));
  uint64_t size = 0;
  std::string why;
  if (!in || !PeekBundleSize(header, headerBytes, size, why)) {
    error = "Failed to read data for the AssetBundle '" + path + "': " + (why.empty() ? "read error" : why);
    return false;
  }
  // Tested before out is resized, so a size the file can not back allocates nothing and the
  // message gives both numbers.
  if (size > available) {
    error = "Failed to read data for the AssetBundle '" + path + "': truncated bundle: " + std::to_string(available) +
            " of " + std::to_string(size) + " bytes";
    return false;
  }
  out.resize(static_cast<size_t>(size));
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(size));
  if (!in) {
    error = "Failed to read data for the AssetBundle '" + path + "': read error";
    return false;
  }
  return true;
}

// Defers the lifecycle of the object and of everything below it; marking the root alone would
// leave its children unmarked.
void KeepTreeDormant(GameObject* go) {
  go->SetLifecycleDeferred(true);
  for (auto& child : go->transform()->childObjects()) KeepTreeDormant(child.get());
}

// A missing key is a success and leaves out at its default; only a value that is present but
// unreadable fails. The caller's reader is used because it carries the resolver for asset
// references.
template <class T>
bool ReadRef(const Json& j, const char* key, Ref<T>& out, FieldReader& reader, std::string& error) {
  if (!j.contains(key)) return true;
  if (!FieldTraits<Ref<T>>::Read(j[key], out, reader)) {
    error = std::string("\"") + key + "\": " + reader.error;
    return false;
  }
  return true;
}

// Like ReadRef, but with a reader of its own that has no asset resolver, so it suits plain values
// and not references.
template <class T>
bool ReadValue(const Json& j, const char* key, T& out, std::string& error) {
  if (!j.contains(key)) return true;
  FieldReader r;
  if (!FieldTraits<T>::Read(j[key], out, r)) {
    error = std::string("\"") + key + "\": " + r.error;
    return false;
  }
  return true;
}

}  // namespace

AssetBundle* AssetBundleCreateRequest::assetBundle() const { return bundle_.Get(); }

// The first loaded asset. Results are held as Refs, so one destroyed after the load reads as null
// here and is left out of allAssets.
Object* AssetBundleRequest::asset() const { return assets_.empty() ? nullptr : assets_.front().Get(); }
std::vector<Object*> AssetBundleRequest::allAssets() const {
  std::vector<Object*> out;
  for (auto& a : assets_)
    if (a) out.push_back(a.Get());
  return out;
}

AssetBundle::~AssetBundle() = default;

AssetBundle* AssetBundle::LoadFromFile(const std::string& path, uint32_t crc, uint64_t offset) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadBundleFile(path, offset, bytes, error)) {
    Debug::LogError(error);
    return nullptr;
  }
  return Open(std::move(bytes), crc, path);
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(const std::string& path, uint32_t crc,
                                                                          uint64_t offset) {
  auto req = std::make_shared<AssetBundleCreateRequest>();
  // Everything is captured by value because the job may run frames after the caller's arguments
  // are gone. Complete is called after a failed load too, so a waiting script goes on and finds a
  // null bundle.
  Schedule([req, path, crc, offset] {
    req->bundle_ = Ref<AssetBundle>(LoadFromFile(path, crc, offset));
    req->Complete();
  });
  return req;
}

AssetBundle* AssetBundle::LoadFromMemory(std::vector<uint8_t> bytes, uint32_t crc) {
  return Open(std::move(bytes), crc, "memory");
}

AssetBundle* AssetBundle::Open(std::vector<uint8_t> bytes, uint32_t crc, const std::string& where) {
  BundleToc toc;
  std::string error;
  if (!ReadBundleToc(bytes.data(), bytes.size(), toc, error)) {
    Debug::LogError("Failed to read data for the AssetBundle '" + where + "': " + error);
    return nullptr;
  }
  // 0 means no check. The sum covers the bundle's own size from its table, so extra bytes at the
  // end of the buffer do not change it.
  if (crc != 0) {
    uint32_t actual = Crc32(bytes.data(), static_cast<size_t>(toc.size));
    if (actual != crc) {
      Debug::LogError("CRC Mismatch. Provided " + std::to_string(crc) + ", calculated " + std::to_string(actual) +
                      " from data. Will not load AssetBundle '" + where + "'");
      return nullptr;
    }
  }
  EnsureHooks();
  EnsureSceneSource();
  // A second open of a bundle must not read as a broken file (callers delete files that open as null).
  if (AssetBundle* existing = FindLoaded(toc.name)) {
    Debug::LogWarning("The AssetBundle '" + where + "' is already loaded as '" + toc.name +
                      "'; the loaded bundle is used.");
    return existing;
  }
  std::unique_ptr<AssetBundle> b(new AssetBundle());
  b->set_name(toc.name);
  // Drops whatever follows the bundle in the buffer.
  bytes.resize(static_cast<size_t>(toc.size));
  b->data_ = std::move(bytes);
  // Slots run parallel to the table's entries, and the same index is used for both throughout.
  b->slots_.resize(toc.entries.size());
  // Moved last, since the name, size and entry count above are still read from toc.
  b->toc_ = std::move(toc);
  AssetBundle* raw = b.get();
  Loaded().push_back(std::move(b));
  return raw;
}

std::vector<AssetBundle*> AssetBundle::GetAllLoadedAssetBundles() {
  std::vector<AssetBundle*> out;
  for (auto& b : Loaded()) out.push_back(b.get());
  return out;
}

// Ends because Unload takes the bundle off the list each time; the newest bundle goes first.
void AssetBundle::UnloadAllAssetBundles(bool unloadAllObjects) {
  while (!Loaded().empty()) Loaded().back()->Unload(unloadAllObjects);
}

AssetBundle* AssetBundle::FindLoaded(const std::string& bundleName) {
  for (auto& b : Loaded())
    if (b->toc_.name == bundleName) return b.get();
  return nullptr;
}

// The reverse of resolving: from an object to the bundle and entry names under which a reference
// to it can be written.
bool AssetBundle::FindAssetName(const Object* obj, std::string& bundle, std::string& asset) {
  if (!obj) return false;
  for (auto& b : Loaded()) {
    auto it = b->names_.find(obj);
    if (it != b->names_.end()) {
      bundle = b->toc_.name;
      asset = b->toc_.entries[it->second].name;
      return true;
    }
  }
  auto it = orphans().names.find(obj);
  // The orphan name table goes by address and still lists objects that were destroyed since, hence
  // the life test.
  if (it == orphans().names.end() || !obj->IsAlive()) return false;
  bundle = it->second.first;
  asset = it->second.second;
  return true;
}

Object* AssetBundle::LoadAsset(const std::string& name, const std::string& typeName) {
  // No type name, or the root type's name, means that any asset of that name will do.
  if (typeName.empty() || typeName == "Object") return LoadAsset(name, static_cast<const TypeInfo*>(nullptr));
  const TypeInfo* t = TypeRegistry::Get().Find(typeName);
  if (!t) {
    Debug::LogError("AssetBundle.LoadAsset: unknown type '" + typeName + "' for '" + name + "'");
    return nullptr;
  }
  return LoadAsset(name, t);
}

Object* AssetBundle::LoadAsset(const std::string& name, const TypeInfo* type) {
  if (!IsAlive()) return nullptr;
  // Goes in table order and carries on after an entry that fails to load or does not fit. With a
  // texture and a sprite both called "icon", asking for a Sprite passes over the texture without
  // building it.
  for (size_t i = 0; i < toc_.entries.size(); ++i) {
    const BundleEntry& e = toc_.entries[i];
    if (!KindMayFit(e.kind, type) || !AssetNameMatches(e.name, name)) continue;
    if (Object* o = Fit(LoadEntry(i), type)) return o;
  }
  return nullptr;
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAssetAsync(const std::string& name, const TypeInfo* type) {
  auto req = std::make_shared<AssetBundleRequest>();
  // A Ref and not a plain pointer, because the bundle may be unloaded before the job runs. The
  // request then completes with no asset.
  Ref<AssetBundle> self(this);
  Schedule([req, self, name, type] {
    if (self)
      if (Object* o = self->LoadAsset(name, type)) req->assets_.emplace_back(o);
    req->Complete();
  });
  return req;
}

// Builds every entry that may fit. An entry that fails is logged by LoadEntry and left out, so the
// result can be shorter than GetAllAssetNames.
std::vector<Object*> AssetBundle::LoadAllAssets(const TypeInfo* type) {
  std::vector<Object*> out;
  for (size_t i = 0; i < toc_.entries.size(); ++i) {
    if (!KindMayFit(toc_.entries[i].kind, type)) continue;
    if (Object* o = Fit(LoadEntry(i), type)) out.push_back(o);
  }
  return out;
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
  std::vector<std::string> out;
  for (auto& e : toc_.entries)
    if (e.kind != AssetKind::Scene && e.kind != AssetKind::NavMesh) out.push_back(e.name);
  return out;
}

std::vector<std::string> AssetBundle::GetAllScenePaths() const {
  std::vector<std::string> out;
  for (auto& e : toc_.entries)
    if (e.kind == AssetKind::Scene) out.push_back(e.name);
  return out;
}

// Looks at the table alone and loads nothing. Scene names give false; those are listed by
// GetAllScenePaths.
bool AssetBundle::Contains(const std::string& name) const {
  return std::any_of(toc_.entries.begin(), toc_.entries.end(),
                     [&](const BundleEntry& e) { return KindMayFit(e.kind, nullptr) && AssetNameMatches(e.name, name); });
}

bool AssetBundle::isStreamedSceneAssetBundle() const {
  return std::any_of(toc_.entries.begin(), toc_.entries.end(),
                     [](const BundleEntry& e) { return e.kind == AssetKind::Scene; });
}

// An exact path wins over the bare name. With "A/Cave.scene" and "B/Cave.scene" in the table, the
// second path finds the second scene, while "Cave" finds the first.
std::optional<SceneDocument> AssetBundle::FindScene(const std::string& nameOrPath) const {
  const BundleEntry* found = nullptr;
  for (auto& e : toc_.entries)
    if (e.kind == AssetKind::Scene && e.name == nameOrPath) found = &e;
  if (!found)
    for (auto& e : toc_.entries)
      if (e.kind == AssetKind::Scene && SceneNameOf(e.name) == SceneNameOf(nameOrPath)) {
        found = &e;
        break;
      }
  if (!found) return std::nullopt;
  std::vector<uint8_t> bytes = EntryBytes(*found);
  SceneDocument doc;
  std::string error;
  if (!ParseSceneDocument(std::string(bytes.begin(), bytes.end()), toc_.name + "/" + found->name, doc, error)) {
    Debug::LogError(error);
    return std::nullopt;
  }
  doc.name = SceneNameOf(found->name);
  // Navigation data belongs to a scene by name alone: the scene's full entry name plus the suffix.
  // Without such an entry doc.navigation keeps its default.
  const std::string navigation = found->name + kNavMeshEntrySuffix;
  for (auto& e : toc_.entries)
    if (e.kind == AssetKind::NavMesh && e.name == navigation)
      doc.navigation = std::make_shared<const std::vector<uint8_t>>(EntryBytes(e));
  return doc;
}

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
  auto& list = Loaded();
  auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == this; });
  if (it == list.end()) return;
  // The bundle leaves the list before its assets go, so lookups made meanwhile do not find it.
  // self keeps this object alive to the end of the function and then frees it.
  std::unique_ptr<AssetBundle> self = std::move(*it);
  list.erase(it);
  if (unloadAllLoadedObjects) {
    // The slots also reach template roots, which the holder scene owns and owned_ does not list.
    // The holder goes last, after its roots are destroyed.
    for (auto& s : slots_)
      if (s.object) Object::DestroyImmediate(s.object.Get());
    for (auto& o : owned_) Object::DestroyImmediate(o.get());
    owned_.clear();
    holder_.reset();
  } else {
    for (size_t i = 0; i < slots_.size(); ++i) {
      if (!slots_[i].object) continue;
      std::pair<std::string, std::string> key{toc_.name, toc_.entries[i].name};
      orphans().names[slots_[i].object.Get()] = key;
      // This Ref takes the place of the slot's, which is cleared below, so the asset's bookkeeping
      // count stays the same as while the bundle was loaded.
      orphans().byName[key] = slots_[i].object;
    }
    // Only the ownership moves; the objects keep their addresses, so pointers to them and the name
    // table remain right.
    for (auto& o : owned_) orphans().objects.push_back(std::move(o));
    owned_.clear();
    if (holder_) orphans().holders.push_back(std::move(holder_));
  }
  slots_.clear();
  names_.clear();
  data_.clear();
  Kill();
}

// Returns a copy, so a builder may move from it while the bundle's data stays intact for a later
// rebuild.
std::vector<uint8_t> AssetBundle::EntryBytes(const BundleEntry& e) const {
  auto begin = data_.begin() + static_cast<std::ptrdiff_t>(e.offset);
  return std::vector<uint8_t>(begin, begin + static_cast<std::ptrdiff_t>(e.size));
}

void AssetBundle::Keep(std::unique_ptr<Object> obj, size_t index) {
  names_[obj.get()] = index;
  owned_.push_back(std::move(obj));
}

// The bundle's own entries come first when the reference names it or names none, so a like-named
// asset in another bundle does not win.
Object* AssetBundle::Resolve(const std::string& bundle, const std::string& asset, const TypeInfo* expected) {
  if (bundle.empty() || bundle == toc_.name)
    if (Object* o = LoadAsset(asset, expected)) return o;
  return ResolveLoaded(bundle, asset, expected);
}

// Gives the entry's object, building it if the slot is empty or its object was destroyed. Failures
// are not cached: the slot stays empty, and the next request tries and logs again.
Object* AssetBundle::LoadEntry(size_t index) {
  Slot& slot = slots_[index];
  if (slot.object) return slot.object.Get();
  const BundleEntry& e = toc_.entries[index];
  std::string error;
  Object* o = nullptr;
  // Catches cycles: if A refers to B and B back to A, the inner request for A finds the flag set
  // and gets null instead of recursing without end.
  if (slot.loading) {
    error = "it refers to itself";
  } else if (loadDepth_ >= kMaxAssetLoadDepth) {
    error = "asset references nest deeper than " + std::to_string(kMaxAssetLoadDepth);
  } else {
    slot.loading = true;
    ++loadDepth_;
    // An exception from a builder becomes an ordinary load error, so the depth and the loading
    // flag below are restored on this path too.
    try {
      o = Build(e, error);
    } catch (const std::exception& ex) {
      o = nullptr;
      error = ex.what();
    }
    --loadDepth_;
    slots_[index].loading = false;
  }
  if (!o) {
    Debug::LogError("AssetBundle '" + toc_.name + "': the asset '" + e.name + "' can not be loaded: " + error);
    return nullptr;
  }
  slots_[index].object = Ref<Object>(o);
  // Keep has already entered the objects it owns; templates do not go through it and get their
  // name here.
  names_[o] = index;
  return o;
}

Object* AssetBundle::Build(const BundleEntry& e, std::string& error) {
  const std::string assetName = AssetStem(e.name);
  std::vector<uint8_t> bytes = EntryBytes(e);
  // Worked out from the address, so e must be a reference into toc_.entries; a copy of the entry
  // would give a meaningless index.
  size_t index = static_cast<size_t>(&e - toc_.entries.data());
  // The common end for everything but templates: fills in a missing name, passes the ownership to
  // the bundle and returns the plain pointer.
  auto keep = [&](std::unique_ptr<Object> obj) {
    Object* raw = obj.get();
    if (raw->name().empty()) raw->set_name(assetName);
    Keep(std::move(obj), index);
    return raw;
  };
  if (e.kind == AssetKind::Text) return keep(std::make_unique<TextAsset>(std::move(bytes)));
  if (e.kind == AssetKind::Texture) {
    auto t = std::make_unique<Texture2D>();
    if (!t->LoadImage(bytes, &error)) return nullptr;
    return keep(std::move(t));
  }
  if (e.kind == AssetKind::Font) {
    auto f = std::make_unique<Font>();
    if (!f->LoadFromMemory(std::move(bytes), &error)) return nullptr;
    return keep(std::move(f));
  }
  // Asked before the bytes are read as text, so a kind with a binary loader does not reach the
  // JSON code below.
  if (BinaryAssetLoader loader = FindBinaryAssetLoader(e.kind)) {
    std::unique_ptr<Object> made = loader(bytes, error);
    if (!made) return nullptr;
    return keep(std::move(made));
  }
  const std::string text(bytes.begin(), bytes.end());
  if (e.kind == AssetKind::Template) {
    SceneDocument doc;
    if (!ParseSceneDocument(text, toc_.name + "/" + e.name, doc, error)) return nullptr;
    if (!doc.json.contains("root")) {
      error = "an object template needs a \"root\" object";
      return nullptr;
    }
    // One holder scene per bundle, made with its first template; it owns the template trees.
    if (!holder_) holder_ = std::make_unique<Scene>(0, toc_.name + " (templates)", "", -1);
    BuildResult built = BuildObjects(doc, holder_.get(), nullptr, false,
                                     [this](const std::string& b, const std::string& a, const TypeInfo* t) {
                                       return Resolve(b, a, t);
                                     });
    if (built.roots.empty()) {
      error = "the template has no root object";
      return nullptr;
    }
    // Returned without keep, because the holder scene owns the tree. The entry's name replaces the
    // root's own name here, while keep only fills in an empty one.
    GameObject* root = built.roots.front();
    root->set_name(assetName);
    KeepTreeDormant(root);
    return root;
  }
  if (e.kind == AssetKind::Scene) {
    error = "a scene loads through the scene manager";
    return nullptr;
  }
  Json j;
  JsonTextError parseError;
  if (!ParseJsonText(text, j, &parseError)) {
    error = "does not parse: " + parseError.Text();
    return nullptr;
  }
  if (!j.is_object()) {
    error = "not a JSON object";
    return nullptr;
  }
  FieldReader reader;
  // References met while reading fields come back through Resolve into LoadEntry, which is how
  // loads nest and why the depth is limited.
  reader.assets = [this](const std::string& b, const std::string& a, const TypeInfo* t) { return Resolve(b, a, t); };
  switch (e.kind) {
    case AssetKind::Shader: {
      auto s = std::make_unique<Shader>();
      std::string name;
      if (!ReadValue(j, "name", name, error) || !ReadValue(j, "source", s->source, error) ||
          !ReadValue(j, "renderQueue", s->renderQueue, error) || !ReadValue(j, "properties", s->properties, error) ||
          !ReadValue(j, "keywords", s->keywords, error))
        return nullptr;
      // Empty when the JSON has no "name"; keep then uses the entry's name.
      s->set_name(name);
      return keep(std::move(s));
    }
    case AssetKind::Material: {
      auto m = std::make_unique<Material>();
      std::vector<std::string> keywords;
      if (!ReadRef(j, "shader", m->shader, reader, error) || !ReadValue(j, "renderQueue", m->renderQueue, error) ||
          !ReadValue(j, "keywords", keywords, error))
        return nullptr;
      for (auto& k : keywords) m->EnableKeyword(k);
      for (const char* group : {"floats", "colors", "textures"}) {
        if (!j.contains(group)) continue;
        if (!j[group].is_object()) {
          error = std::string("\"") + group + "\" is not an object";
          return nullptr;
        }
        for (auto& [prop, value] : j[group].items()) {
          std::string g(group);
          if (g == "floats") {
            float f = 0;
            // The comma expression stores the message and then yields the null result.
            if (!FieldTraits<float>::Read(value, f, reader)) return error = prop + ": " + reader.error, nullptr;
            m->SetFloat(prop, f);
          } else if (g == "colors") {
            Color c;
            if (!FieldTraits<Color>::Read(value, c, reader)) return error = prop + ": " + reader.error, nullptr;
            m->SetColor(prop, c);
          } else {
            Ref<Texture> t;
            if (!FieldTraits<Ref<Texture>>::Read(value, t, reader)) return error = prop + ": " + reader.error, nullptr;
            m->SetTexture(prop, t.Get());
          }
        }
      }
      return keep(std::move(m));
    }
    case AssetKind::Sprite: {
      auto s = std::make_unique<Sprite>();
      if (!ReadRef(j, "texture", s->texture, reader, error)) return nullptr;
      // The default is the whole texture, so a 128 by 64 texture gives the rect 0, 0, 128, 64. It
      // has to be set before "rect" is read, which overwrites it only when present.
      if (s->texture)
        s->rect = Rect{0, 0, static_cast<float>(s->texture->width()), static_cast<float>(s->texture->height())};
      if (!ReadValue(j, "rect", s->rect, error) || !ReadValue(j, "pivot", s->pivot, error) ||
          !ReadValue(j, "pixelsPerUnit", s->pixelsPerUnit, error) || !ReadValue(j, "border", s->border, error))
        return nullptr;
      return keep(std::move(s));
    }
    case AssetKind::ScriptableObject: {
      std::string typeName;
      if (!ReadValue(j, "type", typeName, error)) return nullptr;
      std::unique_ptr<ScriptableObject> so = ScriptableObject::CreateInstance(typeName);
      if (!so) {
        error = "'" + typeName + "' is not a ScriptableObject type";
        return nullptr;
      }
      if (j.contains("fields")) {
        if (!j["fields"].is_object()) {
          error = "\"fields\" is not an object";
          return nullptr;
        }
        const TypeInfo* t = so->GetType();
        // A bad field is reported and skipped; the rest of the asset loads, as in scenes.
        for (auto& [key, value] : j["fields"].items()) {
          // Goes through the JSON keys and not the type's fields, so a field the asset does not
          // mention keeps the value it got in CreateInstance.
          const FieldInfo* f = t ? t->FindField(key) : nullptr;
          // The reader serves all the fields, so an old message must not show up in the report of
          // a later one.
          reader.error.clear();
          if (!f)
            Debug::LogError(toc_.name + "/" + e.name + ": field '" + key + "': no such field");
          else if (!f->read(*so, value, reader))
            Debug::LogError(toc_.name + "/" + e.name + ": field '" + key + "': " + reader.error);
        }
      }
      return keep(std::move(so));
    }
    case AssetKind::Manifest: {
      auto m = std::make_unique<AssetBundleManifest>();
      if (!m->Read(text, error)) return nullptr;
      // Set before keep, which leaves a name that is not empty alone, so the object has this name
      // whatever the entry is called.
      m->set_name("AssetBundleManifest");
      return keep(std::move(m));
    }
    default: {
      // The remaining kinds are built by registered builders, which get the same reader and so
      // resolve references in the same way.
      DataAssetBuilder builder = FindDataAssetBuilder(e.kind);
      if (!builder) {
        error = "unknown asset kind";
        return nullptr;
      }
      DataAssetBuild build{j, reader};
      std::unique_ptr<Object> made = builder(build);
      if (!made) {
        error = build.error;
        return nullptr;
      }
      return keep(std::move(made));
    }
  }
}

// ---- unloading unused assets ----
// An asset's life token is shared by every Ref to it (and by every script value that holds it), so its use
// count tells whether anything refers to it. The engine's own bookkeeping holds two: the object's token and
// the Ref of its bundle slot or of the orphan table. Raw pointers (the name tables) are not counted.

namespace {

// A loaded asset with a use count of 2 is unused; one Ref in a material or a script makes it 3 and
// keeps it.
constexpr long kBookkeepingRefs = 2;

// Components are listed beside their objects because a reference may point at either, and one to
// any part keeps the whole template.
void CollectTemplateTree(GameObject* go, std::vector<Object*>& out) {
  out.push_back(go);
  for (auto& c : go->components()) out.push_back(c.get());
  for (auto& child : go->transform()->childObjects()) CollectTemplateTree(child.get(), out);
}

// Whether anything beyond bookkeeping (bookkeeping references) refers to the asset. References that a
// template's own serialised fields hold on objects of the same tree belong to the template.
bool IsReferenced(Object* asset, long bookkeeping) {
  // Assets with this flag count as referenced whatever their use count.
  if (static_cast<uint32_t>(asset->hideFlags) & static_cast<uint32_t>(HideFlags::DontUnloadUnusedAsset)) return true;
  auto* root = dynamic_cast<GameObject*>(asset);
  if (!root) return asset->life().use_count() > bookkeeping;
  std::vector<Object*> tree;
  CollectTemplateTree(root, tree);
  std::unordered_map<const Object*, long> inner;
  for (Object* o : tree) inner[o] = 0;
  FieldWriter counter;
  // Writing the fields is a way to visit their references: localId is asked about the objects the
  // fields refer to and counts those inside the tree. It answers false, and the JSON written is
  // thrown away.
  counter.localId = [&inner](const Object* o, long long&) {
    if (auto it = inner.find(o); it != inner.end()) ++it->second;
    return false;
  };
  Json scratch;
  for (Object* o : tree) {
    auto* c = dynamic_cast<Component*>(o);
    const TypeInfo* t = c ? c->GetType() : nullptr;
    if (!t) continue;
    for (const FieldInfo* f : t->AllFields()) f->write(*c, scratch, counter);
  }
  // Only the root has the bookkeeping Ref; other parts have just their own token. A child that one
  // sibling field refers to may reach 1 + 1 = 2, and a count of 3 means a holder outside the tree.
  for (Object* o : tree)
    if (o->life().use_count() > (o == root ? bookkeeping : 1) + inner[o]) return true;
  return false;
}

// Frees a template tree held by a holder scene (the engine's destroy takes it out of the scene).
void FreeTemplate(GameObject* root) {
  // Declared outside the if so that, with no engine running, the root taken out of its scene stays
  // in memory until DestroyImmediate is done with it.
  std::unique_ptr<GameObject> owned;
  if (!Engine::Current())
    if (Scene* s = root->scene()) owned = s->ReleaseRoot(root);
  Object::DestroyImmediate(root);
}

// Takes the object out of the list before destroying it, and its memory is released on return,
// after the destroy. An object not in the list is still destroyed.
void FreeOwned(std::vector<std::unique_ptr<Object>>& list, Object* o) {
  auto it = std::find_if(list.begin(), list.end(), [o](auto& p) { return p.get() == o; });
  std::unique_ptr<Object> owned;
  if (it != list.end()) {
    owned = std::move(*it);
    list.erase(it);
  }
  Object::DestroyImmediate(o);
}

// Releases an orphan that nothing refers to, or one that was destroyed already (its memory and names go);
// bookkeeping is 2 while the orphan table still maps its name to it.
bool ReleaseOrphanIfUnused(Object* o) {
  Orphans& orph = orphans();
  auto name = orph.names.find(o);
  bool mapped = false;
  if (name != orph.names.end()) {
    auto by = orph.byName.find(name->second);
    // Another orphan may have taken over the same name. That mapping must then stay, and this
    // object has one bookkeeping reference fewer.
    mapped = by != orph.byName.end() && by->second.Raw() == o;
  }
  if (o->IsAlive() && IsReferenced(o, mapped ? 2 : 1)) return false;
  if (name != orph.names.end()) {
    // The byName entry goes first, because its key is read through the iterator that the next line
    // invalidates.
    if (mapped) orph.byName.erase(name->second);
    orph.names.erase(name);
  }
  if (auto* go = dynamic_cast<GameObject*>(o))
    FreeTemplate(go);
  else
    FreeOwned(orph.objects, o);
  return true;
}

}  // namespace

int Resources::UnloadUnusedAssets() {
  int released = 0;
  // Releasing an asset drops the references it held (a material's shader and textures), so repeat until
  // a pass releases nothing.
  for (bool again = true; again;) {
    again = false;
    for (auto& b : Loaded()) {
      for (auto& slot : b->slots_) {
        Object* o = slot.object.Get();
        // A slot whose object was destroyed elsewhere reads as null and is passed over.
        if (!o || IsReferenced(o, kBookkeepingRefs)) continue;
        // The name and the slot's Ref go before the object is freed, as names_ holds its bare
        // address.
        b->names_.erase(o);
        slot.object.Reset();
        if (auto* go = dynamic_cast<GameObject*>(o))
          FreeTemplate(go);
        else
          FreeOwned(b->owned_, o);
        ++released;
        again = true;
      }
    }
    Orphans& orph = orphans();
    // Collected beforehand, because a release takes items out of the very lists being walked.
    std::vector<Object*> candidates;
    for (auto& o : orph.objects) candidates.push_back(o.get());
    for (auto& h : orph.holders)
      for (GameObject* root : h->GetRootGameObjects()) candidates.push_back(root);
    for (Object* o : candidates) {
      // Read before the release, which frees the object. An orphan destroyed earlier is cleared
      // away here but not counted as released.
      bool alive = o->IsAlive();
      if (!ReleaseOrphanIfUnused(o) || !alive) continue;
      ++released;
      again = true;
    }
    // A holder scene goes once its last template is gone.
    std::erase_if(orph.holders, [](auto& h) { return h->rootCount() == 0; });
  }
  return released;
}

// Frees one asset without asking whether it is still referenced. For a loaded bundle the slot
// becomes empty, so the next LoadAsset builds the asset anew. An object that is in neither the
// bundles nor the orphan table gives false and is left alone.
bool Resources::UnloadAsset(Object* asset) {
  if (!asset || !asset->IsAlive()) return false;
  if (dynamic_cast<GameObject*>(asset) || dynamic_cast<Component*>(asset)) {
    Debug::LogError("UnloadAsset may only be used on individual assets and can not be used on GameObject's, "
                    "Components or AssetBundles: '" + asset->name() + "'");
    return false;
  }
  for (auto& b : Loaded()) {
    auto name = b->names_.find(asset);
    if (name == b->names_.end()) continue;
    AssetBundle::Slot& slot = b->slots_[name->second];
    if (slot.object.Raw() == asset) slot.object.Reset();
    b->names_.erase(name);
    FreeOwned(b->owned_, asset);
    return true;
  }
  Orphans& orph = orphans();
  auto name = orph.names.find(asset);
  if (name == orph.names.end()) return false;
  // The name is unmapped only if it still leads to this asset, not to a later orphan with the same
  // key.
  if (auto by = orph.byName.find(name->second); by != orph.byName.end() && by->second.Raw() == asset)
    orph.byName.erase(by);
  orph.names.erase(name);
  FreeOwned(orph.objects, asset);
  return true;
}

KESTRA_REGISTER_TYPE(AssetBundle, "AssetBundle", "Object") {
  type.Methods({"LoadAsset", "LoadAssetAsync", "LoadAllAssets", "GetAllAssetNames", "GetAllScenePaths", "Contains",
                "Unload"});
}

}  // namespace engine
