#pragma once
// The script source reader: maps a module path to the name of a text asset in a script bundle, finds the
// bundle through a lookup built once at start, and returns the source bytes.
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/lua/LuaState.h"

class LuaBundleLoader : public engine::LuaFileReader {
 public:
  // Becomes the binding layer's class-wide reader (there is no reading from zip archives).
  LuaBundleLoader();

  // Loads every script bundle (names starting with luaBundlePrefix, in manifest order) to list its assets,
  // builds the lookup (the first bundle that holds an asset wins) and releases the bundles again.
  void SetupLoadTable(const std::string& luaBundlePrefix, const std::string& assetNamePrefix);
  std::optional<std::string> ReadFile(const std::string& fileName) override;
  std::optional<std::string> ReadAssetBundleFile(const std::string& fileName);
  // Unloads at once every script bundle that SetupLoadTable loaded; the lookup stays.
  void UnloadAllLuaBundles();
  // Forgets the lookup and the loaded bundles; unloads nothing.
  void Destroy();

  // The module file name with its suffixes: ".lua" then ".bytes", unless it already ends with both.
  static std::string AssetFileName(const std::string& fileName);

  std::string AssetPrefxi;
  std::unordered_map<std::string, std::string> lookup;  // lower-case asset name -> bundle name
  std::vector<std::string> loadedBundles;               // in the order they were loaded, no repeats
};
