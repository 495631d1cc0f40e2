#pragma once
// A small game server for development and tests: speaks the server side of the game's frame format on
// 127.0.0.1, answers a login, echoes, pushes messages, and on request closes the connection, sends a frame
// in pieces or sends raw bytes. Its messages are described in docs/net-protocol.md.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kestra {

class DemoServer {
 public:
  enum MsgId : uint16_t {
    // client to server
    kLogin = 1,   // string account
    kEcho = 2,    // any body
    kPush = 3,    // uint32 count, uint32 body size
    kClose = 4,   // (empty)
    kSplit = 5,   // uint32 piece size, uint32 delay ms, payload
    kRaw = 6,     // bytes written to the socket as they are
    // server to client
    kLoginReply = 101,  // int32 code, uint32 session id, string text
    kNotice = 102,      // uint32 index, string text
    kEchoReply = 103,   // the echoed body
    kPushed = 104,      // uint32 sequence number, zero bytes up to the body size
    kSplitReply = 105,  // the payload
  };
  static constexpr int kNoticeCount = 3;
  static constexpr uint32_t kMaxPushBodyBytes = 64 * 1024;

  DemoServer();
  ~DemoServer();
  DemoServer(const DemoServer&) = delete;
  DemoServer& operator=(const DemoServer&) = delete;

  // Listens on 127.0.0.1:port (0 picks a free port) and serves on its own thread.
  bool Start(uint16_t port, std::string* error = nullptr);
  void Stop();
  uint16_t port() const { return port_; }
  // Connections accepted so far.
  int accepted() const { return accepted_.load(); }

  // A server-to-client frame: int32 length (bytes after it), uint16 id, uint16 0, body.
  static std::vector<uint8_t> ServerFrame(uint16_t id, const std::vector<uint8_t>& body);
  // A client-to-server frame: int32 length (body + 2), int16 id, body.
  static std::vector<uint8_t> ClientFrame(uint16_t id, const std::vector<uint8_t>& body);

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
  uint16_t port_ = 0;
  std::atomic<int> accepted_{0};
};

}  // namespace Kestra
