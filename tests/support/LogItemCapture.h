/*
 * Keeps the framework's log items in memory, where a test reads or counts them while other threads
 * may go on logging. One mutex guards the list for writer and reader alike. The scoped owner
 * registers its capture on construction and removes that same object on destruction.
 */
#pragma once
// Collects the items of the framework's loggers while it is installed.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/Logging.h"

namespace kestra_test {

class LogItemCapture : public Kestra::ILogAppender {
 public:
  void AppendLog(const Kestra::LogItem& item) override {
    std::lock_guard l(mutex_);
    items_.push_back(item);
  }
  std::vector<Kestra::LogItem> items() const {
    std::lock_guard l(mutex_);
    return items_;
  }
  // Module and severity must be equal, while text may sit anywhere in the message; an item counts
  // once however often it contains text.
  int Count(const std::string& module, Kestra::LogSeverity s, const std::string& text) const {
    std::lock_guard l(mutex_);
    int n = 0;
    for (auto& i : items_) n += i.ModuleName == module && i.Severity == s && i.Message.find(text) != std::string::npos;
    return n;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Kestra::LogItem> items_;
};

// Installs a capture on the shared appender list for the scope.
class ScopedLogItemCapture {
 public:
  ScopedLogItemCapture() : capture_(std::make_shared<LogItemCapture>()) { Kestra::LogSystem::AddAppender(capture_); }
  ~ScopedLogItemCapture() { Kestra::LogSystem::RemoveAppender(capture_); }
  LogItemCapture* operator->() const { return capture_.get(); }
  const std::shared_ptr<LogItemCapture>& get() const { return capture_; }

 private:
  std::shared_ptr<LogItemCapture> capture_;
};

}  // namespace kestra_test
