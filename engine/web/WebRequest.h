#pragma once
// Asynchronous HTTP requests. Every request runs on one shared transfer thread, so a transfer goes at the
// network's speed whatever the frame rate. What the main thread sees of a request (done, error, code, bytes)
// changes only in WebRequests::Poll(), which the player loop calls once a frame; all calls but SetChunkSink,
// SetEndSink and an Abort from inside a sink are for the main thread. The chunk and end sinks run on the
// transfer thread.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class WebRequests;

class WebRequest : public std::enable_shared_from_this<WebRequest> {
 public:
  // Receives the body chunk by chunk in place of the in-memory copy; runs on the transfer thread.
  using ChunkSink = std::function<void(const std::uint8_t* data, std::size_t size)>;
  // Called once on the transfer thread when the transfer has ended, after the last chunk and before the main
  // thread sees the request done: true when the body arrived whole with a code from 1 to 399.
  using EndSink = std::function<void(bool succeeded)>;

  static constexpr const char* kAbortedError = "Request aborted";

  static std::shared_ptr<WebRequest> Get(std::string url);
  static std::shared_ptr<WebRequest> Post(std::string url, std::string body,
                                          std::string contentType = "application/octet-stream");
  // A form sent as application/x-www-form-urlencoded.
  static std::shared_ptr<WebRequest> PostForm(std::string url,
                                              const std::vector<std::pair<std::string, std::string>>& fields);

  ~WebRequest();
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  // Set before Send(); after it, only clearing (null) is meant: no sink call runs once it returns.
  void SetChunkSink(ChunkSink sink);
  void SetEndSink(EndSink sink);
  // Ends the request with a network error when fewer than minBytesPerSecond x seconds bytes
  // arrive within `seconds` (0 turns it off), waiting for the reply included. Takes effect at Send().
  void SetStallTimeout(long seconds, long minBytesPerSecond = 1) {
    m_stallSeconds = seconds;
    m_stallBytesPerSecond = minBytesPerSecond;
  }

  // Starts the transfer; a second call does nothing.
  void Send();
  // Stops the transfer; the request is then done with the error kAbortedError. From inside a sink (on the
  // transfer thread) it only asks for the stop, and the request is seen done at a later Poll().
  void Abort();

  const std::string& url() const { return m_url; }
  bool isSent() const { return m_sent; }
  bool isDone() const { return m_done; }
  // A transport failure (connection, timeout, truncated body, abort); HTTP error codes are not.
  bool isNetworkError() const { return !m_error.empty(); }
  bool isHttpError() const { return m_responseCode >= 400; }
  const std::string& error() const { return m_error; }
  long responseCode() const { return m_responseCode; }
  // 0..1; 0 while the length is unknown, 1 once done.
  float progress() const;
  std::uint64_t downloadedBytes() const { return m_downloaded; }
  // -1 while unknown.
  std::int64_t totalBytes() const { return m_total; }
  // The body, when no chunk sink was set.
  const std::vector<std::uint8_t>& data() const { return m_data; }
  std::string text() const { return std::string(m_data.begin(), m_data.end()); }

  struct Transfer;  // the part the transfer thread works on

 private:
  friend class WebRequests;
  WebRequest(std::string url, std::string method);
  // Takes what the transfer thread has seen so far; once it ended, the result.
  void Refresh(bool ended);
  void Cancel();
  template <class Sink>
  void SetSink(Sink WebRequest::*mine, Sink Transfer::*theirs, Sink sink);

  std::string m_url;
  std::string m_method;
  std::string m_body;
  std::string m_contentType;
  ChunkSink m_sink;
  EndSink m_endSink;
  long m_stallSeconds = 0;
  long m_stallBytesPerSecond = 1;

  std::shared_ptr<Transfer> m_transfer;
  bool m_sent = false;
  bool m_done = false;
  std::string m_error;
  long m_responseCode = 0;
  std::uint64_t m_downloaded = 0;
  std::int64_t m_total = -1;
  std::vector<std::uint8_t> m_data;
};

class WebRequests {
 public:
  // Hands the requests that ended since the last call to the main thread, and the progress of the others.
  static void Poll();
  // Requests sent and not yet seen done.
  static std::size_t ActiveCount();
};

}  // namespace engine
