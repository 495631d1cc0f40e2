#include "core/Logging.h"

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

std::string FormatRecordTime(std::chrono::system_clock::time_point t) {
  std::time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  char buf[32];
  size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return std::string(buf, n);
}

// ---- appender list ----

LogAppenderList::LogAppenderList() : list_(std::make_shared<List>()) {}

void LogAppenderList::Add(std::shared_ptr<ILogAppender> appender) {
  if (!appender) return;
  std::lock_guard lock(mutex_);
  auto next = std::make_shared<List>(*list_);
  next->push_back(std::move(appender));
  count_.store(next->size(), std::memory_order_release);
  list_ = std::move(next);
}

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
  LogItem item{moduleName_, severity, std::chrono::system_clock::now(), std::move(message)};
  appenders_.Append(item);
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
  std::filesystem::path folder = std::filesystem::absolute(base + "/Log", ec).lexically_normal();
  return folder.generic_string();
}

LogFile::LogFile() {
  std::string folder = DefaultFolder();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) engine::Debug::LogError("LogFile error!cannot create the log folder " + folder + ": " + ec.message());
  path_ = folder + "/DiagnosisLog.txt";
  Open();
}

LogFile::LogFile(const std::string& path) : path_(path) { Open(); }

void LogFile::Open() {
  out_.open(path_, std::ios::out | std::ios::trunc | std::ios::binary);
  if (!out_.is_open()) engine::Debug::LogError("LogFile error!cannot open the log file " + path_);
}

std::string LogFile::FormatLine(const LogItem& item) {
  return FormatArgs("[{0}][{1}][{2}]: {3}", {LogSeverityName(item.Severity), item.ModuleName,
                                             FormatRecordTime(item.RecordTime), item.Message});
}

void LogFile::AppendLog(const LogItem& item) {
  std::string line = FormatLine(item);
  line += '\n';
  std::lock_guard lock(mutex_);
  if (!out_.is_open()) return;
  out_.write(line.data(), static_cast<std::streamsize>(line.size()));
  out_.flush();
  if (!out_) {
    out_.clear();
    throw std::runtime_error("LogFile write failed: " + path_);
  }
}

void LogConsole::AppendLog(const LogItem& item) {
  std::string line =
      FormatArgs("[{0}][{1}]: {2}", {item.ModuleName, FormatRecordTime(item.RecordTime), item.Message});
  switch (item.Severity) {
    case LogSeverity::Debug:
    case LogSeverity::Info: engine::Debug::Log(line); break;
    case LogSeverity::Warning: engine::Debug::LogWarning(line); break;
    default: engine::Debug::LogError(line); break;
  }
}

}  // namespace Kestra
