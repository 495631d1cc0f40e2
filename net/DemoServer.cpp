/*
 * Runs a loopback TCP server whose accepts, reads, writes and timers complete on one thread inside
 * io_context::run. Each connection gets a Session that cuts incoming bytes into frames, handles
 * each by its id and queues the answers in outq. Pump sends that queue in order, with at most one
 * write or pause in progress, and its completions carry on with the next item. Pending handlers
 * hold shared references to their session, so it lives as long as it has work; Stop closes the
 * acceptor and sessions on that thread, then joins it.
 */
#include "net/DemoServer.h"

#include <algorithm>
#include <array>
#include <asio.hpp>
#include <deque>
#include <mutex>
#include <thread>

#include "net/FrameReassembler.h"
#include "net/MsgHandler.h"

namespace Kestra {

using asio::ip::tcp;
using Velk::FrameBytes;
using Velk::FrameReassembler;
using Velk::OldPrjAdapter::MsgReader;
using Velk::OldPrjAdapter::MsgWriter;

namespace {

constexpr size_t kReadBytes = 16 * 1024;
constexpr size_t kChunkBytes = 64 * 1024;  // output gathered per write while pushing
constexpr uint32_t kClientHeaderBytes = 2;

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
// The length counts the id, the zero word and the body, so a 3-byte body gives length 7 and 11
// bytes in all.
void AppendServerFrame(std::vector<uint8_t>& out, uint16_t id, const uint8_t* body, size_t n) {
  PutU32(out, static_cast<uint32_t>(n + 4));
  PutU16(out, id);
  PutU16(out, 0);
  out.insert(out.end(), body, body + n);
}

// One piece of output, in order: bytes (or a run of pushed messages made a chunk at a time), then an
// optional pause or close.
struct OutItem {
  std::vector<uint8_t> bytes;
  // While pushLeft is non-zero the item stays at the front of the queue and its bytes are
  // refilled; pushSeq runs on across the refills.
  uint32_t pushLeft = 0, pushSize = 0, pushSeq = 0;
  uint32_t delayMsAfter = 0;
  bool closeAfter = false;
};

}  // namespace

struct Session;

struct DemoServer::Impl : std::enable_shared_from_this<DemoServer::Impl> {
  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::thread thread;
  std::mutex sessionsMutex;
  std::vector<std::weak_ptr<Session>> sessions;
  std::atomic<int>* accepted = nullptr;
  uint32_t nextSessionId = 1;

  void Accept();
};

struct Session : std::enable_shared_from_this<Session> {
  // The timer takes its executor from sock, so sock must be declared before it.
  Session(tcp::socket s, uint32_t id) : sock(std::move(s)), timer(sock.get_executor()), sessionId(id) {}

  tcp::socket sock;
  asio::steady_timer timer;
  uint32_t sessionId;
  FrameReassembler in{kClientHeaderBytes};
  std::array<uint8_t, kReadBytes> rbuf{};
  std::deque<OutItem> outq;
  bool writing = false;
  bool closed = false;

  void Start() { Read(); }

  // Ends the pending operations, whose handlers then let go of the session; a second call does
  // nothing.
  void Close() {
    if (closed) return;
    closed = true;
    asio::error_code ignored;
    sock.shutdown(tcp::socket::shutdown_both, ignored);
    sock.close(ignored);
    timer.cancel();
  }

  void Read() {
    if (closed) return;
    sock.async_read_some(asio::buffer(rbuf), [self = shared_from_this()](const asio::error_code& ec, size_t n) {
      if (ec || n == 0) return self->Close();
      bool ok = self->in.Feed(self->rbuf.data(), n, [&](FrameBytes f) { self->Handle(std::move(f)); });
      if (!ok) return self->Close();
      self->Read();
    });
  }

  // Replies share the last item unless it carries a pause, a close or pushes, since the new bytes
  // must go out after those.
  std::vector<uint8_t>& Tail() {
    // The front item may be on the wire: never grow it.
    if (outq.empty() || (writing && outq.size() == 1) || outq.back().delayMsAfter || outq.back().closeAfter ||
        outq.back().pushLeft)
      outq.emplace_back();
    return outq.back().bytes;
  }
  void Reply(uint16_t id, const uint8_t* body, size_t n) { AppendServerFrame(Tail(), id, body, n); }
  void Reply(uint16_t id, const MsgWriter& w) { Reply(id, w.data().data(), w.data().size()); }

  void Handle(FrameBytes f) {
    MsgReader r(f.data(), f.size);
    uint16_t id = r.ReadUInt16();
    switch (id) {
      case DemoServer::kLogin: {
        std::string account = r.ReadString();
        MsgWriter w;
        w.WriteInt32(r.ok() && !account.empty() ? 0 : 1);
        w.WriteUInt32(sessionId);
        w.WriteString(r.ok() && !account.empty() ? "welcome " + account : "bad account");
        Reply(DemoServer::kLoginReply, w);
        for (int i = 0; i < DemoServer::kNoticeCount; ++i) {
          MsgWriter n;
          n.WriteUInt32(static_cast<uint32_t>(i));
          n.WriteString("notice " + std::to_string(i));
          Reply(DemoServer::kNotice, n);
        }
        break;
      }
      case DemoServer::kEcho:
        Reply(DemoServer::kEchoReply, r.data() + r.position(), r.remaining());
        break;
      case DemoServer::kPush: {
        uint32_t count = r.ReadUInt32();
        uint32_t size = r.ReadUInt32();
        if (!r.ok() || count == 0) break;
        OutItem& item = outq.emplace_back();
        item.pushLeft = count;
        // FillPush writes a 4-byte sequence number into each body, so a requested size of 0
        // becomes 4.
        item.pushSize = std::clamp<uint32_t>(size, 4, DemoServer::kMaxPushBodyBytes);
        break;
      }
      case DemoServer::kClose:
        // Queued rather than done at once, so that output ahead of it is written first.
        outq.emplace_back().closeAfter = true;
        break;
      case DemoServer::kSplit: {
        // A piece of 0 would keep the loop below from advancing. With piece 4, a 3-byte payload
        // makes an 11-byte frame sent as 4, 4 and 3 bytes, each followed by the pause.
        uint32_t piece = std::max<uint32_t>(1, r.ReadUInt32());
        uint32_t delay = r.ReadUInt32();
        if (!r.ok()) break;
        std::vector<uint8_t> frame;
        AppendServerFrame(frame, DemoServer::kSplitReply, r.data() + r.position(), r.remaining());
        for (size_t at = 0; at < frame.size(); at += piece) {
          OutItem& item = outq.emplace_back();
          item.bytes.assign(frame.begin() + at, frame.begin() + std::min(frame.size(), at + piece));
          // Zero means no pause to Pump and Tail, so at least 1 ms keeps the pieces apart.
          item.delayMsAfter = delay ? delay : 1;
        }
        break;
      }
      case DemoServer::kRaw: {
        std::vector<uint8_t>& out = Tail();
        out.insert(out.end(), r.data() + r.position(), r.data() + r.size());
        break;
      }
      default:
        break;
    }
    Pump();
  }

  // Adds whole frames until the chunk size is reached, so a chunk can run over by part of a frame:
  // 4-byte bodies make 12-byte frames, and 5462 of them fill 65544 bytes.
  static void FillPush(OutItem& item) {
    std::vector<uint8_t> body(item.pushSize, 0);
    while (item.pushLeft > 0 && item.bytes.size() < kChunkBytes) {
      uint32_t seq = item.pushSeq++;
      for (int i = 0; i < 4; ++i) body[i] = static_cast<uint8_t>(seq >> (8 * i));
      AppendServerFrame(item.bytes, DemoServer::kPushed, body.data(), body.size());
      --item.pushLeft;
    }
  }

  void Pump() {
    if (writing || closed || outq.empty()) return;
    OutItem& front = outq.front();
    if (front.bytes.empty()) FillPush(front);
    writing = true;
    // The buffer points into the front item, which must stay put until the write completes; adding
    // to the back of a deque leaves references to its elements valid.
    asio::async_write(sock, asio::buffer(front.bytes), [self = shared_from_this()](const asio::error_code& ec, size_t) {
      self->writing = false;
      if (ec) return self->Close();
      OutItem& done = self->outq.front();
      // Emptied so that the next Pump refills a push that still has messages left.
      done.bytes.clear();
      if (done.pushLeft > 0) return self->Pump();
      OutItem item = std::move(done);
      self->outq.pop_front();
      if (item.closeAfter) return self->Close();
      if (item.delayMsAfter == 0) return self->Pump();
      self->writing = true;  // holds further output until the pause is over
      self->timer.expires_after(std::chrono::milliseconds(item.delayMsAfter));
      self->timer.async_wait([self](const asio::error_code& tec) {
        self->writing = false;
        if (!tec) self->Pump();
      });
    });
  }
};

void DemoServer::Impl::Accept() {
  acceptor.async_accept([self = shared_from_this()](const asio::error_code& ec, tcp::socket s) {
    if (ec) return;  // closed by Stop
    asio::error_code ignored;
    s.set_option(tcp::no_delay(true), ignored);
    auto session = std::make_shared<Session>(std::move(s), self->nextSessionId++);
    {
      std::lock_guard lock(self->sessionsMutex);
      std::erase_if(self->sessions, [](const std::weak_ptr<Session>& w) { return w.expired(); });
      self->sessions.push_back(session);
    }
    self->accepted->fetch_add(1);
    session->Start();
    self->Accept();
  });
}

DemoServer::DemoServer() = default;
DemoServer::~DemoServer() { Stop(); }

// A call while running returns true and leaves the port as it is. On failure impl_ stays empty, so
// Start can be called again.
bool DemoServer::Start(uint16_t port, std::string* error) {
  if (impl_) return true;
  auto impl = std::make_shared<Impl>();
  impl->accepted = &accepted_;
  try {
    tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), port);
    impl->acceptor.open(ep.protocol());
    impl->acceptor.set_option(tcp::acceptor::reuse_address(true));
    impl->acceptor.bind(ep);
    impl->acceptor.listen();
    port_ = impl->acceptor.local_endpoint().port();
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  }
  // The first accept must be pending before the thread starts, as run() returns at once when it
  // has no work.
  impl->Accept();
  impl->thread = std::thread([raw = impl.get()] { raw->io.run(); });
  impl_ = std::move(impl);
  return true;
}

void DemoServer::Stop() {
  if (!impl_) return;
  // Emptied first, so a second Stop returns at once and Start can run again; the local reference
  // keeps io alive until the join.
  std::shared_ptr<Impl> impl = std::move(impl_);
  asio::post(impl->io, [raw = impl.get()] {
    asio::error_code ignored;
    raw->acceptor.close(ignored);
    std::lock_guard lock(raw->sessionsMutex);
    for (auto& w : raw->sessions)
      if (auto s = w.lock()) s->Close();
    raw->sessions.clear();
  });
  // Every handler ends once its socket is closed; run() then returns.
  impl->thread.join();
}

std::vector<uint8_t> DemoServer::ServerFrame(uint16_t id, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> out;
  AppendServerFrame(out, id, body.data(), body.size());
  return out;
}

std::vector<uint8_t> DemoServer::ClientFrame(uint16_t id, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> out;
  PutU32(out, static_cast<uint32_t>(body.size() + 2));
  PutU16(out, id);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace Kestra
