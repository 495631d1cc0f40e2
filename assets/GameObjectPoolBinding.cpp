#include "assets/AssetIDLua.h"
#include "assets/GameObjectPool.h"
#include "engine/core/Transform.h"
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"

namespace Velk {
namespace {
using Strategy = GameObjectPool::PoolStrategy;

std::shared_ptr<Strategy> NewStrategy(int cacheReleaseTime, int cacheMinCount, int poolReleaseTime) {
  return std::make_shared<Strategy>(cacheReleaseTime, cacheMinCount, poolReleaseTime);
}

// The pool's own operations; overloads are told apart by their argument kinds.
void RegisterById(GameObjectPool* pool, Kestra::AssetID path, bool freeLoad, GameObjectPool::ErrorCallback callBack) {
  pool->RegisterPool(path, freeLoad, std::move(callBack));
}
void RegisterByObject(GameObjectPool* pool, engine::GameObject* obj) { pool->RegisterPool(obj); }
void UnregisterById(GameObjectPool* pool, Kestra::AssetID path) { pool->UnregisterPool(path); }
void UnregisterByObject(GameObjectPool* pool, engine::GameObject* obj) { pool->UnregisterPool(obj); }
void GetLater(GameObjectPool* pool, Kestra::AssetID id, GameObjectPool::ObjectCallback callBack, bool freeLoad) {
  pool->Get(id, std::move(callBack), freeLoad);
}
engine::GameObject* GetById(GameObjectPool* pool, Kestra::AssetID key, engine::Transform* parent) {
  return pool->Get(key, parent);
}
engine::GameObject* GetByObject(GameObjectPool* pool, engine::GameObject* key, engine::Transform* parent) {
  return pool->Get(key, parent);
}
void StrategyById(GameObjectPool* pool, Kestra::AssetID id, Strategy* strategy) { pool->SetPoolStrategy(id, strategy); }
void StrategyByObject(GameObjectPool* pool, engine::GameObject* obj, Strategy* strategy) {
  pool->SetPoolStrategy(obj, strategy);
}
Strategy* ComponentData(PoolStrategyComponent* c) { return &c->Data; }
void SetComponentData(PoolStrategyComponent* c, Strategy* s) { c->Data = s ? *s : Strategy(); }
}  // namespace

KESTRA_LUA_BINDING(engine::LuaBinder::kFramework + 20) {
  using F = GameObjectPoolFunction;
  engine::LuaClass<GameObjectPool>(L, "Velk.GameObjectPool")
      .Base<engine::MonoBehaviour>()
      .StaticMethod("Singleton", &GameObjectPool::Singleton)
      .StaticMethod("IsExisted", &GameObjectPool::IsExisted)
      .Method("RegisterPool", &RegisterById)
      .Method("RegisterPool", &RegisterByObject)
      .Method("UnregisterPool", &UnregisterById)
      .Method("UnregisterPool", &UnregisterByObject)
      .Method("Get", &GetLater)
      .Method("Get", &GetById)
      .Method("Get", &GetByObject)
      .Method("Release", &GameObjectPool::Release)
      .Method("SetPoolStrategy", &StrategyById)
      .Method("SetPoolStrategy", &StrategyByObject)
      .Method("LoadResident", &GameObjectPool::LoadResident)
      .Property("poolParent", &GameObjectPool::poolParent);
  engine::LuaClass<Strategy>(L, "Velk.GameObjectPool.PoolStrategy")
      .StaticMethod("New", &NewStrategy)
      .Property("CacheReleaseTime", &Strategy::CacheReleaseTime)
      .Property("CacheMinCount", &Strategy::CacheMinCount)
      .Property("PoolReleaseTime", &Strategy::PoolReleaseTime);
  engine::LuaClass<PoolStrategyComponent>(L, "Velk.PoolStrategyComponent")
      .Base<engine::MonoBehaviour>()
      .Property("Data", &ComponentData, &SetComponentData);
  engine::LuaClass<ResidentObjectManager>(L, "Velk.ResidentObjectManager")
      .Base<engine::MonoBehaviour>()
      .StaticMethod("Singleton", &ResidentObjectManager::Singleton)
      .Method("ResidentObject", &ResidentObjectManager::ResidentObject);
  engine::LuaClass<F>(L, "Velk.GameObjectPoolFunction")
      .StaticMethod("LoadResident", &F::LoadResident)
      .StaticMethod("RegisterPoolByPath", &F::RegisterPoolByPath)
      .StaticMethod("RegisterPoolByAssetBundleName", &F::RegisterPoolByAssetBundleName)
      .StaticMethod("RegisterPoolByAssetId", &F::RegisterPoolByAssetId)
      .StaticMethod("RegisterPoolByGameObject", &F::RegisterPoolByGameObject)
      .StaticMethod("UnregisterPoolByPath", &F::UnregisterPoolByPath)
      .StaticMethod("UnregisterPoolByAssetBundleName", &F::UnregisterPoolByAssetBundleName)
      .StaticMethod("UnregisterPoolByAssetId", &F::UnregisterPoolByAssetId)
      .StaticMethod("UnregisterPoolByGameObject", &F::UnregisterPoolByGameObject)
      .StaticMethod("SetPoolStrategyByPath", &F::SetPoolStrategyByPath)
      .StaticMethod("SetPoolStrategyByAssetBundleName", &F::SetPoolStrategyByAssetBundleName)
      .StaticMethod("SetPoolStrategyByAssetId", &F::SetPoolStrategyByAssetId)
      .StaticMethod("SetPoolStrategyByGameObject", &F::SetPoolStrategyByGameObject)
      .StaticMethod("GetByPathSmart", &F::GetByPathSmart)
      .StaticMethod("GetByAssetBundleNameSmart", &F::GetByAssetBundleNameSmart)
      .StaticMethod("GetByAssetIdSmart", &F::GetByAssetIdSmart)
      .StaticMethod("GetByPath", &F::GetByPath)
      .StaticMethod("GetByAssetBundleName", &F::GetByAssetBundleName)
      .StaticMethod("GetByAssetId", &F::GetByAssetId)
      .StaticMethod("GetByGameObject", &F::GetByGameObject)
      .StaticMethod("GetByPathWithParent", &F::GetByPathWithParent)
      .StaticMethod("GetByAssetBundleNameWithParent", &F::GetByAssetBundleNameWithParent)
      .StaticMethod("GetByAssetIdWithParent", &F::GetByAssetIdWithParent)
      .StaticMethod("GetByGameObjectWithParent", &F::GetByGameObjectWithParent)
      .StaticMethod("Release", &F::Release);
}

}  // namespace Velk
