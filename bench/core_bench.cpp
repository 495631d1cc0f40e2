// Costs of the framework's main-thread services: posting and running tasks, ticking timers, and a log
// call that nothing listens to, each beside the plain code it should stay close to; the first two also as
// BM_Paired_* benchmarks, which time ours and the baseline in alternating blocks (see PairedTiming.h).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "AllocationHooks.h"
#include "PairedTiming.h"
#include "core/Logging.h"
#include "core/Scheduler.h"
#include "core/Timer.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/scene/SceneManager.h"

namespace {

constexpr int kTasks = 10000;
constexpr int kTimers = 10000;
constexpr int kPostThreads = 4;
constexpr int kPostsPerThread = 25000;

// One engine for the whole program, with the scheduler made as the host makes it.
engine::Engine& World() {
  static engine::Engine* e = [] {
    engine::Debug::SetConsoleOutput(false);
    engine::EngineOptions o;
    o.clock = std::make_shared<engine::SteppedClock>(1.0 / 60.0);
    auto* eng = new engine::Engine(o);
    eng->scenes().CreateScene("Bench");
    Kestra::Scheduler::CreateAtStart();
    return eng;
  }();
  return *e;
}

void RunSchedulerStep() { Kestra::Scheduler::instance()->Update(); }

void BM_PostTaskFrom4Threads(benchmark::State& state) {
  World();
  std::atomic<int> ran{0};
  for (auto _ : state) {
    std::vector<std::thread> threads;
    for (int t = 0; t < kPostThreads; ++t)
      threads.emplace_back([&] {
        for (int i = 0; i < kPostsPerThread; ++i) Kestra::Scheduler::PostTask([&ran] { ran.fetch_add(1, std::memory_order_relaxed); });
      });
    for (auto& th : threads) th.join();
    state.PauseTiming();
    RunSchedulerStep();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kPostThreads * kPostsPerThread);
}
BENCHMARK(BM_PostTaskFrom4Threads)->UseRealTime()->Unit(benchmark::kMillisecond);

// The pieces the figures compare, each shared by its separate and its paired benchmark.
void PostTasks(int& counter) {
  for (int i = 0; i < kTasks; ++i) Kestra::Scheduler::PostTask([&counter] { ++counter; });
}

void CallAll(std::vector<std::function<void()>>& fns) {
  for (auto& f : fns) f();
  benchmark::ClobberMemory();
}

// The frame event, which ticks the timers.
void TickTimers() {
  Kestra::Scheduler::FrameEvent().Raise([](const std::exception_ptr&) {});
  benchmark::ClobberMemory();
}

// 10,000 timers that never fire while they live.
struct ActiveTimers {
  std::vector<Kestra::Timer> timers;
  ActiveTimers() {
    for (int i = 0; i < kTimers; ++i) timers.push_back(Kestra::Timer::Delay(1e9f, [] {}));
    engine::Time::s.deltaTime = 0.001f;
  }
  ~ActiveTimers() {
    for (auto& t : timers) t.Dispose();
    TickTimers();
  }
};

void BM_SchedulerRuns10kPostedTasks(benchmark::State& state) {
  World();
  int counter = 0;
  for (auto _ : state) {
    PostTasks(counter);
    // Only the step is timed: the main thread's share of the work.
    auto t0 = std::chrono::steady_clock::now();
    RunSchedulerStep();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_SchedulerRuns10kPostedTasks)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_Call10kStdFunctions(benchmark::State& state) {
  int counter = 0;
  std::vector<std::function<void()>> fns(kTasks, [&counter] { ++counter; });
  for (auto _ : state) CallAll(fns);
  benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_Call10kStdFunctions)->Unit(benchmark::kMicrosecond);

void BM_Tick10kTimers(benchmark::State& state) {
  World();
  ActiveTimers timers;
  for (auto _ : state) TickTimers();
}
BENCHMARK(BM_Tick10kTimers)->Unit(benchmark::kMicrosecond);

// The baseline of the timers: a countdown per counter, each reset when it runs out.
struct PlainCounters {
  std::vector<float> left = std::vector<float>(kTimers, 1e9f);
  int fired = 0;
  float dt = 0.001f;
  void Tick() {
    // Locals, as a loop over the counters would have them: a member float could alias the counters.
    float step = dt;
    int ran = 0;
    benchmark::DoNotOptimize(step);
    for (float& l : left) {
      l -= step;
      if (l <= 0) {
        l = 1e9f;
        ++ran;
      }
    }
    fired += ran;
    benchmark::ClobberMemory();
  }
};

void BM_PlainLoopOver10kCounters(benchmark::State& state) {
  PlainCounters counters;
  for (auto _ : state) counters.Tick();
  benchmark::DoNotOptimize(counters.fired);
}
BENCHMARK(BM_PlainLoopOver10kCounters)->Unit(benchmark::kMicrosecond);

// The logger has no level of its own; the call that should cost next to nothing is one that no appender
// receives (none is installed here, as in a build where the host installs none).
void BM_LogCallWithNoAppender(benchmark::State& state) {
  Kestra::LogSystem::ClearAppenders();
  Kestra::Logger& log = Kestra::LogSystem::GetLogger("Bench");
  const std::string message = "a message nobody reads";
  for (auto _ : state) {
    log.LogInfo(message);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_LogCallWithNoAppender);

void BM_LogFormatCallWithNoAppender(benchmark::State& state) {
  Kestra::LogSystem::ClearAppenders();
  Kestra::Logger& log = Kestra::LogSystem::GetLogger("Bench");
  int n = 42;
  for (auto _ : state) {
    log.LogInfo("value {0}", n);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_LogFormatCallWithNoAppender);

__attribute__((noinline)) void EmptyFunction(std::string_view s) { benchmark::DoNotOptimize(s.data()); }

void BM_EmptyFunctionCall(benchmark::State& state) {
  const std::string message = "a message nobody reads";
  for (auto _ : state) {
    EmptyFunction(message);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_EmptyFunctionCall);

void BM_Paired_SchedulerRuns10kPostedTasks_vs_StdFunctions(benchmark::State& state) {
  World();
  int counter = 0;
  std::vector<std::function<void()>> fns(kTasks, [&counter] { ++counter; });
  kestra_bench::TimePaired(
      state, [] { RunSchedulerStep(); }, [&] { CallAll(fns); }, kTasks, [&] { PostTasks(counter); });
  benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_Paired_SchedulerRuns10kPostedTasks_vs_StdFunctions);

void BM_Paired_Tick10kTimers_vs_PlainLoop(benchmark::State& state) {
  World();
  ActiveTimers timers;
  PlainCounters counters;
  kestra_bench::TimePaired(state, TickTimers, [&] { counters.Tick(); }, kTimers);
  benchmark::DoNotOptimize(counters.fired);
}
BENCHMARK(BM_Paired_Tick10kTimers_vs_PlainLoop);

// ---- a log line on the game's path ----
// The host installs both default appenders, so a game's log call formats its message, hands the item to
// the engine-log appender and to the file appender (whose writer thread writes the file). The baseline
// does the same line's work on the calling thread: the record time's text (cached per second, as the log
// does), the line formatted and written with a buffered fprintf to a file. The engine log's own copy to
// stderr is off in both (World turns it off); its handlers still run.

constexpr int kLogLines = 1000;

std::string BenchFile(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::string("kestra-bench-") + name)).string();
}

struct DefaultAppenders {
  std::shared_ptr<Kestra::LogConsole> console = std::make_shared<Kestra::LogConsole>();
  std::shared_ptr<Kestra::LogFile> file = std::make_shared<Kestra::LogFile>(BenchFile("log.txt"));
  DefaultAppenders() {
    Kestra::LogSystem::ClearAppenders();
    Kestra::LogSystem::AddAppender(console);
    Kestra::LogSystem::AddAppender(file);
  }
  ~DefaultAppenders() {
    Kestra::LogSystem::ClearAppenders();
    file->Close();
    std::filesystem::remove(BenchFile("log.txt"));
  }
};

void LogLines(Kestra::Logger& log, int& frame) {
  for (int i = 0; i < kLogLines; ++i) log.LogInfo("frame {0} took {1:F2} ms", ++frame, 16.6667);
}

struct FprintfBaseline {
  FILE* f = std::fopen(BenchFile("fprintf.txt").c_str(), "w");
  std::time_t second = -1;
  char timeText[32] = {};
  FprintfBaseline() { std::setvbuf(f, nullptr, _IOFBF, 64 * 1024); }
  ~FprintfBaseline() {
    std::fclose(f);
    std::filesystem::remove(BenchFile("fprintf.txt"));
  }
  void Lines(int& frame) {
    for (int i = 0; i < kLogLines; ++i) {
      std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
      if (now != second) {
        std::tm tm{};
        localtime_r(&now, &tm);
        std::strftime(timeText, sizeof timeText, "%Y-%m-%d %H:%M:%S", &tm);
        second = now;
      }
      std::fprintf(f, "[%s][%s][%s]: frame %d took %.2f ms\n", "Info", "Bench", timeText, ++frame, 16.6667);
    }
    benchmark::ClobberMemory();
  }
};

void BM_LogLineToBothDefaultAppenders(benchmark::State& state) {
  World();
  DefaultAppenders appenders;
  Kestra::Logger& log = Kestra::LogSystem::GetLogger("Bench");
  int frame = 0;
  const long long allocsBefore = bench_alloc::allocations.load();
  for (auto _ : state) LogLines(log, frame);
  state.counters["allocs_per_line"] =
      static_cast<double>(bench_alloc::allocations.load() - allocsBefore) / static_cast<double>(state.iterations() * kLogLines);
  state.SetItemsProcessed(state.iterations() * kLogLines);
}
BENCHMARK(BM_LogLineToBothDefaultAppenders)->Unit(benchmark::kMicrosecond);

void BM_FormatAndBufferedFprintf(benchmark::State& state) {
  FprintfBaseline base;
  int frame = 0;
  const long long allocsBefore = bench_alloc::allocations.load();
  for (auto _ : state) base.Lines(frame);
  state.counters["allocs_per_line"] =
      static_cast<double>(bench_alloc::allocations.load() - allocsBefore) / static_cast<double>(state.iterations() * kLogLines);
  state.SetItemsProcessed(state.iterations() * kLogLines);
}
BENCHMARK(BM_FormatAndBufferedFprintf)->Unit(benchmark::kMicrosecond);

void BM_Paired_LogLineToBothDefaultAppenders_vs_BufferedFprintf(benchmark::State& state) {
  World();
  DefaultAppenders appenders;
  FprintfBaseline base;
  Kestra::Logger& log = Kestra::LogSystem::GetLogger("Bench");
  int frame = 0, baseFrame = 0;
  kestra_bench::TimePaired(
      state, [&] { LogLines(log, frame); }, [&] { base.Lines(baseFrame); }, kLogLines);
}
BENCHMARK(BM_Paired_LogLineToBothDefaultAppenders_vs_BufferedFprintf);

// The slowest single call among many, each timed on its own: no log call waits for the disk.
void BM_SlowestLogCallToBothDefaultAppenders(benchmark::State& state) {
  World();
  DefaultAppenders appenders;
  Kestra::Logger& log = Kestra::LogSystem::GetLogger("Bench");
  std::vector<double> callNs;
  callNs.reserve(1 << 20);
  int frame = 0;
  for (auto _ : state) {
    for (int i = 0; i < kLogLines; ++i) {
      auto t0 = std::chrono::steady_clock::now();
      log.LogInfo("frame {0} took {1:F2} ms", ++frame, 16.6667);
      if (callNs.size() < callNs.capacity())
        callNs.push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count());
    }
  }
  std::sort(callNs.begin(), callNs.end());
  if (callNs.empty()) return;
  state.counters["p50_ns"] = callNs[callNs.size() / 2];
  state.counters["p999_ns"] = callNs[callNs.size() * 999 / 1000];
  state.counters["max_ns"] = callNs.back();
}
BENCHMARK(BM_SlowestLogCallToBothDefaultAppenders)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
