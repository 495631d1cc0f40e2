// kestra --content: a content folder built into a temporary package and run in one step, for a quick
// edit-and-run loop. The build is kestra-bundle's own, so the package is the one kestra-bundle would lay out.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ContentBuild.h"
#include "Host.h"

namespace kestra_host {

namespace {

// A fresh folder under the system's temporary folder, removed with everything in it when this goes.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "kestra-content-XXXXXX").string();
    if (!ec && mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TemporaryFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  // Empty when the folder could not be made.
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace

int RunContent(Options options) {
  TemporaryFolder temp;
  if (temp.path().empty()) {
    std::fprintf(stderr, "kestra: cannot make a temporary folder for the package\n");
    return 1;
  }
  engine::BundleBuildOptions build;
  build.buildFile = (std::filesystem::path(options.content) / "build.json").string();
  build.contentRoot = options.content;
  build.outputDir = (temp.path() / "bundles").string();
  build.packageDir = (temp.path() / "package").string();
  const engine::BundleBuildResult built = kestra_bundle::Build(build);
  for (const std::string& e : built.contentErrors) std::fprintf(stderr, "%s\n", e.c_str());
  for (const std::string& e : built.errors) std::fprintf(stderr, "kestra: %s\n", e.c_str());
  if (!built.ok) {
    std::fprintf(stderr, "kestra: the content folder %s does not build\n", options.content.c_str());
    return 1;
  }
  std::printf("kestra: built %s into a temporary package: %zu bundles\n", build.buildFile.c_str(),
              built.bundles.size());
  std::fflush(stdout);
  options.package = build.packageDir;
  if (options.persistent.empty()) options.persistent = (temp.path() / "persistent").string();
  return Run(options);
}

}  // namespace kestra_host
