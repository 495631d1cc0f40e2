/*
 * Adds the callback form of loading to both pools: the two-argument Load makes the pooled request,
 * and a coroutine waits for it and hands over the object.
 */
#include "assets/SpritePool.h"

#include "core/Scheduler.h"
#include "engine/core/TypeRegistry.h"

namespace Kestra {

namespace {
// The wait is taken by value, so the coroutine frame keeps it alive until LoadedObject is read.
template <class Wait, class T>
engine::Routine YieldThenCall(std::shared_ptr<Wait> wait, std::function<void(T*)> complete) {
  co_await wait;
  if (complete) complete(wait->LoadedObject());
}
}  // namespace

SpriteCacheEntry::SpriteCacheEntry() : PooledAssetEntry(engine::TypeRegistry::Get().Of<engine::Sprite>()) {}

void SpritePool::Load(const AssetID& assetID, std::function<void(engine::Sprite*)> complete) {
  Scheduler::RunCoroutine(YieldThenCall(Load(assetID), std::move(complete)));
}

ScriptableCache::ScriptableCache() : PooledAssetEntry(engine::TypeRegistry::Get().Of<engine::ScriptableObject>()) {}

void ScriptablePool::Load(const AssetID& assetID, std::function<void(engine::ScriptableObject*)> complete) {
  Scheduler::RunCoroutine(YieldThenCall(Load(assetID), std::move(complete)));
}

}  // namespace Kestra
