/*
 * Serves files from memory over HTTP and can answer badly, late or slowly on demand. The test
 * thread fills maps keyed by path; the GET handler, on a thread of httplib's pool, copies what it
 * needs from them under the mutex and then answers without it. Held requests sleep until Release.
 * Each wait also watches the stop flag, so that the destructor can join the server thread.
 */
#include "support/BundleServer.h"

// Both have to stand before the include that reads them. A held, stalled or throttled request
// keeps a pool thread busy until it ends.
#define CPPHTTPLIB_LISTEN_BACKLOG 64
#define CPPHTTPLIB_THREAD_POOL_COUNT 16
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>

#include "engine/web/HttpListen.h"

namespace kestra_test {

using namespace std::chrono_literals;

BundleServer::BundleServer() : server_(std::make_unique<httplib::Server>()) {
  // One request per connection, so that stopping never waits on an idle kept-alive one.
  server_->set_keep_alive_max_count(1);
  server_->Get(R"(/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
    // Covers the handler itself, held requests included, but not bodies sent by a content
    // provider, which httplib calls after the handler has returned. The guard counts down on every
    // way out.
    ++inFlight_;
    struct Done {
      std::atomic<int>& n;
      ~Done() { --n; }
    } done{inFlight_};
    const std::string path = req.matches[1];
    std::vector<std::uint8_t> body;
    Fault fault = Fault::None;
    bool found = false;
    std::size_t throttle = 0;
    {
      // The scope frees the mutex before WaitForRelease locks it again, and keeps slow answers
      // from blocking the test thread. Requests are noted before any fault applies, so failed ones
      // count too.
      std::lock_guard lock(mutex_);
      seen_[path].push_back(req.has_param("v") ? req.get_param_value("v") : std::string());
      if (auto it = faults_.find(path); it != faults_.end()) {
        fault = it->second;
        if (fault == Fault::NotFoundOnce) {
          fault = Fault::NotFound;
          faults_.erase(it);
        }
      }
      if (auto it = throttles_.find(path); it != throttles_.end()) throttle = it->second;
      if (auto it = files_.find(path); it != files_.end()) {
        body = it->second;
        found = true;
      }
    }
    // A released hold goes on to the file as it was when the request came in; one that timed out
    // or met a stopping server answers 500.
    if (fault == Fault::Hold && !WaitForRelease()) fault = Fault::ServerError;
    if (fault == Fault::NotFound || (!found && fault == Fault::None) || (!found && fault == Fault::Hold)) {
      res.status = 404;
      res.set_content("not found", "text/plain");
      return;
    }
    if (fault == Fault::ServerError) {
      res.status = 500;
      res.set_content("broken", "text/plain");
      return;
    }
    // The providers run after this handler is gone, so they share ownership of the body.
    auto shared = std::make_shared<std::vector<std::uint8_t>>(std::move(body));
    if (fault == Fault::Truncated) {
      res.set_content_provider(shared->size(), "application/octet-stream",
                               [shared](std::size_t, std::size_t, httplib::DataSink& sink) {
                                 sink.write(reinterpret_cast<const char*>(shared->data()), shared->size() / 2);
                                 return false;
                               });
      return;
    }
    if (fault == Fault::Stall) {
      res.set_content_provider(shared->size(), "application/octet-stream",
                               [this, shared](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 if (offset == 0) return sink.write(reinterpret_cast<const char*>(shared->data()), 4);
                                 const auto end = std::chrono::steady_clock::now() + 20s;
                                 while (!stopping_ && std::chrono::steady_clock::now() < end)
                                   std::this_thread::sleep_for(5ms);
                                 return false;
                               });
      return;
    }
    if (throttle > 0) {
      // At 2000 bytes a second a piece is 100 bytes, so 250 bytes go out as 100, 100 and 50, with
      // 50 ms before the second and the third. Below 20 the division gives zero, and a piece of
      // zero bytes would never finish the body.
      const std::size_t piece = std::max<std::size_t>(1, throttle / 20);
      res.set_content_provider(shared->size(), "application/octet-stream",
                               [this, shared, piece](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 if (offset > 0) {
                                   const auto end = std::chrono::steady_clock::now() + 50ms;
                                   while (!stopping_ && std::chrono::steady_clock::now() < end)
                                     std::this_thread::sleep_for(5ms);
                                   if (stopping_) return false;
                                 }
                                 const std::size_t n = std::min(piece, shared->size() - offset);
                                 return sink.write(reinterpret_cast<const char*>(shared->data()) + offset, n);
                               });
      return;
    }
    res.set_content(reinterpret_cast<const char*>(shared->data()), shared->size(), "application/octet-stream");
  });
  // Binding before the background thread listens means the port is known once the constructor
  // returns.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("BundleServer: no free port");
  thread_ = engine::ListenInBackground(*server_);
}

BundleServer::~BundleServer() {
  // Set before Release, so that held requests wake up to a stop and answer 500 rather than the
  // file.
  stopping_ = true;
  Release();
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::string BundleServer::Url() const { return "http://127.0.0.1:" + std::to_string(port_); }

void BundleServer::Put(const std::string& path, std::vector<std::uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  files_[path] = std::move(bytes);
}

// One release flag serves all paths: a new hold on one path also re-arms the holds on the others.
void BundleServer::SetFault(const std::string& path, Fault fault) {
  std::lock_guard lock(mutex_);
  faults_[path] = fault;
  // A new hold holds again after an earlier Release().
  if (fault == Fault::Hold) release_ = false;
}

void BundleServer::SetThrottle(const std::string& path, std::size_t bytesPerSecond) {
  std::lock_guard lock(mutex_);
  throttles_[path] = bytesPerSecond;
}

void BundleServer::Release() {
  {
    std::lock_guard lock(mutex_);
    release_ = true;
  }
  released_.notify_all();
}

bool BundleServer::WaitForRelease() {
  std::unique_lock lock(mutex_);
  released_.wait_for(lock, 20s, [this] { return release_ || stopping_.load(); });
  // False after 20 seconds without a release, or when the server is stopping.
  return release_ && !stopping_;
}

int BundleServer::Count(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = seen_.find(path);
  return it == seen_.end() ? 0 : static_cast<int>(it->second.size());
}

std::vector<std::string> BundleServer::Versions(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = seen_.find(path);
  return it == seen_.end() ? std::vector<std::string>{} : it->second;
}

int BundleServer::TotalCount() const {
  std::lock_guard lock(mutex_);
  int n = 0;
  for (const auto& [path, v] : seen_) n += static_cast<int>(v.size());
  return n;
}

}  // namespace kestra_test
