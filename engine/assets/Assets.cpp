/*
 * Implements the asset types that carry plain data and the table that says how each kind of data
 * asset is made. The manifest keeps its records in one list, with a name index and a variant index
 * beside it; Read and Add are the two places that change them, and the queries go through these
 * three. The table maps an asset kind to either a text builder or a binary loader, so a kind has
 * to be registered before a lookup finds it. Failures come back as null or false, with a reason in
 * the error string or the log.
 */
#include "engine/assets/Assets.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>
#include <unordered_set>

#include "engine/core/Debug.h"
#include "engine/core/JsonText.h"
#include "engine/core/Serialization.h"

namespace engine {

std::string TextAsset::text() const {
  // A leading UTF-8 byte order mark is dropped: bytes EF BB BF 41 give "A". The size test comes
  // first, so data under three bytes is never indexed and is returned whole.
  size_t skip = bytes_.size() >= 3 && bytes_[0] == 0xEF && bytes_[1] == 0xBB && bytes_[2] == 0xBF ? 3 : 0;
  return std::string(reinterpret_cast<const char*>(bytes_.data()) + skip, bytes_.size() - skip);
}

std::unique_ptr<ScriptableObject> ScriptableObject::CreateInstance(const std::string& typeName) {
  const TypeInfo* t = TypeRegistry::Get().Find(typeName);
  if (!t || !t->factory || !t->IsSubclassOf("ScriptableObject")) {
    Debug::LogError("ScriptableObject.CreateInstance: '" + typeName + "' is not a ScriptableObject type");
    return nullptr;
  }
  std::unique_ptr<Object> o = t->factory();
  // The cast runs while o still owns the object, so a failed cast destroys it on return; ownership
  // is released only once so is known to be good.
  auto* so = dynamic_cast<ScriptableObject*>(o.get());
  if (!so) return nullptr;
  o.release();
  return std::unique_ptr<ScriptableObject>(so);
}

// ---- manifest ----

bool AssetBundleManifest::Read(const std::string& text, std::string& error) {
  // With exceptions turned off, bad JSON yields a discarded value instead of throwing, which the
  // next test catches.
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    error = "the manifest is not a JSON object";
    return false;
  }
  if (!j.contains("bundles") || !j["bundles"].is_array()) {
    error = "the manifest has no \"bundles\" list";
    return false;
  }
  // Checked before the reserves below, so the count in the text cannot drive an unbounded
  // allocation.
  if (j["bundles"].size() > kMaxManifestBundles) {
    error = "the manifest lists too many bundles";
    return false;
  }
  // Everything is collected in locals and moved into the members after the last check, so a failed
  // Read leaves the earlier contents as they were.
  std::vector<Record> records;
  std::unordered_map<std::string, size_t> index;
  records.reserve(j["bundles"].size());
  index.reserve(j["bundles"].size());
  for (const Json& b : j["bundles"]) {
    Record r;
    if (!b.is_object() || !b.contains("name") || !b["name"].is_string() || b["name"].get<std::string>().empty()) {
      error = "a manifest entry without a name";
      return false;
    }
    r.name = b["name"].get<std::string>();
    if (b.contains("hash")) {
      if (!b["hash"].is_string()) {
        error = "bundle " + r.name + ": \"hash\" is not a string";
        return false;
      }
      r.hash = b["hash"].get<std::string>();
    }
    if (b.contains("crc")) {
      // Negative and fractional numbers fail the first test; 4294967296 passes it and fails the
      // second.
      if (!b["crc"].is_number_unsigned() || b["crc"].get<uint64_t>() > UINT32_MAX) {
        error = "bundle " + r.name + ": \"crc\" is not a 32-bit unsigned number";
        return false;
      }
      r.crc = static_cast<uint32_t>(b["crc"].get<uint64_t>());
    }
    if (b.contains("dependencies")) {
      if (!b["dependencies"].is_array()) {
        error = "bundle " + r.name + ": \"dependencies\" is not a list";
        return false;
      }
      for (const Json& d : b["dependencies"]) {
        if (!d.is_string()) {
          error = "bundle " + r.name + ": a dependency is not a name";
          return false;
        }
        r.dependencies.push_back(d.get<std::string>());
      }
    }
    // The index is taken before the record is appended, so records.size() is the position it is
    // about to get.
    if (!index.emplace(r.name, records.size()).second) {
      error = "bundle " + r.name + " is listed twice";
      return false;
    }
    records.push_back(std::move(r));
  }
  records_ = std::move(records);
  index_ = std::move(index);
  variants_.clear();
  for (const Record& r : records_) IndexVariant(r.name);
  return true;
}

void AssetBundleManifest::IndexVariant(const std::string& name) {
  // The first dot splits the name: "ui.hd.en" is filed under "ui". A name without a dot is in no
  // variant list.
  const size_t dot = name.find('.');
  if (dot != std::string::npos) variants_[name.substr(0, dot)].push_back(name);
}

const std::vector<std::string>& AssetBundleManifest::GetVariantsOf(const std::string& baseName) const {
  // Static because the function returns a reference, which must outlive the call. A reference to a
  // real list is good only until the next Read or Add.
  static const std::vector<std::string> kNone;
  auto it = variants_.find(baseName);
  return it == variants_.end() ? kNone : it->second;
}

std::string AssetBundleManifest::Write() const {
  Json list = Json::array();
  for (auto& r : records_)
    list.push_back({{"name", r.name}, {"hash", r.hash}, {"crc", r.crc}, {"dependencies", r.dependencies}});
  return Json{{"bundles", list}}.dump(1);
}

void AssetBundleManifest::Add(Record r) {
  auto it = index_.find(r.name);
  if (it != index_.end()) {
    // Replaced in place: the name is the same, so the position and both indexes still hold.
    records_[it->second] = std::move(r);
    return;
  }
  // Both indexes read r.name, so they are filled before r is moved from.
  index_[r.name] = records_.size();
  IndexVariant(r.name);
  records_.push_back(std::move(r));
}

// The pointer goes into records_, so an Add that grows the list, or a Read, invalidates it.
const AssetBundleManifest::Record* AssetBundleManifest::Find(const std::string& bundle) const {
  auto it = index_.find(bundle);
  return it == index_.end() ? nullptr : &records_[it->second];
}

std::vector<std::string> AssetBundleManifest::GetAllAssetBundles() const {
  std::vector<std::string> out;
  for (auto& r : records_) out.push_back(r.name);
  return out;
}

std::vector<std::string> AssetBundleManifest::GetAllAssetBundlesWithVariant() const {
  std::vector<std::string> out;
  for (auto& r : records_)
    if (r.name.find('.') != std::string::npos) out.push_back(r.name);
  return out;
}

std::vector<std::string> AssetBundleManifest::GetDirectDependencies(const std::string& bundle) const {
  const Record* r = Find(bundle);
  return r ? r->dependencies : std::vector<std::string>{};
}

// Walks depth first, listing a bundle before its own dependencies: if A needs B and C, and B needs
// D, the result for A is B, D, C. Since seen starts with the queried bundle, a cycle ends and
// never lists it.
std::vector<std::string> AssetBundleManifest::GetAllDependencies(const std::string& bundle) const {
  std::vector<std::string> out;
  std::unordered_set<std::string> seen{bundle};
  // An explicit stack: a long dependency chain in a manifest must not exhaust the call stack.
  std::vector<std::pair<const Record*, size_t>> stack;
  if (const Record* r = Find(bundle)) stack.emplace_back(r, 0);
  while (!stack.empty()) {
    auto& [rec, next] = stack.back();
    if (next >= rec->dependencies.size()) {
      stack.pop_back();
      continue;
    }
    // next is advanced before the push below, which may reallocate the stack and leave rec and
    // next dangling. dep stays valid, as it refers to the record and not to the stack.
    const std::string& dep = rec->dependencies[next++];
    if (!seen.insert(dep).second) continue;
    out.push_back(dep);
    // A dependency without a record of its own is still listed, just not followed.
    if (const Record* d = Find(dep)) stack.emplace_back(d, 0);
  }
  return out;
}

std::string AssetBundleManifest::GetAssetBundleHash(const std::string& bundle) const {
  const Record* r = Find(bundle);
  return r ? r->hash : std::string();
}

uint32_t AssetBundleManifest::GetAssetBundleCrc(const std::string& bundle) const {
  const Record* r = Find(bundle);
  // An unlisted bundle gives 0, the value that LoadFromFile takes as no content check.
  return r ? r->crc : 0;
}

KESTRA_REGISTER_TYPE(TextAsset, "TextAsset", "Object") { type.Members({"text", "bytes"}); }
KESTRA_REGISTER_TYPE(Sprite, "Sprite", "Object") {}
// CreateInstance tests descent by this exact string, so the two must stay equal.
KESTRA_REGISTER_TYPE(ScriptableObject, "ScriptableObject", "Object") {}
KESTRA_REGISTER_TYPE(AssetBundleManifest, "AssetBundleManifest", "Object") {
  type.Methods({"GetAllAssetBundles", "GetAllAssetBundlesWithVariant", "GetDirectDependencies",
                "GetAllDependencies", "GetAssetBundleHash"});
}

namespace {
// One of builder and loader is set for a kind, depending on which function registered it.
struct DataAssetKind {
  DataAssetBuilder builder;
  std::string typeName;
  BinaryAssetLoader loader = nullptr;
};
std::map<AssetKind, DataAssetKind>& DataAssetKinds() {
  // Built on the first call, so registrations that run during static initialization find a live
  // table whatever the order of source files.
  static std::map<AssetKind, DataAssetKind> kinds;
  return kinds;
}
}  // namespace

void RegisterDataAssetBuilder(AssetKind kind, DataAssetBuilder builder, std::string typeName) {
  // Replaces the whole entry, so a loader registered earlier for this kind is dropped.
  DataAssetKinds()[kind] = {builder, std::move(typeName)};
}

// Null means the kind is unregistered or has only a binary loader.
DataAssetBuilder FindDataAssetBuilder(AssetKind kind) {
  auto it = DataAssetKinds().find(kind);
  return it == DataAssetKinds().end() ? nullptr : it->second.builder;
}

// builder is called without a test, so it must not be null. error is written only when null is
// returned.
std::unique_ptr<Object> BuildDataAssetFromText(std::string_view text, DataAssetBuilder builder, FieldReader& reader,
                                               std::string& error) {
  Json j;
  JsonTextError parseError;
  if (!ParseJsonText(text, j, &parseError)) {
    error = "does not parse: " + parseError.Text();
    return nullptr;
  }
  DataAssetBuild b{j, reader};
  std::unique_ptr<Object> made = builder(b);
  if (!made) error = b.error;
  return made;
}

void RegisterBinaryAssetLoader(AssetKind kind, BinaryAssetLoader loader, std::string typeName) {
  DataAssetKinds()[kind] = {nullptr, std::move(typeName), loader};
}

BinaryAssetLoader FindBinaryAssetLoader(AssetKind kind) {
  auto it = DataAssetKinds().find(kind);
  return it == DataAssetKinds().end() ? nullptr : it->second.loader;
}

// The pointer survives registration of other kinds, since map nodes do not move; registering the
// same kind again changes the string behind it.
const std::string* DataAssetTypeName(AssetKind kind) {
  auto it = DataAssetKinds().find(kind);
  return it == DataAssetKinds().end() ? nullptr : &it->second.typeName;
}

}  // namespace engine
