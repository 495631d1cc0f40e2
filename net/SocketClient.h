#pragma once
// One TCP connection of the network manager. Socket work runs on the manager's I/O thread; the main thread
// reaches the client only through the received-message queue and the send queue (both under mLock) and the
// manager's event list. Every socket call is made on the I/O thread.
#include <array>
#include <asio.hpp>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "net/FrameReassembler.h"
#include "net/MsgHandler.h"

namespace Velk {

class NetworkManager;

class SocketClient : public std::enable_shared_from_this<SocketClient> {
 public:
  static constexpr size_t MAX_READ = 8192;
  // Server frames carry a message id and an unused word after the length.
  static constexpr uint32_t kServerHeaderBytes = 4;

  SocketClient(asio::io_context& io, uint32_t netId);
  ~SocketClient();

  void OnRegister(NetworkManager* mgr, uint32_t maxFrameBytes);
  // Starts connecting and returns net_id; a failure is reported through the connect and disconnect events.
  uint32_t ConnectServer(const std::string& host, int port, int timeout);
  bool WriteMessage(int msgId, std::span<const uint8_t> data, int dataLength);
  // Closes, then queues one disconnect event (only the first call, from any thread, queues one).
  void Disconnected();
  void Close();

  // Main thread: moves up to max of the oldest received messages to the end of out.
  size_t TakeMessages(std::vector<OldPrjAdapter::MsgReader>& out, size_t max);
  size_t QueuedCount();
  bool closed() const { return closed_.load(); }

  uint32_t net_id() const { return net_id_; }
  bool connected() const { return connected_.load(); }

 private:
  void OnConnect(const asio::error_code& ec);
  void BeginRead();
  void OnRead(const asio::error_code& ec, size_t n);
  bool OnReceive(const uint8_t* bytes, size_t n);
  void StartWrite();
  void OnWrite(const asio::error_code& ec);
  void PushEventLocked(bool connectEvent, bool suc);

  asio::io_context& io_;
  const uint32_t net_id_;
  asio::ip::tcp::socket client;  // I/O thread only, once connecting began

  std::mutex mLock;                                 // guards what follows
  NetworkManager* m_NetMgr = nullptr;               // null once closed
  std::deque<OldPrjAdapter::MsgReader> mRecvDatas;  // complete messages, oldest first
  std::vector<std::vector<uint8_t>> sendQueue_;     // frames not yet handed to the socket
  bool writing_ = false;                            // a write is in flight (or posted)
  std::atomic<bool> closed_{false};  // set under mLock
  std::atomic<bool> connected_{false};

  // I/O thread only.
  FrameReassembler memStream{kServerHeaderBytes};
  std::array<uint8_t, MAX_READ> byteBuffer{};
  std::vector<FrameBytes> received_;  // frames of one read, queued together
  std::vector<std::vector<uint8_t>> inflight_;
  std::vector<asio::const_buffer> inflightBuffers_;
};

}  // namespace Velk
