// The scripts' face of the scene object filter: the quality, the switches, the pass timing and the camera
// as static properties of Velk.SceneObjFilter; the entity's threshold and class; the config's distances.
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"
#include "world/SceneObjFilter.h"

namespace Velk {

KESTRA_LUA_BINDING(engine::LuaBinder::kFramework) {
  engine::LuaClass<SceneObjFilterEntity>(L, "Velk.SceneObjFilterEntity")
      .Base<engine::ScriptBehaviour>()
      .Property("QualityThreshold", &SceneObjFilterEntity::QualityThreshold)
      .Property("LodLayer", &SceneObjFilterEntity::LodLayer);
  engine::LuaClass<SceneObjFilterConfig>(L, "Velk.SceneObjFilterConfig")
      .Base<engine::Object>()
      .Method("GetFiltrDistance", &SceneObjFilterConfig::GetFiltrDistance)
      .Method("GetSqrtFiltrDistance", &SceneObjFilterConfig::GetSqrtFiltrDistance);
  engine::LuaClass<SceneObjFilter>(L, "Velk.SceneObjFilter")
      .Base<engine::ScriptBehaviour>()
      .StaticProperty("Quality", &SceneObjFilter::Quality, &SceneObjFilter::SetQuality)
      .StaticProperty("DisFilterEnable", &SceneObjFilter::DisFilterEnable, &SceneObjFilter::SetDisFilterEnable)
      .StaticProperty("QualityFilterEnable", &SceneObjFilter::QualityFilterEnable,
                      &SceneObjFilter::SetQualityFilterEnable)
      .StaticProperty("JudgeInterval", &SceneObjFilter::JudgeInterval, &SceneObjFilter::SetJudgeInterval)
      .StaticProperty("JudgePerFrame", &SceneObjFilter::JudgePerFrame, &SceneObjFilter::SetJudgePerFrame)
      .StaticProperty("CameraTran", &SceneObjFilter::CameraTran, &SceneObjFilter::SetCameraTran)
      .Property("Config", &SceneObjFilter::Config, &SceneObjFilter::SetConfig)
      .StaticMethod("AddEntity", &SceneObjFilter::AddEntity);
}

}  // namespace Velk
