#pragma once
// The engine's asset types as loaded from bundles: text, textures (RGBA8 pixels), shaders and materials
// (engine/render/Material.h), sprites, scriptable objects and the bundle manifest. Assets are owned by the bundle they came from.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Object.h"
#include "engine/render/Font.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "engine/core/TypeRegistry.h"
#include "engine/math/Math.h"

namespace engine {

class TextAsset : public Object {
 public:
  TextAsset() = default;
  explicit TextAsset(std::vector<uint8_t> data) : bytes_(std::move(data)) {}
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  // The bytes as UTF-8 text; a leading byte-order mark is dropped.
  std::string text() const;

 private:
  std::vector<uint8_t> bytes_;
};

class Sprite : public Object {
 public:
  Ref<Texture2D> texture;
  Rect rect;             // in texture pixels
  Vector2 pivot{0.5f, 0.5f};  // normalised
  float pixelsPerUnit = 100;
  Vector4 border;        // left, bottom, right, top
};

// Base of the game's data assets; subclasses register their fields with KESTRA_REGISTER_TYPE.
class ScriptableObject : public Object {
 public:
  // A new instance of a registered ScriptableObject type; null (logged) for other names.
  static std::unique_ptr<ScriptableObject> CreateInstance(const std::string& typeName);
};

// The list of bundles of a build with their dependencies. Bundles with a variant are named "base.variant".
class AssetBundleManifest : public Object {
 public:
  struct Record {
    std::string name;
    std::string hash;
    uint32_t crc = 0;
    std::vector<std::string> dependencies;  // direct, in build order
  };

  // Reads the manifest document; false with the reason (nothing kept) when it is malformed.
  bool Read(const std::string& json, std::string& error);
  std::string Write() const;
  void Add(Record r);

  std::vector<std::string> GetAllAssetBundles() const;
  std::vector<std::string> GetAllAssetBundlesWithVariant() const;
  // The bundles with a variant whose base name (the part before the first ".") is baseName, in manifest
  // order; from an index kept with the records, so a lookup does not scan the manifest.
  const std::vector<std::string>& GetVariantsOf(const std::string& baseName) const;
  std::vector<std::string> GetDirectDependencies(const std::string& bundle) const;
  // Every bundle reached through dependencies, depth first in build order, each once, never the bundle itself.
  std::vector<std::string> GetAllDependencies(const std::string& bundle) const;
  bool HasAssetBundle(const std::string& bundle) const { return Find(bundle) != nullptr; }
  // The content hash as hex text; "" for an unknown bundle.
  std::string GetAssetBundleHash(const std::string& bundle) const;
  uint32_t GetAssetBundleCrc(const std::string& bundle) const;

 private:
  const Record* Find(const std::string& bundle) const;
  void IndexVariant(const std::string& name);
  std::vector<Record> records_;
  std::unordered_map<std::string, size_t> index_;
  std::unordered_map<std::string, std::vector<std::string>> variants_;
};

enum class AssetKind : uint8_t;

// Assets whose type another engine module owns (animator controllers and clips) are built from their JSON
// document by a builder that the module registers for the kind. reader resolves asset references; at
// build time (kestra-bundle's content check) checking is set and references resolve to null.
struct DataAssetBuild {
  DataAssetBuild(const Json& d, FieldReader& r, bool check = false) : doc(d), reader(r), checking(check) {}
  const Json& doc;
  FieldReader& reader;
  bool checking = false;
  std::string error;    // why it failed
  std::string pointer;  // the JSON pointer of the fault, when known ("/layers/0/states/1")
};
using DataAssetBuilder = std::unique_ptr<Object> (*)(DataAssetBuild& build);
// typeName: the registered type that every asset of the kind is or derives from.
void RegisterDataAssetBuilder(AssetKind kind, DataAssetBuilder builder, std::string typeName);
// Assets that another engine module reads from their file's bytes (audio clips from WAV files): null with the
// reason in error for bytes it refuses. The bundle builder checks files of the kind with the same loader.
using BinaryAssetLoader = std::unique_ptr<Object> (*)(const std::vector<uint8_t>& bytes, std::string& error);
void RegisterBinaryAssetLoader(AssetKind kind, BinaryAssetLoader loader, std::string typeName);
BinaryAssetLoader FindBinaryAssetLoader(AssetKind kind);
// The builder of a kind and its type name; null when no module registered one.
DataAssetBuilder FindDataAssetBuilder(AssetKind kind);
// Builds an asset from its document's text (through ParseJsonText) with builder: null with the reason in
// error, "does not parse: ..." or the builder's own.
std::unique_ptr<Object> BuildDataAssetFromText(std::string_view text, DataAssetBuilder builder, FieldReader& reader,
                                               std::string& error);
const std::string* DataAssetTypeName(AssetKind kind);

// The most bundles a manifest may list (docs/bundle-format.md); the bundle builder refuses more.
constexpr size_t kMaxManifestBundles = 1u << 22;

}  // namespace engine
