/*
 * Carries one bundle request through to an opened bundle, one Step at a time. The queue starts a
 * download task; Step then watches request and writer and, on success, opens the written file
 * through the cache store, so the same task goes on in the loading branch. A task for a local file
 * begins in that branch with m_load already set. However a download ends, EndDownload gives its
 * worker back to the queue. A non-empty m_error stops the stepping in either phase.
 */
#include "assets/BundleDownloadTask.h"

#include <filesystem>

#include "assets/BundleCacheStore.h"
#include "assets/BundleDownloadQueue.h"
#include "assets/DownloadFileWriter.h"
#include "engine/assets/AssetBundle.h"
#include "engine/core/Time.h"
#include "engine/web/WebRequest.h"

namespace Kestra {
namespace {

// A function-local static is built on first use, so it is ready even for calls made while other
// globals are still being constructed.
std::string& BaseUrl() {
  static std::string url;
  return url;
}
std::string& DefaultVariant() {
  static std::string variant;
  return variant;
}

// The speed window is measured again this soon while nothing arrives, else every half second.
constexpr float kSpeedWindowIdle = 0.05f;
constexpr float kSpeedWindow = 0.5f;

}  // namespace

long BundleDownloadTask::StallTimeoutSeconds = BundleDownloadTask::kDefaultStallTimeoutSeconds;

const std::string& BundleDownloadTask::DownloadingURL() { return BaseUrl(); }

void BundleDownloadTask::SetDownloadingURL(std::string url) {
  // Url() puts its own "/" after the base, so one trailing slash is dropped here.
  if (!url.empty() && url.back() == '/') url.pop_back();
  BaseUrl() = std::move(url);
}

void BundleDownloadTask::SetDefualtUrlVariant(std::string variant) { DefaultVariant() = std::move(variant); }

BundleDownloadTask::BundleDownloadTask(BundleCacheStore& cache, std::string name, std::string hash, bool downloadOnly,
                                       std::int64_t size, std::string md5)
    : m_cache(cache),
      m_bundleName(std::move(name)),
      m_hash(std::move(hash)),
      m_expectedSize(size),
      m_expectedMd5(std::move(md5)),
      m_downloadOnly(downloadOnly) {}

BundleDownloadTask::BundleDownloadTask(BundleCacheStore& cache, std::string name, std::string hash,
                                       std::shared_ptr<engine::AssetBundleCreateRequest> load, std::string path,
                                       bool inCache)
    : m_cache(cache),
      m_load(std::move(load)),
      m_loadPath(std::move(path)),
      m_loadInCache(inCache),
      m_bundleName(std::move(name)),
      m_hash(std::move(hash)) {}

BundleDownloadTask::~BundleDownloadTask() { DisposeRequest(); }

std::string BundleDownloadTask::Url() const {
  if (BaseUrl().empty()) return {};
  return BaseUrl() + "/" + m_bundleName + "?v=" + (m_hash.empty() ? DefaultVariant() : m_hash);
}

engine::AssetBundle* BundleDownloadTask::Bundle() const { return m_bundle.Get(); }

void BundleDownloadTask::Start() {
  m_request = engine::WebRequest::Get(Url());
  m_request->SetStallTimeout(StallTimeoutSeconds);
  m_writer = m_hash.empty() ? m_cache.CreateWriter(m_bundleName)
                            : m_cache.CreateWriter(m_bundleName, m_expectedSize, m_hash, m_expectedMd5);
  if (m_writer) m_writer->SetRequest(m_request);
  m_request->Send();
}

// Repeated calls do nothing, which Finish, EndDownload and the destructor rely on.
void BundleDownloadTask::DisposeRequest() {
  if (!m_request) return;
  if (!m_request->isDone()) m_request->Abort();
  m_request.reset();
}

void BundleDownloadTask::Fail(std::string error) {
  if (m_writer) m_writer->Abort();
  m_error = error.empty() ? "Download failed" : std::move(error);
}

void BundleDownloadTask::EndDownload() {
  m_writer.reset();
  // m_queue is cleared first, so InQueue() is already false for the handlers that Finish calls.
  // Finish also lets go of the queue's reference, and members are used after it returns, so
  // whoever calls Step must hold its own shared_ptr to the task.
  BundleDownloadQueue* queue = m_queue;
  m_queue = nullptr;
  if (queue) {
    queue->Finish(this);
  }
  DisposeRequest();
}

bool BundleDownloadTask::Step() {
  if (m_request) {
    if (m_writer) m_writer->Observe();
    m_contentLength = 0;
    const std::uint64_t downloaded = m_request->downloadedBytes();
    // A counter that went back counts as no new bytes; the unsigned difference would wrap to a
    // huge number.
    const std::uint64_t delta = downloaded >= m_bytesDownloaded ? downloaded - m_bytesDownloaded : 0;
    m_bytesDownloaded = downloaded;
    m_progress = m_request->progress();

    const float dt = engine::Time::unscaledDeltaTime();
    m_speedTimeLeft -= dt;
    m_speedTime += dt;
    m_speedBytes += delta;
    if (m_speedTimeLeft <= 0) {
      // Bytes per second over the time that really passed, not the nominal window, so a long frame
      // does not inflate the speed: 100000 bytes in 0.5 s give 200000.
      m_speed = m_speedTime > 0 ? static_cast<std::uint64_t>(static_cast<double>(m_speedBytes) / m_speedTime) : 0;
      m_speedTime = 0;
      m_speedBytes = 0;
      m_speedTimeLeft = m_speed != 0 ? kSpeedWindow : kSpeedWindowIdle;
    }

    // The order decides which error is reported: network and status errors come before the
    // writer's. A code below 1 is an error only once the request is done, since before that no
    // answer may have arrived. Success needs both the request done and the writer finished.
    const long code = m_request->responseCode();
    if (!m_writer) {
      // The cache store refused the name or hash; nothing was requested into the cache.
      Fail("Bundle name is invalid");
    } else if (m_request->isNetworkError()) {
      Fail(m_request->error());
    } else if (code > 399 || (m_request->isDone() && code < 1)) {
      Fail(std::to_string(code));
    } else if (m_writer->HasError()) {
      Fail(m_writer->Error());
    } else if (!m_request->isDone() || !m_writer->IsFinished()) {
      return true;
    } else {
      m_writer.reset();
      if (!m_downloadOnly) {
        m_load = m_hash.empty() ? m_cache.OpenAsync(m_bundleName, &m_loadPath, &m_loadInCache)
                                : m_cache.OpenAsync(m_bundleName, m_hash, false, &m_loadPath, &m_loadInCache);
        if (!m_load) {
          m_error = m_hash.empty() ? "The asset at: " + Url() + " is not in the cache."
                                   : "The asset at: " + Url() + " with hash " + m_hash + " is not in the cache.";
        }
      }
    }
    EndDownload();
  } else if (m_load && m_load->isDone()) {
    m_bundle = engine::Ref<engine::AssetBundle>(m_load->assetBundle());
    m_load.reset();
    if (!m_bundle) {
      std::error_code ec;
      const std::string what = m_hash.empty() ? "The asset at: " + Url() : "The asset at: " + Url() + " with hash " + m_hash;
      if (m_loadInCache && !std::filesystem::exists(m_loadPath, ec)) {
        // Gone between finding and opening it (deleted from outside): nothing to drop, nothing broken.
        m_error = what + " is missing from the cache: " + m_loadPath;
      } else {
        // A broken cached file is dropped so that the next request downloads it again.
        if (m_loadInCache) m_cache.DeletePath(m_loadPath);
        m_error = what + " in cache is not an asset bundle.";
      }
    }
  }
  if (!m_error.empty()) return false;
  // m_queue stays set until EndDownload, so a download-only task keeps being stepped while it
  // waits or runs.
  if (m_downloadOnly && !m_queue) return false;
  return !m_bundle;
}

int DownloadEvent::Add(Handler handler) {
  // Ids only grow and the map is ordered by id, so handlers run in the order of adding and a
  // removed id is not handed out again.
  const int id = m_nextId++;
  m_handlers.emplace(id, std::move(handler));
  return id;
}

void DownloadEvent::Remove(int id) { m_handlers.erase(id); }

void DownloadEvent::Invoke(const std::string& url) {
  // Copied, so a handler may add or remove handlers.
  const auto handlers = m_handlers;
  for (const auto& [id, handler] : handlers)
    if (handler) handler(url);
}

}  // namespace Kestra
