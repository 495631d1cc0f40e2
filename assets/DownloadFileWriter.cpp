/*
 * Streams downloaded bodies to temporary files on one shared background thread, then checks each
 * file and moves it over its target. Chunks gather in m_pending under m_mutex; Pump swaps them
 * into m_writing and does the slow file work without holding up the transfer. The end of a
 * transfer can be reported by the request's end sink or by Observe, and the first to reach
 * QueueFinish decides. A writer must be owned by a shared_ptr, because SetRequest makes the worker
 * a second owner.
 */
#include "assets/DownloadFileWriter.h"

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <list>
#include <thread>

#include "assets/BundlePath.h"
#include "engine/web/WebRequest.h"

namespace fs = std::filesystem;

namespace Kestra {

class DownloadWriterWorker {
 public:
  static DownloadWriterWorker& Get() {
    static DownloadWriterWorker worker;
    return worker;
  }
  void Start() {
    std::lock_guard lock(m_mutex);
    StartLocked();
  }
  void Add(std::shared_ptr<DownloadFileWriter> writer) {
    std::lock_guard lock(m_mutex);
    StartLocked();
    // No wake is sent here: the worker picks the writer up once its current wait ends, at most 50
    // ms later if it is asleep.
    m_added.push_back(std::move(writer));
  }
  void Wake() {
    {
      std::lock_guard lock(m_mutex);
      // A wake that arrives while Run is busy pumping is kept in the flag, so the next wait
      // returns at once.
      m_woken = true;
    }
    m_wake.notify_one();
  }
  ~DownloadWriterWorker() {
    {
      std::lock_guard lock(m_mutex);
      m_stop = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable()) m_thread.join();
  }

 private:
  DownloadWriterWorker() = default;
  void StartLocked() {
    if (!m_thread.joinable()) m_thread = std::thread([this] { Run(); });
  }
  void Run() {
    std::list<std::shared_ptr<DownloadFileWriter>> active;
    while (true) {
      {
        std::unique_lock lock(m_mutex);
        // A timeout simply falls through, so pieces too small to send a wake are still written.
        m_wake.wait_for(lock, std::chrono::milliseconds(DownloadFileWriter::kWorkerSleepMs),
                        [this] { return m_stop || m_woken; });
        m_woken = false;
        // After the splice these writers belong to this thread alone, which lets Pump run below
        // without m_mutex while others add or wake.
        active.splice(active.end(), m_added);
        if (m_stop && active.empty()) return;
        if (m_stop) {
          // Ending the process: unfinished writers are dropped with their temporary files.
          for (auto& writer : active) writer->Abort();
          return;
        }
      }
      for (auto it = active.begin(); it != active.end();) it = (*it)->Pump() ? active.erase(it) : std::next(it);
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::list<std::shared_ptr<DownloadFileWriter>> m_added;
  std::thread m_thread;
  bool m_woken = false;
  bool m_stop = false;
};

// m_tempPath is declared before m_targetPath, so it is built from targetPath before that string is
// moved away.
DownloadFileWriter::DownloadFileWriter(std::string bundleName, std::string targetPath, std::int64_t expectedSize,
                                       std::string expectedMd5)
    : m_bundleName(std::move(bundleName)),
      m_tempPath(targetPath + kTempSuffix),
      m_targetPath(std::move(targetPath)),
      m_expectedSize(expectedSize),
      m_expectedMd5(std::move(expectedMd5)) {
  std::transform(m_expectedMd5.begin(), m_expectedMd5.end(), m_expectedMd5.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
}

DownloadFileWriter::~DownloadFileWriter() {
  if (!m_request) return;
  // The sinks capture a raw this and must be taken off before the object goes.
  m_request->SetChunkSink(nullptr);
  m_request->SetEndSink(nullptr);
}

void DownloadFileWriter::StartWorker() { DownloadWriterWorker::Get().Start(); }

void DownloadFileWriter::SetRequest(std::shared_ptr<engine::WebRequest> request) {
  m_request = std::move(request);
  if (!m_request) return;
  m_request->SetChunkSink([this](const std::uint8_t* data, std::size_t size) { OnChunk(data, size); });
  m_request->SetEndSink([this](bool succeeded) { OnEnd(succeeded); });
  DownloadWriterWorker::Get().Add(shared_from_this());
}

void DownloadFileWriter::OnChunk(const std::uint8_t* data, std::size_t size) {
  bool wake = false;
  {
    std::lock_guard lock(m_mutex);
    m_pending.insert(m_pending.end(), data, data + size);
    // One wake is sent per round: with 200 KiB pending, another 60 KiB passes the 256 KiB mark and
    // wakes the worker; later chunks stay silent until Pump clears m_wakeSent.
    if (!m_wakeSent && m_pending.size() >= kWakeBytes) wake = m_wakeSent = true;
  }
  if (wake) DownloadWriterWorker::Get().Wake();
}

void DownloadFileWriter::Observe() {
  if (IsFinished() || HasError() || GetState() != kIdle) return;
  if (!m_request || !m_request->isDone()) return;
  m_request->SetChunkSink(nullptr);
  const long code = m_request->responseCode();
  // A code of 200 or 304 queues the finish; 404, or 0 for no response, aborts.
  QueueFinish(!m_request->isNetworkError() && code >= 1 && code <= 399);
}

void DownloadFileWriter::OnEnd(bool succeeded) { QueueFinish(succeeded); }

void DownloadFileWriter::QueueFinish(bool succeeded) {
  // Whichever comes first, the transfer thread's end or the main thread's look, decides.
  if (m_ended.exchange(true, std::memory_order_acq_rel)) return;
  if (!succeeded) {
    Abort();
    // A failed transfer sets no error text and leaves the state at kIdle, so the finished flag
    // alone does not mean success.
    m_finished.store(true, std::memory_order_release);
    return;
  }
  {
    std::lock_guard lock(m_mutex);
    m_complete = true;
  }
  m_state.store(kQueued, std::memory_order_release);
  DownloadWriterWorker::Get().Wake();
}

bool DownloadFileWriter::HasError() const {
  std::lock_guard lock(m_mutex);
  return !m_error.empty();
}

std::string DownloadFileWriter::Error() const {
  std::lock_guard lock(m_mutex);
  return m_error;
}

void DownloadFileWriter::SetError(const std::string& error) {
  std::lock_guard lock(m_mutex);
  // The first error wins. An empty text is replaced because HasError tests for a non-empty string.
  if (m_error.empty()) m_error = error.empty() ? "WriterError" : error;
}

void DownloadFileWriter::Abort() {
  {
    std::lock_guard lock(m_mutex);
    // A Pump already under way ends its round first; the next one sees the flag and leaves.
    // m_mutex is released before m_fileMutex is taken, which keeps the lock order.
    m_aborted = true;
    std::vector<std::uint8_t>().swap(m_pending);
  }
  std::lock_guard file(m_fileMutex);
  DropTempFile();
}

void DownloadFileWriter::DropTempFile() {
  // Callers hold m_fileMutex. The file is closed first, since some platforms refuse to delete an
  // open one.
  if (m_fileOpen) {
    m_file.close();
    m_fileOpen = false;
  }
  std::error_code ec;
  fs::remove(m_tempPath, ec);
}

bool DownloadFileWriter::Pump() {
  std::lock_guard file(m_fileMutex);
  bool complete = false;
  {
    std::lock_guard lock(m_mutex);
    if (m_aborted) return true;
    m_writing.clear();
    // The two buffers trade places, so the lock is held for a swap and not for disk work.
    // m_complete is read under the same lock: when it is set, the bytes that came before it are in
    // this piece or already written.
    m_writing.swap(m_pending);
    m_wakeSent = false;
    complete = m_complete;
  }
  try {
    if (!m_fileOpen) {
      const fs::path temp(m_tempPath);
      std::error_code ec;
      if (temp.has_parent_path()) fs::create_directories(temp.parent_path(), ec);
      m_file.open(m_tempPath, std::ios::binary | std::ios::trunc);
      if (!m_file) throw std::runtime_error("WriterError,can not create " + m_tempPath);
      m_fileOpen = true;
    }
    if (!m_writing.empty()) {
      const auto write = [this] {
        m_file.write(reinterpret_cast<const char*>(m_writing.data()), static_cast<std::streamsize>(m_writing.size()));
        return static_cast<bool>(m_file);
      };
      bool written = true;
      if (m_expectedMd5.empty()) {
        written = write();
      } else if (m_writing.size() < kParallelHashBytes) {
        written = write();
        m_md5.Update(m_writing.data(), m_writing.size());
      } else {
        // Hashing is the slower half of a large piece: the file takes it meanwhile on its own thread.
        auto writing = std::async(std::launch::async, write);
        // Both threads only read m_writing, and get() joins the write before the buffer is used
        // again.
        m_md5.Update(m_writing.data(), m_writing.size());
        written = writing.get();
      }
      if (!written) throw std::runtime_error("WriterError,can not write " + m_tempPath);
    }
    if (!complete) return false;
    m_file.close();
    m_fileOpen = false;
    // Closing flushes the last buffered bytes, so a full disk may show only now.
    if (!m_file) throw std::runtime_error("WriterError,can not write " + m_tempPath);
    m_state.store(kWritten, std::memory_order_release);
    FinishWrite();
  } catch (const std::exception& e) {
    SetError(e.what());
    DropTempFile();
  } catch (...) {
    SetError("WriterError");
    DropTempFile();
  }
  std::vector<std::uint8_t>().swap(m_writing);
  // Stored last: whoever sees true finds the result, moved file or error, already in place.
  m_finished.store(true, std::memory_order_release);
  return true;
}

void DownloadFileWriter::FinishWrite() {
  std::error_code ec;
  const auto length = fs::file_size(m_tempPath, ec);
  if (ec) throw fs::filesystem_error("WriterError,can not read the size of the file", m_tempPath, ec);
  // With 1000 bytes expected and 999 on disk, the temporary file goes and the existing target
  // stays untouched.
  if (m_expectedSize != 0 && static_cast<std::int64_t>(length) != m_expectedSize) {
    DropTempFile();
    SetError(kSizeError);
    return;
  }
  if (!m_expectedMd5.empty() && m_md5.FinishHex() != m_expectedMd5) {
    DropTempFile();
    SetError(kMd5Error);
    return;
  }
  // rename replaces an existing target in one step.
  fs::rename(m_tempPath, m_targetPath);
  const fs::path target(m_targetPath);
  const std::string fileName = target.filename().string();
  const std::string bundleFileName(BundlePath::FileName(m_bundleName));
  for (const auto& entry : fs::directory_iterator(target.parent_path(), ec)) {
    const std::string name = entry.path().filename().string();
    if (name == fileName || !BundlePath::IsVersionOf(name, bundleFileName)) continue;
    std::error_code removeError;
    // A removal that fails is ignored, because the new file is already in place.
    if (entry.is_regular_file(removeError)) fs::remove(entry.path(), removeError);
  }
}

}  // namespace Kestra
