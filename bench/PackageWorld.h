#pragma once
// A package built from a content build file (tests/data/...) into a temporary folder, an engine on it with
// the scheduler, and the asset manager booted there (disposed, the packaged manifest, the file info), for
// the benchmarks on the asset road. The folder goes with the object.
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "assets/AssetManager.h"
#include "assets/BundleFileInfoFormat.h"
#include "assets/StreamingAssets.h"
#include "core/Scheduler.h"
#include "engine/assets/BundleBuilder.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"

namespace kestra_bench {

class PackageWorld {
 public:
  // buildFile relative to the source tree; the engine runs on clock (a real one when empty).
  PackageWorld(const std::string& buildFile, const std::string& tag, std::shared_ptr<engine::Clock> clock = {}) {
    namespace fs = std::filesystem;
    root_ = fs::temp_directory_path() / ("kestra-" + tag + "-bench-" + std::to_string(::getpid()));
    fs::create_directories(root_ / "persistent");
    engine::Debug::SetConsoleOutput(false);
    engine::BundleBuildOptions o;
    o.buildFile = std::string(KESTRA_SOURCE_DIR) + "/" + buildFile;
    o.outputDir = (root_ / "out").string();
    o.packageDir = (root_ / "package").string();
    o.serverDir = (root_ / "server").string();
    o.fileInfo = [](const std::vector<engine::BuiltBundle>& bundles) {
      std::vector<Kestra::BundleFileInfo::Data> records;
      for (auto& b : bundles) records.push_back({b.name, static_cast<int32_t>(b.size), b.md5});
      return Kestra::BundleFileInfoFormat::Write(records);
    };
    ok_ = engine::BuildBundles(o).ok;
    engine::EngineOptions options;
    options.app.persistentDataPath = (root_ / "persistent").string();
    options.app.streamingAssetsPath = o.packageDir;
    options.app.dataPath = o.packageDir;
    options.app.temporaryCachePath = (root_ / "tmp").string();
    options.clock = std::move(clock);
    engine_ = std::make_unique<engine::Engine>(options);
    Kestra::Scheduler::CreateAtStart();
    Kestra::StreamingAssets::Reset();
    Kestra::AssetManager::Reset();
    auto disposed = Kestra::AssetManager::Dispose();
    Until([&] { return !disposed->keepWaiting(); });
    auto manifest = Kestra::AssetManager::LoadLocalManifest("AssetBundle");
    ok_ = ok_ && manifest && Until([&] { return !manifest->keepWaiting(); }) && manifest->Error().empty();
    Kestra::AssetManager::LoadLocalBundleFileInfo();
  }
  ~PackageWorld() {
    Kestra::AssetManager::Reset();
    Kestra::StreamingAssets::Reset();
    engine_.reset();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  PackageWorld(const PackageWorld&) = delete;
  PackageWorld& operator=(const PackageWorld&) = delete;

  bool ok() const { return ok_; }
  template <class F>
  bool Until(F done, int frames = 10000) {
    for (int i = 0; i < frames && !done(); ++i) engine_->Step();
    return done();
  }
  void Frames(int n) { engine_->RunFrames(n); }

 protected:
  std::filesystem::path root_;
  std::unique_ptr<engine::Engine> engine_;
  bool ok_ = false;
};

}  // namespace kestra_bench
