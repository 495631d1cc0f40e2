/*
 * Turns log calls into items and passes them, on the calling thread, to a process-wide list of
 * appenders. The file appender just queues the formatted line. Its writer thread swaps the buffer
 * out under the lock, writes it without the lock, and reports progress through two counters,
 * appended_ and done_. Closing has a fixed order: set the stop flag, join the writer, leave the
 * exit hook's list, close the descriptor.
 */
#include "core/Logging.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>

#include "engine/core/Application.h"
#include "engine/core/Debug.h"

namespace Kestra {

const char* LogSeverityName(LogSeverity s) {
  switch (s) {
    case LogSeverity::Debug: return "Debug";
    case LogSeverity::Info: return "Info";
    case LogSeverity::Warning: return "Warning";
    case LogSeverity::Error: return "Error";
  }
  return "Error";
}

namespace {
// The local-time text of a second, kept per thread: a log line's second is almost always the last one's.
std::string_view RecordTimeText(std::chrono::system_clock::time_point t) {
  thread_local std::time_t lastSecond = -1;
  thread_local char text[32];
  thread_local size_t length = 0;
  std::time_t tt = std::chrono::system_clock::to_time_t(t);
  if (tt != lastSecond) {
    std::tm tm{};
    localtime_r(&tt, &tm);
    length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    lastSecond = tt;
  }
  // The view points into this thread's buffer, which the next call for another second overwrites,
  // so callers copy it at once.
  return std::string_view(text, length);
}
}  // namespace

std::string FormatRecordTime(std::chrono::system_clock::time_point t) { return std::string(RecordTimeText(t)); }

// ---- appender list ----

LogAppenderList::LogAppenderList() : list_(std::make_shared<List>()) {}

// Builds a longer copy and swaps it in, because a thread inside Append may be walking the old
// list. An appender added twice gets each item twice.
void LogAppenderList::Add(std::shared_ptr<ILogAppender> appender) {
  if (!appender) return;
  std::lock_guard lock(mutex_);
  auto next = std::make_shared<List>(*list_);
  next->push_back(std::move(appender));
  // count_ repeats the list's size so that Empty can answer without the mutex; each change of
  // list_ must update it too.
  count_.store(next->size(), std::memory_order_release);
  list_ = std::move(next);
}

// Compares by pointer. A thread that took its snapshot earlier can still call the appender after
// this has returned true.
bool LogAppenderList::Remove(const std::shared_ptr<ILogAppender>& appender) {
  std::lock_guard lock(mutex_);
  auto next = std::make_shared<List>(*list_);
  for (auto it = next->begin(); it != next->end(); ++it) {
    if (*it == appender) {
      next->erase(it);
      count_.store(next->size(), std::memory_order_release);
      list_ = std::move(next);
      return true;
    }
  }
  return false;
}

void LogAppenderList::Clear() {
  std::lock_guard lock(mutex_);
  count_.store(0, std::memory_order_release);
  list_ = std::make_shared<List>();
}

std::vector<std::shared_ptr<ILogAppender>> LogAppenderList::Snapshot() const {
  std::lock_guard lock(mutex_);
  return *list_;
}

void LogAppenderList::Append(const LogItem& item) const {
  std::shared_ptr<const List> list;
  {
    std::lock_guard lock(mutex_);
    // Copying the pointer keeps the list and its appenders alive through the loop. The mutex is
    // not recursive, so an appender that logs or calls Add would deadlock if the loop ran under
    // it.
    list = list_;
  }
  for (const auto& a : *list) {
    try {
      a->AppendLog(item);
    } catch (...) {
      // A broken appender must not reach the thread that logged.
      engine::Debug::LogError("LogAppenderList::Append error!appender failed: " +
                              ExceptionText(std::current_exception()));
    }
  }
}

// ---- loggers ----

void Logger::Emit(LogSeverity severity, std::string message) const {
  // The time is taken once, so each appender shows the same one. The item lives just for this
  // call: an appender that needs it later has to copy it.
  LogItem item{moduleName_, severity, std::chrono::system_clock::now(), std::move(message)};
  appenders_.Append(item);
}

std::string Logger::BadFormat(std::string_view format, const FormatError& e) const {
  engine::Debug::LogError("Logger error!" + moduleName_ + ": bad format \"" + std::string(format) + "\": " + e.what());
  return std::string(format);
}

void Logger::LogError(const std::exception& e) const {
  if (appenders_.Empty()) return;
  Emit(LogSeverity::Error, ExceptionText(e));
}

void Logger::LogError(const std::exception_ptr& e) const {
  if (appenders_.Empty()) return;
  Emit(LogSeverity::Error, ExceptionText(e));
}

namespace {
struct LogState {
  LogAppenderList appenders;
  std::mutex loggersMutex;
  std::map<std::string, std::unique_ptr<Logger>> loggers;
};
LogState& State() {
  static LogState* s = new LogState();  // never destroyed: loggers are used until the process ends
  return *s;
}
}  // namespace

// Entries are not erased and each Logger sits behind its own pointer, so the reference stays valid
// and a caller may keep it to save the lock and lookup.
Logger& LogSystem::GetLogger(const std::string& name) {
  LogState& s = State();
  std::lock_guard lock(s.loggersMutex);
  auto& slot = s.loggers[name];
  if (!slot) slot = std::make_unique<Logger>(s.appenders, name);
  return *slot;
}

LogAppenderList& LogSystem::Appenders() { return State().appenders; }
void LogSystem::AddAppender(std::shared_ptr<ILogAppender> a) { State().appenders.Add(std::move(a)); }
bool LogSystem::RemoveAppender(const std::shared_ptr<ILogAppender>& a) { return State().appenders.Remove(a); }
void LogSystem::ClearAppenders() { State().appenders.Clear(); }

void LogSystem::InstallDefaultAppenders() {
  static std::mutex installMutex;
  // Makes the check and the additions one step; otherwise two threads calling at once could both
  // find no file appender.
  std::lock_guard lock(installMutex);
  bool haveConsole = false, haveFile = false;
  for (auto& a : State().appenders.Snapshot()) {
    haveConsole |= dynamic_cast<LogConsole*>(a.get()) != nullptr;
    haveFile |= dynamic_cast<LogFile*>(a.get()) != nullptr;
  }
  if (!haveConsole) AddAppender(std::make_shared<LogConsole>());
  if (!haveFile) AddAppender(std::make_shared<LogFile>());
}

// ---- file appender ----

std::string LogFile::DefaultFolder() {
  using engine::RuntimePlatform;
  std::string base;
  switch (engine::Application::platform()) {
    case RuntimePlatform::WindowsEditor:
    case RuntimePlatform::OSXEditor: base = engine::Application::dataPath() + "/.."; break;
    case RuntimePlatform::WindowsPlayer: base = engine::Application::dataPath(); break;
    default:
      // Device platforms and this one: never a folder at the file-system root.
      base = engine::Application::persistentDataPath();
      break;
  }
  if (base.empty()) base = ".";
  std::error_code ec;
  // Folds ".." by text alone: "/proj/Assets" in the editor gives "/proj/Assets/../Log" and then
  // "/proj/Log".
  std::filesystem::path folder = std::filesystem::absolute(base + "/Log", ec).lexically_normal();
  return folder.generic_string();
}

namespace {
// Live file appenders, so that the lines still pending at exit are written.
struct OpenFiles {
  std::mutex mutex;
  std::vector<LogFile*> files;
};
OpenFiles& Files() {
  static OpenFiles* f = [] {
    auto* open = new OpenFiles();  // never destroyed: the exit hook uses it
    std::atexit([] {
      OpenFiles& all = Files();
      // Held through the flushes, so a LogFile on another thread cannot leave the list and be
      // destroyed while it is flushed here.
      std::lock_guard lock(all.mutex);
      for (LogFile* file : all.files) file->Flush();
    });
    return open;
  }();
  return *f;
}

// "[severity][module][time]: message" for the file, "[module][time]: message" for the engine log.
void AppendLine(std::string& out, const LogItem& item, bool withSeverity) {
  out += '[';
  if (withSeverity) {
    out += LogSeverityName(item.Severity);
    out += "][";
  }
  out += item.ModuleName;
  out += "][";
  out += RecordTimeText(item.RecordTime);
  out += "]: ";
  out += item.Message;
}
}  // namespace

LogFile::LogFile() {
  std::string folder = DefaultFolder();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) engine::Debug::LogError("LogFile error!cannot create the log folder " + folder + ": " + ec.message());
  path_ = folder + "/DiagnosisLog.txt";
  Open();
}

LogFile::LogFile(const std::string& path) : path_(path) { Open(); }

LogFile::~LogFile() { Close(); }

// A failed open starts no writer and leaves fd_ at -1, so AppendLog drops its lines and Flush and
// Close return at once.
void LogFile::Open() {
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    engine::Debug::LogError("LogFile error!cannot open the log file " + path_ + ": " + std::strerror(errno));
    return;
  }
  pending_.reserve(64 * 1024);
  writer_ = std::thread([this] { WriterLoop(); });
  OpenFiles& all = Files();
  std::lock_guard lock(all.mutex);
  all.files.push_back(this);
}

std::string LogFile::FormatLine(const LogItem& item) {
  std::string line;
  AppendLine(line, item, true);
  return line;
}

void LogFile::AppendLog(const LogItem& item) {
  std::unique_lock lock(mutex_);
  if (fd_ < 0 || stop_) return;
  // The size is tested before the line is added, so the buffer can pass the limit by that one
  // line.
  if (pending_.size() >= kMaxPendingBytes) {
    written_.wait(lock, [&] { return pending_.size() < kMaxPendingBytes || stop_; });
    if (stop_) return;
  }
  AppendLine(pending_, item, true);
  pending_ += '\n';
  ++appended_;
  // The writer comes by itself within kWriteDelay; it is woken early only for a large buffer, so most
  // calls make no system call.
  if (writerIdle_ && pending_.size() >= kWakeBytes) {
    writerIdle_ = false;
    wake_.notify_one();
  }
}

void LogFile::WriterLoop() {
  std::string batch;
  batch.reserve(64 * 1024);
  std::unique_lock lock(mutex_);
  for (;;) {
    if (pending_.empty() && stop_) {
      writerEnded_ = true;
      written_.notify_all();
      break;
    }
    bool due = stop_ || flushTo_ > done_ || pending_.size() >= kWakeBytes;
    if (!due) {
      writerIdle_ = true;
      wake_.wait_for(lock, kWriteDelay, [&] { return stop_ || flushTo_ > done_ || pending_.size() >= kWakeBytes; });
      writerIdle_ = false;
    }
    if (pending_.empty()) {
      done_ = appended_;
      written_.notify_all();
      continue;
    }
    batch.swap(pending_);
    // Read under the same lock as the swap, so it counts the lines up to the end of this batch.
    // With 10 lines taken and 3 added during the write, done_ becomes 10 while appended_ is 13.
    uint64_t upTo = appended_;
    written_.notify_all();  // room in the buffer again
    lock.unlock();
    int error = WriteOut(batch);
    batch.clear();
    lock.lock();
    // True when the outcome changed: a failure while failing_ is false, or a success while it is
    // true. A run of failures is thus reported once.
    if ((error == 0) == failing_) {
      failing_ = error != 0;
      if (failing_) {
        // Reported outside the lock: the engine log may come back here through a console appender.
        lock.unlock();
        engine::Debug::LogError("LogFile error!cannot write the log file " + path_ + ": " + std::strerror(error));
        lock.lock();
      }
    }
    // Moves on after a failed write as well, so a Flush does not wait for ever on a file that
    // refuses data.
    done_ = upTo;
    written_.notify_all();
  }
}

// Runs without the lock; fd_ stays open because Close joins the writer first. A short write
// continues where it stopped: if 60 of 100 bytes are taken, the next call offers the other 40.
int LogFile::WriteOut(const std::string& bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    ssize_t n = ::write(fd_, bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0 ? EIO : errno;
    at += static_cast<size_t>(n);
  }
  return 0;
}

// The target is fixed at entry, so lines that others add meanwhile do not prolong the wait. With
// appended_ 7 and done_ 4, flushTo_ becomes 7, which makes the writer skip its delay.
void LogFile::Flush() {
  std::unique_lock lock(mutex_);
  if (!writer_.joinable()) return;
  uint64_t target = appended_;
  if (done_ >= target) return;
  flushTo_ = std::max(flushTo_, target);
  wake_.notify_one();
  written_.wait(lock, [&] { return done_ >= target || writerEnded_; });
}

// Sets stop_ under the lock so the writer cannot miss it between its check and its sleep, but
// joins outside, since the writer needs the lock to finish. A later call finds no joinable thread
// and returns.
void LogFile::Close() {
  {
    std::lock_guard lock(mutex_);
    if (!writer_.joinable()) return;
    stop_ = true;
    wake_.notify_one();
  }
  writer_.join();  // the writer writes what is pending before it ends
  {
    OpenFiles& all = Files();
    std::lock_guard lock(all.mutex);
    std::erase(all.files, this);
  }
  std::lock_guard lock(mutex_);
  ::close(fd_);
  fd_ = -1;
}

void LogConsole::AppendLog(const LogItem& item) {
  // One line buffer per thread, so a log call allocates no line of its own; a handler of the engine log
  // that logs again (a nested call) builds its line apart, as the outer one is still being handed out.
  thread_local std::string reused;
  thread_local int depth = 0;
  std::string nested;
  std::string& line = depth == 0 ? reused : nested;
  // Counts after the buffer is picked: the outer call saw 0 and took reused, a nested one sees 1
  // and takes its own. The destructor restores the count even when a handler throws.
  struct Depth {
    int& d;
    explicit Depth(int& v) : d(v) { ++d; }
    ~Depth() { --d; }
  } inCall(depth);
  line.clear();
  AppendLine(line, item, false);
  switch (item.Severity) {
    case LogSeverity::Debug:
    case LogSeverity::Info: engine::Debug::Log(line); break;
    case LogSeverity::Warning: engine::Debug::LogWarning(line); break;
    default: engine::Debug::LogError(line); break;
  }
}

}  // namespace Kestra
