#pragma once
// Named loggers. Every logger hands its items to one shared, ordered appender list; with no appender
// installed an item is dropped before it is built. The list is copy-on-write: a logging thread takes the
// current snapshot and calls it outside the lock, so appenders may be added or removed while others log.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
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
    std::string message;
    try {
      message = Format(format, a0, args...);
    } catch (const FormatError& e) {
      message = BadFormat(format, e);
    }
    Emit(severity, std::move(message));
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
  // A malformed format is reported on the engine log; the item still goes out, with the format as its text.
  std::string BadFormat(std::string_view format, const FormatError& e) const;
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

// Writes "[severity][module][time]: message" lines to a file that it truncates when it opens. The caller
// only appends the line to a buffer; a writer thread of its own writes the buffer out (within kWriteDelay),
// so no log call waits on the disk. Lines keep their order and are never dropped: past kMaxPendingBytes not yet written, a
// caller waits for the writer. Everything appended is written by Flush, Close, destruction, and at exit.
// A failed write is reported on the engine log (once until writes succeed again).
class LogFile : public ILogAppender {
 public:
  static constexpr size_t kMaxPendingBytes = 8u << 20;
  // The writer writes what is pending every kWriteDelay, or at once past kWakeBytes.
  static constexpr std::chrono::milliseconds kWriteDelay{20};
  static constexpr size_t kWakeBytes = 64u << 10;

  LogFile();
  explicit LogFile(const std::string& path);
  ~LogFile() override;
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  void AppendLog(const LogItem& item) override;
  // Returns once every line appended so far is in the file.
  void Flush();
  // Writes what is pending and closes the file; later lines are dropped.
  void Close();
  // The persistent folder + "/Log" on the device platforms and here; the data folder on the desktop ones.
  static std::string DefaultFolder();
  static std::string FormatLine(const LogItem& item);
  bool IsOpen() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }

 private:
  void Open();
  void WriterLoop();
  // Writes the buffer out; 0, or the error number of the write the file refused.
  int WriteOut(const std::string& bytes);

  std::string path_;
  int fd_ = -1;
  std::mutex mutex_;
  std::condition_variable wake_;    // the writer: lines are waiting, or it should stop
  std::condition_variable written_;  // callers: the writer took or wrote a buffer
  std::string pending_;             // appended, not yet taken by the writer
  uint64_t appended_ = 0;           // lines appended so far
  uint64_t done_ = 0;               // lines written, counted by the last line of each buffer written
  uint64_t flushTo_ = 0;  // a Flush waits for the lines up to this one
  bool writerIdle_ = false;
  bool stop_ = false;
  bool writerEnded_ = false;
  bool failing_ = false;
  std::thread writer_;
};

// Forwards "[module][time]: message" to the engine log: Debug and Info as messages, Warning as a warning,
// Error as an error.
class LogConsole : public ILogAppender {
 public:
  void AppendLog(const LogItem& item) override;
};

}  // namespace Kestra
