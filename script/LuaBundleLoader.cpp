#include "script/LuaBundleLoader.h"

#include <algorithm>
#include <cctype>

#include "engine/core/Debug.h"
#include "script/LuaScriptAssets.h"

namespace {

std::shared_ptr<LuaScriptAssets>& InstalledAssets() {
  static std::shared_ptr<LuaScriptAssets> a;
  return a;
}

bool EndsWith(const std::string& s, const char* suffix) {
  size_t n = std::char_traits<char>::length(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

void LuaScriptAssets::Install(std::shared_ptr<LuaScriptAssets> assets) { InstalledAssets() = std::move(assets); }
LuaScriptAssets* LuaScriptAssets::Installed() { return InstalledAssets().get(); }

LuaBundleLoader::LuaBundleLoader() = default;

std::string LuaBundleLoader::AssetFileName(const std::string& fileName) {
  std::string name = fileName;
  // A name that already carries both suffixes stays as it is.
  if (EndsWith(name, ".lua.bytes")) return name;
  if (!EndsWith(name, ".lua")) name += ".lua";
  if (!EndsWith(name, ".bytes")) name += ".bytes";
  return name;
}

void LuaBundleLoader::SetupLoadTable(const std::string& luaBundlePrefix, const std::string& assetNamePrefix) {
  AssetPrefxi = assetNamePrefix;
  LuaScriptAssets* assets = LuaScriptAssets::Installed();
  std::optional<std::vector<std::string>> bundles = assets ? assets->ManifestBundles() : std::nullopt;
  if (!bundles) {
    engine::Debug::LogError("SetupLoadTable failed: no asset bundle manifest.");
    return;
  }
  lookup.clear();
  loadedBundles.clear();
  for (const std::string& bundle : *bundles) {
    if (bundle.compare(0, luaBundlePrefix.size(), luaBundlePrefix) != 0) continue;
    std::optional<std::vector<std::string>> names = assets->LoadBundleSync(bundle);
    if (std::find(loadedBundles.begin(), loadedBundles.end(), bundle) == loadedBundles.end())
      loadedBundles.push_back(bundle);
    if (!names) continue;
    for (const std::string& asset : *names) lookup.emplace(asset, bundle);
    assets->UnloadBundle(bundle);
  }
}

std::optional<std::string> LuaBundleLoader::ReadFile(const std::string& fileName) {
  return ReadAssetBundleFile(fileName);
}

std::optional<std::string> LuaBundleLoader::ReadAssetBundleFile(const std::string& fileName) {
  std::string name = AssetFileName(fileName);
  auto it = lookup.find(Lower(AssetPrefxi + name));
  if (it == lookup.end()) {
    engine::Debug::LogError("Load lua file failed: " + name + ", bundle is not existed.");
    return std::nullopt;
  }
  LuaScriptAssets* assets = LuaScriptAssets::Installed();
  std::optional<std::string> bytes = assets ? assets->LoadTextAsset(it->second, it->first) : std::nullopt;
  if (!bytes) {
    engine::Debug::LogError("Load lua file failed: " + name + ", can not load asset fomr bundle.");
    return std::nullopt;
  }
  return bytes;
}

void LuaBundleLoader::UnloadAllLuaBundles() {
  if (LuaScriptAssets* assets = LuaScriptAssets::Installed())
    for (const std::string& bundle : loadedBundles) assets->UnloadBundleImmediate(bundle);
  loadedBundles.clear();
}

void LuaBundleLoader::Destroy() {
  lookup.clear();
  loadedBundles.clear();
}
