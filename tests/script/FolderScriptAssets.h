/*
 * Serves script text from a directory tree through the LuaScriptAssets interface. A test writes
 * files, sets the manifest and the names that must fail, and then lets the code under test load
 * bundles and read text. Names are listed and matched in one form: relative to the bundle folder,
 * with forward slashes and in lower case. Which bundles are loaded is not tracked, so text can
 * still be read after a release or an unload.
 */
#pragma once
// Script bundles as folders: <root>/<bundle>/<path>. The manifest is a list of bundle names in order; the
// object records the calls it gets, so tests can check loads and releases.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "script/LuaScriptAssets.h"

namespace kestra_test {

class FolderScriptAssets : public LuaScriptAssets {
 public:
  explicit FolderScriptAssets(std::string root) : root_(std::move(root)) {}

  void Write(const std::string& bundle, const std::string& path, const std::string& text) {
    auto file = std::filesystem::path(root_) / bundle / path;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }

  // Left unset, it stands for a missing manifest, which differs from an empty list.
  std::optional<std::vector<std::string>> manifest;
  std::set<std::string> broken;   // bundles whose load fails
  std::set<std::string> notText;  // asset names that are not text assets
  std::vector<std::string> calls;
  int textReads = 0;

  std::optional<std::vector<std::string>> ManifestBundles() override { return manifest; }
  std::optional<std::vector<std::string>> LoadBundleSync(const std::string& bundle) override {
    // Recorded before the failure checks, so failed loads show up in the calls too.
    calls.push_back("load " + bundle);
    if (broken.count(bundle)) return std::nullopt;
    std::vector<std::string> names;
    auto dir = std::filesystem::path(root_) / bundle;
    if (!std::filesystem::is_directory(dir)) return std::nullopt;
    for (auto& e : std::filesystem::recursive_directory_iterator(dir))
      if (e.is_regular_file()) names.push_back(Lower(std::filesystem::relative(e.path(), dir).generic_string()));
    // Directory iteration has no fixed order; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
  }
  void UnloadBundle(const std::string& bundle) override { calls.push_back("release " + bundle); }
  void UnloadBundleImmediate(const std::string& bundle) override { calls.push_back("unload " + bundle); }
  // The asset name must already be in lower case, since only the file's side is lowered:
  // Assets/Lua/ui/login.lua.bytes is found as assets/lua/ui/login.lua.bytes.
  std::optional<std::string> LoadTextAsset(const std::string& bundle, const std::string& asset) override {
    ++textReads;
    calls.push_back("text " + bundle + " " + asset);
    if (notText.count(asset)) return std::nullopt;
    auto dir = std::filesystem::path(root_) / bundle;
    for (auto& e : std::filesystem::recursive_directory_iterator(dir)) {
      if (!e.is_regular_file() || Lower(std::filesystem::relative(e.path(), dir).generic_string()) != asset) continue;
      std::ifstream in(e.path(), std::ios::binary);
      std::ostringstream s;
      s << in.rdbuf();
      return s.str();
    }
    return std::nullopt;
  }

 private:
  static std::string Lower(std::string s) {
    // tolower is undefined for negative values other than EOF, so bytes above 127 go through
    // unsigned char.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }
  std::string root_;
};

}  // namespace kestra_test
