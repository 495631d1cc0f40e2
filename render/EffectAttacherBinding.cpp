// The scripts' face of the effect attacher: the function class, and the attacher's own operations.
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"
#include "render/EffectAttacher.h"

namespace Velk {
namespace {
using F = EffectAttacherFunction;
// The level crosses to scripts as an integer. These two free functions take the attacher first,
// which lets the binder use them as the getter and setter of a property.
int FixedLevel(EffectAttacher* a) { return static_cast<int>(a->FixedLevel()); }
void SetFixedLevel(EffectAttacher* a, int level) { a->SetFixedLevel(static_cast<EffectAttacher::LevelType>(level)); }
}  // namespace

// Registers two ways to the same operations. Methods on the attacher go straight to the object and
// take real booleans for the visibility and combine switches.
KESTRA_LUA_BINDING(engine::LuaBinder::kFramework + 42) {
  engine::LuaClass<EffectAttacher>(L, "Velk.EffectAttacher")
      .Base<engine::ScriptBehaviour>()
      .Method("ChangeData", &EffectAttacher::ChangeData)
      .Method("CombineData", &EffectAttacher::CombineData)
      .Method("CleanData", &EffectAttacher::CleanData)
      .Method("ClearAllData", &EffectAttacher::ClearAllData)
      .Method("SetVisible", &EffectAttacher::SetVisible)
      .Method("SetAllVisible", &EffectAttacher::SetAllVisible)
      .Method("refreshData", &EffectAttacher::refreshData)
      .Property("FixedLevel", &FixedLevel, &SetFixedLevel);
  // These go through the live check first and take integers as truth values, so a script may pass
  // an attacher that is already destroyed. SetLevel and GetLevel are the counterparts of the
  // FixedLevel property.
  engine::LuaClass<F>(L, "Velk.EffectAttacherFunction")
      .StaticMethod("ChangeData", &F::ChangeData)
      .StaticMethod("CombineData", &F::CombineData)
      .StaticMethod("CleanData", &F::CleanData)
      .StaticMethod("ClearAllData", &F::ClearAllData)
      .StaticMethod("SetAllVisible", &F::SetAllVisible)
      .StaticMethod("SetVisible", &F::SetVisible)
      .StaticMethod("SetLevel", &F::SetLevel)
      .StaticMethod("GetLevel", &F::GetLevel);
}

}  // namespace Velk
