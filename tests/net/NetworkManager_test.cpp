/*
 * Runs NetworkManager against a demo server on the loopback interface and checks what its handlers
 * are told, in what order and how often. The fixture's handlers record connects, disconnects and
 * messages while the tests step engine frames, since events are handed out only during a frame.
 * Messages pile up in a queue between frames, which lets a test fill the queue first and then
 * count what one frame dispatches. The cases cover dispatch budgets, peers that close, refused and
 * unfinished connects, bad lengths, and handlers that call back into the manager.
 */
#include "net/NetworkManager.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "engine/core/GameObject.h"
#include "net/DemoServer.h"
#include "net/MsgHandler.h"
#include "support/EngineFixture.h"
#include "support/LoopbackPort.h"

using Kestra::DemoServer;
using Velk::NetworkManager;
using Velk::NetworkManagerDic;
using Velk::OldPrjAdapter::MsgHandler;
using Velk::OldPrjAdapter::MsgReader;
using Velk::OldPrjAdapter::MsgWriter;

namespace {

using Bytes = std::vector<uint8_t>;

// A message as the receive handler saw it, with its own copy of the body so that it can be read
// after later messages have been dispatched.
struct Received {
  int msgId;
  uint32_t netId;
  Bytes body;
  // Starts a new reader at the first byte on every call, so one body can be read several times.
  MsgReader Reader() const { return MsgReader(body.data(), body.size()); }
};

struct Connected {
  int suc;
  uint32_t handle;
  uint32_t netId;
};

// A listening socket whose accept queue is full: a further connect stays in progress.
class FullBacklog {
 public:
  // Listens with a backlog of 0 and never accepts. On Linux such a queue still holds one finished
  // connection, which the filler takes up, so the next connect gets no answer.
  FullBacklog() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in the address is 0, so the system picks a free one; getsockname below finds out
    // which.
    bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listener_, 0);
    socklen_t len = sizeof a;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    filler_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    connect(filler_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // The filler's connect does not block, so poll waits up to two seconds for it to finish. Tests
    // check filled() before they rely on the full queue.
    pollfd p{filler_, POLLOUT, 0};
    filled_ = poll(&p, 1, 2000) == 1;
  }
  ~FullBacklog() {
    close(filler_);
    close(listener_);
  }
  int port() const { return port_; }
  bool filled() const { return filled_; }

 private:
  int listener_ = -1, filler_ = -1, port_ = 0;
  bool filled_ = false;
};


// Builds a message body inside an expression, so that it can be passed straight to Send.
MsgWriter Fields(std::function<void(MsgWriter&)> f) {
  MsgWriter w;
  f(w);
  return w;
}

}  // namespace

// Holds a running demo server, one manager with recording handlers, and the records the tests
// compare. onConnect_ and onRecv_ let a test act from inside a handler.
class NetworkManagerThreads : public kestra_test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Many tests provoke errors on purpose; they are kept off the console, while log_ still
    // records them for the checks.
    engine::Debug::SetConsoleOutput(false);
    std::string error;
    ASSERT_TRUE(server_.Start(0, &error)) << error;
    // An empty table sets no budget, so the whole queue goes out in one frame.
    mgr_ = MakeManager({});
  }
  void TearDown() override {
    EngineTest::TearDown();
    server_.Stop();
    engine::Debug::SetConsoleOutput(true);
  }

  // Creates a manager with the given budget table and the recording handlers. Tests that need
  // another table destroy the current manager and call this again.
  NetworkManager* MakeManager(NetworkManagerDic cfg) {
    engine::GameObject* go = engine::GameObject::Create("NetworkManager");
    // While the object is inactive the added component does not wake, which leaves time to set its
    // table.
    go->SetActive(false);
    auto* m = go->AddComponent<NetworkManager>();
    m->m_recvCfgList = std::move(cfg);  // as a scene sets it, before the component wakes
    go->SetActive(true);
    m->setConnectHandler([this](int suc, uint32_t h, uint32_t id) {
      connects_.push_back({suc, h, id});
      // The hook runs after the event is recorded, so a hook that looks at connects_ finds the
      // current event in it.
      if (onConnect_) onConnect_(suc, id);
    });
    m->setDisconnectHandler([this](uint32_t id) { disconnects_.push_back(id); });
    m->setRecvHandler([this](int msgId, uint32_t id) {
      MsgReader& r = MsgHandler::RecvMsg();
      // Copies from the reader's position on, so what was already read is left out of the body.
      // The copy is needed because the next message replaces the shared one.
      received_.push_back({msgId, id, Bytes(r.data() + r.position(), r.data() + r.size())});
      ++dispatchedThisFrame_;
      if (onRecv_) onRecv_(msgId, id);
    });
    return m;
  }

  // Steps frames until pred holds (at most about five seconds).
  bool FramesUntil(const std::function<bool()>& pred) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
      // At least one frame runs before pred is first asked, even if it holds already.
      Frames(1);
      if (pred()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return pred();
  }
  // Waits without stepping frames, so that nothing is dispatched meanwhile.
  bool WaitQueued(uint32_t id, size_t n) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (mgr_->QueuedCount(id) < n && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The loop ends at n or more, but only exactly n counts as success, so surplus messages fail
    // the test.
    return mgr_->QueuedCount(id) == n;
  }

  uint32_t ConnectOk() {
    // Compares with the earlier count instead of clearing the list, so a test can open a second
    // connection and keep the first record.
    size_t before = connects_.size();
    uint32_t id = mgr_->connectAsyn("127.0.0.1", server_.port(), 3000);
    EXPECT_TRUE(FramesUntil([&] { return connects_.size() > before; }));
    // back() needs an entry; after a timeout with none, the failure is already noted and the id is
    // still returned.
    if (connects_.size() > before) {
      EXPECT_EQ(connects_.back().suc, 1);
      EXPECT_EQ(connects_.back().handle, id);
      EXPECT_EQ(connects_.back().netId, id);
    }
    return id;
  }
  bool Send(uint32_t id, int msgId, const MsgWriter& w) { return mgr_->send(id, msgId, w.data(), w.size()); }
  std::vector<Received> Of(int msgId) const {
    std::vector<Received> out;
    for (auto& r : received_)
      if (r.msgId == msgId) out.push_back(r);
    return out;
  }

  DemoServer server_;
  NetworkManager* mgr_ = nullptr;
  std::vector<Connected> connects_;
  std::vector<uint32_t> disconnects_;
  std::vector<Received> received_;
  // Only counts up in the receive handler; a test sets it to 0 before the frame it wants to
  // measure.
  int dispatchedThisFrame_ = 0;
  std::function<void(int, uint32_t)> onConnect_;
  std::function<void(int, uint32_t)> onRecv_;
};

TEST_F(NetworkManagerThreads, LoginEchoAndNoticesOverTwoConnections) {
  uint32_t a = ConnectOk();
  uint32_t b = ConnectOk();
  ASSERT_NE(a, b);
  EXPECT_EQ(mgr_->ConnectionCount(), 2u);

  ASSERT_TRUE(Send(a, DemoServer::kLogin, Fields([](MsgWriter& w) { w.WriteString("alice"); })));
  ASSERT_TRUE(Send(b, DemoServer::kLogin, Fields([](MsgWriter& w) { w.WriteString("bob"); })));
  // Both connections are waited for together: each gets kNoticeCount notices after its login.
  ASSERT_TRUE(FramesUntil([&] { return Of(DemoServer::kNotice).size() == 2 * DemoServer::kNoticeCount; }));
  auto replies = Of(DemoServer::kLoginReply);
  ASSERT_EQ(replies.size(), 2u);
  for (auto& r : replies) {
    MsgReader rd = r.Reader();
    EXPECT_EQ(rd.ReadInt32(), 0);
    // The value is not compared, but it must be read to reach the string behind it.
    rd.ReadUInt32();
    EXPECT_EQ(rd.ReadString(), r.netId == a ? "welcome alice" : "welcome bob");
    EXPECT_TRUE(rd.ok());
  }
  // Each connection's notices come after its reply, in order.
  for (uint32_t id : {a, b}) {
    // Notices give their number and any other message gives -1, so -1, 0, 1, 2 means the login
    // reply came first and the notices followed in order.
    std::vector<int> seq;
    for (auto& r : received_)
      if (r.netId == id) seq.push_back(r.msgId == DemoServer::kNotice ? static_cast<int>(r.Reader().ReadUInt32()) : -1);
    EXPECT_EQ(seq, (std::vector<int>{-1, 0, 1, 2}));
  }

  // Echo: every field comes back; a dataLength shorter than the data sends only that much.
  MsgWriter w = Fields([](MsgWriter& w) {
    w.WriteInt64(-42);
    w.WriteDouble(0.25);
    w.WriteString("héllo");
    w.WriteBool(true);
  });
  received_.clear();
  ASSERT_TRUE(Send(a, DemoServer::kEcho, w));
  // The first 8 bytes are just the 64-bit integer, so b's echo must hold that field and nothing of
  // the double after it.
  ASSERT_TRUE(mgr_->send(b, DemoServer::kEcho, w.data(), 8));
  ASSERT_TRUE(FramesUntil([&] { return Of(DemoServer::kEchoReply).size() == 2; }));
  for (auto& r : Of(DemoServer::kEchoReply)) {
    if (r.netId == a) {
      EXPECT_EQ(r.body, w.data());
      // Puts the body in the shared message so that MsgHandler's own read functions, the ones
      // scripts use, are checked as well.
      MsgHandler::SetRecvMsg(r.Reader());
      EXPECT_EQ(MsgHandler::ReadInt64(), -42);
      EXPECT_EQ(MsgHandler::ReadDouble(), 0.25);
      EXPECT_EQ(MsgHandler::ReadString(), "héllo");
      EXPECT_TRUE(MsgHandler::ReadBool());
      EXPECT_TRUE(MsgHandler::ReadResult());
    } else {
      EXPECT_EQ(r.body, Bytes(w.data().begin(), w.data().begin() + 8));
    }
  }
  EXPECT_TRUE(disconnects_.empty());
}

TEST_F(NetworkManagerThreads, FrameSentInPiecesArrivesOnceWhole) {
  uint32_t id = ConnectOk();
  Bytes payload(3000);
  // The values wrap at 256 (i = 37 gives 259, stored as 3), so a lost or shifted byte changes the
  // comparison.
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 7);
  struct Case {
    uint32_t piece, delayMs;
    size_t bytes;
  } cases[] = {{1, 0, 40}, {7, 0, 300}, {1000, 5, 3000}};
  for (const Case& k : cases) {
    uint32_t piece = k.piece;
    received_.clear();
    MsgWriter w;
    w.WriteUInt32(piece);
    w.WriteUInt32(k.delayMs);
    w.WriteRaw(payload.data(), k.bytes);
    ASSERT_TRUE(Send(id, DemoServer::kSplit, w));
    ASSERT_TRUE(FramesUntil([&] { return !received_.empty(); })) << piece;
    // The extra frames give a second copy of the reply time to show up before the count is
    // checked.
    Frames(3);
    ASSERT_EQ(received_.size(), 1u) << piece;
    EXPECT_EQ(received_[0].msgId, DemoServer::kSplitReply);
    // Only the payload comes back; the two leading control fields are not part of the reply.
    EXPECT_EQ(received_[0].body, Bytes(payload.begin(), payload.begin() + k.bytes));
  }
}

TEST_F(NetworkManagerThreads, DispatchBudgetFollowsTheBacklog) {
  NetworkManagerDic cfg;
  cfg[200] = 20;
  cfg[50] = 5;
  // The table is set before the component wakes, so a different budget takes a new manager.
  engine::Object::DestroyImmediate(mgr_->gameObject());
  mgr_ = MakeManager(cfg);
  uint32_t id = ConnectOk();

  ASSERT_TRUE(Send(id, DemoServer::kPush, Fields([](MsgWriter& w) {
                     w.WriteUInt32(120);
                     w.WriteUInt32(8);
                   })));
  // All 120 must be queued before the first frame; otherwise the count in each frame would depend
  // on how fast the messages arrive.
  ASSERT_TRUE(WaitQueued(id, 120));
  // The budget is chosen anew each frame from what is still queued: 120, 100, 80 and 60 fall under
  // key 200 and send 20 each; the 40 left fall under key 50 and go out in eight frames of 5. The
  // loop stops at 50 frames if the dispatch stalls.
  std::vector<int> perFrame;
  while (received_.size() < 120 && perFrame.size() < 50) {
    dispatchedThisFrame_ = 0;
    Frames(1);
    perFrame.push_back(dispatchedThisFrame_);
  }
  // 120 queued: the first key above it is 200, so 20 a frame; below 50 the budget is 5.
  EXPECT_EQ(perFrame, (std::vector<int>{20, 20, 20, 20, 5, 5, 5, 5, 5, 5, 5, 5}));
  // A pushed body begins with its running number, which shows that the order holds across frames.
  for (size_t i = 0; i < received_.size(); ++i) EXPECT_EQ(received_[i].Reader().ReadUInt32(), i);

  received_.clear();
  ASSERT_TRUE(Send(id, DemoServer::kPush, Fields([](MsgWriter& w) {
                     w.WriteUInt32(300);
                     w.WriteUInt32(8);
                   })));
  ASSERT_TRUE(WaitQueued(id, 300));
  dispatchedThisFrame_ = 0;
  Frames(1);
  EXPECT_EQ(dispatchedThisFrame_, 300);  // no key above 300: unlimited
}

TEST_F(NetworkManagerThreads, BudgetOfZeroOrBelowStopsTheDispatch) {
  for (int value : {0, -3}) {
    engine::Object::DestroyImmediate(mgr_->gameObject());
    NetworkManagerDic cfg;
    // With 100 as the only key, a smaller backlog gets this value as its budget.
    cfg[100] = value;
    mgr_ = MakeManager(cfg);
    received_.clear();
    disconnects_.clear();
    uint32_t id = ConnectOk();
    auto push = [&](uint32_t n) {
      return Send(id, DemoServer::kPush, Fields([n](MsgWriter& w) {
                    w.WriteUInt32(n);
                    w.WriteUInt32(8);
                  }));
    };
    ASSERT_TRUE(push(30));
    ASSERT_TRUE(WaitQueued(id, 30));
    Frames(3);
    EXPECT_TRUE(received_.empty()) << value;
    // The messages are held, not dropped: they still count as queued after three frames.
    EXPECT_EQ(mgr_->QueuedCount(id), 30u) << value;
    // Above the only key the budget is unlimited: the whole backlog goes in one frame.
    ASSERT_TRUE(push(100));
    // The 30 held messages and the 100 new ones make 130, which is above key 100.
    ASSERT_TRUE(WaitQueued(id, 130));
    Frames(1);
    EXPECT_EQ(received_.size(), 130u) << value;
    // A connection that ends while the budget holds its messages still reports its end.
    ASSERT_TRUE(push(30));
    ASSERT_TRUE(Send(id, DemoServer::kClose, MsgWriter{}));
    ASSERT_TRUE(FramesUntil([&] { return !disconnects_.empty(); })) << value;
    // The last 30 fall under the budget again and are never dispatched; the end of the connection
    // discards them instead of waiting for them.
    EXPECT_EQ(received_.size(), 130u) << value;
    EXPECT_EQ(mgr_->ConnectionCount(), 0u);
  }
}

// What the peer sent before it closed, or before a bad frame, all reaches the script, in order, under the
// budget; the one disconnect comes after the last of it.
TEST_F(NetworkManagerThreads, MessagesBeforeTheEndAreDispatchedThenOneDisconnect) {
  // The three cases cover an end by the peer with no budget, one with a budget that needs several
  // frames, and an end through a bad length.
  struct Case {
    const char* name;
    uint32_t frames;
    int budgetKey, budget;  // no budget when budgetKey is 0
    bool badFrameAtEnd;
  } cases[] = {
      {"peer closes after many", 100000, 0, 0, false},
      {"peer closes, budgeted over frames", 300, 1000, 40, false},
      {"bad frame after some", 50, 0, 0, true},
  };
  for (const Case& k : cases) {
    engine::Object::DestroyImmediate(mgr_->gameObject());
    NetworkManagerDic cfg;
    if (k.budgetKey) cfg[k.budgetKey] = k.budget;
    mgr_ = MakeManager(cfg);
    received_.clear();
    disconnects_.clear();
    std::vector<size_t> receivedAtDisconnect;
    // Takes the place of the fixture's handler to note how many messages had been dispatched when
    // the disconnect came.
    mgr_->setDisconnectHandler([&](uint32_t id) {
      disconnects_.push_back(id);
      receivedAtDisconnect.push_back(received_.size());
    });
    uint32_t id = ConnectOk();
    if (k.badFrameAtEnd) {
      MsgWriter raw;
      for (uint32_t i = 0; i < k.frames; ++i) {
        Bytes body(4);
        // Writes the running number lowest byte first, as ReadUInt32 expects: 300 would become 44,
        // 1, 0, 0.
        for (int b = 0; b < 4; ++b) body[b] = static_cast<uint8_t>(i >> (8 * b));
        // The frames are joined into one raw body, which the server sends back as plain bytes, so
        // the bad length follows directly after good frames.
        Bytes f = DemoServer::ServerFrame(DemoServer::kPushed, body);
        raw.WriteRaw(f.data(), f.size());
      }
      raw.WriteInt32(-1);  // ends the connection as a read failure
      ASSERT_TRUE(Send(id, DemoServer::kRaw, raw));
    } else {
      ASSERT_TRUE(Send(id, DemoServer::kPush, Fields([&](MsgWriter& w) {
                         w.WriteUInt32(k.frames);
                         w.WriteUInt32(8);
                       })));
      ASSERT_TRUE(Send(id, DemoServer::kClose, MsgWriter{}));
    }
    std::vector<int> perFrame;
    // Longer than the usual five seconds, because the first case moves 100000 messages.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (disconnects_.empty() && std::chrono::steady_clock::now() < end) {
      dispatchedThisFrame_ = 0;
      Frames(1);
      // Frames that dispatched nothing, such as those before the first arrival, are left out.
      if (dispatchedThisFrame_) perFrame.push_back(dispatchedThisFrame_);
    }
    // A second disconnect would arrive in these frames and break the comparison below.
    Frames(3);
    ASSERT_EQ(disconnects_, std::vector<uint32_t>{id}) << k.name;
    // One entry equal to the full number proves that no message came after the disconnect.
    EXPECT_EQ(receivedAtDisconnect, std::vector<size_t>{k.frames}) << k.name;
    ASSERT_EQ(received_.size(), k.frames) << k.name;
    for (uint32_t i = 0; i < k.frames; ++i) {
      ASSERT_EQ(received_[i].msgId, DemoServer::kPushed) << k.name;
      ASSERT_EQ(received_[i].Reader().ReadUInt32(), i) << k.name;
    }
    if (k.budgetKey) {
      // All 300 messages lie below key 1000, so no frame may hand out more than 40.
      for (int n : perFrame) EXPECT_LE(n, k.budget) << k.name;
    }
    // The id stays unusable once its disconnect has been reported.
    EXPECT_FALSE(Send(id, DemoServer::kEcho, MsgWriter{}));
    EXPECT_EQ(mgr_->ConnectionCount(), 0u);
  }
}

// The counterpart of the test above: when the game itself asks for the end, queued messages are
// discarded even though the peer has closed too.
TEST_F(NetworkManagerThreads, DisconnectAskedByTheGameDropsWhatWasNotDispatched) {
  uint32_t id = ConnectOk();
  ASSERT_TRUE(Send(id, DemoServer::kPush, Fields([](MsgWriter& w) {
                     w.WriteUInt32(100);
                     w.WriteUInt32(8);
                   })));
  ASSERT_TRUE(Send(id, DemoServer::kClose, MsgWriter{}));
  // No frame has run since the push, so all 100 messages are still waiting when disconnect is
  // called.
  ASSERT_TRUE(WaitQueued(id, 100));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the peer's close is in, most likely
  mgr_->disconnect(id);
  Frames(3);
  EXPECT_TRUE(received_.empty());
  // Both sides ended the connection, yet only one disconnect is reported.
  EXPECT_EQ(disconnects_, std::vector<uint32_t>{id});
}

TEST_F(NetworkManagerThreads, PeerThatClosesGivesOneDisconnect) {
  uint32_t id = ConnectOk();
  uint32_t other = ConnectOk();
  ASSERT_TRUE(Send(id, DemoServer::kClose, MsgWriter{}));
  ASSERT_TRUE(FramesUntil([&] { return !disconnects_.empty(); }));
  // Leaves room for a repeated disconnect to appear.
  Frames(5);
  EXPECT_EQ(disconnects_, std::vector<uint32_t>{id});
  EXPECT_EQ(mgr_->ConnectionCount(), 1u);
  // Cleared so that the error count below covers only the calls made on the ended id, which must
  // fail without logging an error.
  log_->Clear();
  EXPECT_FALSE(Send(id, DemoServer::kEcho, MsgWriter{}));
  mgr_->disconnect(id);  // unknown by now: nothing happens
  Frames(2);
  EXPECT_EQ(disconnects_.size(), 1u);
  EXPECT_EQ(log_->ErrorCount(), 0);
  // The other connection is untouched.
  ASSERT_TRUE(Send(other, DemoServer::kEcho, MsgWriter{}));
  EXPECT_TRUE(FramesUntil([&] { return Of(DemoServer::kEchoReply).size() == 1; }));
}

TEST_F(NetworkManagerThreads, SendBeforeTheConnectCompletesFails) {
  FullBacklog backlog;
  ASSERT_TRUE(backlog.filled());
  // The full accept queue keeps this connect in progress, so the send below surely comes before it
  // completes.
  uint32_t id = mgr_->connectAsyn("127.0.0.1", backlog.port(), 1000);
  Frames(3);
  EXPECT_FALSE(Send(id, DemoServer::kEcho, MsgWriter{}));
  EXPECT_TRUE(log_->Contains("client.connected----->>false"));
  EXPECT_TRUE(connects_.empty());
  // Given up while still connecting: one disconnect, no connect event.
  mgr_->disconnect(id);
  ASSERT_TRUE(FramesUntil([&] { return !disconnects_.empty(); }));
  Frames(3);
  EXPECT_EQ(disconnects_, std::vector<uint32_t>{id});
  EXPECT_TRUE(connects_.empty());
  EXPECT_EQ(mgr_->ConnectionCount(), 0u);
}

// Covers a refused connection, a port above 65535 and a name that cannot be resolved. All three
// must report through the same two events, whether the failure comes at once or later.
TEST_F(NetworkManagerThreads, FailedConnectGivesAFailedConnectThenADisconnect) {
  struct Case {
    const char* host;
    int port;
    const char* log;
  } cases[] = {
      {"127.0.0.1", kestra_test::ClosedPort(), "OnConnect--->>>"},
      {"127.0.0.1", 70000, "bad port 70000"},
      // glibc refuses a name with a space before it asks any server, so this needs no network.
      {"no such host.invalid", 80, "ConnectServer--->>>no such host.invalid"},
  };
  for (const Case& k : cases) {
    connects_.clear();
    disconnects_.clear();
    log_->Clear();
    uint32_t id = mgr_->connectAsyn(k.host, k.port, 1000);
    // Waiting for the disconnect is enough: the failed connect comes before it, so it must be
    // recorded by then.
    ASSERT_TRUE(FramesUntil([&] { return !disconnects_.empty(); })) << k.port;
    Frames(2);
    ASSERT_EQ(connects_.size(), 1u);
    EXPECT_EQ(connects_[0].suc, 0);
    // A failed connect still carries the id that connectAsyn returned, so a script can tell which
    // attempt it was.
    EXPECT_EQ(connects_[0].netId, id);
    EXPECT_EQ(disconnects_, std::vector<uint32_t>{id});
    EXPECT_TRUE(log_->Contains(k.log)) << k.log;
    EXPECT_EQ(mgr_->ConnectionCount(), 0u);
  }
}

TEST_F(NetworkManagerThreads, ConnectsByHostName) {
  // Uses a name instead of a numeric address, so the connect has to go through the lookup.
  uint32_t id = mgr_->connectAsyn("localhost", server_.port(), 3000);
  ASSERT_TRUE(FramesUntil([&] { return !connects_.empty(); }));
  EXPECT_EQ(connects_[0].suc, 1);
  EXPECT_EQ(connects_[0].netId, id);
  ASSERT_TRUE(Send(id, DemoServer::kEcho, Fields([](MsgWriter& w) { w.WriteUInt32(7); })));
  ASSERT_TRUE(FramesUntil([&] { return Of(DemoServer::kEchoReply).size() == 1; }));
  EXPECT_TRUE(disconnects_.empty());
}

TEST_F(NetworkManagerThreads, FrameLengthOutOfRangeEndsTheConnection) {
  // Makes the start of a frame, length and id word, with no body behind it. A refused length must
  // therefore end the connection without waiting for the rest.
  auto rawFrameHeader = [](int32_t len) {
    MsgWriter w;
    w.WriteInt32(len);
    w.WriteUInt32(0x00000065);  // message id 101 and the unused word
    return w;
  };
  // The default limit: 16 MiB.
  uint32_t big = ConnectOk();
  // One byte over the limit: 16 * 1024 * 1024 + 1 = 16777217, the number expected in the log.
  ASSERT_TRUE(Send(big, DemoServer::kRaw, rawFrameHeader(16 * 1024 * 1024 + 1)));
  ASSERT_TRUE(FramesUntil([&] { return !disconnects_.empty(); }));
  EXPECT_TRUE(log_->Contains("OnReceive--->>>frame length 16777217 out of range"));

  // Set before the connections below are opened, so they all start with the lower limit.
  mgr_->SetMaxFrameBytes(1024);
  // 1025 is one above the limit; 3 is one below the four bytes that the id word alone takes up; 0
  // and -5 lie further down.
  for (int32_t len : {1025, 3, 0, -5}) {
    disconnects_.clear();
    log_->Clear();
    // The bad length ends the connection, so each round needs a new one.
    uint32_t id = ConnectOk();
    ASSERT_TRUE(Send(id, DemoServer::kRaw, rawFrameHeader(len)));
    ASSERT_TRUE(FramesUntil([&] { return !disconnects_.empty(); })) << len;
    Frames(3);
    EXPECT_EQ(disconnects_, std::vector<uint32_t>{id}) << len;
    EXPECT_EQ(log_->Count("OnReceive--->>>frame length " + std::to_string(len)), 1) << len;
    EXPECT_FALSE(Send(id, DemoServer::kEcho, MsgWriter{}));
  }
  // Exactly the limit still passes.
  uint32_t id = ConnectOk();
  MsgWriter edge = rawFrameHeader(1024);
  // The length counts the 4-byte id word as well: 4 + 1020 = 1024.
  Bytes rest(1020, 9);
  edge.WriteRaw(rest.data(), rest.size());
  received_.clear();
  ASSERT_TRUE(Send(id, DemoServer::kRaw, edge));
  ASSERT_TRUE(FramesUntil([&] { return !received_.empty(); }));
  EXPECT_EQ(received_[0].body, rest);
}

TEST_F(NetworkManagerThreads, SendWithALengthOutsideTheDataFails) {
  // The data holds four bytes: -1 is negative, 5 is one too many and 1 << 30 is far beyond the
  // end.
  for (int len : {-1, 5, 1 << 30}) {
    disconnects_.clear();
    log_->Clear();
    uint32_t id = ConnectOk();
    Bytes data{1, 2, 3, 4};
    EXPECT_FALSE(mgr_->send(id, DemoServer::kEcho, data, len)) << len;
    EXPECT_TRUE(log_->Contains("WriteMessage--->>>dataLength " + std::to_string(len))) << len;
    // The wrong length does more than fail the call: it also ends the connection, which is why the
    // loop opens one per round.
    ASSERT_TRUE(FramesUntil([&] { return !disconnects_.empty(); }));
    EXPECT_EQ(disconnects_, std::vector<uint32_t>{id});
  }
  EXPECT_FALSE(mgr_->send(12345, DemoServer::kEcho, Bytes{}, 0));  // unknown id
}

TEST_F(NetworkManagerThreads, HandlersMayConnectDisconnectAndSendWhileDispatching) {
  uint32_t a = ConnectOk();
  uint32_t b = ConnectOk();
  for (uint32_t id : {a, b})
    ASSERT_TRUE(Send(id, DemoServer::kPush, Fields([](MsgWriter& w) {
                       w.WriteUInt32(10);
                       w.WriteUInt32(4);
                     })));
  // Both queues are filled first, so a single frame has messages of both connections to dispatch
  // while the handler changes the client list.
  ASSERT_TRUE(WaitQueued(a, 10));
  ASSERT_TRUE(WaitQueued(b, 10));

  std::vector<uint32_t> made;
  onRecv_ = [&](int, uint32_t id) {
    // made is empty only at the first message from a, so the block runs once.
    if (id == a && made.empty()) {
      mgr_->disconnect(a);                                            // itself, mid-queue
      made.push_back(mgr_->connectAsyn("127.0.0.1", server_.port(), 5000));  // grows the client list
      made.push_back(mgr_->connectAsyn("127.0.0.1", 70000, 1000));   // fails at once: queues events
      EXPECT_TRUE(Send(b, DemoServer::kEcho, MsgWriter{}));
    }
  };
  // A connect handler that connects again takes the events' lock path while they are handed out.
  onConnect_ = [&](int suc, uint32_t) {
    // Port 70001 is out of range too, so this connect fails as well and calls the handler again;
    // by then made holds three ids and the chain stops.
    if (!suc && made.size() == 2) made.push_back(mgr_->connectAsyn("127.0.0.1", 70001, 1000));
  };
  Frames(1);
  int fromA = 0, fromB = 0;
  // Only the pushed messages are counted: the echo sent to b mid-dispatch may be answered within the same frame.
  for (auto& r : received_)
    if (r.msgId == DemoServer::kPushed) (r.netId == a ? fromA : fromB)++;
  EXPECT_EQ(fromA, 1);  // no further messages once it disconnected itself
  // What the handler did to a must not cost b any of its ten messages.
  EXPECT_EQ(fromB, 10);
  // Three disconnects: a and the two bad ports. Five connect events: a, b, the new connection and
  // the two failures.
  ASSERT_TRUE(FramesUntil([&] { return made.size() == 3 && disconnects_.size() == 3 && connects_.size() >= 5; }));
  EXPECT_TRUE(FramesUntil([&] { return Of(DemoServer::kEchoReply).size() == 1; }));

  // Every id the manager handed out is distinct.
  std::vector<uint32_t> ids{a, b};
  ids.insert(ids.end(), made.begin(), made.end());
  // adjacent_find sees only neighbours, so equal ids must be brought together first.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
  // 0 is never given out as an id.
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 0u), 0);
}

TEST_F(NetworkManagerThreads, DestroyedManagerClosesEverythingAndCallsNoHandler) {
  FullBacklog backlog;
  uint32_t id = ConnectOk();
  // Stays in progress because of the full queue, so the manager is destroyed with one open
  // connection, one unfinished connect and messages on their way.
  mgr_->connectAsyn("127.0.0.1", backlog.port(), 1000);
  ASSERT_TRUE(Send(id, DemoServer::kPush, Fields([](MsgWriter& w) {
                     w.WriteUInt32(1000);
                     w.WriteUInt32(64);
                   })));
  EXPECT_EQ(NetworkManager::Singleton(), mgr_);
  // Taken just before the destruction; any connect or disconnect call made during it or in the
  // frames after would raise the sum.
  size_t calls = connects_.size() + disconnects_.size();
  engine::Object::DestroyImmediate(mgr_->gameObject());
  // The object is gone, so the fixture must not keep the old pointer.
  mgr_ = nullptr;
  Frames(3);
  EXPECT_EQ(connects_.size() + disconnects_.size(), calls);
  EXPECT_FALSE(NetworkManager::IsExisted());
}
