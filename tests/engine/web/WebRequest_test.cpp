/*
 * Sends web requests to a small HTTP server on a loopback port and checks what the main thread
 * sees of them. Transfers run off the main thread, and a request's byte counts and done flag are
 * brought up to date by WebRequests::Poll, so the tests poll in a loop; an abort is the exception
 * and shows at once. Chunk and end sinks are called on the transfer thread without waiting for a
 * poll. The server's handlers act out the cases, such as error codes, a body cut short or a stall,
 * and stopping_ ends the slow ones at teardown.
 */
#include "engine/web/WebRequest.h"

#include <gtest/gtest.h>

// Room for many connections at once.
#define CPPHTTPLIB_LISTEN_BACKLOG 64
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "engine/web/HttpListen.h"

namespace {

using namespace std::chrono_literals;
using engine::WebRequest;
using engine::WebRequests;

// Makes a body whose bytes depend on their position. As 7 and 26 share no factor, the text runs
// through all 26 letters before it repeats: a, h, o, v, c and so on. A lost or misplaced chunk
// therefore shows up in a comparison.
std::string Pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7) % 26);
  return s;
}

// Polls the way the player loop does, one short frame at a time, for at most `limit`.
bool PollUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  // The condition is tested before the first poll and before the deadline, so one that already
  // holds returns true without polling.
  while (!done()) {
    // Reports the timeout instead of failing the test, which leaves the caller to choose between
    // ASSERT and EXPECT.
    if (std::chrono::steady_clock::now() > end) return false;
    WebRequests::Poll();
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Sleeps in small steps so that the server can stop at once.
bool SleepUnlessStopping(const std::atomic<bool>& stopping, std::chrono::milliseconds total) {
  // Returns true when the full time has passed and false as soon as a stop is seen, at most about
  // one 5 ms step late.
  const auto end = std::chrono::steady_clock::now() + total;
  while (std::chrono::steady_clock::now() < end) {
    if (stopping) return false;
    std::this_thread::sleep_for(5ms);
  }
  return !stopping;
}

// Runs a fresh server for each test on a port the system picks, with handlers for the good and bad
// answers the tests need.
class WebRequestThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    // One request per connection, so that stopping the server never waits on an idle kept-alive one.
    server_.set_keep_alive_max_count(1);
    server_.Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello world", "text/plain"); });
    server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("not here", "text/plain");
    });
    server_.Get("/fail", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content("broken", "text/plain");
    });
    server_.Get("/redirect", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/ok"); });
    server_.Get(R"(/big/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(Pattern(std::stoul(req.matches[1])), "application/octet-stream");
    });
    // Promises 100 bytes, sends 10 and closes.
    server_.Get("/truncated", [](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(100, "application/octet-stream", [](std::size_t, std::size_t, httplib::DataSink& sink) {
        // Returning false makes the server drop the connection, so the client has a length of 100
        // and 10 bytes of body.
        sink.write("0123456789", 10);
        return false;
      });
    });
    // Sends 10 of 1000 bytes, then nothing for a long time.
    server_.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(1000, "application/octet-stream",
                               [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 // The provider is called again with the offset reached so far, so
                                 // 0 marks the first call and later ones stall.
                                 if (offset == 0) return sink.write("0123456789", 10);
                                 SleepUnlessStopping(stopping_, 20s);
                                 return false;
                               });
    });
    // 100 kB in 1 kB steps, 20 ms apart.
    server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(100000, "application/octet-stream",
                               [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 // The first chunk goes out at once and the other 99 wait 20 ms
                                 // each, so the body takes about two seconds, long enough to abort
                                 // it midway.
                                 if (offset > 0 && !SleepUnlessStopping(stopping_, 20ms)) return false;
                                 const std::string chunk(1000, 'x');
                                 return sink.write(chunk.data(), chunk.size());
                               });
    });
    server_.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      // Puts the content type in front of the body, so one comparison checks both.
      res.set_content(req.get_header_value("Content-Type") + "|" + req.body, "text/plain");
    });
    // Binding comes before listening, so the port is known and Url is right before a request is
    // made.
    port_ = server_.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    thread_ = engine::ListenInBackground(server_);
  }

  void TearDown() override {
    // The flag must be set before the join: a handler in its 20 s stall would otherwise hold the
    // teardown up.
    stopping_ = true;
    server_.stop();
    // TearDown also runs when SetUp fails at its port check, and then there is no thread to join.
    if (thread_.joinable()) thread_.join();
  }

  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  // Sends the request and polls until it is done. The shared_ptr held here keeps it alive
  // meanwhile, since dropping the last one cancels the transfer.
  std::shared_ptr<WebRequest> Run(std::shared_ptr<WebRequest> r) {
    r->Send();
    EXPECT_TRUE(PollUntil([&] { return r->isDone(); })) << r->url();
    return r;
  }

  httplib::Server server_;
  // Atomic because the test's thread sets it while the server's threads read it.
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  int port_ = 0;
};

TEST_F(WebRequestThreads, GetKeepsTheBodyAndReportsSizes) {
  auto r = Run(WebRequest::Get(Url("/ok")));
  EXPECT_FALSE(r->isNetworkError()) << r->error();
  EXPECT_FALSE(r->isHttpError());
  EXPECT_EQ(r->responseCode(), 200);
  EXPECT_EQ(r->text(), "hello world");
  EXPECT_EQ(r->downloadedBytes(), 11u);
  EXPECT_EQ(r->totalBytes(), 11);
  EXPECT_FLOAT_EQ(r->progress(), 1.0f);
  // A finished request no longer counts as active, even while the test still holds it.
  EXPECT_EQ(WebRequests::ActiveCount(), 0u);
}

TEST_F(WebRequestThreads, HttpErrorsAreCodesNotNetworkErrors) {
  struct Case {
    const char* path;
    long code;
    const char* body;
  };
  // The redirect is followed, so the caller sees the code and body of /ok and not the redirect
  // itself.
  for (const Case& c : {Case{"/missing", 404, "not here"}, Case{"/fail", 500, "broken"}, Case{"/redirect", 200, "hello world"}}) {
    auto r = Run(WebRequest::Get(Url(c.path)));
    EXPECT_EQ(r->responseCode(), c.code) << c.path;
    EXPECT_EQ(r->isHttpError(), c.code >= 400) << c.path;
    EXPECT_FALSE(r->isNetworkError()) << c.path << ": " << r->error();
    EXPECT_EQ(r->text(), c.body) << c.path;
  }
}

TEST_F(WebRequestThreads, TruncatedBodyIsANetworkError) {
  auto r = Run(WebRequest::Get(Url("/truncated")));
  EXPECT_TRUE(r->isNetworkError());
  EXPECT_FALSE(r->error().empty());
  // The total is the length the server announced, and it stays 100 although 10 bytes came.
  EXPECT_EQ(r->totalBytes(), 100);
  EXPECT_EQ(r->downloadedBytes(), 10u);
}

TEST_F(WebRequestThreads, StalledServerEndsWithTimeout) {
  auto r = WebRequest::Get(Url("/stall"));
  r->SetStallTimeout(1);
  const auto start = std::chrono::steady_clock::now();
  Run(r);
  EXPECT_TRUE(r->isNetworkError());
  EXPECT_NE(r->error().find("too slow"), std::string::npos) << r->error();
  EXPECT_EQ(r->downloadedBytes(), 10u);
  // The server would stall for 20 s, so ending within 4 s shows that the one-second stall timeout
  // did it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
}

TEST_F(WebRequestThreads, ConnectionRefusedIsANetworkError) {
  // A port held bound but not listening: connections to it are refused, and no other program can take it
  // while the request runs.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port was left at 0, so the system picks a free one; getsockname then tells which.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  socklen_t len = sizeof addr;
  ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  const int port = ntohs(addr.sin_port);
  auto r = Run(WebRequest::Get("http://127.0.0.1:" + std::to_string(port) + "/"));
  ::close(fd);
  EXPECT_TRUE(r->isNetworkError());
  // No response ever came, so the code stays 0.
  EXPECT_EQ(r->responseCode(), 0);
}

TEST_F(WebRequestThreads, OnlyHttpUrlsAreFetched) {
  // Such URLs still go through Send and end as done with an error, so a caller waiting on isDone
  // is not left hanging.
  for (const char* url : {"file:///etc/hostname", "", "not a url"}) {
    auto r = Run(WebRequest::Get(url));
    EXPECT_TRUE(r->isNetworkError()) << url;
    EXPECT_FALSE(r->error().empty()) << url;
    EXPECT_TRUE(r->data().empty()) << url;
  }
}

TEST_F(WebRequestThreads, AbortMidwayStopsTheTransfer) {
  auto r = WebRequest::Get(Url("/slow"));
  r->Send();
  // 2000 of 100000 bytes is early enough that the transfer is surely still running when it is
  // aborted.
  ASSERT_TRUE(PollUntil([&] { return r->downloadedBytes() >= 2000; }));
  EXPECT_FALSE(r->isDone());
  EXPECT_EQ(r->totalBytes(), 100000);
  const float p = r->progress();
  EXPECT_GT(p, 0.0f);
  EXPECT_LT(p, 1.0f);
  r->Abort();
  // Abort takes effect at once, with no poll in between.
  EXPECT_TRUE(r->isDone());
  EXPECT_EQ(r->error(), WebRequest::kAbortedError);
  const auto got = r->downloadedBytes();
  // Bytes that arrived before the abort must not be counted by later polls.
  for (int i = 0; i < 20; ++i) WebRequests::Poll();
  EXPECT_EQ(r->downloadedBytes(), got);
  EXPECT_EQ(WebRequests::ActiveCount(), 0u);
}

TEST_F(WebRequestThreads, AbortFromTheChunkSinkAndDropDuringTransfer) {
  auto r = WebRequest::Get(Url("/slow"));
  // The sink uses a raw pointer: a shared_ptr copied into it would make the request keep itself
  // alive.
  WebRequest* raw = r.get();
  std::size_t seen = 0;
  r->SetChunkSink([&](const std::uint8_t*, std::size_t n) {
    seen += n;
    // This abort comes from the transfer thread, inside the request's own callback, so it must not
    // wait for that callback to return.
    if (seen >= 3000) raw->Abort();
  });
  r->Send();
  ASSERT_TRUE(PollUntil([&] { return r->isDone(); }));
  EXPECT_EQ(r->error(), WebRequest::kAbortedError);
  EXPECT_TRUE(r->data().empty());

  // Dropping the last reference cancels a running request.
  auto dropped = WebRequest::Get(Url("/slow"));
  dropped->Send();
  ASSERT_TRUE(PollUntil([&] { return dropped->downloadedBytes() > 0; }));
  // The active count has to fall without a poll, and the poll below then runs with the request
  // already gone.
  dropped.reset();
  EXPECT_EQ(WebRequests::ActiveCount(), 0u);
  WebRequests::Poll();
}

TEST_F(WebRequestThreads, ChunkSinkGetsTheWholeBody) {
  const std::size_t size = 300000;
  auto r = WebRequest::Get(Url("/big/" + std::to_string(size)));
  std::string got;
  int calls = 0;
  r->SetChunkSink([&](const std::uint8_t* p, std::size_t n) {
    got.append(reinterpret_cast<const char*>(p), n);
    ++calls;
  });
  Run(r);
  EXPECT_FALSE(r->isNetworkError()) << r->error();
  // Equality with the pattern shows that the chunks came in order, with none lost or repeated.
  EXPECT_EQ(got, Pattern(size));
  EXPECT_GT(calls, 1);
  // With a chunk sink set the request keeps no copy of the body, though it still counts the bytes.
  EXPECT_TRUE(r->data().empty());
  EXPECT_EQ(r->downloadedBytes(), size);
}

// The transfer runs on its own: with no poll at all the body arrives and the end sink is told; the main
// thread sees the request done only at its next poll.
TEST_F(WebRequestThreads, TransfersRunWithoutPollsAndEndAtTheNextPoll) {
  const std::size_t size = 2000000;
  auto r = WebRequest::Get(Url("/big/" + std::to_string(size)));
  // These are atomic because the sinks write them on the transfer thread while the main thread
  // waits and reads.
  std::atomic<int> ends{0};
  std::atomic<bool> succeeded{false};
  std::atomic<std::size_t> received{0};
  const auto mainThread = std::this_thread::get_id();
  std::atomic<bool> offMain{true};
  r->SetChunkSink([&](const std::uint8_t*, std::size_t n) {
    received += n;
    if (std::this_thread::get_id() == mainThread) offMain = false;
  });
  r->SetEndSink([&](bool ok) {
    // Set before ends goes up: the main thread waits on ends and must find the result already
    // there.
    succeeded = ok;
    ++ends;
  });
  r->Send();
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (ends == 0 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1ms);
  ASSERT_EQ(ends, 1);
  EXPECT_TRUE(succeeded);
  EXPECT_EQ(received, size);
  EXPECT_TRUE(offMain) << "sinks run on the transfer thread";
  EXPECT_FALSE(r->isDone()) << "not before the main thread's poll";
  // All 2000000 bytes have reached the sink, yet the main thread's count stays 0 until the poll
  // below.
  EXPECT_EQ(r->downloadedBytes(), 0u);
  WebRequests::Poll();
  EXPECT_TRUE(r->isDone());
  EXPECT_EQ(r->downloadedBytes(), size);
  EXPECT_EQ(r->responseCode(), 200);
  EXPECT_FALSE(r->isNetworkError()) << r->error();
  // The poll that finishes the request must not call the end sink a second time.
  EXPECT_EQ(ends, 1);

  // A failed request tells its end sink so.
  auto missing = WebRequest::Get(Url("/missing"));
  std::atomic<int> failedEnds{0};
  // Adds 100 for a success and 1 for a failure, so a sum of 1 means exactly one call, with false.
  // A 404 counts as failed here although it is no network error.
  missing->SetEndSink([&](bool ok) { failedEnds += ok ? 100 : 1; });
  Run(missing);
  EXPECT_EQ(failedEnds, 1);
}

TEST_F(WebRequestThreads, SeveralRequestsAtOnce) {
  std::vector<std::shared_ptr<WebRequest>> requests;
  for (std::size_t i = 0; i < 8; ++i) {
    // Lengths run from 1000 to 351000 in steps of 50000, so a body handed to the wrong request
    // would differ in size.
    requests.push_back(WebRequest::Get(Url("/big/" + std::to_string(1000 + i * 50000))));
    requests.back()->Send();
  }
  requests.push_back(WebRequest::Get(Url("/missing")));
  requests.back()->Send();
  // All nine still count, even if a small body has already arrived, since a request ends at a poll
  // and none has run.
  EXPECT_EQ(WebRequests::ActiveCount(), requests.size());
  ASSERT_TRUE(PollUntil([&] {
    for (auto& r : requests)
      if (!r->isDone()) return false;
    return true;
  }));
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_FALSE(requests[i]->isNetworkError()) << requests[i]->error();
    EXPECT_EQ(requests[i]->text(), Pattern(1000 + i * 50000)) << i;
  }
  EXPECT_EQ(requests.back()->responseCode(), 404);
}

TEST_F(WebRequestThreads, PostSendsBytesAndForms) {
  // The explicit length of 4 keeps the zero byte and what follows it; without it the string would
  // end after "a".
  const std::string bytes("a\0b\xff", 4);
  auto raw = Run(WebRequest::Post(Url("/echo"), bytes));
  EXPECT_EQ(raw->text(), "application/octet-stream|" + bytes);

  auto form = Run(WebRequest::PostForm(Url("/echo"), {{"name", "a b&c"}, {"id", "7"}}));
  // A space is sent as %20 and not as a plus, & becomes %26 so that it can't split the field, and
  // the fields keep their order.
  EXPECT_EQ(form->text(), "application/x-www-form-urlencoded|name=a%20b%26c&id=7");
}

TEST_F(WebRequestThreads, SendIsOnceAndAbortBeforeSendFinishes) {
  auto r = WebRequest::Get(Url("/ok"));
  r->Abort();
  EXPECT_TRUE(r->isDone());
  EXPECT_EQ(r->error(), WebRequest::kAbortedError);
  // An aborted request is finished for good: sending it now starts nothing.
  r->Send();
  EXPECT_EQ(WebRequests::ActiveCount(), 0u);

  auto twice = WebRequest::Get(Url("/ok"));
  twice->Send();
  // The second call is ignored, so there is one active transfer and the body arrives once.
  twice->Send();
  EXPECT_EQ(WebRequests::ActiveCount(), 1u);
  ASSERT_TRUE(PollUntil([&] { return twice->isDone(); }));
  EXPECT_EQ(twice->text(), "hello world");
}

}  // namespace
