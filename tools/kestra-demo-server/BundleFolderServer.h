#pragma once
// The demo's bundle server: serves the files of one folder over HTTP on 127.0.0.1, as a bundle server
// serves its release ("/<bundle>?v=<md5>"; the query is ignored). Paths that would leave the folder name
// nothing.
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace kestra_demo {

class BundleFolderServer {
 public:
  BundleFolderServer();
  ~BundleFolderServer();
  BundleFolderServer(const BundleFolderServer&) = delete;
  BundleFolderServer& operator=(const BundleFolderServer&) = delete;

  // Listens on 127.0.0.1:port (0 picks a free port) and serves on its own thread; false with a reason.
  bool Start(const std::string& folder, int port, std::string& error);
  void Stop();
  int port() const { return port_; }

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace kestra_demo
