#pragma once
// Asynchronous HTTP requests. Every request runs on one shared non-blocking transfer set that
// WebRequests::Poll() advances; the player loop polls once a frame, so no request ever blocks a frame.
// All calls, and every chunk-sink call, happen on the polling thread.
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
  // Receives the body chunk by chunk in place of the in-memory copy.
  using ChunkSink = std::function<void(const std::uint8_t* data, std::size_t size)>;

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

  // Options; they take effect at Send().
  void SetChunkSink(ChunkSink sink) { m_sink = std::move(sink); }
  // Ends the request with a network error when fewer than minBytesPerSecond x seconds bytes
  // arrive within `seconds` (0 turns it off); checked on every Poll, waiting for the reply included.
  void SetStallTimeout(long seconds, long minBytesPerSecond = 1) {
    m_stallSeconds = seconds;
    m_stallBytesPerSecond = minBytesPerSecond;
  }

  // Starts the transfer; a second call does nothing.
  void Send();
  // Stops the transfer; the request is then done with the error kAbortedError.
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

 private:
  friend class WebRequests;
  WebRequest(std::string url, std::string method);
  static std::size_t OnWrite(char* ptr, std::size_t size, std::size_t nmemb, void* self);
  void Finish(int curlCode);
  void Detach();
  void UpdateInfo();
  bool Stalled(std::chrono::steady_clock::time_point now);

  std::string m_url;
  std::string m_method;
  std::string m_body;
  std::string m_contentType;
  ChunkSink m_sink;
  long m_stallSeconds = 0;
  long m_stallBytesPerSecond = 1;

  void* m_easy = nullptr;
  void* m_headers = nullptr;
  char m_errorBuffer[256] = {};
  bool m_sent = false;
  bool m_done = false;
  bool m_abortRequested = false;
  std::string m_error;
  std::string m_sinkError;
  long m_responseCode = 0;
  std::uint64_t m_downloaded = 0;
  std::int64_t m_total = -1;
  std::chrono::steady_clock::time_point m_stallWindowStart;
  std::uint64_t m_stallWindowBytes = 0;
  std::vector<std::uint8_t> m_data;
};

class WebRequests {
 public:
  // Advances every running request without waiting and completes the finished ones.
  static void Poll();
  // Requests sent and not yet done.
  static std::size_t ActiveCount();
};

}  // namespace engine
