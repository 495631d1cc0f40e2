// The scripts' faces of actors, flyers and coins (truth values as integers).
#include "engine/core/GameObject.h"
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"
#include "engine/nav/NavMeshAgent.h"
#include "world/ActorFlyer.h"
#include "world/ActorObject.h"

KESTRA_LUA_BINDING(engine::LuaBinder::kFramework) {
  // Registered ahead of ActorObject, which names it as its base.
  engine::LuaClass<Kestra::ActorObjectData>(L, "ActorObjectData").Base<engine::ScriptBehaviour>();
  // IsMainRole has a setter as well as a getter, and a write goes through SetIsMainRole, so it
  // also reaches the merged data sets. Radius has only a getter.
  engine::LuaClass<Kestra::ActorObject>(L, "ActorObject")
      .Base<Kestra::ActorObjectData>()
      .Property("IsMainRole", &Kestra::ActorObject::IsMainRole, &Kestra::ActorObject::SetIsMainRole)
      .Property("Radius", &Kestra::ActorObject::Radius);
  using F = Velk::ActorObjectFunction;
  // Apart from SetDefaultHurtEff, which sets one record shared by all actors, and InitDataType,
  // which takes an ActorObjectData, these take the actor as first argument and test it for null
  // themselves.
  engine::LuaClass<F>(L, "Velk.ActorObjectFunction")
      .StaticMethod("SetDefaultHurtEff", &F::SetDefaultHurtEff)
      .StaticMethod("PlayHurt", &F::PlayHurt)
      .StaticMethod("ListenFlyerEvent", &F::ListenFlyerEvent)
      .StaticMethod("LaunchFlyer", &F::LaunchFlyer)
      .StaticMethod("SetMoveTargetPosGet", &F::SetMoveTargetPosGet)
      .StaticMethod("SetMoveEndAction", &F::SetMoveEndAction)
      .StaticMethod("SetMoveAgent", &F::SetMoveAgent)
      .StaticMethod("PlayEffect", &F::PlayEffect)
      .StaticMethod("Init", &F::Init)
      .StaticMethod("CombineData", &F::CombineData)
      .StaticMethod("ClearData", &F::ClearData)
      .StaticMethod("SetEffectShowEnable", &F::SetEffectShowEnable)
      .StaticMethod("SetIgnoreEffectFilter", &F::SetIgnoreEffectFilter)
      .StaticMethod("SetMainRole", &F::SetMainRole)
      .StaticMethod("Reset", &F::Reset)
      .StaticMethod("InitDataType", &F::InitDataType)
      .StaticMethod("GetCenterPoint", &F::GetCenterPoint)
      .StaticMethod("GetTopPoint", &F::GetTopPoint)
      .StaticMethod("GetBottomPoint", &F::GetBottomPoint)
      .StaticMethod("GetRadius", &F::GetRadius)
      .StaticMethod("ChangeAction", &F::ChangeAction);
  // Of the flyer's own members only speed is given to scripts here; its target and the start of a
  // flight aren't part of this binding.
  engine::LuaClass<ActorFlyer>(L, "ActorFlyer").Base<engine::ScriptBehaviour>().Field("speed", &ActorFlyer::speed);
  engine::LuaClass<DorvFramework::FlyCoin>(L, "DorvFramework.FlyCoin").Base<engine::ScriptBehaviour>();
  using C = DorvFramework::FlyCoinFunction;
  // Takes the target's GameObject, not its Transform. Null or a destroyed object clears the coin's
  // target, and the coin then stays where it is.
  engine::LuaClass<C>(L, "DorvFramework.FlyCoinFunction").StaticMethod("SetTarget", &C::SetTarget);
}
