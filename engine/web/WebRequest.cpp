#include "engine/web/WebRequest.h"

#include <curl/curl.h>

#include <algorithm>
#include <exception>
#include <unordered_map>

namespace engine {
namespace {

// Downloads and uploads speak HTTP only; no other scheme, also not through a redirect.
constexpr const char* kAllowedProtocols = "http,https";
constexpr long kMaxRedirects = 32;

struct State {
  CURLM* multi = nullptr;
  std::unordered_map<CURL*, WebRequest*> active;  // in the transfer set
  std::vector<WebRequest*> pendingAdd;            // sent from inside a transfer callback
  bool inPerform = false;
};

// Never destroyed: requests may outlive static destruction order.
State& GetState() {
  static State* state = [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    auto* s = new State();
    s->multi = curl_multi_init();
    return s;
  }();
  return *state;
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

WebRequest::WebRequest(std::string url, std::string method) : m_url(std::move(url)), m_method(std::move(method)) {}

WebRequest::~WebRequest() { Detach(); }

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

void WebRequest::Send() {
  if (m_sent) return;
  m_sent = true;
  CURL* easy = curl_easy_init();
  if (!easy) {
    m_error = "Cannot create the request";
    m_done = true;
    return;
  }
  m_easy = easy;
  curl_easy_setopt(easy, CURLOPT_URL, m_url.c_str());
  curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, m_errorBuffer);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WebRequest::OnWrite);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
  m_stallWindowStart = std::chrono::steady_clock::now();
  if (m_method == "POST") {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, m_body.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_body.size()));
    std::string header = "Content-Type: " + m_contentType;
    curl_slist* headers = curl_slist_append(nullptr, header.c_str());
    // No "Expect: 100-continue" round trip for large bodies.
    headers = curl_slist_append(headers, "Expect:");
    m_headers = headers;
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  }
  State& s = GetState();
  if (s.inPerform) {
    s.pendingAdd.push_back(this);
    return;
  }
  if (curl_multi_add_handle(s.multi, easy) != CURLM_OK) {
    Finish(CURLE_FAILED_INIT);
    return;
  }
  s.active.emplace(easy, this);
}

void WebRequest::Abort() {
  if (m_done) return;
  m_abortRequested = true;
  if (!m_sent) {
    m_sent = true;
    m_error = kAbortedError;
    m_done = true;
    return;
  }
  // Inside a transfer callback the handle cannot leave the set; Poll finishes it afterwards.
  if (GetState().inPerform) return;
  Finish(CURLE_ABORTED_BY_CALLBACK);
}

std::size_t WebRequest::OnWrite(char* ptr, std::size_t size, std::size_t nmemb, void* self) {
  auto* r = static_cast<WebRequest*>(self);
  const std::size_t n = size * nmemb;
  if (r->m_abortRequested) return 0;
  if (r->m_total < 0) r->UpdateInfo();
  r->m_downloaded += n;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(ptr);
  if (r->m_sink) {
    try {
      r->m_sink(bytes, n);
    } catch (const std::exception& e) {
      r->m_sinkError = e.what();
      return 0;
    } catch (...) {
      r->m_sinkError = "Chunk sink failed";
      return 0;
    }
  } else {
    r->m_data.insert(r->m_data.end(), bytes, bytes + n);
  }
  return r->m_abortRequested ? 0 : n;
}

void WebRequest::UpdateInfo() {
  if (!m_easy) return;
  long code = 0;
  if (curl_easy_getinfo(static_cast<CURL*>(m_easy), CURLINFO_RESPONSE_CODE, &code) == CURLE_OK) m_responseCode = code;
  curl_off_t length = -1;
  if (curl_easy_getinfo(static_cast<CURL*>(m_easy), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
    m_total = length;
}

// libcurl's own low-speed check averages over several seconds and so lets one early burst hide a
// stall; this one looks at fixed windows of the configured length.
bool WebRequest::Stalled(std::chrono::steady_clock::time_point now) {
  if (m_stallSeconds <= 0) return false;
  if (now - m_stallWindowStart < std::chrono::seconds(m_stallSeconds)) return false;
  const auto needed = static_cast<std::uint64_t>(std::max(1L, m_stallBytesPerSecond)) *
                      static_cast<std::uint64_t>(m_stallSeconds);
  if (m_downloaded - m_stallWindowBytes < needed) return true;
  m_stallWindowStart = now;
  m_stallWindowBytes = m_downloaded;
  return false;
}

void WebRequest::Finish(int curlCode) {
  UpdateInfo();
  if (m_abortRequested) {
    m_error = kAbortedError;
  } else if (!m_error.empty()) {
    // already set by the stall check
  } else if (!m_sinkError.empty()) {
    m_error = m_sinkError;
  } else if (curlCode != CURLE_OK) {
    m_error = m_errorBuffer[0] ? std::string(m_errorBuffer) : curl_easy_strerror(static_cast<CURLcode>(curlCode));
    if (m_error.empty()) m_error = "Request failed";
  }
  Detach();
  m_done = true;
}

void WebRequest::Detach() {
  if (!m_easy) return;
  State& s = GetState();
  auto* easy = static_cast<CURL*>(m_easy);
  if (s.active.erase(easy) > 0) curl_multi_remove_handle(s.multi, easy);
  std::erase(s.pendingAdd, this);
  curl_easy_cleanup(easy);
  curl_slist_free_all(static_cast<curl_slist*>(m_headers));
  m_easy = nullptr;
  m_headers = nullptr;
}

void WebRequests::Poll() {
  State& s = GetState();
  if (s.active.empty()) return;
  // Keeps every running request alive while callbacks may drop the caller's references.
  std::vector<std::shared_ptr<WebRequest>> running;
  running.reserve(s.active.size());
  for (auto& [easy, r] : s.active) running.push_back(r->shared_from_this());

  s.inPerform = true;
  int stillRunning = 0;
  curl_multi_perform(s.multi, &stillRunning);
  s.inPerform = false;

  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(s.multi, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    auto it = s.active.find(msg->easy_handle);
    if (it != s.active.end()) it->second->Finish(msg->data.result);
  }
  const auto now = std::chrono::steady_clock::now();
  for (auto& r : running) {
    if (r->m_done) continue;
    if (r->m_abortRequested) {
      r->Finish(CURLE_ABORTED_BY_CALLBACK);
    } else if (r->Stalled(now)) {
      r->m_error = "Operation too slow. Less than " + std::to_string(std::max(1L, r->m_stallBytesPerSecond)) +
                   " bytes/sec transferred the last " + std::to_string(r->m_stallSeconds) + " seconds";
      r->Finish(CURLE_OPERATION_TIMEDOUT);
    } else {
      r->UpdateInfo();
    }
  }
  std::vector<WebRequest*> pending;
  pending.swap(s.pendingAdd);
  for (WebRequest* r : pending) {
    if (r->m_abortRequested) {
      r->Finish(CURLE_ABORTED_BY_CALLBACK);
    } else if (curl_multi_add_handle(s.multi, static_cast<CURL*>(r->m_easy)) != CURLM_OK) {
      r->Finish(CURLE_FAILED_INIT);
    } else {
      s.active.emplace(static_cast<CURL*>(r->m_easy), r);
    }
  }
}

std::size_t WebRequests::ActiveCount() {
  const State& s = GetState();
  return s.active.size() + s.pendingAdd.size();
}

}  // namespace engine
