#pragma once
// Runs a bound cpp-httplib server on its own thread (the demo server, test servers, benchmarks).
#include <httplib.h>

#include <chrono>
#include <thread>

namespace engine {

// Starts the accept loop of a server that is already bound and returns once the loop runs (at most 10 s):
// stop() does nothing before the loop has started, so a stop that came too early would leave the thread
// listening for ever and its join hanging.
inline std::thread ListenInBackground(httplib::Server& server) {
  std::thread thread([&server] { server.listen_after_bind(); });
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!server.is_running() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return thread;
}

}  // namespace engine
