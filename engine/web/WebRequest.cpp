#include "engine/web/WebRequest.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace engine {
namespace {

// Downloads and uploads speak HTTP only; no other scheme, also not through a redirect.
constexpr const char* kAllowedProtocols = "http,https";
constexpr long kMaxRedirects = 32;
// Large reads keep the number of sink calls, and so of the writer's locks, low for a big bundle.
constexpr long kReceiveBufferBytes = 512L << 10;
// How often the transfer thread looks at stalls and cancels while no socket wakes it.
constexpr int kIdleWaitMs = 20;

}  // namespace

// Shared by the request (main thread) and the transfer thread. The thread owns the easy handle and the
// fields marked so; the atomics are what the main thread reads while the transfer runs.
struct WebRequest::Transfer {
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  std::string url, method, body, contentType;
  long stallSeconds = 0;
  long stallBytesPerSecond = 1;

  // Held while a sink runs, so that clearing a sink waits for the call in progress.
  std::mutex sinkMutex;
  ChunkSink sink;
  EndSink endSink;

  std::atomic<bool> cancel{false};
  std::atomic<std::uint64_t> received{0};
  std::atomic<std::int64_t> total{-1};
  std::atomic<long> code{0};

  // Transfer thread until it ends; the main thread reads them after taking the ended transfer.
  std::vector<std::uint8_t> data;
  std::string error;
  std::string sinkError;
  std::chrono::steady_clock::time_point stallWindowStart;
  std::uint64_t stallWindowBytes = 0;
  bool infoRead = false;
  bool keepBody = true;

  static std::size_t OnWrite(char* ptr, std::size_t size, std::size_t nmemb, void* self);
  void ReadInfo();
  bool Stalled(std::chrono::steady_clock::time_point now);
  // On the transfer thread: the result, the handle freed, the end sink told.
  void End(CURLcode result);
};

namespace {

struct State {
  std::mutex mutex;  // the lists and the active requests
  std::vector<std::shared_ptr<WebRequest::Transfer>> toAdd;
  std::vector<std::shared_ptr<WebRequest::Transfer>> ended;
  // Sent and not yet seen done. Under the lock, because the last owner of a request may let go of it on
  // another thread (a download writer's thread), and its destructor leaves this map.
  std::unordered_map<WebRequest::Transfer*, WebRequest*> active;

  CURLM* multi = nullptr;
  std::thread::id threadId;
  bool started = false;  // main thread
};

void Run(State& s);

// Never destroyed: requests may outlive static destruction order, and the transfer thread runs to the end.
State& GetState() {
  static State* state = [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    auto* st = new State();
    st->multi = curl_multi_init();
    return st;
  }();
  return *state;
}

void StartThread(State& s) {
  if (s.started) return;
  s.started = true;
  std::thread thread([&s] { Run(s); });
  s.threadId = thread.get_id();
  thread.detach();
}

void Wake(State& s) { curl_multi_wakeup(s.multi); }

// On the transfer thread: ends the transfer and hands it to the main thread's next Poll.
void EndTransfer(State& s, std::shared_ptr<WebRequest::Transfer> t, CURLcode result) {
  t->End(result);
  std::lock_guard lock(s.mutex);
  s.ended.push_back(std::move(t));
}

void Run(State& s) {
  std::unordered_map<CURL*, std::shared_ptr<WebRequest::Transfer>> running;
  std::vector<std::shared_ptr<WebRequest::Transfer>> adding;
  for (;;) {
    {
      std::lock_guard lock(s.mutex);
      adding.swap(s.toAdd);
    }
    for (auto& t : adding) {
      if (t->cancel.load(std::memory_order_acquire)) {
        EndTransfer(s, std::move(t), CURLE_ABORTED_BY_CALLBACK);
      } else if (curl_multi_add_handle(s.multi, t->easy) != CURLM_OK) {
        EndTransfer(s, std::move(t), CURLE_FAILED_INIT);
      } else {
        t->stallWindowStart = std::chrono::steady_clock::now();
        running.emplace(t->easy, std::move(t));
      }
    }
    adding.clear();

    int stillRunning = 0;
    curl_multi_perform(s.multi, &stillRunning);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(s.multi, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      auto it = running.find(msg->easy_handle);
      if (it == running.end()) continue;
      const CURLcode result = msg->data.result;
      auto t = std::move(it->second);
      running.erase(it);
      curl_multi_remove_handle(s.multi, t->easy);
      EndTransfer(s, std::move(t), result);
    }
    const auto now = std::chrono::steady_clock::now();
    for (auto it = running.begin(); it != running.end();) {
      auto& t = it->second;
      CURLcode result = CURLE_OK;
      if (t->cancel.load(std::memory_order_acquire)) {
        result = CURLE_ABORTED_BY_CALLBACK;
      } else if (t->Stalled(now)) {
        t->error = "Operation too slow. Less than " + std::to_string(std::max(1L, t->stallBytesPerSecond)) +
                   " bytes/sec transferred the last " + std::to_string(t->stallSeconds) + " seconds";
        result = CURLE_OPERATION_TIMEDOUT;
      } else {
        ++it;
        continue;
      }
      auto ended = std::move(t);
      it = running.erase(it);
      curl_multi_remove_handle(s.multi, ended->easy);
      EndTransfer(s, std::move(ended), result);
    }
    curl_multi_poll(s.multi, nullptr, 0, running.empty() ? 1000 : kIdleWaitMs, nullptr);
  }
}

std::string FormEncode(const std::string& in) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(in.size());
  for (unsigned char c : in) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

}  // namespace

std::size_t WebRequest::Transfer::OnWrite(char* ptr, std::size_t size, std::size_t nmemb, void* self) {
  auto* t = static_cast<Transfer*>(self);
  const std::size_t n = size * nmemb;
  if (t->cancel.load(std::memory_order_acquire)) return 0;
  if (!t->infoRead) t->ReadInfo();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(ptr);
  {
    std::lock_guard lock(t->sinkMutex);
    if (t->sink) {
      try {
        t->sink(bytes, n);
      } catch (const std::exception& e) {
        t->sinkError = e.what();
        return 0;
      } catch (...) {
        t->sinkError = "Chunk sink failed";
        return 0;
      }
    } else if (t->keepBody) {
      // A request sent without a sink keeps its body; one whose sink was cleared midway drops the rest.
      t->data.insert(t->data.end(), bytes, bytes + n);
    }
  }
  t->received.fetch_add(n, std::memory_order_release);
  return t->cancel.load(std::memory_order_acquire) ? 0 : n;
}

void WebRequest::Transfer::ReadInfo() {
  long c = 0;
  if (curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &c) == CURLE_OK) code.store(c, std::memory_order_release);
  curl_off_t length = -1;
  if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
    total.store(length, std::memory_order_release);
  infoRead = c > 0;
}

// libcurl's own low-speed check averages over several seconds and so lets one early burst hide a
// stall; this one looks at fixed windows of the configured length.
bool WebRequest::Transfer::Stalled(std::chrono::steady_clock::time_point now) {
  if (stallSeconds <= 0) return false;
  if (now - stallWindowStart < std::chrono::seconds(stallSeconds)) return false;
  const auto needed =
      static_cast<std::uint64_t>(std::max(1L, stallBytesPerSecond)) * static_cast<std::uint64_t>(stallSeconds);
  const std::uint64_t got = received.load(std::memory_order_relaxed);
  if (got - stallWindowBytes < needed) return true;
  stallWindowStart = now;
  stallWindowBytes = got;
  return false;
}

void WebRequest::Transfer::End(CURLcode result) {
  if (easy) ReadInfo();
  if (cancel.load(std::memory_order_acquire)) {
    error = kAbortedError;
  } else if (!error.empty()) {
    // already set by the stall check
  } else if (!sinkError.empty()) {
    error = sinkError;
  } else if (result != CURLE_OK) {
    error = errorBuffer[0] ? std::string(errorBuffer) : curl_easy_strerror(result);
    if (error.empty()) error = "Request failed";
  }
  if (easy) curl_easy_cleanup(easy);
  curl_slist_free_all(headers);
  easy = nullptr;
  headers = nullptr;
  const long c = code.load(std::memory_order_acquire);
  {
    std::lock_guard lock(sinkMutex);
    sink = nullptr;
    if (endSink) {
      EndSink end = std::move(endSink);
      endSink = nullptr;
      try {
        end(error.empty() && c >= 1 && c <= 399);
      } catch (...) {
        // The sink's owner reports its own failures; the request's result stands.
      }
    }
  }
}

WebRequest::WebRequest(std::string url, std::string method) : m_url(std::move(url)), m_method(std::move(method)) {}

WebRequest::~WebRequest() { Cancel(); }

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
  return std::shared_ptr<WebRequest>(new WebRequest(std::move(url), "GET"));
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, std::string body, std::string contentType) {
  std::shared_ptr<WebRequest> r(new WebRequest(std::move(url), "POST"));
  r->m_body = std::move(body);
  r->m_contentType = std::move(contentType);
  return r;
}

std::shared_ptr<WebRequest> WebRequest::PostForm(std::string url,
                                                 const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string body;
  for (const auto& [name, value] : fields) {
    if (!body.empty()) body.push_back('&');
    body += FormEncode(name);
    body.push_back('=');
    body += FormEncode(value);
  }
  return Post(std::move(url), std::move(body), "application/x-www-form-urlencoded");
}

float WebRequest::progress() const {
  if (m_done) return 1.0f;
  if (m_total <= 0) return 0.0f;
  return std::min(1.0f, static_cast<float>(static_cast<double>(m_downloaded) / static_cast<double>(m_total)));
}

// Before Send the request keeps the sink; after it the transfer does, under its lock.
template <class Sink>
void WebRequest::SetSink(Sink WebRequest::*mine, Sink Transfer::*theirs, Sink sink) {
  if (!m_transfer) {
    this->*mine = std::move(sink);
    return;
  }
  std::lock_guard lock(m_transfer->sinkMutex);
  (*m_transfer).*theirs = std::move(sink);
}

void WebRequest::SetChunkSink(ChunkSink sink) { SetSink(&WebRequest::m_sink, &Transfer::sink, std::move(sink)); }

void WebRequest::SetEndSink(EndSink sink) { SetSink(&WebRequest::m_endSink, &Transfer::endSink, std::move(sink)); }

void WebRequest::Send() {
  if (m_sent) return;
  m_sent = true;
  CURL* easy = curl_easy_init();
  if (!easy) {
    m_error = "Cannot create the request";
    m_done = true;
    return;
  }
  auto t = std::make_shared<Transfer>();
  t->easy = easy;
  t->url = m_url;
  t->method = m_method;
  t->body = std::move(m_body);
  t->contentType = m_contentType;
  t->stallSeconds = m_stallSeconds;
  t->stallBytesPerSecond = m_stallBytesPerSecond;
  t->keepBody = !m_sink;
  t->sink = std::move(m_sink);
  t->endSink = std::move(m_endSink);
  curl_easy_setopt(easy, CURLOPT_URL, t->url.c_str());
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorBuffer);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnWrite);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
  if (t->method == "POST") {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t->body.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->body.size()));
    const std::string header = "Content-Type: " + t->contentType;
    curl_slist* headers = curl_slist_append(nullptr, header.c_str());
    // No "Expect: 100-continue" round trip for large bodies.
    headers = curl_slist_append(headers, "Expect:");
    t->headers = headers;
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  }
  m_transfer = t;
  State& s = GetState();
  StartThread(s);
  {
    std::lock_guard lock(s.mutex);
    s.active.emplace(t.get(), this);
    s.toAdd.push_back(std::move(t));
  }
  Wake(s);
}

void WebRequest::Cancel() {
  if (!m_transfer) return;
  State& s = GetState();
  {
    std::lock_guard lock(s.mutex);
    if (s.active.erase(m_transfer.get()) == 0) return;
  }
  m_transfer->cancel.store(true, std::memory_order_release);
  {
    // Once this returns no sink call runs any more.
    std::lock_guard lock(m_transfer->sinkMutex);
    m_transfer->sink = nullptr;
    m_transfer->endSink = nullptr;
  }
  Wake(s);
}

void WebRequest::Abort() {
  State& s = GetState();
  if (s.started && std::this_thread::get_id() == s.threadId) {
    // Inside a sink: the transfer thread ends it, and the next Poll shows it done.
    if (m_transfer) m_transfer->cancel.store(true, std::memory_order_release);
    return;
  }
  if (m_done) return;
  if (!m_sent) m_sent = true;
  Cancel();
  m_error = kAbortedError;
  m_done = true;
}

void WebRequest::Refresh(bool ended) {
  const Transfer& t = *m_transfer;
  m_downloaded = t.received.load(std::memory_order_acquire);
  m_total = t.total.load(std::memory_order_acquire);
  m_responseCode = t.code.load(std::memory_order_acquire);
  if (!ended) return;
  m_error = t.error;
  m_data = std::move(m_transfer->data);
  m_done = true;
}

void WebRequests::Poll() {
  State& s = GetState();
  std::vector<std::shared_ptr<WebRequest::Transfer>> ended;
  std::lock_guard lock(s.mutex);
  ended.swap(s.ended);
  for (auto& t : ended) {
    auto it = s.active.find(t.get());
    if (it == s.active.end()) continue;
    WebRequest* r = it->second;
    s.active.erase(it);
    r->Refresh(true);
  }
  for (auto& [t, r] : s.active) r->Refresh(false);
}

std::size_t WebRequests::ActiveCount() {
  State& s = GetState();
  std::lock_guard lock(s.mutex);
  return s.active.size();
}

}  // namespace engine
