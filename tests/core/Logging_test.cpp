/*
 * Follows log calls from a logger to the places they end up: a logger builds a LogItem from its
 * name, the severity and the formatted text, and hands it to the appenders in one list shared by
 * all loggers. The tests read the outcome from a capturing appender, from the engine log through
 * log_, or from the written file. The list is static state, so tests that add an appender by hand
 * remove it again. LogFile writes on a thread of its own, so a file is flushed, closed or
 * destroyed before its content is read.
 */
#include "core/Logging.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include <unistd.h>

#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "support/EngineFixture.h"
#include "support/LogItemCapture.h"

namespace {

using Kestra::LogSeverity;
using Kestra::LogSystem;
using kestra_test::EngineTest;

// A file that cannot be opened gives an empty string, so a missing log shows up as a failed text
// check and not as an exception.
std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(Format, CompositePlaceholders) {
  struct Case {
    std::string got, want;
  };
  // In the third case 1.5 is padded to width 5 and 0.25, a tie at one decimal, rounds away from
  // zero to 0.3. In the fourth the doubled braces yield a literal {0} that takes no argument.
  Case cases[] = {
      {Kestra::Format("{0} of {1}", 3, "ten"), "3 of ten"},
      {Kestra::Format("{1}{0}{1}", 'a', std::string("b")), "bab"},
      {Kestra::Format("{0,5} {1:F1}", 1.5, 0.25f), "  1.5 0.3"},
      {Kestra::Format("{{0}} {0}", true), "{0} True"},
      {Kestra::Format("no args"), "no args"},
  };
  for (auto& c : cases) EXPECT_EQ(c.got, c.want);
  // Index 2 is out of range for one argument, x is no index and the last brace is never closed;
  // any one of them is enough to throw.
  EXPECT_THROW(Kestra::Format("{2} {x} {0", 1), Kestra::FormatError);
}

class LoggingTest : public EngineTest {};

TEST_F(LoggingTest, LoggersAreOnePerNameAndShareTheAppenderList) {
  Kestra::Logger& a = LogSystem::GetLogger("Tests.A");
  // Addresses are compared because the name must lead to the same Logger object, not to an equal
  // one.
  EXPECT_EQ(&a, &LogSystem::GetLogger("Tests.A"));
  Kestra::Logger& b = LogSystem::GetLogger("Tests.B");
  EXPECT_NE(&a, &b);
  // Logged before the capture exists, so it must not appear among the three items counted below.
  a.LogInfo("dropped: nothing is installed");
  kestra_test::ScopedLogItemCapture capture;
  a.LogWarning("from {0} #{1}", "a", 1);
  b.LogDebug("from b");
  b.Log(LogSeverity::Error, "plain {0}");
  auto items = capture->items();
  // This has to be an ASSERT: with fewer items the indexing below would read past the end.
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].ModuleName, "Tests.A");
  EXPECT_EQ(items[0].Severity, LogSeverity::Warning);
  EXPECT_EQ(items[0].Message, "from a #1");
  EXPECT_EQ(items[1].ModuleName, "Tests.B");
  EXPECT_EQ(items[2].Message, "plain {0}") << "a message without arguments is not formatted";
}

TEST_F(LoggingTest, LogErrorOfAnExceptionCarriesItsTypeAndText) {
  kestra_test::ScopedLogItemCapture capture;
  LogSystem::GetLogger("Tests.A").LogError(std::out_of_range("index 7"));
  ASSERT_EQ(capture->items().size(), 1u);
  EXPECT_EQ(capture->items()[0].Message, "std::out_of_range: index 7");
  EXPECT_EQ(capture->items()[0].Severity, LogSeverity::Error);
}

struct Thrower : Kestra::ILogAppender {
  void AppendLog(const Kestra::LogItem&) override { throw std::runtime_error("appender boom"); }
};

TEST_F(LoggingTest, ThrowingAppenderReachesNeitherTheCallerNorTheOthers) {
  auto bad = std::make_shared<Thrower>();
  // Added ahead of the capture, so the failing appender gets the item first. The capture still
  // receiving it shows that delivery went on after the throw.
  LogSystem::AddAppender(bad);
  kestra_test::ScopedLogItemCapture capture;
  EXPECT_NO_THROW(LogSystem::GetLogger("Tests.A").LogError("still delivered"));
  EXPECT_EQ(capture->items().size(), 1u);
  EXPECT_TRUE(log_->Contains("appender boom"));
  EXPECT_TRUE(LogSystem::RemoveAppender(bad));
  // The second removal reports false because the appender has already left the list.
  EXPECT_FALSE(LogSystem::RemoveAppender(bad));
}

TEST_F(LoggingTest, FileLineFormatAndTruncation) {
  std::string path = *dir_ / "log.txt";
  {
    // The inner scope destroys the file object, which writes what is still queued, before the text
    // is read.
    Kestra::LogFile file(path);
    file.AppendLog({"AssetManager", LogSeverity::Warning, std::chrono::system_clock::now(), "m"});
    file.AppendLog({"Scheduler", LogSeverity::Error, std::chrono::system_clock::now(), "second"});
  }
  std::string text = ReadFile(path);
  // regex_match has to cover the whole text, so an extra line or a missing newline fails as well
  // as a wrong field.
  std::regex line(
      R"(\[Warning\]\[AssetManager\]\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\]: m\n\[Error\]\[Scheduler\]\[[^\]]+\]: second\n)");
  EXPECT_TRUE(std::regex_match(text, line)) << text;
  Kestra::LogFile again(path);
  again.AppendLog({"X", LogSeverity::Info, std::chrono::system_clock::now(), "only"});
  again.Flush();
  text = ReadFile(path);
  EXPECT_EQ(text.find("AssetManager"), std::string::npos) << "opened again, the file starts empty";
  EXPECT_NE(text.find("[Info][X]["), std::string::npos);
}

TEST_F(LoggingTest, DefaultFileIsUnderThePersistentFolder) {
  // This is a copy, needed because the cases below overwrite the live options in place.
  engine::ApplicationOptions saved = engine::Application::opts();
  struct Case {
    engine::RuntimePlatform platform;
    std::string folder;
  };
  // The Windows player keeps its log under the data path; the other two platforms use the
  // persistent path.
  Case cases[] = {
      {engine::RuntimePlatform::LinuxPlayer, saved.persistentDataPath + "/Log"},
      {engine::RuntimePlatform::Android, saved.persistentDataPath + "/Log"},
      {engine::RuntimePlatform::WindowsPlayer, saved.dataPath + "/Log"},
  };
  for (auto& c : cases) {
    engine::Application::opts().platform = c.platform;
    // The folder comes back normalized and with forward slashes, so the expected path goes through
    // the same steps before comparison.
    EXPECT_EQ(Kestra::LogFile::DefaultFolder(), std::filesystem::path(c.folder).lexically_normal().generic_string());
  }
  // Must be undone before the next line, since a LogFile built without a path takes its place from
  // the current options.
  engine::Application::opts() = saved;
  Kestra::LogFile file;
  EXPECT_EQ(file.path(), saved.persistentDataPath + "/Log/DiagnosisLog.txt");
  EXPECT_TRUE(file.IsOpen());
  engine::Application::opts().persistentDataPath.clear();
  // With an empty persistent path, plain joining would give "/Log" at the root of the file system;
  // the folder must be something else.
  EXPECT_NE(Kestra::LogFile::DefaultFolder(), "/Log");
  engine::Application::opts() = saved;
}

TEST_F(LoggingTest, ConsoleAppenderMapsSeverities) {
  Kestra::LogConsole console;
  // Turns off console output only: log_ still receives the entries. The switch is static, so it is
  // turned on again after the loop.
  engine::Debug::SetConsoleOutput(false);
  for (auto s : {LogSeverity::Debug, LogSeverity::Info, LogSeverity::Warning, LogSeverity::Error})
    console.AppendLog({"Mod", s, std::chrono::system_clock::now(), std::string("msg") + Kestra::LogSeverityName(s)});
  engine::Debug::SetConsoleOutput(true);
  auto e = log_->entries();
  ASSERT_EQ(e.size(), 4u);
  // Entries follow the order of the loop. Debug and Info both arrive as the engine's Log type, so
  // the difference between them is lost here.
  EXPECT_EQ(e[0].type, engine::LogType::Log);
  EXPECT_EQ(e[1].type, engine::LogType::Log);
  EXPECT_EQ(e[2].type, engine::LogType::Warning);
  EXPECT_EQ(e[3].type, engine::LogType::Error);
  // The console text has the module and the time but no severity field, unlike a line in the file.
  EXPECT_TRUE(std::regex_match(e[2].message, std::regex(R"(\[Mod\]\[[^\]]+\]: msgWarning)"))) << e[2].message;
}

TEST_F(LoggingTest, InstallDefaultAppendersOnce) {
  // Counts are taken relative to this, as the list may already hold other appenders.
  size_t before = LogSystem::Appenders().Snapshot().size();
  LogSystem::InstallDefaultAppenders();
  LogSystem::InstallDefaultAppenders();
  auto list = LogSystem::Appenders().Snapshot();
  // One console and one file appender are added by the two calls together; the second call must
  // add nothing.
  EXPECT_EQ(list.size(), before + 2);
  engine::Debug::SetConsoleOutput(false);
  LogSystem::GetLogger("Scheduler").LogWarning("installed");
  engine::Debug::SetConsoleOutput(true);
  EXPECT_TRUE(log_->Contains("[Scheduler]["));
  // The log file is written in the background, so without a flush the search below could run
  // before the line is there.
  for (auto& a : list)
    if (auto* f = dynamic_cast<Kestra::LogFile*>(a.get())) f->Flush();
  std::string file = engine::Application::persistentDataPath() + "/Log/DiagnosisLog.txt";
  EXPECT_NE(ReadFile(file).find("[Warning][Scheduler]["), std::string::npos);
  // Picks out the two default kinds by their type and leaves other appenders installed. The loop
  // runs over the copied list, so removing entries does not disturb it.
  for (auto& a : list)
    if (dynamic_cast<Kestra::LogConsole*>(a.get()) || dynamic_cast<Kestra::LogFile*>(a.get()))
      LogSystem::RemoveAppender(a);
  EXPECT_EQ(LogSystem::Appenders().Snapshot().size(), before);
}

// Each appender notes its name and the message in one shared sequence.
struct Recorder : Kestra::ILogAppender {
  // Keeps a reference to the caller's vector, which must outlive the recorder.
  Recorder(std::string n, std::vector<std::string>& s) : name(std::move(n)), seq(s) {}
  void AppendLog(const Kestra::LogItem& item) override { seq.push_back(name + ":" + item.Message); }
  std::string name;
  std::vector<std::string>& seq;
};

TEST_F(LoggingTest, EveryItemGoesToEveryAppenderInListOrder) {
  std::vector<std::string> seq;
  auto first = std::make_shared<Recorder>("first", seq);
  auto second = std::make_shared<Recorder>("second", seq);
  LogSystem::AddAppender(first);
  LogSystem::AddAppender(second);
  Kestra::Logger& log = LogSystem::GetLogger("Tests.Order");
  log.LogInfo("one");
  log.LogError("two {0:D2}", 2);
  // Taking the first appender out between two messages shows that the change applies from the next
  // item on: "three" reaches only the second.
  LogSystem::RemoveAppender(first);
  log.LogInfo("three");
  LogSystem::RemoveAppender(second);
  EXPECT_EQ(seq, (std::vector<std::string>{"first:one", "second:one", "first:two 02", "second:two 02", "second:three"}));

  // The two default appenders at once: the engine log and the file both get the line.
  std::string path = *dir_ / "both.txt";
  auto console = std::make_shared<Kestra::LogConsole>();
  auto file = std::make_shared<Kestra::LogFile>(path);
  LogSystem::AddAppender(console);
  LogSystem::AddAppender(file);
  engine::Debug::SetConsoleOutput(false);
  // 2.25 is exact in binary and so a true tie at one decimal; rounding away from zero gives 2.3.
  log.LogWarning("{0} and {1:F1}", "both", 2.25);
  engine::Debug::SetConsoleOutput(true);
  LogSystem::RemoveAppender(console);
  LogSystem::RemoveAppender(file);
  // Removing the file from the list does not replace this flush: the line may still be waiting to
  // be written.
  file->Flush();
  EXPECT_TRUE(log_->Contains("[Tests.Order]["));
  EXPECT_TRUE(log_->Contains("]: both and 2.3"));
  EXPECT_NE(ReadFile(path).find("[Warning][Tests.Order]["), std::string::npos);
  EXPECT_NE(ReadFile(path).find("]: both and 2.3\n"), std::string::npos);
}

TEST_F(LoggingTest, AMalformedFormatIsReportedAndTheItemStillGoesOut) {
  kestra_test::ScopedLogItemCapture capture;
  // The format has an unknown specifier and a placeholder without an argument. The caller must not
  // see the error, and the item carries the raw format text instead.
  EXPECT_NO_THROW(LogSystem::GetLogger("Tests.A").LogInfo("value {0:Q} {1}", 5));
  ASSERT_EQ(capture->items().size(), 1u);
  EXPECT_EQ(capture->items()[0].Message, "value {0:Q} {1}");
  // The expected text stops before the reason, so the check does not depend on which of the two
  // errors is met first.
  EXPECT_TRUE(log_->Contains("Logger error!Tests.A: bad format \"value {0:Q} {1}\": "));
}

// A file that refuses writes (a full disk): the failure is reported on the engine log, once, and logging
// goes on; Close still returns.
TEST_F(LoggingTest, AFailingFileWriteIsReportedOnce) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  Kestra::LogFile file("/dev/full");
  // The device opens normally and fails only on writing, so the error cannot show up here yet.
  ASSERT_TRUE(file.IsOpen());
  file.AppendLog({"X", LogSeverity::Info, std::chrono::system_clock::now(), "lost"});
  // Waits for the write attempt; without it the count could be read before the failure was
  // reported.
  file.Flush();
  EXPECT_EQ(log_->Count("LogFile error!cannot write the log file /dev/full: No space left on device"), 1);
  file.AppendLog({"X", LogSeverity::Info, std::chrono::system_clock::now(), "lost too"});
  file.Flush();
  EXPECT_EQ(log_->Count("LogFile error!cannot write the log file /dev/full"), 1) << "reported once until it recovers";
  file.Close();
  EXPECT_FALSE(file.IsOpen());
  file.AppendLog({"X", LogSeverity::Info, std::chrono::system_clock::now(), "after close"});  // dropped, no crash
}

TEST_F(LoggingTest, CloseWritesWhatIsPendingAndTheFileKeepsTheOrder) {
  std::string path = *dir_ / "order.txt";
  Kestra::LogFile file(path);
  for (int i = 0; i < 20000; ++i)
    file.AppendLog({"M", LogSeverity::Info, std::chrono::system_clock::now(), "line " + std::to_string(i)});
  // No flush comes before this, so Close itself has to write out whatever is still queued.
  file.Close();
  std::istringstream lines(ReadFile(path));
  int next = 0;
  // The number starts three characters after the position of "]: ". Comparing each line with the
  // running count catches a lost, doubled or swapped line, and the final count catches a missing
  // tail.
  for (std::string line; std::getline(lines, line); ++next)
    ASSERT_EQ(line.substr(line.find("]: ") + 3), "line " + std::to_string(next));
  EXPECT_EQ(next, 20000);
}

struct Counter : Kestra::ILogAppender {
  // Several threads append at once, so the counter is atomic. Relaxed order is enough because the
  // total is read only after the threads are joined.
  std::atomic<int> n{0};
  void AppendLog(const Kestra::LogItem&) override { n.fetch_add(1, std::memory_order_relaxed); }
};

TEST(LogThreads, LoggingFromThreadsWhileAppendersChange) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 5000;
  auto counter = std::make_shared<Counter>();
  LogSystem::AddAppender(counter);
  std::atomic<bool> done{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      // The remainder spreads four threads over two names, so pairs of threads ask for and use the
      // same logger at the same time.
      Kestra::Logger& log = LogSystem::GetLogger("Tests.Thread" + std::to_string(t % 2));
      for (int i = 0; i < kPerThread; ++i) log.LogInfo("item {0}", i);
    });
  }
  // Keeps changing the appender list while items are delivered. The counter stays installed
  // throughout, so it must still see all 4 * 5000 items.
  std::thread churn([&] {
    while (!done) {
      auto extra = std::make_shared<Counter>();
      LogSystem::AddAppender(extra);
      std::this_thread::yield();
      LogSystem::RemoveAppender(extra);
    }
  });
  for (auto& th : threads) th.join();
  // Set only after the logging threads are joined, so the list keeps changing for as long as they
  // log.
  done = true;
  churn.join();
  EXPECT_EQ(counter->n.load(), kThreads * kPerThread);
  EXPECT_TRUE(LogSystem::RemoveAppender(counter));
}

// Threads log through one file appender while the writer thread writes: every line arrives once, each
// thread's lines in the order it logged them.
TEST(LogFileThreads, LinesFromThreadsAreAllWrittenInEachThreadsOrder) {
  // The process id keeps test runs in parallel processes from writing to the same file.
  std::string path = (std::filesystem::temp_directory_path() / ("kestra-logfile-" + std::to_string(::getpid()))).string();
  constexpr int kThreads = 4, kPerThread = 5000;
  {
    Kestra::LogFile file(path);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&file, t] {
        for (int i = 0; i < kPerThread; ++i) {
          file.AppendLog({"T" + std::to_string(t), LogSeverity::Info, std::chrono::system_clock::now(), std::to_string(i)});
          // Mixes flushes from all the threads in with the appends of the others.
          if (i % 1000 == 0) file.Flush();
        }
      });
    for (auto& th : threads) th.join();
  }  // destruction writes what is pending
  std::istringstream lines(ReadFile(path));
  std::vector<int> next(kThreads, 0);
  int total = 0;
  for (std::string line; std::getline(lines, line); ++total) {
    // Reads a single digit after "][T", so this parsing holds only while kThreads is at most 10.
    int t = line[line.find("][T") + 3] - '0';
    // Lines of different threads may interleave, so each thread has its own expected number, which
    // moves on with each of its lines.
    ASSERT_EQ(std::stoi(line.substr(line.find("]: ") + 3)), next[static_cast<size_t>(t)]++) << line;
  }
  EXPECT_EQ(total, kThreads * kPerThread);
  std::filesystem::remove(path);
}

}  // namespace
