// Feeds arbitrary text to kestra-bundle's build file: it is written to a file and built against the test
// content into a scratch folder, with a package folder, as the tool does.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/assets/BundleBuilder.h"
#include "engine/core/Debug.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = [] {
    engine::Debug::SetConsoleOutput(false);
    std::string d = (std::filesystem::temp_directory_path() / ("bundle_build_fuzz." + std::to_string(getpid()))).string();
    std::filesystem::create_directories(d);
    return d;
  }();
  std::error_code ec;
  std::filesystem::remove_all(dir + "/out", ec);
  {
    std::ofstream f(dir + "/build.json", std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  engine::BundleBuildOptions o;
  o.buildFile = dir + "/build.json";
  o.contentRoot = std::string(KESTRA_SOURCE_DIR) + "/tests/data/assetmgr";
  o.outputDir = dir + "/out/bundles";
  o.packageDir = dir + "/out/package";
  engine::BundleBuildResult r = engine::BuildBundles(o);
  if (!r.ok && r.errors.empty()) std::abort();
  if (r.ok && !r.errors.empty()) std::abort();
  return 0;
}
