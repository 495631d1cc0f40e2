#pragma once
// The script sources' view of the asset manager: the installed manifest's bundles, synchronous bundle loads
// that list the assets, and text assets read synchronously.
#include "script/LuaScriptAssets.h"

class BundleScriptAssets : public LuaScriptAssets {
 public:
  std::optional<std::vector<std::string>> ManifestBundles() override;
  std::optional<std::vector<std::string>> LoadBundleSync(const std::string& bundle) override;
  void UnloadBundle(const std::string& bundle) override;
  void UnloadBundleImmediate(const std::string& bundle) override;
  std::optional<std::string> LoadTextAsset(const std::string& bundle, const std::string& asset) override;
};
