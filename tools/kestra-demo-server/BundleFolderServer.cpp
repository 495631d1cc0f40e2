/*
 * Serves one folder over HTTP from a background thread: Start checks the folder, binds the port
 * and only then starts the thread that Stop ends.
 */
#include "BundleFolderServer.h"

#include <httplib.h>

#include <filesystem>

#include "engine/web/HttpListen.h"

namespace kestra_demo {

BundleFolderServer::BundleFolderServer() : server_(std::make_unique<httplib::Server>()) {}

BundleFolderServer::~BundleFolderServer() { Stop(); }

bool BundleFolderServer::Start(const std::string& folder, int port, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    error = "no such folder: " + folder;
    return false;
  }
  // One request per connection, so that stopping never waits on an idle kept-alive one.
  server_->set_keep_alive_max_count(1);
  if (!server_->set_mount_point("/", folder)) {
    error = "cannot serve " + folder;
    return false;
  }
  // Either way a failed bind ends up as a value of 0 or less.
  port_ = port == 0 ? server_->bind_to_any_port("127.0.0.1") : (server_->bind_to_port("127.0.0.1", port) ? port : -1);
  if (port_ <= 0) {
    error = "cannot listen on 127.0.0.1:" + std::to_string(port);
    return false;
  }
  thread_ = engine::ListenInBackground(*server_);
  return true;
}

void BundleFolderServer::Stop() {
  // Without a running thread there is nothing to stop, so the destructor may follow an explicit
  // Stop.
  if (!thread_.joinable()) return;
  server_->stop();
  thread_.join();
}

}  // namespace kestra_demo
