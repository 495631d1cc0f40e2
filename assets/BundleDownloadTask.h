#pragma once
// One bundle request: a download into the cache (then, unless download-only, opening the written file)
// or the opening of a file already in the cache or the package. Stepped by the loader once a frame.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/core/Object.h"

namespace engine {
class AssetBundle;
class AssetBundleCreateRequest;
class WebRequest;
}  // namespace engine

namespace Kestra {

class BundleCacheStore;
class BundleDownloadQueue;
class DownloadFileWriter;

class BundleDownloadTask {
 public:
  // A connection that delivers nothing for this long fails the download, so a stalled server cannot hold a
  // download slot for ever.
  static constexpr long kDefaultStallTimeoutSeconds = 30;

  // The bundle server's base URL, without a trailing "/"; empty: no downloads.
  static const std::string& DownloadingURL();
  static void SetDownloadingURL(std::string url);
  // The version text put into URLs of bundles without hash.
  static void SetDefualtUrlVariant(std::string variant);
  static long StallTimeoutSeconds;

  // A download, queued by the caller. size and md5 come from the file info (0 and "" when unknown).
  BundleDownloadTask(BundleCacheStore& cache, std::string name, std::string hash, bool downloadOnly,
                     std::int64_t size, std::string md5);
  // A local file being opened.
  BundleDownloadTask(BundleCacheStore& cache, std::string name, std::string hash,
                     std::shared_ptr<engine::AssetBundleCreateRequest> load, std::string path, bool inCache);
  ~BundleDownloadTask();
  BundleDownloadTask(const BundleDownloadTask&) = delete;
  BundleDownloadTask& operator=(const BundleDownloadTask&) = delete;

  // "{base}/{name}?v={hash or default variant}", or "" without a base URL.
  std::string Url() const;

  // Called by the queue: sends the request and creates the writer.
  void Start();
  // One frame; true while it must be stepped again.
  bool Step();

  const std::string& BundleName() const { return m_bundleName; }
  const std::string& Hash() const { return m_hash; }
  const std::string& Error() const { return m_error; }
  engine::AssetBundle* Bundle() const;
  bool DownloadOnly() const { return m_downloadOnly; }
  void SetDownloadOnly(bool on) { m_downloadOnly = on; }
  // Queued or running in the download queue.
  bool InQueue() const { return m_queue != nullptr; }
  BundleDownloadQueue* Queue() const { return m_queue; }
  void SetQueue(BundleDownloadQueue* queue) { m_queue = queue; }
  bool HasRequest() const { return m_request != nullptr; }
  // Ends the request (the queue's Finish).
  void DisposeRequest();

  float Progress() const { return m_progress; }
  std::uint64_t DownloadSpeed() const { return m_speed; }
  std::uint64_t BytesDownloaded() const { return m_bytesDownloaded; }
  int ContentLength() const { return m_contentLength; }

 private:
  void Fail(std::string error);
  void EndDownload();

  BundleDownloadQueue* m_queue = nullptr;
  BundleCacheStore& m_cache;
  std::shared_ptr<engine::AssetBundleCreateRequest> m_load;
  std::string m_loadPath;
  bool m_loadInCache = false;
  std::string m_bundleName;
  std::string m_hash;
  std::int64_t m_expectedSize = 0;
  std::string m_expectedMd5;
  std::shared_ptr<engine::WebRequest> m_request;
  std::shared_ptr<DownloadFileWriter> m_writer;
  std::uint64_t m_bytesDownloaded = 0;
  int m_contentLength = 0;
  float m_progress = 0;
  std::uint64_t m_speed = 0;
  float m_speedTimeLeft = 0.05f;
  float m_speedTime = 0;
  std::uint64_t m_speedBytes = 0;
  engine::Ref<engine::AssetBundle> m_bundle;
  std::string m_error;
  bool m_downloadOnly = false;
};

// The callbacks of one event, called in the order of adding.
class DownloadEvent {
 public:
  using Handler = std::function<void(const std::string& url)>;
  int Add(Handler handler);
  void Remove(int id);
  void Invoke(const std::string& url);

 private:
  std::map<int, Handler> m_handlers;
  int m_nextId = 1;
};

}  // namespace Kestra
