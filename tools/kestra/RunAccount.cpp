/*
 * Keeps the account of a game run and turns it into the closing message and the exit code. It has
 * two sources: Observe watches the engine after each frame for the host's stages, and the scripts
 * report theirs through the Lua class KestraHost, which reaches the current account through
 * g_current. Engine errors may come from other threads, so they wait in a queue under a mutex
 * until TakeErrors turns them into failures. The first failure fixes the place and the frame to
 * stop at, later ones add reasons, and Finish demands both no failure and the scripts' Done.
 */
#include "RunAccount.h"

#include <sys/resource.h>

#include <cstdio>
#include <filesystem>

#include "app/GameBoot.h"
#include "assets/AssetBundleManager.h"
#include "assets/AssetManager.h"
#include "assets/BundleCacheStore.h"
#include "assets/StreamingAssets.h"
#include "engine/assets/Assets.h"
#include "engine/core/Debug.h"
#include "engine/core/Time.h"
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"
#include "engine/scene/SceneManager.h"
#include "engine/uikit/UIWidget.h"
#include "script/LuaManager.h"

namespace kestra_host {

namespace {

// The functions bound to Lua are static and find the account here. It is null outside a run, and
// then they do nothing and give 0 or an empty string.
RunAccount* g_current = nullptr;

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// Null both without an active scene and in a scene without a boot, which is how ObserveStages can
// tell that the boot scene has been left.
Velk::GameBoot* FindBoot() {
  engine::Scene* scene = engine::SceneManager::GetActiveScene();
  if (!scene) return nullptr;
  for (engine::GameObject* root : scene->GetRootGameObjects())
    if (auto* boot = root->GetComponentInChildren<Velk::GameBoot>()) return boot;
  return nullptr;
}

// Neither the cache nor the package has a "file_info.txt" for the boot to read.
bool FileInfoMissing() {
  using Kestra::BundleCacheStore;
  // With an error code a path that cannot be examined gives false instead of an exception.
  std::error_code ec;
  const std::string cached = Kestra::AssetManager::CachePath() + "/" + BundleCacheStore::kFileInfoFileName;
  // The package's list of files may name one that is not there: only reading it tells.
  return !std::filesystem::is_regular_file(cached, ec) &&
         !Kestra::StreamingAssets::ReadAllBytes(std::string(BundleCacheStore::kPackageFolder) +
                                                BundleCacheStore::kFileInfoFileName);
}

// Prints the closing line of a failed run and its reasons, each on its own indented lines.
void PrintFailure(const std::string& headline, const std::vector<std::string>& reasons) {
  std::printf("kestra: FAILED %s:\n", headline.c_str());
  for (std::string f : reasons) {
    // Indents the continuation lines of a reason. The search goes on behind the newline just
    // handled, so it does not find the same one again: "a\nb" prints "a" after two spaces and "b"
    // after four.
    for (size_t at = f.find('\n'); at != std::string::npos; at = f.find('\n', at + 1)) f.insert(at + 1, "    ");
    std::printf("  %s\n", f.c_str());
  }
  std::fflush(stdout);
}

double PeakRssMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// The scripts' face of the account.
struct HostFace {
  static int Begin() { return g_current ? g_current->Begin() : 0; }
  static void Stage(const std::string& name, int ok, const std::string& detail) {
    if (g_current) g_current->Stage(name, ok != 0, detail);
  }
  static void Done() {
    if (g_current) g_current->Done();
  }
  static std::string Setting(const std::string& name) { return g_current ? g_current->Setting(name) : std::string(); }
};

}  // namespace

KESTRA_LUA_BINDING(engine::LuaBinder::kFramework + 90) {
  engine::LuaClass<HostFace>(L, "KestraHost")
      .Doc("The kestra host's account of a game run (present when the scripts run in kestra).")
      .StaticMethod("Begin", &HostFace::Begin)
      .Doc("called on the first line of \"main\"; gives the run's number (1, then 2 after a restart)")
      .StaticMethod("Stage", &HostFace::Stage)
      .Doc("reports a stage: its name, 1 for success or 0 for failure, and a detail line")
      .StaticMethod("Done", &HostFace::Done)
      .Doc("every stage succeeded")
      .StaticMethod("Setting", &HostFace::Setting)
      .Doc("a host setting (\"gameServer\", \"bundleServer\"), empty when not set");
}

RunAccount::RunAccount() {
  g_current = this;
  // Only these three log types count against a run; warnings and plain messages pass by.
  logHandler_ = engine::Debug::AddHandler([this](const std::string& message, const std::string&, engine::LogType t) {
    if (t == engine::LogType::Error || t == engine::LogType::Exception || t == engine::LogType::Assert)
      OnEngineError(message);
  });
}

RunAccount::~RunAccount() {
  engine::Debug::RemoveHandler(logHandler_);
  // Clears the pointer only when it is still this account's, so a newer account stays reachable
  // when an older one goes.
  if (g_current == this) g_current = nullptr;
}

RunAccount* RunAccount::Current() { return g_current; }

std::string RunAccount::Setting(const std::string& name) const {
  auto it = settings_.find(name);
  return it == settings_.end() ? std::string() : it->second;
}

// Only queues the message, because Fail changes fields that have no lock. They are changed later,
// by whoever calls TakeErrors.
void RunAccount::OnEngineError(const std::string& message) {
  std::lock_guard lock(errorMutex_);
  errors_.push_back(message);
}

void RunAccount::Started() { start_ = Clock::now(); }

// Counts each printed line, failed ones and those of a restart included, so stages_ is a total
// over all runs. Before a boot has been seen runs_ is 0 and the line says run 1.
void RunAccount::Line(const std::string& stage, bool ok, const std::string& detail) {
  ++stages_;
  lastStage_ = stage;
  std::printf("  run %d  %s  %-12s %s\n", std::max(runs_, 1), ok ? "ok  " : "FAIL", stage.c_str(), detail.c_str());
  std::fflush(stdout);
}

// Records a reason and, for the first failure, where the run stood. A later call can still correct
// the place, once, when it names a stage within kStageReportFrames of the first failure.
void RunAccount::Fail(const std::string& reason, const std::string& failedStage) {
  if (!failed_) {
    failed_ = true;
    failFrame_ = engine::Time::frameCount();
    // Set only by the first failure, so a stream of further errors does not put off the end of the
    // run.
    stopFrame_ = failFrame_ + kGraceFrames;
    // The stage that failed: the one reported so, else the host's stage under way.
    const std::string stage = !failedStage.empty() ? failedStage : NextStage();
    // Falls back from the stage named or under way to the last one printed, and to the start when
    // there is none.
    where_ = !stage.empty()            ? "at stage " + Quoted(stage)
             : !lastStage_.empty() ? "after stage " + Quoted(lastStage_)
                                   : "at the start";
  } else if (!failedStage.empty() && !stageReported_ &&
             engine::Time::frameCount() - failFrame_ <= kStageReportFrames) {
    // An engine error often comes just before the script reports the stage that it failed.
    where_ = "at stage " + Quoted(failedStage);
  }
  // Once a stage has been named, later reports no longer move the place.
  stageReported_ = stageReported_ || !failedStage.empty();
  if (failures_.size() < kMaxFailures) failures_.push_back(reason);
}

void RunAccount::TakeErrors() {
  std::vector<std::string> errors;
  {
    // The queue is swapped out under the lock and worked through outside it, so threads that log
    // wait only for the swap.
    std::lock_guard lock(errorMutex_);
    errors.swap(errors_);
  }
  for (const std::string& e : errors) Fail("engine error: " + e);
}

// Walks back from "main" to the furthest stage seen and gives the one after it. With logo,
// manifest and game scene seen but not file info, the answer is "resources". It is empty when
// "main" has been reached, and also before the first boot, where both counts are 0.
std::string RunAccount::NextStage() const {
  // The stage after the furthest one seen: one that was passed over is not under way.
  const std::pair<bool, const char*> stages[] = {{seen_.logo, "logo"},           {seen_.manifest, "manifest"},
                                                 {seen_.fileInfo, "file info"},  {seen_.gameScene, "game scene"},
                                                 {seen_.resources, "resources"}, {mainRuns_ >= runs_, "main"}};
  const char* next = "";
  for (auto it = std::rbegin(stages); it != std::rend(stages) && !it->first; ++it) next = it->second;
  return next;
}

// The run goes on for kGraceFrames after the first failure, which leaves the script time to report
// the stage and lets related errors come in.
bool RunAccount::ShouldStop() const { return failed_ && engine::Time::frameCount() >= stopFrame_; }

// Run calls this after each frame and Begin calls it in the middle of one. A second call in the
// same frame prints nothing twice, because the instance number and the flags in seen_ remember
// what was reported.
void RunAccount::Observe() {
  Velk::GameBoot* boot = FindBoot();
  // A restart brings a boot with another instance number, which starts a new run with all its
  // stages open again.
  if (boot && boot->GetInstanceID() != bootId_) {
    bootId_ = boot->GetInstanceID();
    ++runs_;
    seen_ = Seen{};
    gameRun_ = true;
    // Copied now, because the boot is gone by the time the game scene is checked against these
    // names.
    gameSceneName_ = boot->sceneName;
    gameSceneBundle_ = boot->bundleName;
    Line("boot", true, "scene " + Quoted(engine::SceneManager::GetActiveScene()->name()) + " from the package, frame " +
                           std::to_string(engine::Time::frameCount()));
  }
  // Without a boot the errors stay in the queue, where FirstSceneFailed looks for them.
  if (!gameRun_) return;
  // What succeeded is seen before the errors are taken, so that a failure names the stage under way.
  if (!failed_) ObserveStages(boot);
  TakeErrors();
}

void RunAccount::ObserveStages(Velk::GameBoot* boot) {
  // Judged once per run, when the boot is first seen. A package without a logo passes; only a logo
  // that is there and not shown fails.
  if (boot && !seen_.logo) {
    seen_.logo = true;
    engine::GameObject* widgetObject = engine::GameObject::Find(Velk::GameBoot::kLogoWidgetPath);
    auto* widget = widgetObject ? widgetObject->GetComponent<uikit::UITexture>() : nullptr;
    engine::Texture* shown = widget ? widget->mainTexture() : nullptr;
    if (shown) {
      Line("logo", true, std::string(Velk::GameBoot::kLogoPath) + ", " + std::to_string(shown->width()) + "x" +
                             std::to_string(shown->height()) + ", on " + Velk::GameBoot::kLogoWidgetPath);
    } else if (!Kestra::StreamingAssets::Existed(Velk::GameBoot::kLogoPath)) {
      Line("logo", true, "none in the package; the splash stays blank");
    } else {
      Line("logo", false, std::string("not shown on ") + Velk::GameBoot::kLogoWidgetPath);
      Fail("the logo is in the package but not on the splash", "logo");
      return;
    }
  }
  // A boot disposes the manifest of the run before it first: the new one counts once that is gone.
  if (!Kestra::AssetManager::HasManifest()) seen_.manifestDropped = true;
  if (seen_.manifestDropped && !seen_.manifest && Kestra::AssetManager::HasManifest()) {
    seen_.manifest = true;
    const size_t n = Kestra::AssetManager::Manifest()->GetAllAssetBundles().size();
    Line("manifest", true, Quoted(Velk::GameBoot::kManifestName) + ": " + std::to_string(n) + " bundles");
  }
  if (seen_.manifest && !seen_.fileInfo) {
    if (const Kestra::BundleFileInfo* info = Kestra::AssetManager::BundleManager().FileInfo()) {
      seen_.fileInfo = true;
      int records = 0;
      std::vector<std::string> bundles = Kestra::AssetManager::Manifest()->GetAllAssetBundles();
      // A bundle counts when its md5 is not empty: with 3 bundles and one of them without, the
      // line says "2 of 3".
      for (const std::string& b : bundles) records += info->GetMd5(b).empty() ? 0 : 1;
      Line("file info", true,
           std::to_string(records) + " of " + std::to_string(bundles.size()) + " bundles with size and md5");
    } else if (!seen_.fileInfoLooked) {
      // The search reads from the package, so it is done once per run. When the file is there but
      // not loaded yet, later frames just wait for FileInfo.
      seen_.fileInfoLooked = true;
      if (FileInfoMissing()) {
        const std::string name = Quoted(Kestra::BundleCacheStore::kFileInfoFileName);
        Line("file info", false, name + " is missing: neither the package nor the cache has it");
        Fail(name + " is missing from the package (" + Kestra::BundleCacheStore::kPackageFolder +
                 Kestra::BundleCacheStore::kFileInfoFileName + ") and from the cache",
             "file info");
        return;
      }
    }
  }
  engine::Scene* active = engine::SceneManager::GetActiveScene();
  // The name alone is not enough: the active scene must also have no boot in it any more.
  if (!seen_.gameScene && active && active->name() == gameSceneName_ && !boot) {
    seen_.gameScene = true;
    Line("game scene", true, Quoted(gameSceneName_) + " from bundle " + Quoted(gameSceneBundle_) + ", frame " +
                                 std::to_string(engine::Time::frameCount()));
  }
  // Waits for the game scene, then takes a started Lua state as the sign that this stage is done.
  if (seen_.gameScene && !seen_.resources) {
    Velk::LuaManager* lua = Velk::LuaManager::Singleton();
    if (lua && lua->lua && lua->lua->started()) {
      seen_.resources = true;
      Line("resources", true, "resource manager ready; Lua state started");
    }
  }
}

// For a first scene without a boot: errors collected by the end of the first frame mean that it
// failed. Without errors the run goes on as a plain scene. The queue is emptied either way.
bool RunAccount::FirstSceneFailed(const std::string& scene) {
  if (gameRun_) return false;
  std::vector<std::string> errors;
  {
    std::lock_guard lock(errorMutex_);
    errors.swap(errors_);
  }
  if (errors.empty()) return false;
  if (errors.size() > kMaxFailures) errors.resize(kMaxFailures);
  PrintFailure("at the first scene " + Quoted(scene) + ", which did not load", errors);
  return true;
}

int RunAccount::Begin() {
  // The stages that led here were done within this frame: they come first.
  Observe();
  ++mainRuns_;
  std::string detail = "first line of \"main\"";
  // Only the first run's figures are kept for the closing line, so a restart does not change them.
  if (mainRuns_ == 1) {
    mainFrames = engine::Time::frameCount();
    mainMs = std::chrono::duration<double, std::milli>(Clock::now() - start_).count();
    char buf[96];
    std::snprintf(buf, sizeof buf, ", %lld frames and %.1f ms after the start", mainFrames, mainMs);
    detail += buf;
  }
  Line("main", true, detail);
  return mainRuns_;
}

// Passes the name on to Fail, so that the closing message names this stage even when an engine
// error came just before.
void RunAccount::Stage(const std::string& name, bool ok, const std::string& detail) {
  Line(name, ok, detail);
  if (!ok) Fail("stage " + Quoted(name) + " failed: " + detail, name);
}

// Only notes the report. The run goes on, and an error after it still makes Finish fail.
void RunAccount::Done() { done_ = true; }

int RunAccount::Finish(bool quit, bool limitReached) {
  // Errors of the last frame count too.
  TakeErrors();
  // Silence is a failure too: a run that ends without Done gets a reason that tells a limit from a
  // quit.
  if (!failed_ && !done_) {
    const std::string where = lastStage_.empty() ? "before any stage" : "after stage " + Quoted(lastStage_);
    if (limitReached)
      Fail("the run reached its limit " + where + " without the script's report that every stage succeeded");
    else if (quit)
      Fail("the game quit " + where + " without the script's report that every stage succeeded");
    else
      Fail("the run ended " + where);
  }
  if (failed_) {
    PrintFailure(where_, failures_);
    return 1;
  }
  std::printf(
      "kestra: every stage succeeded: %d runs, %d stages; boot to the first line of \"main\": %lld frames, %.1f ms; "
      "peak RSS %.1f MB\n",
      runs_, stages_, mainFrames, mainMs, PeakRssMb());
  std::fflush(stdout);
  return 0;
}

}  // namespace kestra_host
