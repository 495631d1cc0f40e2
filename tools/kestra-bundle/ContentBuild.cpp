#include "ContentBuild.h"

#include "assets/BundleFileInfoFormat.h"
#include "engine/nav/NavMeshBuilder.h"
#include "engine/uikit/AtlasPacker.h"
#include "world/TerrainNavData.h"

namespace kestra_bundle {

namespace {

std::vector<uint8_t> EncodeFileInfo(const std::vector<engine::BuiltBundle>& bundles) {
  std::vector<Kestra::BundleFileInfo::Data> records;
  for (auto& b : bundles) records.push_back({b.name, static_cast<int32_t>(b.size), b.md5});
  return Kestra::BundleFileInfoFormat::Write(records);
}

// The height grids of the scenes' TerrainNavData are sampled here, against the scene's own colliders.
void PrepareScene(const std::string& source, std::vector<uint8_t>& bytes, std::vector<std::string>& notes) {
  std::string text(bytes.begin(), bytes.end());
  if (Velk::BakeTerrainNavData(source, text, &notes)) bytes.assign(text.begin(), text.end());
}

}  // namespace

engine::BundleBuildResult Build(engine::BundleBuildOptions options) {
  options.fileInfo = EncodeFileInfo;
  // Both programs that build content register every component type, so scenes and templates are checked.
  options.checkObjects = true;
  options.prepareScene = PrepareScene;
  options.sceneNavigation = engine::BuildSceneNavigation;
  options.atlasBuilder = uikit::BuildAtlasFromDescription;
  return engine::BuildBundles(options);
}

}  // namespace kestra_bundle
