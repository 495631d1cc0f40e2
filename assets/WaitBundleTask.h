#pragma once
#include <memory>
#include <string>

#include "assets/BundleDownloadTask.h"
#include "engine/core/Routine.h"

namespace Kestra {

// Waits for one bundle task to open its bundle (or fail).
class WaitBundleTask : public engine::CustomYieldInstruction {
 public:
  static constexpr const char* kDisposedError = "AssetManager Disposed";

  explicit WaitBundleTask(std::shared_ptr<BundleDownloadTask> task) : m_task(std::move(task)) {}
  bool keepWaiting() override { return Error().empty() && Bundle() == nullptr; }
  // "AssetManager Disposed" once the task was turned into a pure download, else the task's error.
  std::string Error() const { return m_task->DownloadOnly() ? std::string(kDisposedError) : m_task->Error(); }
  engine::AssetBundle* Bundle() const { return m_task->Bundle(); }
  const std::shared_ptr<BundleDownloadTask>& Task() const { return m_task; }

 private:
  std::shared_ptr<BundleDownloadTask> m_task;
};

}  // namespace Kestra
