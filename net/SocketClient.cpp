#include "net/SocketClient.h"

#include <sys/socket.h>
#include <sys/time.h>

#include "engine/core/Debug.h"
#include "net/NetworkManager.h"

namespace Velk {

using asio::ip::tcp;

SocketClient::SocketClient(asio::io_context& io, uint32_t netId) : io_(io), net_id_(netId), client(io) {}

SocketClient::~SocketClient() = default;

void SocketClient::OnRegister(NetworkManager* mgr, uint32_t maxFrameBytes) {
  std::lock_guard lock(mLock);
  m_NetMgr = mgr;
  memStream = FrameReassembler(kServerHeaderBytes, maxFrameBytes);
}

uint32_t SocketClient::ConnectServer(const std::string& host, int port, int timeout) {
  try {
    if (port < 0 || port > 65535) throw std::invalid_argument("bad port " + std::to_string(port));
    tcp::resolver resolver(io_);
    tcp::resolver::results_type addrs = resolver.resolve(host, std::to_string(port));
    if (addrs.empty()) throw std::runtime_error("no address for " + host);
    tcp::endpoint ep = addrs.begin()->endpoint();
    client.open(ep.protocol());
    client.set_option(tcp::no_delay(true));
    if (timeout > 0) {
      timeval tv{timeout / 1000, (timeout % 1000) * 1000};
      setsockopt(client.native_handle(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
      setsockopt(client.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    asio::post(io_, [self = shared_from_this(), ep] {
      self->client.async_connect(ep, [self](const asio::error_code& ec) { self->OnConnect(ec); });
    });
  } catch (const std::exception& e) {
    engine::Debug::LogError(e.what());
    {
      std::lock_guard lock(mLock);
      PushEventLocked(true, false);
    }
    Disconnected();
  }
  return net_id_;
}

void SocketClient::PushEventLocked(bool connectEvent, bool suc) {
  if (!m_NetMgr) return;
  ConnectEvent e;
  e.eve = connectEvent ? ConnectEvent::Connect : ConnectEvent::Disconnect;
  e.suc = suc;
  e.conHandle = net_id_;
  e.netId = net_id_;
  m_NetMgr->AddEvent(e);
}

void SocketClient::OnConnect(const asio::error_code& ec) {
  {
    std::lock_guard lock(mLock);
    if (closed_) return;  // disconnected while connecting: already reported
    if (!ec) {
      connected_ = true;
      PushEventLocked(true, true);
    }
  }
  if (ec) {
    engine::Debug::LogError("OnConnect--->>>" + ec.message());
    {
      std::lock_guard lock(mLock);
      PushEventLocked(true, false);
    }
    Disconnected();
    return;
  }
  BeginRead();
}

void SocketClient::BeginRead() {
  client.async_read_some(asio::buffer(byteBuffer), [self = shared_from_this()](const asio::error_code& ec, size_t n) {
    self->OnRead(ec, n);
  });
}

void SocketClient::OnRead(const asio::error_code& ec, size_t n) {
  if (ec || n < 1) return Disconnected();
  if (!OnReceive(byteBuffer.data(), n)) return Disconnected();
  {
    std::lock_guard lock(mLock);
    if (closed_) return;
  }
  BeginRead();
}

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

bool SocketClient::WriteMessage(int msgId, std::span<const uint8_t> data, int dataLength) {
  if (dataLength < 0 || static_cast<size_t>(dataLength) > data.size()) {
    engine::Debug::LogError("WriteMessage--->>>dataLength " + std::to_string(dataLength) + " is outside the " +
                            std::to_string(data.size()) + " bytes of data");
    Disconnected();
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
    Disconnected();
    return;
  }
  {
    std::lock_guard lock(mLock);
    if (closed_) return;
    if (sendQueue_.empty()) {
      writing_ = false;
      return;
    }
  }
  StartWrite();
}

void SocketClient::Disconnected() {
  std::lock_guard lock(mLock);
  if (closed_) return;
  NetworkManager* mgr = m_NetMgr;
  closed_ = true;
  connected_ = false;
  mRecvDatas.clear();  // undispatched messages are dropped
  sendQueue_.clear();
  // The manager outlives every event queued while it is known: it forgets its clients under their locks.
  if (mgr) {
    ConnectEvent e{ConnectEvent::Disconnect, false, net_id_, net_id_};
    mgr->AddEvent(e);
  }
  m_NetMgr = nullptr;
  asio::post(io_, [self = shared_from_this()] {
    asio::error_code ignored;
    self->client.close(ignored);
  });
}

void SocketClient::Close() {
  std::lock_guard lock(mLock);
  m_NetMgr = nullptr;
  if (closed_) return;
  closed_ = true;
  connected_ = false;
  mRecvDatas.clear();
  sendQueue_.clear();
  asio::post(io_, [self = shared_from_this()] {
    asio::error_code ignored;
    self->client.close(ignored);
  });
}

size_t SocketClient::TakeMessages(std::vector<OldPrjAdapter::MsgReader>& out, size_t max) {
  std::lock_guard lock(mLock);
  size_t n = std::min(max, mRecvDatas.size());
  for (size_t i = 0; i < n; ++i) {
    out.push_back(std::move(mRecvDatas.front()));
    mRecvDatas.pop_front();
  }
  return n;
}



size_t SocketClient::QueuedCount() {
  std::lock_guard lock(mLock);
  return mRecvDatas.size();
}

}  // namespace Velk
