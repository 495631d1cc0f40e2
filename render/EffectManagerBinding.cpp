// The scripts' face of the effect manager: the function class (gets with a script callback that receives
// the instance or nil, the budget, the level, recycle) and the manager's own members.
#include <memory>

#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"
#include "render/EffectManager.h"

namespace Velk {
namespace {
using F = EffectManagerFunction;
// The property crosses as a plain number, so these two wrappers convert between it and the enum.
int FilterLevel(EffectManager* m) { return static_cast<int>(m->FilterLevel()); }
// The number is not range-checked: 3 has no name in Level, yet it is stored and reaches the
// filters as AboveHigh.
void SetFilterLevel(EffectManager* m, int level) { m->SetFilterLevel(static_cast<EffectManager::Level>(level)); }
// Identities reach the scripts as "Kestra.AssetID" userdata they own.
std::shared_ptr<Kestra::AssetID> AssetId(EffectManager* m, int effId) {
  // AssetId returns a temporary, so it is copied to the heap, where shared ownership keeps it
  // valid for as long as a script holds it.
  return std::make_shared<Kestra::AssetID>(m->AssetId(effId));
}
}  // namespace

KESTRA_LUA_BINDING(engine::LuaBinder::kFramework + 41) {
  // GetEffect is not bound on the manager itself; scripts ask for instances through the function
  // class below.
  engine::LuaClass<EffectManager>(L, "Velk.EffectManager")
      .Base<engine::ScriptBehaviour>()
      .StaticMethod("Singleton", &EffectManager::Singleton)
      .StaticMethod("IsExisted", &EffectManager::IsExisted)
      .Method("getResPath", &EffectManager::getResPath)
      .Method("AssetId", &AssetId)
      .Method("getEffWidget", &EffectManager::getEffWidget)
      .Method("CanPlay", &EffectManager::CanPlay)
      .Method("RecycleEffect", &EffectManager::RecycleEffect)
      .Method("RefreshAllLevelFilters", &EffectManager::RefreshAllLevelFilters)
      .Method("GetMaxWidget", &EffectManager::GetMaxWidget)
      .Property("FilterLevel", &FilterLevel, &SetFilterLevel)
      .Property("Widget", &EffectManager::Widget, &EffectManager::SetWidget);
  // These work without a manager in hand, since each looks up the singleton and falls back to
  // doing nothing or giving 0. CanPlay gives 1 or 0 here, where the manager's method gives a bool;
  // Lua counts 0 as true, so a script has to compare the result with a number.
  engine::LuaClass<F>(L, "Velk.EffectManagerFunction")
      .StaticMethod("GetEffect", &F::GetEffect)
      .StaticMethod("GetEffectFree", &F::GetEffectFree)
      .StaticMethod("ForceGetEffect", &F::ForceGetEffect)
      .StaticMethod("ForceGetEffectFree", &F::ForceGetEffectFree)
      .StaticMethod("GetLevelEffect", &F::GetLevelEffect)
      .StaticMethod("GetLevelEffectFree", &F::GetLevelEffectFree)
      .StaticMethod("ForceGetLevelEffect", &F::ForceGetLevelEffect)
      .StaticMethod("ForceGetLevelEffectFree", &F::ForceGetLevelEffectFree)
      .StaticMethod("CanPlay", &F::CanPlay)
      .StaticMethod("SetFilterLevel", &F::SetFilterLevel)
      .StaticMethod("GetFilterLevel", &F::GetFilterLevel)
      .StaticMethod("RefreshAllLevelFilters", &F::RefreshAllLevelFilters)
      .StaticMethod("SetWidget", &F::SetWidget)
      .StaticMethod("GetWidget", &F::GetWidget)
      .StaticMethod("GetMaxWidget", &F::GetMaxWidget)
      .StaticMethod("RecycleEffect", &F::RecycleEffect);
}

}  // namespace Velk
