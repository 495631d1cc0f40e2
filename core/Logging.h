#pragma once
// Named loggers. Every logger hands its items to one shared, ordered appender list; with no appender
// installed an item is dropped before it is built. The list is copy-on-write: a logging thread takes the
// current snapshot and calls it outside the lock, so appenders may be added or removed while others log.
#include <atomic>
#include <chrono>
#include <exception>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/Format.h"

namespace Kestra {

enum class LogSeverity : int { Debug = 0, Info = 1, Warning = 2, Error = 3 };
const char* LogSeverityName(LogSeverity s);

struct LogItem {
  std::string ModuleName;
  LogSeverity Severity = LogSeverity::Debug;
  std::chrono::system_clock::time_point RecordTime;
  std::string Message;
};

// The record time as the log lines show it, on the local clock ("2024-05-01 13:04:05").
std::string FormatRecordTime(std::chrono::system_clock::time_point t);

class ILogAppender {
 public:
  virtual ~ILogAppender() = default;
  virtual void AppendLog(const LogItem& item) = 0;
};

class LogAppenderList {
 public:
  LogAppenderList();
  void Add(std::shared_ptr<ILogAppender> appender);
  // Removes the first occurrence; true when it was in the list.
  bool Remove(const std::shared_ptr<ILogAppender>& appender);
  void Clear();
  bool Empty() const { return count_.load(std::memory_order_acquire) == 0; }
  std::vector<std::shared_ptr<ILogAppender>> Snapshot() const;
  // Every appender in list order; one that throws is reported on the engine log and the rest still run.
  void Append(const LogItem& item) const;

 private:
  using List = std::vector<std::shared_ptr<ILogAppender>>;
  mutable std::mutex mutex_;
  std::shared_ptr<const List> list_;
  std::atomic<size_t> count_{0};
};

class Logger {
 public:
  Logger(LogAppenderList& appenders, std::string moduleName)
      : appenders_(appenders), moduleName_(std::move(moduleName)) {}
  const std::string& ModuleName() const { return moduleName_; }

  void Log(LogSeverity severity, std::string_view message) const {
    if (appenders_.Empty()) return;
    Emit(severity, std::string(message));
  }
  template <class A0, class... Args>
  void Log(LogSeverity severity, std::string_view format, const A0& a0, const Args&... args) const {
    if (appenders_.Empty()) return;
    Emit(severity, Format(format, a0, args...));
  }

  void LogDebug(std::string_view message) const { Log(LogSeverity::Debug, message); }
  void LogInfo(std::string_view message) const { Log(LogSeverity::Info, message); }
  void LogWarning(std::string_view message) const { Log(LogSeverity::Warning, message); }
  void LogError(std::string_view message) const { Log(LogSeverity::Error, message); }
  template <class A0, class... Args>
  void LogDebug(std::string_view format, const A0& a0, const Args&... args) const {
    Log(LogSeverity::Debug, format, a0, args...);
  }
  template <class A0, class... Args>
  void LogInfo(std::string_view format, const A0& a0, const Args&... args) const {
    Log(LogSeverity::Info, format, a0, args...);
  }
  template <class A0, class... Args>
  void LogWarning(std::string_view format, const A0& a0, const Args&... args) const {
    Log(LogSeverity::Warning, format, a0, args...);
  }
  template <class A0, class... Args>
  void LogError(std::string_view format, const A0& a0, const Args&... args) const {
    Log(LogSeverity::Error, format, a0, args...);
  }
  // The exception's full text (its type and message).
  void LogError(const std::exception& e) const;
  void LogError(const std::exception_ptr& e) const;

 private:
  void Emit(LogSeverity severity, std::string message) const;
  LogAppenderList& appenders_;
  std::string moduleName_;
};

class LogSystem {
 public:
  // One logger per name for the whole process; safe from any thread.
  static Logger& GetLogger(const std::string& name);
  static void AddAppender(std::shared_ptr<ILogAppender> appender);
  static bool RemoveAppender(const std::shared_ptr<ILogAppender>& appender);
  static void ClearAppenders();
  static LogAppenderList& Appenders();
  // Installs the engine-log appender and the file appender (persistent folder + "/Log/DiagnosisLog.txt");
  // the host calls it once at start-up. A kind already installed is not added twice.
  static void InstallDefaultAppenders();
};

// Writes "[severity][module][time]: message" lines to a file that it truncates when it opens.
class LogFile : public ILogAppender {
 public:
  LogFile();
  explicit LogFile(const std::string& path);
  void AppendLog(const LogItem& item) override;
  // The persistent folder + "/Log" on the device platforms and here; the data folder on the desktop ones.
  static std::string DefaultFolder();
  static std::string FormatLine(const LogItem& item);
  bool IsOpen() const { return out_.is_open(); }
  const std::string& path() const { return path_; }

 private:
  void Open();
  std::mutex mutex_;
  std::ofstream out_;
  std::string path_;
};

// Forwards "[module][time]: message" to the engine log: Debug and Info as messages, Warning as a warning,
// Error as an error.
class LogConsole : public ILogAppender {
 public:
  void AppendLog(const LogItem& item) override;
};

}  // namespace Kestra
