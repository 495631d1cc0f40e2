#pragma once
// Puts one downloaded bundle into the cache. The transfer thread hands the body over chunk by chunk as it
// arrives; the one background writer thread appends it to "<target>.temp" and hashes it meanwhile, so the
// download, the write and the md5 overlap. Once the transfer has ended the writer is queued to finish (by
// the transfer thread, so that no frame is waited for): the writer thread checks the file's size and md5
// against the file info, moves it over the target and deletes the bundle's other versions. Every file
// error becomes the writer's error; the thread goes on with the others. The finished flag and the error
// text are read by the main thread on later frames.
#include <atomic>
#include <cstdint>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Md5.h"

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
  // Received bytes that wake the writer thread before its sleep is over.
  static constexpr std::size_t kWakeBytes = 256u << 10;
  // Pieces at least this large are written to the file while they are hashed.
  static constexpr std::size_t kParallelHashBytes = 1u << 20;

  enum State : int { kIdle = 0, kQueued = 1, kWritten = 2 };

  // targetPath: the cache file; expectedSize 0 and expectedMd5 "" skip those checks.
  DownloadFileWriter(std::string bundleName, std::string targetPath, std::int64_t expectedSize,
                     std::string expectedMd5);
  ~DownloadFileWriter();
  DownloadFileWriter(const DownloadFileWriter&) = delete;
  DownloadFileWriter& operator=(const DownloadFileWriter&) = delete;

  // Takes the body of the request through its chunk sink; call before the request is sent.
  void SetRequest(std::shared_ptr<engine::WebRequest> request);
  // Main thread, every step: once the request is done, queues the writer to finish; a failed request
  // aborts the writer and marks it finished.
  void Observe();
  // Stops writing and deletes the temporary file.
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
  void OnChunk(const std::uint8_t* data, std::size_t size);
  // On the transfer thread, once the transfer ended.
  void OnEnd(bool succeeded);
  void QueueFinish(bool succeeded);
  // On the writer thread: writes what has arrived; true once the writer is done with.
  bool Pump();
  void FinishWrite();
  void DropTempFile();
  void SetError(const std::string& error);

  const std::string m_bundleName;
  const std::string m_tempPath;
  const std::string m_targetPath;
  const std::int64_t m_expectedSize;
  std::string m_expectedMd5;
  std::shared_ptr<engine::WebRequest> m_request;

  mutable std::mutex m_mutex;  // the fields below up to the file
  std::vector<std::uint8_t> m_pending;
  bool m_complete = false;
  bool m_aborted = false;
  bool m_wakeSent = false;
  std::string m_error;

  std::mutex m_fileMutex;  // the temporary file, taken before m_mutex when both are needed
  std::ofstream m_file;
  bool m_fileOpen = false;
  std::vector<std::uint8_t> m_writing;
  engine::Md5Hasher m_md5;

  std::atomic<int> m_state{kIdle};
  std::atomic<bool> m_finished{false};
  std::atomic<bool> m_ended{false};  // the transfer's end was taken
};

}  // namespace Kestra
