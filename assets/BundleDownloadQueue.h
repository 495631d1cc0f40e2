#pragma once
// Limits how many bundle downloads run at once; the others wait in arrival order.
#include <deque>
#include <functional>
#include <list>
#include <memory>

#include "assets/BundleDownloadTask.h"

namespace Kestra {

class BundleDownloadQueue {
 public:
  static constexpr int kDefaultWorkerCount = 4;

  int DownloadWorkerCount = kDefaultWorkerCount;
  DownloadEvent DownloadStartEvent;
  DownloadEvent DownloadFinishEvent;

  // Starts the task when a worker is free, else queues it.
  void Add(const std::shared_ptr<BundleDownloadTask>& task);
  // Called by a task whose download ended: frees its worker and starts the oldest waiting tasks.
  void Finish(BundleDownloadTask* task);

  // Told of every task the queue starts (the loader steps only started tasks).
  void SetStartHook(std::function<void(const std::shared_ptr<BundleDownloadTask>&)> hook) { m_startHook = std::move(hook); }

  std::size_t RunningCount() const { return m_running.size(); }
  std::size_t WaitingCount() const { return m_waiting.size(); }

 private:
  void StartTask(const std::shared_ptr<BundleDownloadTask>& task);

  std::deque<std::shared_ptr<BundleDownloadTask>> m_waiting;
  std::list<std::shared_ptr<BundleDownloadTask>> m_running;
  std::function<void(const std::shared_ptr<BundleDownloadTask>&)> m_startHook;
};

}  // namespace Kestra
