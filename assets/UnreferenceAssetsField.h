#pragma once
// An asset named by its resource path instead of held, so that a configuration object does not pull the
// asset in with it: the asset loads the first time someone asks for it. Requests made while it loads wait
// for that one load and are answered in order; a load that gave nothing (or another type) answers null and
// the next request loads again.
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <utility>

#include "engine/core/Object.h"
#include "engine/core/Serialization.h"

namespace engine {
class Material;
class Texture;
class Cubemap;
}  // namespace engine

namespace Pellux {

class UnreferenceAssetFieldFuncs {
 public:
  using AssetCallback = std::function<void(engine::Object*)>;
  // The loader every field uses: a key and a callback that receives the asset or null.
  static std::function<void(const std::string& key, AssetCallback callback)> SerializeStringToAssetFunc;
};

template <class T>
class UnreferenceAssetsField {
 public:
  using AssetType = T;
  using Callback = std::function<void(T*)>;

  UnreferenceAssetsField() = default;
  explicit UnreferenceAssetsField(std::string key) : assetKey(std::move(key)) {}
  // A copy names the same asset; a load in flight stays with the original.
  UnreferenceAssetsField(const UnreferenceAssetsField& other) : assetKey(other.assetKey), asset(other.asset) {}
  UnreferenceAssetsField& operator=(const UnreferenceAssetsField& other) {
    if (this != &other) {
      assetKey = other.assetKey;
      asset = other.asset;
    }
    return *this;
  }

  const std::string& AssetKey() const { return assetKey; }
  bool IsEmpty() const { return assetKey.empty(); }

  void GetAsset(Callback asyncGet) {
    if (T* loaded = asset.Get()) {
      if (asyncGet) asyncGet(loaded);
      return;
    }
    if (assetKey.empty()) {
      if (asyncGet) asyncGet(nullptr);
      return;
    }
    if (!loadCallbacks) loadCallbacks = std::make_unique<std::list<Callback>>();
    loadCallbacks->push_back(std::move(asyncGet));
    if (isLoading) return;
    isLoading = true;
    std::weak_ptr<int> alive = m_life;
    auto onLoaded = [this, alive](engine::Object* obj) {
      if (!alive.expired()) OnLoaded(obj);
    };
    if (!UnreferenceAssetFieldFuncs::SerializeStringToAssetFunc) {
      onLoaded(nullptr);  // no loader installed: nothing will ever answer
      return;
    }
    UnreferenceAssetFieldFuncs::SerializeStringToAssetFunc(assetKey, std::move(onLoaded));
  }

  std::string assetKey;
  bool isLoading = false;
  std::unique_ptr<std::list<Callback>> loadCallbacks;
  engine::Ref<T> asset;

 private:
  void OnLoaded(engine::Object* obj) {
    asset = engine::Ref<T>(dynamic_cast<T*>(obj));
    isLoading = false;
    if (!loadCallbacks) return;
    // Taken out first: a callback that asks again starts afresh instead of joining this round.
    std::list<Callback> waiting = std::move(*loadCallbacks);
    loadCallbacks->clear();
    T* loaded = asset.Get();
    for (Callback& callback : waiting)
      if (callback) callback(loaded);
  }

  // Lets a load that ends after the field went away find out.
  std::shared_ptr<int> m_life = std::make_shared<int>(0);
};

class UnreferenceMaterialField : public UnreferenceAssetsField<engine::Material> {
  using UnreferenceAssetsField::UnreferenceAssetsField;
};
class UnreferenceTexturelField : public UnreferenceAssetsField<engine::Texture> {
  using UnreferenceAssetsField::UnreferenceAssetsField;
};
class UnreferenceCubmapField : public UnreferenceAssetsField<engine::Cubemap> {
  using UnreferenceAssetsField::UnreferenceAssetsField;
};

}  // namespace Pellux

namespace Velk {

// Installs the fields' loader (the resource manager's normal load by path) when the player starts.
class UnreferenceAssetLoad {
 public:
  static void initUnreferenceAssetField();
};

}  // namespace Velk

// A field as serialised: {"assetKey": "<resource path>"}.
template <class F>
struct engine::FieldTraits<F, std::enable_if_t<std::is_base_of_v<Pellux::UnreferenceAssetsField<typename F::AssetType>, F>>> {
  static bool Read(const Json& j, F& out, FieldReader& r) {
    out = F();
    if (j.is_null()) return true;
    if (!j.is_object()) {
      r.error = "expected {\"assetKey\": path}, got " + std::string(j.type_name());
      return false;
    }
    return !j.contains("assetKey") || FieldTraits<std::string>::Read(j["assetKey"], out.assetKey, r);
  }
  static Json Write(const F& v, FieldWriter&) { return Json{{"assetKey", v.assetKey}}; }
};
