/*
 * Gives each test its own temporary folders, stepped clock, log capture and engine with one scene.
 * SetUp builds them in the order they depend on one another, and TearDown runs the registered
 * steps while the engine still exists, then drops engine, log and folders in that order. The list
 * of steps is process-wide and stays filled from test to test.
 */
#include "support/EngineFixture.h"

#include "engine/scene/SceneManager.h"

#include <atomic>
#include <random>
#include <unistd.h>

namespace kestra_test {

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  std::random_device rd;
  // Process id, counter and random number keep folders apart, both within one test program and
  // between several running at once.
  path_ = (std::filesystem::temp_directory_path() /
           ("kestra-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" + std::to_string(rd())))
              .string();
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  // With an error code, a failed removal does not throw out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

LogCapture::LogCapture() {
  id_ = engine::Debug::AddHandler([this](const std::string& m, const std::string&, engine::LogType t) {
    std::lock_guard l(mutex_);
    entries_.push_back({m, t});
  });
}
LogCapture::~LogCapture() { engine::Debug::RemoveHandler(id_); }
std::vector<LogCapture::Entry> LogCapture::entries() const {
  std::lock_guard l(mutex_);
  return entries_;
}
bool LogCapture::Contains(const std::string& text) const { return Count(text) > 0; }
// Counts messages, not occurrences: a message that holds the text twice adds one, and an empty
// text matches every message.
int LogCapture::Count(const std::string& text) const {
  std::lock_guard l(mutex_);
  int n = 0;
  for (auto& e : entries_) n += e.message.find(text) != std::string::npos;
  return n;
}
int LogCapture::ErrorCount() const {
  std::lock_guard l(mutex_);
  int n = 0;
  for (auto& e : entries_)
    n += e.type == engine::LogType::Error || e.type == engine::LogType::Exception || e.type == engine::LogType::Assert;
  return n;
}
void LogCapture::Clear() {
  std::lock_guard l(mutex_);
  entries_.clear();
}

namespace {
struct WorldSteps {
  std::function<void()> afterSetUp, beforeTearDown;
};
std::vector<WorldSteps>& Steps() {
  // A local static, because other sources add steps from their static initialisers, which may run
  // before the statics of this one.
  static std::vector<WorldSteps> steps;
  return steps;
}
}  // namespace

int EngineTest::AddWorldSteps(std::function<void()> afterSetUp, std::function<void()> beforeTearDown) {
  Steps().push_back({std::move(afterSetUp), std::move(beforeTearDown)});
  return 0;
}

void EngineTest::SetUp() {
  dir_ = std::make_unique<TempDir>();
  std::filesystem::create_directories(dir_->path() + "/persistent");
  std::filesystem::create_directories(dir_->path() + "/package");
  std::filesystem::create_directories(dir_->path() + "/cache");
  clock_ = std::make_shared<engine::SteppedClock>(1.0 / 60.0);
  engine::EngineOptions o;
  o.app.persistentDataPath = dir_->path() + "/persistent";
  o.app.streamingAssetsPath = dir_->path() + "/package";
  o.app.dataPath = dir_->path() + "/package";
  o.app.temporaryCachePath = dir_->path() + "/cache";
  o.clock = clock_;
  // Made before the engine, so that messages from its start are caught too; TearDown likewise
  // drops the log after the engine.
  log_ = std::make_unique<LogCapture>();
  engine_ = std::make_unique<engine::Engine>(o);
  engine_->scenes().CreateScene("Test");
  for (auto& s : Steps())
    if (s.afterSetUp) s.afterSetUp();
}

void EngineTest::TearDown() {
  for (auto& s : Steps())
    if (s.beforeTearDown) s.beforeTearDown();
  engine_.reset();
  log_.reset();
  dir_.reset();
}

}  // namespace kestra_test
