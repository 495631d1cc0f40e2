#include "assets/DownloadFileWriter.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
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
    if (!m_thread.joinable()) m_thread = std::thread([this] { Run(); });
  }
  void Enqueue(std::shared_ptr<DownloadFileWriter> writer) {
    {
      std::lock_guard lock(m_mutex);
      m_queue.push_back(std::move(writer));
      if (!m_thread.joinable()) m_thread = std::thread([this] { Run(); });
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
  void Run() {
    std::vector<std::shared_ptr<DownloadFileWriter>> batch;
    while (true) {
      {
        std::unique_lock lock(m_mutex);
        // Woken by each new writer; the timeout keeps the old fixed cadence as an upper bound.
        m_wake.wait_for(lock, std::chrono::milliseconds(DownloadFileWriter::kWorkerSleepMs),
                        [this] { return m_stop || !m_queue.empty(); });
        if (m_queue.empty() && m_stop) return;
        batch.assign(std::make_move_iterator(m_queue.begin()), std::make_move_iterator(m_queue.end()));
        m_queue.clear();
      }
      for (auto& writer : batch) writer->Write();
      batch.clear();
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<std::shared_ptr<DownloadFileWriter>> m_queue;
  std::thread m_thread;
  bool m_stop = false;
};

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
  if (m_request) m_request->SetChunkSink(nullptr);
}

void DownloadFileWriter::StartWorker() { DownloadWriterWorker::Get().Start(); }

void DownloadFileWriter::SetRequest(std::shared_ptr<engine::WebRequest> request) {
  m_request = std::move(request);
  if (!m_request) return;
  if (m_expectedSize > 0) m_bytes.reserve(static_cast<std::size_t>(std::min(m_expectedSize, kMaxReserveBytes)));
  // The sink runs on the main thread while the request is polled; the writer thread only sees the bytes
  // after they were handed over under the queue's lock.
  m_request->SetChunkSink([this](const std::uint8_t* data, std::size_t size) {
    m_bytes.insert(m_bytes.end(), data, data + size);
    if (!m_expectedMd5.empty()) m_md5.Update(data, size);
  });
}

void DownloadFileWriter::Observe() {
  if (IsFinished() || HasError() || GetState() != kIdle) return;
  if (!m_request || !m_request->isDone()) return;
  const long code = m_request->responseCode();
  if (m_request->isNetworkError() || code < 1 || code > 399) {
    Abort();
    m_finished.store(true, std::memory_order_release);
    return;
  }
  if (!m_expectedMd5.empty()) m_receivedMd5 = m_md5.FinishHex();
  m_request->SetChunkSink(nullptr);
  m_state.store(kQueued, std::memory_order_release);
  DownloadWriterWorker::Get().Enqueue(shared_from_this());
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
  if (m_error.empty()) m_error = error.empty() ? "WriterError" : error;
}

void DownloadFileWriter::Abort() {
  std::lock_guard lock(m_mutex);
  AbortLocked();
}

void DownloadFileWriter::AbortLocked() {
  std::error_code ec;
  fs::remove(m_tempPath, ec);
}

void DownloadFileWriter::Write() {
  // Any file error ends this download with an error text; the thread goes on with the next one.
  try {
    {
      std::lock_guard lock(m_mutex);
      const fs::path temp(m_tempPath);
      std::error_code ec;
      if (temp.has_parent_path()) fs::create_directories(temp.parent_path(), ec);
      std::ofstream out(m_tempPath, std::ios::binary | std::ios::trunc);
      if (!out) throw std::runtime_error("WriterError,can not create " + m_tempPath);
      out.write(reinterpret_cast<const char*>(m_bytes.data()), static_cast<std::streamsize>(m_bytes.size()));
      out.close();
      if (!out) throw std::runtime_error("WriterError,can not write " + m_tempPath);
    }
    std::vector<std::uint8_t>().swap(m_bytes);
    m_state.store(kWritten, std::memory_order_release);
    FinishWrite();
  } catch (const std::exception& e) {
    SetError(e.what());
    Abort();
  } catch (...) {
    SetError("WriterError");
    Abort();
  }
  std::vector<std::uint8_t>().swap(m_bytes);
  m_finished.store(true, std::memory_order_release);
}

void DownloadFileWriter::FinishWrite() {
  std::lock_guard lock(m_mutex);
  std::error_code ec;
  const auto length = fs::file_size(m_tempPath, ec);
  if (ec) throw fs::filesystem_error("WriterError,can not read the size of the file", m_tempPath, ec);
  if (m_expectedSize != 0 && static_cast<std::int64_t>(length) != m_expectedSize) {
    AbortLocked();
    m_error = kSizeError;
    return;
  }
  if (!m_expectedMd5.empty() && m_receivedMd5 != m_expectedMd5) {
    AbortLocked();
    m_error = kMd5Error;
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
    if (entry.is_regular_file(removeError)) fs::remove(entry.path(), removeError);
  }
}

}  // namespace Kestra
