#pragma once
// Loaded asset bundles. A bundle is read whole into memory when it opens (docs/bundle-format.md); its assets
// are made on first load and kept, one object per entry. Object templates are inactive-to-the-lifecycle
// object trees parked in a holder scene of the bundle that no SceneManager lists: Instantiate copies them
// into the active scene, and they are never awoken themselves. Scenes of loaded bundles are found by
// SceneManager::LoadScene/LoadSceneAsync by name or path. All calls run on the main thread.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/assets/BundleFile.h"
#include "engine/core/Routine.h"
#include "engine/scene/SceneData.h"

namespace engine {

class AssetBundle;
class GameObject;
class Scene;

class AssetBundleCreateRequest : public AsyncOperation {
 public:
  // The bundle once done; null when it did not open (the reason was logged).
  AssetBundle* assetBundle() const;

 private:
  friend class AssetBundle;
  Ref<AssetBundle> bundle_;
};

class AssetBundleRequest : public AsyncOperation {
 public:
  Object* asset() const;
  std::vector<Object*> allAssets() const;

 private:
  friend class AssetBundle;
  std::vector<Ref<Object>> assets_;
};

// Frames an asynchronous bundle or asset load takes before it completes.
constexpr int kAsyncLoadFrames = 1;
// How deep asset references may chain while one asset loads (materials, sprites, data assets, templates).
constexpr int kMaxAssetLoadDepth = 32;

class AssetBundle final : public Object {
 public:
  ~AssetBundle() override;

  // Opens the bundle stored at byte offset in the file; crc 0 skips the content check. Null (logged) on a
  // missing file or bad bytes. A bundle of the same name that is already loaded is returned as it is.
  static AssetBundle* LoadFromFile(const std::string& path, uint32_t crc = 0, uint64_t offset = 0);
  static std::shared_ptr<AssetBundleCreateRequest> LoadFromFileAsync(const std::string& path, uint32_t crc = 0,
                                                                     uint64_t offset = 0);
  static AssetBundle* LoadFromMemory(std::vector<uint8_t> bytes, uint32_t crc = 0);
  static std::vector<AssetBundle*> GetAllLoadedAssetBundles();
  static void UnloadAllAssetBundles(bool unloadAllObjects);
  // The loaded bundle of that name, or null.
  static AssetBundle* FindLoaded(const std::string& bundleName);
  // The bundle and asset name of an asset object of a loaded bundle (for writing asset references).
  static bool FindAssetName(const Object* obj, std::string& bundle, std::string& asset);

  // The asset whose entry name, file name, or file name without its extension equals name (ignoring
  // case) and whose type is type or derives from it (null type: any). A component type yields that
  // component of a template's root. Null when there is none; a damaged asset is logged.
  Object* LoadAsset(const std::string& name, const TypeInfo* type = nullptr);
  Object* LoadAsset(const std::string& name, const std::string& typeName);
  template <class T>
  T* LoadAsset(const std::string& name) {
    return dynamic_cast<T*>(LoadAsset(name, TypeRegistry::Get().Of<T>()));
  }
  std::shared_ptr<AssetBundleRequest> LoadAssetAsync(const std::string& name, const TypeInfo* type = nullptr);
  std::vector<Object*> LoadAllAssets(const TypeInfo* type = nullptr);
  std::vector<std::string> GetAllAssetNames() const;
  std::vector<std::string> GetAllScenePaths() const;
  bool Contains(const std::string& name) const;
  bool isStreamedSceneAssetBundle() const;

  // Unloads the bundle; with unloadAllLoadedObjects the assets taken from it are destroyed too, else they
  // stay valid. The bundle object is freed: read it through a Ref afterwards.
  void Unload(bool unloadAllLoadedObjects);

  // The scene document of a scene entry by scene name or entry path; nullopt when the bundle has none.
  std::optional<SceneDocument> FindScene(const std::string& nameOrPath) const;

 private:
  struct Slot {
    Ref<Object> object;
    Object* raw = nullptr;
    bool loading = false;
  };
  AssetBundle() = default;
  static AssetBundle* Open(std::vector<uint8_t> bytes, uint32_t crc, const std::string& where);
  static void Register(std::unique_ptr<AssetBundle> b);
  int FindEntry(const std::string& name, const TypeInfo* type) const;
  Object* LoadEntry(size_t index);
  Object* Build(const BundleEntry& e, std::string& error);
  Object* Resolve(const std::string& bundle, const std::string& asset, const TypeInfo* expected);
  void Keep(std::unique_ptr<Object> obj, size_t index);
  std::vector<uint8_t> EntryBytes(const BundleEntry& e) const;

  std::vector<uint8_t> data_;
  BundleToc toc_;
  std::vector<Slot> slots_;
  std::vector<std::unique_ptr<Object>> owned_;
  std::unique_ptr<Scene> holder_;  // template roots
  std::unordered_map<const Object*, size_t> names_;
  int loadDepth_ = 0;

  friend class Resources;
};

// The engine's unload of unused assets.
class Resources {
 public:
  // Releases every asset taken from a bundle (still loaded, or unloaded with its objects kept) that nothing
  // refers to: no Ref held by code or by another kept asset, no script value. An object template goes as a
  // whole, when nothing outside its own tree refers to its objects. Assets flagged DontUnloadUnusedAsset stay.
  // An asset released from a loaded bundle is made again by its next load. Returns how many were released.
  static int UnloadUnusedAssets();
  // Releases one asset taken from a bundle (still loaded, or unloaded with its objects kept), whatever refers
  // to it: Refs to it read null after. An asset released from a loaded bundle is made again by its next load.
  // Object templates and their parts are not single assets: false (logged), as for objects of no bundle.
  static bool UnloadAsset(Object* asset);
};

// Whether a load by name finds an entry: its whole name, its file name, that without the last extension, or
// its asset stem, all without regard to case.
bool AssetNameMatches(const std::string& entry, const std::string& query);

}  // namespace engine
