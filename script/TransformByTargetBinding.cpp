// The scripts' face of the follower: its switches as properties, and the DorvFramework library over it
// (truth values as integers).
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"
#include "script/TransformByTarget.h"

namespace DorvFramework {

KESTRA_LUA_BINDING(engine::LuaBinder::kFramework) {
  using T = TransformByTarget;
  engine::LuaClass<T>(L, "DorvFramework.TransformByTarget")
      .Base<engine::ScriptBehaviour>()
      .Property("SyncPosition", &T::SyncPosition, &T::SetSyncPosition)
      .Property("SyncPositionX", &T::SyncPositionX, &T::SetSyncPositionX)
      .Property("SyncPositionY", &T::SyncPositionY, &T::SetSyncPositionY)
      .Property("SyncPositionZ", &T::SyncPositionZ, &T::SetSyncPositionZ)
      .Property("SyncRotation", &T::SyncRotation, &T::SetSyncRotation)
      .Property("SyncScale", &T::SyncScale, &T::SetSyncScale)
      .Property("SyncPositionPrecision", &T::SyncPositionPrecision, &T::SetSyncPositionPrecision)
      .Property("PositionOffset", &T::PositionOffset, &T::SetPositionOffset)
      .Method("SetTarget", &T::SetTarget);
  using F = TransformByTargetFunction;
  engine::LuaClass<F>(L, "DorvFramework.TransformByTargetFunction")
      .StaticMethod("SetSyncPosition", &F::SetSyncPosition)
      .StaticMethod("GetSyncPosition", &F::GetSyncPosition)
      .StaticMethod("SetSyncPositionX", &F::SetSyncPositionX)
      .StaticMethod("GetSyncPositionX", &F::GetSyncPositionX)
      .StaticMethod("SetSyncPositionY", &F::SetSyncPositionY)
      .StaticMethod("GetSyncPositionY", &F::GetSyncPositionY)
      .StaticMethod("SetSyncPositionZ", &F::SetSyncPositionZ)
      .StaticMethod("GetSyncPositionZ", &F::GetSyncPositionZ)
      .StaticMethod("SetSyncRotation", &F::SetSyncRotation)
      .StaticMethod("GetSyncRotation", &F::GetSyncRotation)
      .StaticMethod("SetSyncScale", &F::SetSyncScale)
      .StaticMethod("GetSyncScale", &F::GetSyncScale)
      .StaticMethod("SetSyncPositionPrecision", &F::SetSyncPositionPrecision)
      .StaticMethod("GetSyncPositionPrecision", &F::GetSyncPositionPrecision)
      .StaticMethod("SetTarget", &F::SetTarget)
      .StaticMethod("SetPositionOffset", static_cast<void (*)(T*, engine::Vector3)>(&F::SetPositionOffset))
      .StaticMethod("SetPositionOffset", static_cast<engine::Vector3 (*)(T*)>(&F::SetPositionOffset))
      .Doc("sets the offset; with the follower alone, answers the current one");
}

}  // namespace DorvFramework
