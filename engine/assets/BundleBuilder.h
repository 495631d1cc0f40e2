#pragma once
// Builds asset bundles from a content folder as a build file describes them (docs/bundle-format.md), writes
// the manifest bundle and the bundle file information, and lays out the package and server folders.
#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/assets/BundleFile.h"

namespace engine {

struct BuiltBundle {
  std::string name;  // with its variant: "base.variant"
  std::string file;  // where it was written
  uint64_t size = 0;
  uint32_t crc = 0;
  std::string md5;
  std::vector<std::string> dependencies;
};

// Turns the records of the built bundles into the bytes of "file_info.txt"; supplied by the caller, because
// the file's encoding belongs to the framework above the engine.
using FileInfoEncoder = std::function<std::vector<uint8_t>(const std::vector<BuiltBundle>& bundles)>;

// Builds the navigation data of a scene whose build-file entry has "navigation" (its settings, as given);
// supplied by the caller (kestra-bundle), whose program knows every component type the scene may hold.
// False with the reason in error.
using SceneNavigationBuilder = std::function<bool(const std::string& file, const std::vector<uint8_t>& scene,
                                                  const nlohmann::json& settings, std::vector<uint8_t>& out,
                                                  std::string& error)>;

// Builds a texture atlas from its description (a ".atlas.json" file, kind "atlas"): the record and the packed
// texture's PNG bytes, the record naming the texture as the asset textureAsset of bundle. Supplied by the
// caller (kestra-bundle), since atlases belong to the UI toolkit. False with the faults in contentErrors.
using AtlasBuilder = std::function<bool(const std::string& file, const std::vector<uint8_t>& description,
                                        const std::string& bundle, const std::string& textureAsset,
                                        std::vector<uint8_t>& record, std::vector<uint8_t>& png,
                                        std::vector<std::string>& contentErrors)>;

struct BundleBuildOptions {
  std::string buildFile;    // the JSON build file
  std::string contentRoot;  // where the files' paths start; "" for the build file's folder
  std::string outputDir;    // the bundles, the manifest bundle and "file_info.txt"
  std::string packageDir;   // "" for none: the streaming-assets folder of the package
  std::string serverDir;    // "" for none: the folder a bundle server serves
  FileInfoEncoder fileInfo; // empty: no "file_info.txt" is written
  // Scenes and templates are built by the engine's object builder, and refused for the faults it finds
  // (unknown component types, fields of the wrong kind, assets no bundle of the build holds). Only a
  // program that registers every type of the game can judge that, so it is asked for (kestra-bundle).
  bool checkObjects = false;
  // Rewrites each bundled scene once the build's checks passed, before the bundles are written (the
  // framework fills in data that scenes produce at build time); notes are what it has to say.
  std::function<void(const std::string& source, std::vector<uint8_t>& bytes, std::vector<std::string>& notes)>
      prepareScene;
  SceneNavigationBuilder sceneNavigation;  // empty: a scene that asks for navigation data is an error
  AtlasBuilder atlasBuilder;               // empty: an atlas description is an error
};

struct BundleBuildResult {
  bool ok = false;
  std::vector<std::string> errors;
  std::vector<std::string> contentErrors;  // faults in content files, each "FILE:LINE:COLUMN: message"
  std::vector<BuiltBundle> bundles;  // in build-file order
  std::vector<std::string> notes;    // from prepareScene
  BuiltBundle manifest;
};

constexpr const char* kManifestBundleName = "AssetBundle";
constexpr const char* kManifestAssetName = "AssetBundleManifest";
constexpr const char* kFileInfoName = "file_info.txt";
constexpr const char* kPathMapFileName = "StreamAssetsFile.txt";
constexpr const char* kPackageBundleFolder = "AssetBundle";

BundleBuildResult BuildBundles(const BundleBuildOptions& options);

// The manifest reader takes at most kMaxManifestBundles; a build that lists more is refused at build time
// rather than by the game. "" when the count is fine, else the reason.
std::string CheckBundleCount(size_t count);

// Whether a name can become a path under an output folder: relative, "/"-separated, with no "." or ".." parts.
bool SafeRelativePath(const std::string& p);

// The entry name of an atlas's packed texture: the description's name with ".png" for ".atlas.json".
std::string AtlasTextureEntryName(const std::string& atlasEntry);

// The kind a content file gets from its name when the build file names none.
AssetKind KindForFile(const std::string& path);

}  // namespace engine
