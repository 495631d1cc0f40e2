#pragma once
// Runs a bound cpp-httplib server on its own thread (the demo server, test servers, benchmarks).
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace engine {

// Starts the accept loop of a server that is already bound and returns once the loop runs with its worker
// threads made (at most 10 s). Stop() does nothing before the loop has started, so a stop that came too early
// would leave the thread listening for ever and its join hanging. The loop makes its workers after it reports
// running, so waiting for the workers too keeps their allocations out of whatever the caller measures next.
inline std::thread ListenInBackground(httplib::Server& server) {
  auto ready = std::make_shared<std::atomic<bool>>(false);
  server.new_task_queue = [ready, make = server.new_task_queue]() -> httplib::TaskQueue* {
    httplib::TaskQueue* queue = make ? make() : new httplib::ThreadPool(CPPHTTPLIB_THREAD_POOL_COUNT);
    ready->store(true);
    return queue;
  };
  std::thread thread([&server] { server.listen_after_bind(); });
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!(server.is_running() && ready->load()) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return thread;
}

}  // namespace engine
