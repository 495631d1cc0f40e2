#include "script/BundleScriptAssets.h"

#include <algorithm>
#include <cctype>

#include "assets/AssetManager.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/Assets.h"
#include "engine/core/TypeRegistry.h"

std::optional<std::vector<std::string>> BundleScriptAssets::ManifestBundles() {
  engine::AssetBundleManifest* manifest = Kestra::AssetManager::Manifest();
  if (!manifest) return std::nullopt;
  return manifest->GetAllAssetBundles();
}

std::optional<std::vector<std::string>> BundleScriptAssets::LoadBundleSync(const std::string& bundle) {
  engine::AssetBundle* loaded = Kestra::AssetManager::LoadBundleSync(bundle);
  if (!loaded) return std::nullopt;
  std::vector<std::string> names = loaded->GetAllAssetNames();
  // The loader's lookup is keyed by lower-case names.
  for (std::string& n : names)
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return names;
}

void BundleScriptAssets::UnloadBundle(const std::string& bundle) { Kestra::AssetManager::UnloadAsseBundle(bundle); }

void BundleScriptAssets::UnloadBundleImmediate(const std::string& bundle) {
  Kestra::AssetManager::UnloadAsseBundleImmediate(bundle);
}

std::optional<std::string> BundleScriptAssets::LoadTextAsset(const std::string& bundle, const std::string& asset) {
  // A source is read once per run or require: the bytes are copied out and the text asset goes at once, or
  // its bundle would keep it (and an unloaded bundle for the rest of the process) at every restart.
  auto* text = dynamic_cast<engine::TextAsset*>(Kestra::AssetManager::LoadObjectSync(
      bundle, asset, engine::TypeRegistry::Get().Of<engine::TextAsset>()));
  if (!text) return std::nullopt;
  const std::vector<uint8_t>& bytes = text->bytes();
  std::string source(bytes.begin(), bytes.end());
  engine::Resources::UnloadAsset(text);
  return source;
}
