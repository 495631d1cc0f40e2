#pragma once
// What the script source loader needs of the asset manager: the installed manifest's bundle names, a
// synchronous bundle load that lists its assets, the release of a bundle, and a synchronous load of one text
// asset. The asset layer installs its implementation class-wide; tests install one backed by folders.
#include <memory>
#include <optional>
#include <string>
#include <vector>

class LuaScriptAssets {
 public:
  virtual ~LuaScriptAssets() = default;

  // The bundle names of the installed manifest, in its order; nullopt when no manifest is installed.
  virtual std::optional<std::vector<std::string>> ManifestBundles() = 0;
  // Loads the bundle synchronously, taking one reference; the names of its assets (lower case, as the
  // engine lists them), or nullopt when the load failed.
  virtual std::optional<std::vector<std::string>> LoadBundleSync(const std::string& bundle) = 0;
  // Releases the reference taken by LoadBundleSync.
  virtual void UnloadBundle(const std::string& bundle) = 0;
  // Unloads the bundle at once, whatever references it has.
  virtual void UnloadBundleImmediate(const std::string& bundle) = 0;
  // Loads the asset as a text asset (acquiring and releasing its bundle) and returns its raw bytes, the text
  // asset being unloaded right after; nullopt when it is missing or not a text asset.
  virtual std::optional<std::string> LoadTextAsset(const std::string& bundle, const std::string& asset) = 0;

  static void Install(std::shared_ptr<LuaScriptAssets> assets);
  static LuaScriptAssets* Installed();
};
