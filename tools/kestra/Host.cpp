/*
 * Checks the command line into Options and plays a package's first built-in scene, one engine step
 * per pass, until the game quits, a limit passes or the account has seen a failure. Run makes the
 * log sink, the account and the engine in that order, so that each is still there while the ones
 * made after it are torn down. In the loop the engine steps first, and the render record, the
 * account and the limits then look at the finished frame. Afterwards the scripts get a shutdown,
 * and the exit code comes from the account for a game, otherwise from the application.
 */
#include "Host.h"

#include <cstdio>
#include <memory>
#include <mutex>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "InputScript.h"
#include "RunAccount.h"
#include "core/Logging.h"
#include "core/Scheduler.h"
#include "engine/audio/Microphone.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/lua/LuaState.h"
#include "engine/render/RenderPass.h"
#include "engine/scene/SceneManager.h"

namespace kestra_host {

namespace {

// The path also serves as the script's name, so a parse error starts with the path and the line
// number.
bool LoadInputScript(const std::string& path, InputScript& out, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read input script " + path;
    return false;
  }
  return ParseInputScript(in, path, out, error);
}

}  // namespace

const char* Usage() {
  return "usage: kestra (--package DIR --persistent DIR | --content DIR [--persistent DIR])\n"
         "              [--frames N | --seconds S] [--fps F] [--input FILE] [--microphone FILE.wav]\n"
         "              [--game-server HOST:PORT] [--bundle-server URL] [--render-record FILE] [--quiet] [--help]";
}

const char* Help() {
  return "Runs a game package headless, from its first built-in scene. For a game it prints a line for each stage\n"
         "of the run and exits 0 only when the scripts report that every stage succeeded (docs/lua-game.md).\n"
         "\n"
         "  --package DIR            the package (streaming-assets) folder to run (required, or --content)\n"
         "  --content DIR            instead of --package: builds DIR/build.json as kestra-bundle does into a\n"
         "                           temporary package, runs it and removes it (default: none)\n"
         "  --persistent DIR         the persistent data folder: bundle cache, preferences, kestra.log (required\n"
         "                           with --package; default with --content: a temporary folder, removed after)\n"
         "  --frames N               stops after N frames (default: no limit)\n"
         "  --seconds S              stops after S seconds (default: no limit)\n"
         "  --fps F                  frames per second (default: 60)\n"
         "  --input FILE             an input script, one event a line (default: none)\n"
         "  --microphone FILE.wav    a 16-bit PCM WAV file that the microphone hears from the start of each\n"
         "                           recording (default: no microphone)\n"
         "  --game-server HOST:PORT  the scripts' setting \"gameServer\" (default: empty)\n"
         "  --bundle-server URL      the scripts' setting \"bundleServer\" (default: empty)\n"
         "  --render-record FILE     writes what each frame's cameras would draw to FILE, one JSON line a frame\n"
         "                           (docs/engine.md, \"Rendering\"; default: none)\n"
         "  --quiet                  writes the engine log to PERSISTENT/kestra.log, not stderr (default: off)\n"
         "  --help                   prints this and exits\n"
         "\n"
         "Exit codes: 0 success, 1 a failed run or a fatal error, 2 bad arguments.";
}

bool ParseArgs(const std::vector<std::string>& args, Options& out, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as it stands, even one that starts with "--", and moves i past it so
    // that the loop does not read it as an option.
    auto value = [&](std::string& dst) {
      if (i + 1 >= args.size()) {
        error = "missing value after " + a;
        return false;
      }
      dst = args[++i];
      return true;
    };
    std::string v;
    double d = 0;
    if (a == "--package") {
      if (!value(out.package)) return false;
    } else if (a == "--persistent") {
      if (!value(out.persistent)) return false;
    } else if (a == "--input") {
      if (!value(out.inputFile)) return false;
    } else if (a == "--microphone") {
      if (!value(out.microphoneFile)) return false;
    } else if (a == "--game-server") {
      if (!value(out.gameServer)) return false;
    } else if (a == "--bundle-server") {
      if (!value(out.bundleServer)) return false;
    } else if (a == "--render-record") {
      if (!value(out.renderRecord)) return false;
    } else if (a == "--quiet") {
      out.quiet = true;
    } else if (a == "--content") {
      if (!value(out.content)) return false;
    } else if (a == "--help") {
      // Returns at once, so --help works without the required folders and whatever follows it is
      // not checked.
      out.help = true;
      return true;
    } else if (a == "--frames" || a == "--seconds" || a == "--fps") {
      if (!value(v)) return false;
      // Zero and negative values are refused, so a limit cannot be switched off by passing one. A
      // fraction is cut for --frames: 2.9 gives 2 frames.
      if (!ParseNumber(v, d) || d <= 0) {
        error = "bad value for " + a + ": " + v;
        return false;
      }
      if (a == "--frames") out.frames = static_cast<long long>(d);
      if (a == "--seconds") out.seconds = d;
      if (a == "--fps") out.fps = d;
    } else {
      error = "unknown argument " + a;
      return false;
    }
  }
  // With --content an empty persistent folder is let through, because RunContent puts one in its
  // temporary folder before it calls Run.
  if (!out.content.empty()) {
    if (!out.package.empty()) {
      error = "give --package or --content, not both";
      return false;
    }
  } else if (out.package.empty() || out.persistent.empty()) {
    error = "--package and --persistent are required";
    return false;
  }
  if (out.frames > 0 && out.seconds > 0) {
    error = "give --frames or --seconds, not both";
    return false;
  }
  return true;
}

namespace {

// The host's time limit inside the scripts: set for the run, and moved on for the shutdown so that the
// scripts that run then get a bounded time of their own; gone when the run returns.
class ScriptTimeLimit {
 public:
  static constexpr double kShutdownSeconds = 5;

  // seconds_ has to hold the limit before Set runs, since Set reads it to tell whether there is a
  // limit at all.
  explicit ScriptTimeLimit(double seconds) : seconds_(seconds) { Set(seconds); }
  ~ScriptTimeLimit() {
    // The deadline belongs to LuaState and not to this object, so left in place it would also stop
    // the scripts of a later run in the same process.
    if (seconds_ > 0) engine::LuaState::SetDeadline(std::nullopt);
  }
  ScriptTimeLimit(const ScriptTimeLimit&) = delete;
  ScriptTimeLimit& operator=(const ScriptTimeLimit&) = delete;

  // A script was stopped by the limit.
  bool passed() const { return seconds_ > 0 && engine::LuaState::StoppedByDeadline() > 0; }
  // What the run says about it.
  std::string Report() const {
    char text[256];
    std::snprintf(text, sizeof text, "the time limit of %g s passed while a script was running; it was stopped at %s",
                  seconds_, engine::LuaState::FirstDeadlineStop().c_str());
    return text;
  }
  void StartShutdown() { Set(kShutdownSeconds); }

 private:
  // The argument is the time from now, while seconds_ is only the switch: in a run without a time
  // limit StartShutdown sets no deadline either.
  void Set(double seconds) {
    if (seconds_ <= 0) return;
    engine::LuaState::SetDeadline(std::chrono::steady_clock::now() +
                                  std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                      std::chrono::duration<double>(seconds)));
  }
  double seconds_;
};

int HostError(const std::string& message) {
  std::fprintf(stderr, "kestra: %s\n", message.c_str());
  return 1;
}

// The engine log as lines in a file, from any thread.
class LogFileSink {
 public:
  explicit LogFileSink(const std::string& path) : out_(path, std::ios::trunc) {
    // The handler holds this, so the destructor has to remove it before the stream and the mutex
    // go away.
    id_ = engine::Debug::AddHandler([this](const std::string& m, const std::string& trace, engine::LogType t) {
      std::lock_guard lock(mutex_);
      out_ << "[" << engine::LogTypeName(t) << "] " << m << "\n";
      if (!trace.empty()) out_ << trace << "\n";
      // Flushed after each message, so that the file is complete up to the last one even when the
      // process dies.
      out_.flush();
    });
  }
  ~LogFileSink() { engine::Debug::RemoveHandler(id_); }

 private:
  std::mutex mutex_;
  std::ofstream out_;
  int id_ = 0;
};

}  // namespace

// Works in phases: check the inputs, set up the engine, load the scene, loop, shut down. A setup
// error returns 1 before the first frame.
int Run(const Options& options) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(options.package, ec)) return HostError("package folder not found: " + options.package);
  fs::create_directories(options.persistent, ec);
  if (ec) return HostError("cannot create the persistent folder " + options.persistent + ": " + ec.message());
  InputScript script;
  if (!options.inputFile.empty()) {
    std::string err;
    if (!LoadInputScript(options.inputFile, script, err)) return HostError(err);
  }
  if (!options.microphoneFile.empty()) {
    std::string err;
    if (!engine::Microphone::SetInputFile(options.microphoneFile, &err)) return HostError("--microphone: " + err);
  }
  // Declared ahead of the account and the engine, so it is destroyed after them and still writes
  // what they log while they are torn down.
  std::unique_ptr<LogFileSink> logFile;
  if (options.quiet) {
    const std::string path = (fs::path(options.persistent) / "kestra.log").string();
    logFile = std::make_unique<LogFileSink>(path);
    engine::Debug::SetConsoleOutput(false);
  }
  // Made before the engine, because its constructor starts collecting errors and those of the
  // engine's own start-up should be among them.
  RunAccount account;
  account.SetSetting("gameServer", options.gameServer);
  account.SetSetting("bundleServer", options.bundleServer);

  engine::EngineOptions eo;
  // Made absolute, so that the paths do not hang on the working directory later: "pkg/../game" in
  // /work becomes "/work/game".
  eo.app.streamingAssetsPath = fs::absolute(options.package).lexically_normal().string();
  eo.app.dataPath = eo.app.streamingAssetsPath;
  eo.app.persistentDataPath = fs::absolute(options.persistent).lexically_normal().string();
  eo.app.temporaryCachePath = (fs::path(eo.app.persistentDataPath) / "tmp").string();
  eo.app.platform = engine::RuntimePlatform::Android;  // the framework's phone paths
  engine::Engine eng(eo);
  // The framework's start-up that belongs to the host: the scheduler exists before the boot scene's
  // components start, and the loggers write to the engine log and the log file.
  Kestra::Scheduler::CreateAtStart();
  Kestra::LogSystem::InstallDefaultAppenders();
  if (!eng.scenes().LoadBuildSettings(eo.app.streamingAssetsPath) || eng.scenes().buildScenes().empty())
    return HostError("the package has no built-in scene (BuildSettings.json): " + options.package);
  if (!script.empty()) {
    // The hook refers to script instead of copying it, which holds because script is declared
    // before the engine and outlives it.
    eng.AddFrameStartHook([&script] {
      // Matches the exact frame number. Events of the same frame are applied in the order of their
      // lines, since a multimap keeps equal keys in the order of insertion.
      auto range = script.equal_range(engine::Time::frameCount());
      for (auto it = range.first; it != range.second; ++it) ApplyInputEvent(it->second);
    });
  }
  std::ofstream renderRecord;
  if (!options.renderRecord.empty()) {
    renderRecord.open(options.renderRecord, std::ios::binary | std::ios::trunc);
    if (!renderRecord) return HostError("cannot write the render record " + options.renderRecord);
  }
  const std::string first = eng.scenes().buildScenes().front();
  if (!engine::SceneManager::LoadScene(first)) return HostError("the first scene '" + first + "' cannot be loaded");

  using clock = std::chrono::steady_clock;
  const auto start = clock::now();
  // Covers a script that does not come back within a frame; the check at the end of the loop body
  // only sees the time between frames.
  ScriptTimeLimit scriptLimit(options.seconds);
  // The fallback serves callers that fill Options themselves, as ParseArgs refuses a rate of zero
  // or less. 60 gives about 16.7 ms a frame.
  const auto frameTime = std::chrono::duration<double>(1.0 / (options.fps > 0 ? options.fps : 60));
  auto next = start;
  long long frames = 0;
  bool limitReached = false;
  account.Started();
  while (!engine::Application::quitRequested()) {
    eng.Step();
    ++frames;
    if (renderRecord.is_open()) renderRecord << engine::RenderRecord::ToJsonLine(engine::RenderRecord::Frame()) << '\n';
    // LoadScene can accept a scene that then fails to load, which shows after the first step as no
    // active scene.
    if (frames == 1 && engine::SceneManager::GetActiveScene() == nullptr)
      return HostError("the first scene '" + first + "' did not load");
    // Comes before the limit checks, so a stage reached in the last allowed frame is still
    // counted.
    account.Observe();
    if (frames == 1 && account.FirstSceneFailed(first)) return 1;
    // Leaves limitReached false: the account has its failure already and needs no other reason.
    if (account.ShouldStop()) break;
    if (scriptLimit.passed()) {
      limitReached = true;
      break;
    }
    if ((options.frames > 0 && frames >= options.frames) ||
        (options.seconds > 0 && std::chrono::duration<double>(clock::now() - start).count() >= options.seconds)) {
      limitReached = true;
      break;
    }
    // Counts from the planned time and not from now, so small delays do not add up. A late frame
    // resets the plan, so lost time is not made up by a burst: if the next frame was due at 33.3
    // ms and it is already 40, it runs at once and the one after is due at 56.7.
    next += std::chrono::duration_cast<clock::duration>(frameTime);
    auto now = clock::now();
    if (next > now)
      std::this_thread::sleep_until(next);
    else
      next = now;
  }
  const bool quit = engine::Application::quitRequested();
  // Read before the shutdown gets its own deadline, so a script that is stopped while quitting is
  // not reported as the run's limit.
  const std::string stopped = scriptLimit.passed() ? scriptLimit.Report() : "";
  scriptLimit.StartShutdown();
  // Needs the engine, the account and the new deadline in place, since scripts can run here. The
  // preferences are saved after it, so that what is set while quitting is kept.
  eng.NotifyQuit();
  engine::PlayerPrefs::Save();
  // Finish comes after the shutdown and takes the waiting errors, so an error logged while
  // quitting still fails a game's run.
  if (account.gameRun()) {
    if (!stopped.empty()) account.Fail(stopped);
    return account.Finish(quit, limitReached);
  }
  // Without a boot there are no stages to judge: only a stopped script fails the run here, and
  // reaching a limit gives 0.
  if (!stopped.empty()) {
    std::printf("kestra: FAILED: %s\n", stopped.c_str());
    std::fflush(stdout);
    return 1;
  }
  return quit ? engine::Application::exitCode() : 0;
}

}  // namespace kestra_host
