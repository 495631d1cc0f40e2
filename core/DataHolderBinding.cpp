// The scripts' face of the data holder, the shared random generator and the truth-value conversions.
#include "core/DataHolder.h"
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"

namespace DorvFramework {
namespace {
// The NULL property is bound through a getter function, so the constant needs one; no setter is
// given.
std::nullptr_t Null() { return nullptr; }
}  // namespace

KESTRA_LUA_BINDING(engine::LuaBinder::kFramework) {
  engine::LuaClass<DataHolder>(L, "DorvFramework.DataHolder")
      .Base<engine::ScriptBehaviour>()
      .Method("GetStr", &DataHolder::GetStr)
      .Method("SetStr", &DataHolder::SetStr);
  // These take the holder as an argument and handle null themselves, unlike the methods bound
  // above, which are called on a holder object.
  engine::LuaClass<DataHolderFunction>(L, "DorvFramework.DataHolderFunction")
      .StaticMethod("GetStr", &DataHolderFunction::GetStr)
      .StaticMethod("GetInt", &DataHolderFunction::GetInt)
      .StaticMethod("GetFloat", &DataHolderFunction::GetFloat)
      .StaticMethod("GetVec3", &DataHolderFunction::GetVec3)
      .StaticMethod("GetChild", &DataHolderFunction::GetChild);
  // Both functions work on the one shared generator, so a script that needs a repeatable sequence
  // must not have other draws in between.
  engine::LuaClass<MersenneTwisterFunction>(L, "DorvFramework.MersenneTwisterFunction")
      .StaticMethod("Initialize", &MersenneTwisterFunction::Initialize)
      .StaticMethod("ExtractU32", &MersenneTwisterFunction::ExtractU32);
  // intToBool takes any nonzero number as true, so 5 passed through both conversions comes back as
  // 1.
  engine::LuaClass<ToLuaAccelerator>(L, "DorvFramework.ToLuaAccelerator")
      .StaticProperty("NULL", &Null)
      .StaticMethod("intToBool", &ToLuaAccelerator::intToBool)
      .StaticMethod("boolToInt", &ToLuaAccelerator::boolToInt)
      .StaticMethod("LogError", &ToLuaAccelerator::LogError);
}

}  // namespace DorvFramework
