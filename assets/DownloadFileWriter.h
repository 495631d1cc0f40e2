#pragma once
// Puts one downloaded bundle into the cache. The body gathers in memory (and is hashed as it arrives) on the
// main thread; once the request is done the writer queues itself for the one background writer thread,
// which writes "<target>.temp", checks its size and md5 against the file info, moves it over the target
// and deletes the bundle's other versions. The finished flag and the error text are read by the main
// thread on later frames.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "assets/Md5.h"

namespace engine {
class WebRequest;
}

namespace Kestra {

class DownloadFileWriter : public std::enable_shared_from_this<DownloadFileWriter> {
 public:
  static constexpr const char* kTempSuffix = ".temp";
  static constexpr const char* kSizeError = "WriterError,file size not equal";
  static constexpr const char* kMd5Error = "WriterError,file md5 not equal";
  // How long the writer thread sleeps when nothing wakes it.
  static constexpr int kWorkerSleepMs = 50;
  // Memory reserved up front for the body at most, whatever the file info claims.
  static constexpr std::int64_t kMaxReserveBytes = 256ll << 20;

  enum State : int { kIdle = 0, kQueued = 1, kWritten = 2 };

  // targetPath: the cache file; expectedSize 0 and expectedMd5 "" skip those checks.
  DownloadFileWriter(std::string bundleName, std::string targetPath, std::int64_t expectedSize,
                     std::string expectedMd5);
  ~DownloadFileWriter();
  DownloadFileWriter(const DownloadFileWriter&) = delete;
  DownloadFileWriter& operator=(const DownloadFileWriter&) = delete;

  // Takes the body of the request through its chunk sink; call before the request is sent.
  void SetRequest(std::shared_ptr<engine::WebRequest> request);
  // Main thread, every step: queues the body for writing once the request is done; a failed request
  // aborts the writer and marks it finished.
  void Observe();
  // Deletes the temporary file (and closes it) when there is one.
  void Abort();

  bool IsFinished() const { return m_finished.load(std::memory_order_acquire); }
  State GetState() const { return static_cast<State>(m_state.load(std::memory_order_acquire)); }
  bool HasError() const;
  std::string Error() const;
  const std::string& TempPath() const { return m_tempPath; }
  const std::string& TargetPath() const { return m_targetPath; }

  // The class-wide writer thread; started with the first cache store, stopped when the process ends.
  static void StartWorker();

 private:
  friend class DownloadWriterWorker;
  // On the writer thread.
  void Write();
  void FinishWrite();
  void AbortLocked();
  void SetError(const std::string& error);

  std::string m_bundleName;
  std::string m_tempPath;
  std::string m_targetPath;
  std::int64_t m_expectedSize;
  std::string m_expectedMd5;
  std::shared_ptr<engine::WebRequest> m_request;
  std::vector<std::uint8_t> m_bytes;
  Md5Hasher m_md5;
  std::string m_receivedMd5;
  std::atomic<int> m_state{kIdle};
  std::atomic<bool> m_finished{false};
  mutable std::mutex m_mutex;  // the error text and the temporary file
  std::string m_error;
};

}  // namespace Kestra
