/*
 * Runs one asset load as a routine: Start clears the last outcome, Run awaits the asset manager,
 * and Finish keeps either the object or an error text.
 */
#include "assets/PooledAssetLoad.h"

#include "assets/AssetManager.h"
#include "core/Format.h"
#include "core/Scheduler.h"
#include "engine/core/TypeRegistry.h"

namespace Kestra {

engine::Routine PooledAssetLoad::Run(std::weak_ptr<PooledAssetLoad> weak, AssetID id, const engine::TypeInfo* type) {
  std::shared_ptr<WaitLoadObject> wait = AssetManager::LoadObject(id, type);
  co_await wait;
  // The routine holds only a weak pointer while it waits, so a load dropped meanwhile is simply
  // not finished.
  if (std::shared_ptr<PooledAssetLoad> self = weak.lock()) self->Finish(wait->GetObject(), wait->Error());
}

void PooledAssetLoad::Start(const AssetID& id, const engine::TypeInfo* type) {
  if (m_loading) return;
  // Must be set before Finish can run, because Finish ignores calls while no load is marked as
  // running.
  m_loading = true;
  m_error.clear();
  m_object.Reset();
  m_id = id;
  m_type = type;
  // With no scheduler the routine never runs: the load fails at once rather than waiting for ever.
  if (!Scheduler::RunCoroutine(Run(weak_from_this(), id, type))) Finish(nullptr, "");
}

void PooledAssetLoad::Finish(engine::Object* obj, const std::string& error) {
  if (!m_loading) return;
  m_loading = false;
  if (!error.empty()) {
    m_error = error;
    return;
  }
  const engine::TypeInfo* actual = obj ? obj->GetType() : nullptr;
  if (!obj || (m_type && !(actual && actual->IsSubclassOf(m_type->name)))) {
    m_error = Format(AssetManager::kLoadBundleFailed, m_id.BundleName(), m_id.AssetName());
    return;
  }
  m_object = engine::Ref<engine::Object>(obj);
}

}  // namespace Kestra
