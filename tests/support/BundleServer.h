#pragma once
// A real bundle server on 127.0.0.1 for download tests: serves files by path ("/<bundle>?v=<hash>"), counts
// the requests, and fails on demand.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace kestra_test {

class BundleServer {
 public:
  enum class Fault {
    None,
    NotFound,     // 404
    ServerError,  // 500
    Truncated,    // promises the whole length, sends half and closes
    Stall,        // sends a few bytes, then nothing until the server stops
    Hold,         // answers normally once Release() was called (after this fault was set)
    NotFoundOnce, // 404 for the next request, then served as without a fault
  };

  BundleServer();
  ~BundleServer();
  BundleServer(const BundleServer&) = delete;
  BundleServer& operator=(const BundleServer&) = delete;

  // The base URL without a trailing "/".
  std::string Url() const;
  int port() const { return port_; }

  // Serves bytes at "/" + path (the query is ignored).
  void Put(const std::string& path, std::vector<std::uint8_t> bytes);
  void Put(const std::string& path, const std::string& text) { Put(path, std::vector<std::uint8_t>(text.begin(), text.end())); }
  void SetFault(const std::string& path, Fault fault);
  // Lets held requests answer.
  void Release();
  // Sends the body of that path at about this many bytes a second (0: as fast as it goes), in pieces of
  // a twentieth of a second.
  void SetThrottle(const std::string& path, std::size_t bytesPerSecond);

  // Requests seen for a path, and their "v" query values in order.
  int Count(const std::string& path) const;
  std::vector<std::string> Versions(const std::string& path) const;
  int TotalCount() const;
  // Requests that are being answered right now.
  int InFlight() const { return inFlight_.load(); }

 private:
  bool WaitForRelease();

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable released_;
  bool release_ = false;
  std::atomic<bool> stopping_{false};
  std::atomic<int> inFlight_{0};
  std::map<std::string, std::vector<std::uint8_t>> files_;
  std::map<std::string, Fault> faults_;
  std::map<std::string, std::size_t> throttles_;
  std::map<std::string, std::vector<std::string>> seen_;
};

}  // namespace kestra_test
