#pragma once
// An engine on the real clock over a fresh temporary folder (persistent data, package, temporary cache), for
// benchmarks that run the asset framework the way the game does. The folder goes with the object.
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/scene/SceneManager.h"

namespace kestra_bench {

class BenchEngine {
 public:
  explicit BenchEngine(const std::string& name)
      : root_(std::filesystem::temp_directory_path() / ("kestra-" + name + "-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(root_ / "persistent");
    std::filesystem::create_directories(root_ / "package");
    engine::Debug::SetConsoleOutput(false);
    engine::EngineOptions options;
    options.app.persistentDataPath = (root_ / "persistent").string();
    options.app.streamingAssetsPath = (root_ / "package").string();
    options.app.dataPath = options.app.streamingAssetsPath;
    options.app.temporaryCachePath = (root_ / "tmp").string();
    engine_ = std::make_unique<engine::Engine>(options);
  }
  ~BenchEngine() {
    engine_.reset();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  BenchEngine(const BenchEngine&) = delete;
  BenchEngine& operator=(const BenchEngine&) = delete;

  engine::Engine& operator*() { return *engine_; }
  engine::Engine* operator->() { return engine_.get(); }
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
  std::unique_ptr<engine::Engine> engine_;
};

// An engine on a stepped clock (a frame every step seconds) with an active scene "Bench", the log kept off
// the console: the world of the benchmarks that play frames without the asset framework.
inline std::unique_ptr<engine::Engine> SteppedEngine(double step = 1.0 / 60.0) {
  engine::Debug::SetConsoleOutput(false);
  engine::EngineOptions o;
  o.clock = std::make_shared<engine::SteppedClock>(step);
  auto e = std::make_unique<engine::Engine>(o);
  e->scenes().CreateScene("Bench");
  return e;
}

}  // namespace kestra_bench
