/*
 * Starts downloads up to DownloadWorkerCount: Add starts a task or parks it, and Finish frees the
 * task's place and refills it from the front of the waiting line.
 */
#include "assets/BundleDownloadQueue.h"

#include <algorithm>

namespace Kestra {

void BundleDownloadQueue::Add(const std::shared_ptr<BundleDownloadTask>& task) {
  task->SetQueue(this);
  if (static_cast<int>(m_running.size()) >= DownloadWorkerCount) {
    m_waiting.push_back(task);
    return;
  }
  StartTask(task);
}

void BundleDownloadQueue::StartTask(const std::shared_ptr<BundleDownloadTask>& task) {
  task->Start();
  m_running.push_back(task);
  if (m_startHook) m_startHook(task);
  DownloadStartEvent.Invoke(task->Url());
}

void BundleDownloadQueue::Finish(BundleDownloadTask* task) {
  // Kept alive until the events ran, whoever else lets go of it.
  std::shared_ptr<BundleDownloadTask> keep;
  auto it = std::find_if(m_running.begin(), m_running.end(), [task](const auto& t) { return t.get() == task; });
  if (it != m_running.end()) {
    keep = *it;
    m_running.erase(it);
  }
  DownloadFinishEvent.Invoke(task->Url());
  task->DisposeRequest();
  // A loop, since DownloadWorkerCount may have been raised meanwhile: with 1 running, a limit of 4
  // and 5 waiting, three start and two stay.
  while (static_cast<int>(m_running.size()) < DownloadWorkerCount && !m_waiting.empty()) {
    auto next = std::move(m_waiting.front());
    m_waiting.pop_front();
    StartTask(next);
  }
}

}  // namespace Kestra
