#pragma once
// One TCP connection of the network manager. Socket work runs on the manager's I/O thread; the main thread
// reaches the client only through the received-message queue and the send queue (both under mLock) and the
// manager's event list. Every socket call is made on the I/O thread.
#include <array>
#include <asio.hpp>
#include <atomic>
#include <cstdint>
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
  // Asked for by the game: closes, drops the messages not yet dispatched, then queues one disconnect event
  // (only the first event of a client is queued, whichever path raises it).
  void Disconnected();
  // The peer closed or the connection failed: closes, keeps the messages already received for dispatch and
  // queues the disconnect event once the last of them has been taken.
  void Ended();
  void Close();

  // I/O thread: reassembles n bytes read from the socket and queues the frames they complete (false once
  // the stream is malformed). Public so that the benchmark times the path the socket takes.
  bool OnReceive(const uint8_t* bytes, size_t n);
  // Main thread: moves up to max of the oldest received messages to the end of out.
  size_t TakeMessages(std::vector<OldPrjAdapter::MsgReader>& out, size_t max);
  size_t QueuedCount();
  bool closed() const { return closed_.load(); }
  // The game disconnected it (or the manager closed it): the messages taken for this frame are not handed out.
  bool dropped() const { return dropped_.load(); }

  uint32_t net_id() const { return net_id_; }
  bool connected() const { return connected_.load(); }

 private:
  void FailConnect(const std::string& why);
  void TryConnect(size_t at);
  void OnConnect(const asio::error_code& ec, size_t at);
  void BeginRead();
  void OnRead(const asio::error_code& ec, size_t n);
  void StartWrite();
  void OnWrite(const asio::error_code& ec);
  void PushEventLocked(bool connectEvent, bool suc);
  void CloseLocked(bool dropQueue);
  size_t QueuedLocked() const { return mRecvDatas.size() - recvHead_; }
  void PushDisconnectLocked();

  asio::io_context& io_;
  const uint32_t net_id_;
  asio::ip::tcp::socket client;  // I/O thread only, once connecting began
  asio::ip::tcp::resolver resolver_;                 // I/O thread only
  std::vector<asio::ip::tcp::endpoint> addrs_;       // I/O thread only: the host's addresses, tried in order
  int timeoutMs_ = 0;                                // I/O thread only

  std::mutex mLock;                                 // guards what follows
  NetworkManager* m_NetMgr = nullptr;               // null once closed
  // Complete messages, oldest first, from recvHead_ on. A vector that the dispatch swaps with its own
  // batch keeps its storage from frame to frame, where a deque would allocate and free as it goes.
  std::vector<OldPrjAdapter::MsgReader> mRecvDatas;
  size_t recvHead_ = 0;
  std::vector<std::vector<uint8_t>> sendQueue_;     // frames not yet handed to the socket
  bool writing_ = false;                            // a write is in flight (or posted)
  bool disconnectQueued_ = false;                   // the one disconnect event went out
  std::atomic<bool> closed_{false};   // set under mLock
  std::atomic<bool> dropped_{false};  // set under mLock
  std::atomic<bool> connected_{false};

  // I/O thread only.
  FrameReassembler memStream{kServerHeaderBytes};
  std::array<uint8_t, MAX_READ> byteBuffer{};
  std::vector<FrameBytes> received_;  // frames of one read, queued together
  std::vector<std::vector<uint8_t>> inflight_;
  std::vector<asio::const_buffer> inflightBuffers_;
};

}  // namespace Velk
