/*
 * Sends each message to stderr, when that is on, and then to the handlers. The handler list is
 * replaced as a whole under a lock and not edited in place, so Write can share the current one and
 * call the handlers with that lock released. A handler may therefore log, or add and remove
 * handlers, itself.
 */
#include "engine/core/Debug.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

namespace engine {

namespace {
struct LogHub {
  std::mutex mutex;
  // Copy on write: a logging thread takes the current list and calls it outside the lock.
  std::shared_ptr<const std::vector<std::pair<int, Debug::Handler>>> handlers =
      std::make_shared<std::vector<std::pair<int, Debug::Handler>>>();
  // Ids count up and are not reused, so a stale id removes nothing.
  int nextId = 1;
  std::atomic<bool> console{true};
  std::mutex consoleMutex;
};
LogHub& Hub() {
  static LogHub hub;
  return hub;
}
// Counts nested Write calls on this thread. A handler that logs each time it is called runs at
// depths 0 to 4; the sixth message, at depth 5, can reach only the console.
thread_local int t_depth = 0;
}  // namespace

const char* LogTypeName(LogType t) {
  switch (t) {
    case LogType::Error: return "Error";
    case LogType::Assert: return "Assert";
    case LogType::Warning: return "Warning";
    case LogType::Log: return "Log";
    case LogType::Exception: return "Exception";
  }
  return "Log";
}

void Debug::Write(LogType type, const std::string& message, const std::string& stackTrace) {
  LogHub& hub = Hub();
  if (hub.console.load(std::memory_order_relaxed)) {
    // A lock of its own keeps a message and its stack trace together when several threads log.
    std::lock_guard lock(hub.consoleMutex);
    if (type == LogType::Log)
      std::fprintf(stderr, "%s\n", message.c_str());
    else
      std::fprintf(stderr, "[%s] %s\n", LogTypeName(type), message.c_str());
    if (!stackTrace.empty()) std::fprintf(stderr, "%s\n", stackTrace.c_str());
  }
  // A handler that logs again is not re-entered without bound.
  if (t_depth > 4) return;
  std::shared_ptr<const std::vector<std::pair<int, Handler>>> handlers;
  {
    std::lock_guard lock(hub.mutex);
    handlers = hub.handlers;
  }
  ++t_depth;
  for (auto& [id, h] : *handlers) {
    try {
      h(message, stackTrace, type);
    } catch (...) {
      // A failing handler must not take the logging thread down.
    }
  }
  --t_depth;
}

void Debug::Log(const std::string& m) { Write(LogType::Log, m); }
void Debug::LogWarning(const std::string& m) { Write(LogType::Warning, m); }
void Debug::LogError(const std::string& m) { Write(LogType::Error, m); }
void Debug::LogAssertion(const std::string& m) { Write(LogType::Assert, m); }
void Debug::LogException(const std::exception& e) { Write(LogType::Exception, std::string("Exception: ") + e.what()); }

int Debug::AddHandler(Handler h) {
  LogHub& hub = Hub();
  std::lock_guard lock(hub.mutex);
  auto next = std::make_shared<std::vector<std::pair<int, Handler>>>(*hub.handlers);
  int id = hub.nextId++;
  next->emplace_back(id, std::move(h));
  hub.handlers = std::move(next);
  return id;
}

// A Write that already took the old list may still call the removed handler.
void Debug::RemoveHandler(int id) {
  LogHub& hub = Hub();
  std::lock_guard lock(hub.mutex);
  auto next = std::make_shared<std::vector<std::pair<int, Handler>>>();
  for (auto& p : *hub.handlers)
    if (p.first != id) next->push_back(p);
  hub.handlers = std::move(next);
}

void Debug::SetConsoleOutput(bool on) { Hub().console = on; }

}  // namespace engine
