/*
 * Runs one connection as a chain of callbacks on the I/O thread: resolve the name, try its
 * addresses in turn, then loop between BeginRead and OnRead, while WriteMessage starts a separate
 * StartWrite and OnWrite loop on demand. Each posted or asynchronous step captures
 * shared_from_this, so the client lives until its last handler has run. Methods ending in Locked
 * expect mLock to be held. OnRegister has to come before ConnectServer, as events are discarded
 * while there is no manager.
 */
#include "net/SocketClient.h"

#include <sys/socket.h>
#include <sys/time.h>

#include "engine/core/Debug.h"
#include "net/NetworkManager.h"

namespace Velk {

using asio::ip::tcp;

SocketClient::SocketClient(asio::io_context& io, uint32_t netId)
    : io_(io), net_id_(netId), client(io), resolver_(io) {}

SocketClient::~SocketClient() = default;

// Replaces the reassembler along with its size limit. OnReceive uses memStream without the lock,
// so this must not run once reading has begun.
void SocketClient::OnRegister(NetworkManager* mgr, uint32_t maxFrameBytes) {
  std::lock_guard lock(mLock);
  m_NetMgr = mgr;
  memStream = FrameReassembler(kServerHeaderBytes, maxFrameBytes);
}

uint32_t SocketClient::ConnectServer(const std::string& host, int port, int timeout) {
  if (port < 0 || port > 65535) {
    FailConnect("bad port " + std::to_string(port));
    return net_id_;
  }
  // Names are resolved on the I/O thread: a slow resolver never holds the game's frame.
  asio::post(io_, [self = shared_from_this(), host, port, timeout] {
    {
      std::lock_guard lock(self->mLock);
      if (self->closed_) return;  // disconnected before the resolve began
    }
    self->resolver_.async_resolve(
        host, std::to_string(port),
        [self, host, timeout](const asio::error_code& ec, const tcp::resolver::results_type& found) {
          // A resolve cancelled by CloseLocked also lands here with an error; FailConnect then
          // sees closed_ and reports nothing.
          if (ec || found.empty()) {
            return self->FailConnect("ConnectServer--->>>" + host + ": " +
                                     (ec ? ec.message() : std::string("no address")));
          }
          self->addrs_.clear();
          for (const auto& entry : found) self->addrs_.push_back(entry.endpoint());
          self->timeoutMs_ = timeout;
          self->TryConnect(0);
        });
  });
  return net_id_;
}

// Scripts get a failed connect event followed by a disconnect event. The connect event must be
// pushed first, because PushDisconnectLocked clears m_NetMgr.
void SocketClient::FailConnect(const std::string& why) {
  std::lock_guard lock(mLock);
  if (closed_) return;  // disconnected while connecting: already reported
  engine::Debug::LogError(why);
  PushEventLocked(true, false);
  CloseLocked(false);
  PushDisconnectLocked();
}

void SocketClient::TryConnect(size_t at) {
  {
    std::lock_guard lock(mLock);
    if (closed_) return;
  }
  const tcp::endpoint ep = addrs_[at];
  asio::error_code ec;
  // The socket may still be open from a failed attempt, perhaps for IPv6 when the next address is
  // IPv4, so it is closed and reopened for this endpoint's protocol.
  client.close(ec);
  client.open(ep.protocol(), ec);
  // An address family that can't be opened counts as a failed attempt, so OnConnect moves on to
  // the next address.
  if (ec) return OnConnect(ec, at);
  client.set_option(tcp::no_delay(true), ec);
  if (timeoutMs_ > 0) {
    // Milliseconds are split into seconds and microseconds: 2500 gives 2 s and 500,000 us. Zero or
    // less leaves the system's settings alone.
    timeval tv{timeoutMs_ / 1000, (timeoutMs_ % 1000) * 1000};
    setsockopt(client.native_handle(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    setsockopt(client.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
  client.async_connect(ep, [self = shared_from_this(), at](const asio::error_code& e) { self->OnConnect(e, at); });
}

// AddEvent takes the manager's m_lockObject while mLock is held. Calling into a client with
// m_lockObject held would reverse that order and could deadlock.
void SocketClient::PushEventLocked(bool connectEvent, bool suc) {
  if (!m_NetMgr) return;
  ConnectEvent e;
  e.eve = connectEvent ? ConnectEvent::Connect : ConnectEvent::Disconnect;
  e.suc = suc;
  e.conHandle = net_id_;
  e.netId = net_id_;
  m_NetMgr->AddEvent(e);
}

void SocketClient::OnConnect(const asio::error_code& ec, size_t at) {
  {
    std::lock_guard lock(mLock);
    if (closed_) return;  // disconnected while connecting: already reported
    if (!ec) {
      // The flag and the event change under one lock, so a disconnect from the main thread comes
      // either wholly before them or after, and its event can't overtake the successful connect.
      connected_ = true;
      PushEventLocked(true, true);
    }
  }
  if (ec) {
    // A name may give several addresses (IPv6 and IPv4 for "localhost", say): the next one is tried.
    if (at + 1 < addrs_.size()) return TryConnect(at + 1);
    return FailConnect("OnConnect--->>>" + ec.message());
  }
  BeginRead();
}

void SocketClient::BeginRead() {
  client.async_read_some(asio::buffer(byteBuffer), [self = shared_from_this()](const asio::error_code& ec, size_t n) {
    self->OnRead(ec, n);
  });
}

void SocketClient::OnRead(const asio::error_code& ec, size_t n) {
  if (ec || n < 1) return Ended();
  // Frames completed before the malformed one are already queued, and Ended leaves them there for
  // dispatch.
  if (!OnReceive(byteBuffer.data(), n)) return Ended();
  {
    std::lock_guard lock(mLock);
    if (closed_) return;
  }
  BeginRead();
}

// Frames are gathered in received_ without the lock and queued in one go, so the main thread waits
// little. Those of one read share a timestamp; if the client was closed meanwhile they are
// discarded.
bool SocketClient::OnReceive(const uint8_t* bytes, size_t n) {
  received_.clear();
  bool ok = memStream.Feed(bytes, n, [this](FrameBytes f) { received_.push_back(std::move(f)); });
  if (!ok) engine::Debug::LogError("OnReceive--->>>" + memStream.error() + ", net_id=" + std::to_string(net_id_));
  if (!received_.empty()) {
    auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(mLock);
    if (!closed_) {
      for (FrameBytes& f : received_) {
        mRecvDatas.emplace_back(std::move(f));
        mRecvDatas.back().receivedAt = now;
      }
    }
  }
  received_.clear();
  return ok;
}

// The frame is a 4-byte length, a 2-byte id and the payload, both numbers little-endian; the
// length counts the id and payload but not itself. Three bytes under id 258 become 05 00 00 00 02
// 01 and then the payload. Frames are refused, not held, until the connection is up.
bool SocketClient::WriteMessage(int msgId, std::span<const uint8_t> data, int dataLength) {
  if (dataLength < 0 || static_cast<size_t>(dataLength) > data.size()) {
    engine::Debug::LogError("WriteMessage--->>>dataLength " + std::to_string(dataLength) + " is outside the " +
                            std::to_string(data.size()) + " bytes of data");
    Ended();
    return false;
  }
  auto n = static_cast<size_t>(dataLength);
  std::vector<uint8_t> frame(6 + n);
  uint32_t len = static_cast<uint32_t>(n + 2);
  for (int i = 0; i < 4; ++i) frame[i] = static_cast<uint8_t>(len >> (8 * i));
  auto id = static_cast<uint16_t>(msgId);
  frame[4] = static_cast<uint8_t>(id);
  frame[5] = static_cast<uint8_t>(id >> 8);
  if (n) std::memcpy(frame.data() + 6, data.data(), n);

  std::lock_guard lock(mLock);
  if (closed_ || !connected_) {
    engine::Debug::LogError("client.connected----->>false");
    return false;
  }
  sendQueue_.push_back(std::move(frame));
  // Only one write chain runs at a time, since overlapping async_write calls could mix their
  // bytes. A frame added while writing_ is set is picked up by OnWrite.
  if (!writing_) {
    writing_ = true;
    asio::post(io_, [self = shared_from_this()] { self->StartWrite(); });
  }
  return true;
}

void SocketClient::StartWrite() {
  {
    std::lock_guard lock(mLock);
    if (closed_) return;
    inflight_.clear();
    // Takes all waiting frames for a single write. The buffers point into inflight_, so it must
    // stay unchanged until OnWrite runs.
    inflight_.swap(sendQueue_);
  }
  inflightBuffers_.clear();
  for (auto& f : inflight_) inflightBuffers_.push_back(asio::buffer(f));
  asio::async_write(client, inflightBuffers_,
                    [self = shared_from_this()](const asio::error_code& ec, size_t) { self->OnWrite(ec); });
}

void SocketClient::OnWrite(const asio::error_code& ec) {
  if (ec) {
    bool wasClosed;
    {
      std::lock_guard lock(mLock);
      wasClosed = closed_;
    }
    if (!wasClosed) engine::Debug::LogError("OnWrite--->>>" + ec.message());
    Ended();
    return;
  }
  {
    std::lock_guard lock(mLock);
    if (closed_) return;
    // The empty check and the reset share one lock: a concurrent WriteMessage either adds its
    // frame before the check or finds writing_ false and posts a new StartWrite.
    if (sendQueue_.empty()) {
      writing_ = false;
      return;
    }
  }
  StartWrite();
}

void SocketClient::PushDisconnectLocked() {
  if (disconnectQueued_) return;
  disconnectQueued_ = true;
  // The manager outlives every event queued while it is known: it forgets its clients under their locks.
  if (m_NetMgr) {
    ConnectEvent e{ConnectEvent::Disconnect, false, net_id_, net_id_};
    m_NetMgr->AddEvent(e);
  }
  m_NetMgr = nullptr;
}

void SocketClient::CloseLocked(bool dropQueue) {
  // Done even when already closed, so a disconnect after Ended still discards the messages left
  // waiting.
  if (dropQueue) {
    dropped_ = true;
    mRecvDatas.clear();
    recvHead_ = 0;
  }
  if (closed_) return;
  closed_ = true;
  connected_ = false;
  // Frames not yet given to the socket are never sent. inflight_ is left alone because a running
  // write may still read it.
  sendQueue_.clear();
  asio::post(io_, [self = shared_from_this()] {
    asio::error_code ignored;
    self->resolver_.cancel();
    self->client.close(ignored);
  });
}

void SocketClient::Disconnected() {
  std::lock_guard lock(mLock);
  CloseLocked(true);  // undispatched messages are dropped, also those of a connection that ended already
  PushDisconnectLocked();
}

// With messages waiting, the event is left to TakeMessages: five messages at a budget of two leave
// in takes of 2, 2 and 1, and the third queues the disconnect.
void SocketClient::Ended() {
  std::lock_guard lock(mLock);
  if (closed_) return;
  CloseLocked(false);
  if (QueuedLocked() == 0) PushDisconnectLocked();
}

void SocketClient::Close() {
  std::lock_guard lock(mLock);
  // Cleared first, so closing from the manager's shutdown raises no event.
  m_NetMgr = nullptr;
  CloseLocked(true);
}

size_t SocketClient::TakeMessages(std::vector<OldPrjAdapter::MsgReader>& out, size_t max) {
  std::lock_guard lock(mLock);
  const size_t n = std::min(max, QueuedLocked());
  // n can equal the full size only when recvHead_ is 0, so the swap never brings back messages
  // already taken.
  if (n == mRecvDatas.size() && out.empty()) {
    out.swap(mRecvDatas);  // the whole queue: no message is moved, and the lock is held the shortest
  } else {
    auto first = mRecvDatas.begin() + static_cast<std::ptrdiff_t>(recvHead_);
    auto last = first + static_cast<std::ptrdiff_t>(n);
    out.insert(out.end(), std::make_move_iterator(first), std::make_move_iterator(last));
    // Taken entries stay in front until they pass half the vector. With 10 messages and a budget
    // of 4, the head goes to 4 and nothing moves; at 8 the front is erased and 2 remain.
    recvHead_ += n;
    if (recvHead_ == mRecvDatas.size()) {
      mRecvDatas.clear();
      recvHead_ = 0;
    } else if (recvHead_ > mRecvDatas.size() / 2) {  // a backlog held by the budget: drop the taken front
      mRecvDatas.erase(mRecvDatas.begin(), mRecvDatas.begin() + static_cast<std::ptrdiff_t>(recvHead_));
      recvHead_ = 0;
    }
  }
  // Ended by the peer or an error: its disconnect follows the last message, in this frame's events.
  if (closed_ && QueuedLocked() == 0) PushDisconnectLocked();
  return n;
}

size_t SocketClient::QueuedCount() {
  std::lock_guard lock(mLock);
  return QueuedLocked();
}

}  // namespace Velk
