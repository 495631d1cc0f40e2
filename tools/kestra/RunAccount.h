#pragma once
// The host's account of a game run, printed to stdout one line a stage as the stage completes.
//
// The host watches the stages before the scripts run (boot scene, logo, manifest, file info, game scene,
// resources) itself, each time a boot scene comes up. The scripts report theirs through the Lua table
// "KestraHost": Begin() on the first line of "main" (it returns the run's number, 1 and then 2 after a
// restart), Stage(name, ok, detail), Setting(name) for the host's settings, and Done() once every stage
// succeeded. The first engine error, a failed stage, or the end of a game run before Done() fails it.
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace Velk {
class GameBoot;
}

namespace kestra_host {

class RunAccount {
 public:
  using Clock = std::chrono::steady_clock;

  RunAccount();
  ~RunAccount();
  RunAccount(const RunAccount&) = delete;
  RunAccount& operator=(const RunAccount&) = delete;

  // The account of the running host, or null.
  static RunAccount* Current();

  void SetSetting(const std::string& name, const std::string& value) { settings_[name] = value; }
  std::string Setting(const std::string& name) const;

  // Called just before the first frame: the boot clock starts.
  void Started();
  // Called after every frame's updates: the host's own stages.
  void Observe();
  void ObserveStages(Velk::GameBoot* boot);

  // The scripts' reports.
  int Begin();
  void Stage(const std::string& name, bool ok, const std::string& detail);
  void Done();

  // A game run: a boot component was seen.
  bool gameRun() const { return gameRun_; }
  bool failed() const { return failed_; }
  // A failed run goes on for a few frames, so that the errors that follow the first one are seen too.
  bool ShouldStop() const;
  bool done() const { return done_; }
  // Prints the closing line; returns the exit code of the run (0 only when every stage succeeded).
  int Finish(bool quit, bool limitReached);
  // Fails the run for reason; the failure line names failedStage, else the host's stage under way.
  void Fail(const std::string& reason, const std::string& failedStage = "");
  // After the first frame of a run that is no game: true, with the failure printed, when the engine logged
  // errors while the first scene loaded.
  bool FirstSceneFailed(const std::string& scene);

  // The first line of "main" in the first run: frames and milliseconds from the start.
  long long mainFrames = -1;
  double mainMs = -1;

 private:
  struct Seen {
    bool manifestDropped = false, logo = false, manifest = false, fileInfo = false, gameScene = false, resources = false;
    bool fileInfoLooked = false;  // whether a file info is there at all, looked at once a boot
  };
  void Line(const std::string& stage, bool ok, const std::string& detail);
  static constexpr int kGraceFrames = 10;
  // A stage the scripts report failed within this many frames of the first engine error is taken as the
  // failed one; a later report is a consequence of that error, however fast the frames run.
  static constexpr int kStageReportFrames = 1;
  static constexpr size_t kMaxFailures = 5;

  void OnEngineError(const std::string& message);
  void TakeErrors();
  // The host's stage that the run waits for; "" when they are all done.
  std::string NextStage() const;

  std::map<std::string, std::string> settings_;
  Clock::time_point start_{};
  int runs_ = 0;      // boot scenes seen
  int mainRuns_ = 0;  // runs of "main"
  int bootId_ = 0;    // instance id of the boot component of the current run
  Seen seen_;
  std::string gameSceneName_;
  std::string gameSceneBundle_;
  int stages_ = 0;
  bool gameRun_ = false;
  bool failed_ = false;
  bool done_ = false;
  std::string lastStage_;
  std::vector<std::string> failures_;
  std::string where_;
  bool stageReported_ = false;  // where_ names a stage reported as failed
  long long stopFrame_ = 0;
  long long failFrame_ = 0;  // the frame of the first failure
  int logHandler_ = 0;
  mutable std::mutex errorMutex_;
  std::vector<std::string> errors_;  // engine errors, from any thread; read on the main thread
};

}  // namespace kestra_host
