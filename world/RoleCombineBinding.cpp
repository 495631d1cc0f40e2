// The scripts' role combining: the slot operations, the slot names, and the scene-object search of the
// character creation holder.
#include "engine/core/GameObject.h"
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"
#include "world/RoleCombine.h"

namespace {
// The slot names are `const char*` constants. These getters hand them to the script binding as
// `std::string` functions, so the constants stay the one place where the key text is written.
std::string KeyWing() { return DorvFramework::RoleCombineFunction::s_KeyWing; }
std::string KeyRide() { return DorvFramework::RoleCombineFunction::s_KeyRide; }
std::string KeyWeapon() { return DorvFramework::RoleCombineFunction::s_KeyWeapon; }
std::string KeyRide1() { return DorvFramework::RoleCombineFunction::s_KeyRide1; }
}  // namespace

KESTRA_LUA_BINDING(engine::LuaBinder::kFramework) {
  // `Find` and `OnEnable` are left out of this table, so scripts change slots through the
  // operations listed here and never receive a raw `CombineData` pointer into `combineObjs`.
  engine::LuaClass<RoleCombine>(L, "RoleCombine")
      .Base<engine::ScriptBehaviour>()
      .Method("Attach", &RoleCombine::Attach)
      .Method("CombineSkinnedMesh", &RoleCombine::CombineSkinnedMesh)
      .Method("Transfer", &RoleCombine::Transfer)
      .Method("Clear", &RoleCombine::Clear)
      .Method("GetRider", &RoleCombine::GetRider);
  engine::LuaClass<Velk::RoleCreateHolder>(L, "Velk.RoleCreateHolder").Base<engine::ScriptBehaviour>();
  using F = DorvFramework::RoleCombineFunction;
  // The string given to each entry is the name scripts use, so renaming a C++ function leaves
  // scripts working as long as its string stays. The four keys are bound as getters without
  // setters.
  engine::LuaClass<F>(L, "DorvFramework.RoleCombineFunction")
      .StaticProperty("s_KeyWing", &KeyWing)
      .StaticProperty("s_KeyRide", &KeyRide)
      .StaticProperty("s_KeyWeapon", &KeyWeapon)
      .StaticProperty("s_KeyRide1", &KeyRide1)
      .StaticMethod("ChangeBody", &F::ChangeBody)
      .StaticMethod("ChangeWing", &F::ChangeWing)
      .StaticMethod("ChangeWeapon", &F::ChangeWeapon)
      .StaticMethod("ChangeRider", &F::ChangeRider)
      .StaticMethod("ChangeRider1", &F::ChangeRider1)
      .StaticMethod("Attach", &F::Attach)
      .StaticMethod("CombineSkinnedMesh", &F::CombineSkinnedMesh)
      .StaticMethod("Clear", &F::Clear);
  using H = DorvFramework::RoleCreateHolderFunction;
  engine::LuaClass<H>(L, "DorvFramework.RoleCreateHolderFunction").StaticMethod("GetSceneObject", &H::GetSceneObject);
}
