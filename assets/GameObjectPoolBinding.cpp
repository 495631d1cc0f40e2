/*
 * Makes the game's pool, its strategy type, the strategy component, the resident manager and the
 * static function set reachable from Lua. Small adapters stand between scripts and C++ wherever an
 * identity may be nil or an overload needs a name of its own. Each adapter resolves its arguments
 * and forwards at once, so no state is kept here. The binding block at the end lists these
 * adapters beside members that can be bound directly.
 */
#include "assets/GameObjectPool.h"
#include "engine/core/Transform.h"
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"

namespace Velk {
namespace {
using Strategy = GameObjectPool::PoolStrategy;
using F = GameObjectPoolFunction;
using Kestra::AssetID;

// Identities arrive as "Kestra.AssetID" userdata; nil reads as the empty identity.
const AssetID& Id(const AssetID* id) { return id ? *id : AssetID::Empty; }

// The arguments are cacheReleaseTime, cacheMinCount and poolReleaseTime, unchecked. New(30, 5, 60)
// sweeps idle instances every 30 seconds, keeps 5 of them and lets an unregistered pool survive 60
// seconds, while New(0, -1, 0) equals a default-constructed strategy.
std::shared_ptr<Strategy> NewStrategy(int cacheReleaseTime, int cacheMinCount, int poolReleaseTime) {
  return std::make_shared<Strategy>(cacheReleaseTime, cacheMinCount, poolReleaseTime);
}

// The pool's own operations; overloads are told apart by their argument kinds.
void RegisterById(GameObjectPool* pool, const AssetID* path, bool freeLoad, GameObjectPool::ErrorCallback callBack) {
  pool->RegisterPool(Id(path), freeLoad, std::move(callBack));
}
void RegisterByObject(GameObjectPool* pool, engine::GameObject* obj) { pool->RegisterPool(obj); }
void UnregisterById(GameObjectPool* pool, const AssetID* path) { pool->UnregisterPool(Id(path)); }
void UnregisterByObject(GameObjectPool* pool, engine::GameObject* obj) { pool->UnregisterPool(obj); }
// The instance reaches the script through callBack, since the template may still be loading; the
// two adapters below return theirs directly and take a parent instead.
void GetLater(GameObjectPool* pool, const AssetID* id, GameObjectPool::ObjectCallback callBack, bool freeLoad) {
  pool->Get(Id(id), std::move(callBack), freeLoad);
}
engine::GameObject* GetById(GameObjectPool* pool, const AssetID* key, engine::Transform* parent) {
  return pool->Get(Id(key), parent);
}
engine::GameObject* GetByObject(GameObjectPool* pool, engine::GameObject* key, engine::Transform* parent) {
  return pool->Get(key, parent);
}
// A nil strategy is passed on as a null pointer, which is not the same as a strategy with default
// values.
void StrategyById(GameObjectPool* pool, const AssetID* id, Strategy* strategy) { pool->SetPoolStrategy(Id(id), strategy); }
void StrategyByObject(GameObjectPool* pool, engine::GameObject* obj, Strategy* strategy) {
  pool->SetPoolStrategy(obj, strategy);
}
// These adapters serve the static function set, so they take no pool. Only the identity variants
// need one, because the functions behind them take a reference and nil has to become an identity
// first.
void RegisterByAssetId(const AssetID* id, F::ErrorCallback func) { F::RegisterPoolByAssetId(Id(id), std::move(func)); }
void UnregisterByAssetId(const AssetID* id) { F::UnregisterPoolByAssetId(Id(id)); }
void StrategyByAssetId(const AssetID* id, const Strategy* strategy) { F::SetPoolStrategyByAssetId(Id(id), strategy); }
void GetByAssetIdSmart(const AssetID* id, F::ObjectCallback func) { F::GetByAssetIdSmart(Id(id), std::move(func)); }
engine::GameObject* GetByAssetId(const AssetID* id) { return F::GetByAssetId(Id(id)); }
engine::GameObject* GetByAssetIdWithParent(const AssetID* id, engine::GameObject* parentHandle) {
  return F::GetByAssetIdWithParent(Id(id), parentHandle);
}

// The pointer leads into the component itself and is valid only while the component lives.
Strategy* ComponentData(PoolStrategyComponent* c) { return &c->Data; }
// The values are copied, so later changes to s do not reach the component. Nil resets Data to 0,
// -1, 0 (no sweep, no bound, no survival), not to the pool's own default of 30, 5, 60.
void SetComponentData(PoolStrategyComponent* c, Strategy* s) { c->Data = s ? *s : Strategy(); }
}  // namespace

KESTRA_LUA_BINDING(engine::LuaBinder::kFramework + 20) {
  // Adapters bound as methods receive the pool as their first parameter. Get is entered three
  // times: identity with function and boolean, identity with transform, and object with transform.
  // A new overload must differ from these in its argument kinds.
  engine::LuaClass<GameObjectPool>(L, "Velk.GameObjectPool")
      .Base<engine::ScriptBehaviour>()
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
  // Each property is given a getter only, so a script that wants other values makes a new strategy
  // and sets that.
  engine::LuaClass<Strategy>(L, "Velk.GameObjectPool.PoolStrategy")
      .StaticMethod("New", &NewStrategy)
      .Property("CacheReleaseTime", &Strategy::CacheReleaseTime)
      .Property("CacheMinCount", &Strategy::CacheMinCount)
      .Property("PoolReleaseTime", &Strategy::PoolReleaseTime);
  engine::LuaClass<PoolStrategyComponent>(L, "Velk.PoolStrategyComponent")
      .Base<engine::ScriptBehaviour>()
      .Property("Data", &ComponentData, &SetComponentData);
  engine::LuaClass<ResidentObjectManager>(L, "Velk.ResidentObjectManager")
      .Base<engine::ScriptBehaviour>()
      .StaticMethod("Singleton", &ResidentObjectManager::Singleton)
      .Method("ResidentObject", &ResidentObjectManager::ResidentObject);
  // Names without F:: are the adapters above, which share some names with the class's functions;
  // binding &F::GetByAssetId instead would bypass the nil handling. RegisterPoolByPath takes
  // freeLoad as an integer, unlike the boolean of the pool's own RegisterPool.
  engine::LuaClass<F>(L, "Velk.GameObjectPoolFunction")
      .StaticMethod("LoadResident", &F::LoadResident)
      .StaticMethod("RegisterPoolByPath", &F::RegisterPoolByPath)
      .StaticMethod("RegisterPoolByAssetBundleName", &F::RegisterPoolByAssetBundleName)
      .StaticMethod("RegisterPoolByAssetId", &RegisterByAssetId)
      .StaticMethod("RegisterPoolByGameObject", &F::RegisterPoolByGameObject).WarnNil()
      .StaticMethod("UnregisterPoolByPath", &F::UnregisterPoolByPath)
      .StaticMethod("UnregisterPoolByAssetBundleName", &F::UnregisterPoolByAssetBundleName)
      .StaticMethod("UnregisterPoolByAssetId", &UnregisterByAssetId)
      .StaticMethod("UnregisterPoolByGameObject", &F::UnregisterPoolByGameObject)
      .StaticMethod("SetPoolStrategyByPath", &F::SetPoolStrategyByPath)
      .StaticMethod("SetPoolStrategyByAssetBundleName", &F::SetPoolStrategyByAssetBundleName)
      .StaticMethod("SetPoolStrategyByAssetId", &StrategyByAssetId)
      .StaticMethod("SetPoolStrategyByGameObject", &F::SetPoolStrategyByGameObject)
      .StaticMethod("GetByPathSmart", &F::GetByPathSmart)
      .StaticMethod("GetByAssetBundleNameSmart", &F::GetByAssetBundleNameSmart)
      .StaticMethod("GetByAssetIdSmart", &GetByAssetIdSmart)
      .StaticMethod("GetByPath", &F::GetByPath)
      .StaticMethod("GetByAssetBundleName", &F::GetByAssetBundleName)
      .StaticMethod("GetByAssetId", &GetByAssetId)
      .StaticMethod("GetByGameObject", &F::GetByGameObject)
      .StaticMethod("GetByPathWithParent", &F::GetByPathWithParent)
      .StaticMethod("GetByAssetBundleNameWithParent", &F::GetByAssetBundleNameWithParent)
      .StaticMethod("GetByAssetIdWithParent", &GetByAssetIdWithParent)
      .StaticMethod("GetByGameObjectWithParent", &F::GetByGameObjectWithParent)
      .StaticMethod("Release", &F::Release);
}

}  // namespace Velk
