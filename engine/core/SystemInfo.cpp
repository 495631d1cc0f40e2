/*
 * Answers questions about the host machine from Linux sources and keeps the process-wide list of
 * collector callbacks behind GC. The machine queries hold no state and return a fixed answer when
 * the system gives none. Adding, removing and running collectors share one list behind one mutex,
 * and the ids handed out by AddCollector are what RemoveCollector matches on.
 */
#include "engine/core/SystemInfo.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

std::string SystemInfo::processorType() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("model name", 0) == 0) {
      auto colon = line.find(':');
      if (colon != std::string::npos) return line.substr(line.find_first_not_of(' ', colon + 1));
    }
  }
  return "unknown";
}

int SystemInfo::processorCount() {
  unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int>(n);
}

int SystemInfo::systemMemorySize() {
  long pages = sysconf(_SC_PHYS_PAGES);
  long size = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || size <= 0) return 0;
  // The product is taken in long long before scaling to megabytes: 4194304 pages of 4096 bytes
  // give 16384.
  return static_cast<int>(static_cast<long long>(pages) * size / (1024 * 1024));
}

std::string SystemInfo::operatingSystem() {
  utsname u{};
  if (uname(&u) != 0) return "Linux";
  return std::string(u.sysname) + " " + u.release;
}

namespace {
struct Collectors {
  std::mutex mutex;
  std::vector<std::pair<int, std::pair<void (*)(void*), void*>>> list;
  int next = 1;
};
Collectors& C() {
  static Collectors c;
  return c;
}
}  // namespace

int GC::AddCollector(void (*collect)(void*), void* context) {
  std::lock_guard l(C().mutex);
  C().list.push_back({C().next, {collect, context}});
  return C().next++;
}

void GC::RemoveCollector(int id) {
  std::lock_guard l(C().mutex);
  std::erase_if(C().list, [&](auto& e) { return e.first == id; });
}

void GC::Collect() {
  // Callbacks run from a copy after the lock is released. The mutex is not recursive, so a
  // collector that adds or removes one would otherwise block on it; one added during the run waits
  // for the next Collect.
  std::vector<std::pair<void (*)(void*), void*>> copy;
  {
    std::lock_guard l(C().mutex);
    for (auto& e : C().list) copy.push_back(e.second);
  }
  for (auto& [fn, ctx] : copy) fn(ctx);
}


}  // namespace engine
