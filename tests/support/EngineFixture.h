#pragma once
// A small real world for tests: an engine on a stepped clock with temporary folders, torn down afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace kestra_test {

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

 private:
  std::string path_;
};

// Collects engine log messages while it lives.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  struct Entry {
    std::string message;
    engine::LogType type;
  };
  std::vector<Entry> entries() const;
  bool Contains(const std::string& text) const;
  int Count(const std::string& text) const;
  int ErrorCount() const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
  int id_;
};

class EngineTest : public ::testing::Test {
 public:
  // Steps of the layers above the engine core that a test program links, run at the end of SetUp and at the
  // start of TearDown; their support sources add them from a static initialiser (AssetsFixture.cpp,
  // FrameworkFixture.cpp).
  static int AddWorldSteps(std::function<void()> afterSetUp, std::function<void()> beforeTearDown);

 protected:
  void SetUp() override;
  void TearDown() override;
  void Frames(int n) { engine_->RunFrames(n); }
  // Frames, with a little real time between them for servers and worker threads, until done; false when
  // the limit ran out first.
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      Frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  engine::SteppedClock& clock() { return *clock_; }
  engine::Engine& eng() { return *engine_; }
  // A new object below parent, at the parent's origin.
  static engine::GameObject* Child(engine::GameObject* parent, const std::string& name) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->transform()->SetParent(parent->transform(), false);
    return go;
  }

  std::unique_ptr<TempDir> dir_;
  std::shared_ptr<engine::SteppedClock> clock_;
  std::unique_ptr<engine::Engine> engine_;
  std::unique_ptr<LogCapture> log_;
};

}  // namespace kestra_test
