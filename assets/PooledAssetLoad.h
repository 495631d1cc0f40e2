#pragma once
// The one load behind each entry of the framework's asset pools (templates, sprites, scriptable objects):
// an asset by identity and type through the asset manager, on a scheduler routine. It ends with the object
// or with an error text; an asset of another type, or no asset, is an error too, so that nothing waiting on
// it waits for ever. A load that ended without its object may be started again.
#include <memory>
#include <string>

#include "assets/AssetID.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace engine {
struct TypeInfo;
}

namespace Kestra {

class PooledAssetLoad : public std::enable_shared_from_this<PooledAssetLoad> {
 public:
  // Starts loading; nothing while a load runs.
  void Start(const AssetID& id, const engine::TypeInfo* type);

  // The loaded object (null while loading, after a failure, or once the asset was destroyed).
  engine::Object* Object() const { return m_object.Get(); }
  template <class T>
  T* Object() const {
    return dynamic_cast<T*>(Object());
  }
  const std::string& Error() const { return m_error; }
  void SetError(std::string error) { m_error = std::move(error); }
  bool IsLoading() const { return m_loading; }
  // Over without an object: failed, or its asset went away since; a later request loads it again.
  bool NeedsLoad() const { return !m_loading && !m_object; }

 private:
  static engine::Routine Run(std::weak_ptr<PooledAssetLoad> weak, AssetID id, const engine::TypeInfo* type);
  void Finish(engine::Object* obj, const std::string& error);

  engine::Ref<engine::Object> m_object;
  std::string m_error;
  bool m_loading = false;
  const engine::TypeInfo* m_type = nullptr;
  AssetID m_id;
};

// A wait on one such load: over once the load ended, with its object or its error.
class PooledAssetWait : public engine::CustomYieldInstruction {
 public:
  explicit PooledAssetWait(std::shared_ptr<PooledAssetLoad> load) : m_load(std::move(load)) {}
  bool keepWaiting() override;
  // Why the asset could not be had; empty on success and while waiting.
  const std::string& Error() const { return m_error; }

 protected:
  engine::Object* Loaded() const { return m_loaded.Get(); }

 private:
  std::shared_ptr<PooledAssetLoad> m_load;
  engine::Ref<engine::Object> m_loaded;
  std::string m_error;
  bool m_done = false;
};

}  // namespace Kestra
