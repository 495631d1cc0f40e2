#pragma once
#include <memory>
#include <string>

#include "assets/BundleDownloadTask.h"
#include "engine/core/Routine.h"

namespace Kestra {

// Waits for a bundle update (a download into the cache), or carries a fixed outcome.
class WaitUpdateAssetBundle : public engine::CustomYieldInstruction {
 public:
  explicit WaitUpdateAssetBundle(std::shared_ptr<BundleDownloadTask> task) : m_task(std::move(task)) {}
  // A finished wait; an empty error is success.
  explicit WaitUpdateAssetBundle(std::string error) : m_error(std::move(error)) {}

  // Over once an error is set, else while the task is queued or downloading.
  bool keepWaiting() override { return Error().empty() && m_task && m_task->InQueue(); }
  // "" while running and on success.
  std::string Error() const { return m_task && !m_task->Error().empty() ? m_task->Error() : m_error; }
  float Progress() const { return m_task ? m_task->Progress() : 0.0f; }
  int DownloadSpeed() const { return m_task ? static_cast<int>(m_task->DownloadSpeed()) : 0; }
  int BytesDownloaded() const { return m_task ? static_cast<int>(m_task->BytesDownloaded()) : 0; }
  int ContentLength() const { return m_task ? m_task->ContentLength() : 0; }
  const std::shared_ptr<BundleDownloadTask>& Task() const { return m_task; }

 private:
  std::shared_ptr<BundleDownloadTask> m_task;
  std::string m_error;
};

}  // namespace Kestra
