// The scripts' face of the level filter: the class-wide level, a filter's fixed level and refresh, and the
// function class. Levels cross as integers (-1 None to 3 AboveHigh).
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"
#include "render/EffectLevelFilter.h"

namespace Velk {
namespace {
using Lv = EffectLevelFilter::LevelType;
int GlobalLevel() { return static_cast<int>(EffectLevelFilter::Level); }
void SetGlobalLevel(int level) { EffectLevelFilter::Level = static_cast<Lv>(level); }
int FixedLevel(EffectLevelFilter* f) { return static_cast<int>(f->FixedLevel()); }
void SetFixedLevel(EffectLevelFilter* f, int level) { f->SetFixedLevel(static_cast<Lv>(level)); }
}  // namespace

KESTRA_LUA_BINDING(engine::LuaBinder::kFramework + 40) {
  engine::LuaEnum<Lv>(L, "Velk.EffectLevelFilter.LevelType")
      .Value("None", Lv::None)
      .Value("Low", Lv::Low)
      .Value("Middle", Lv::Middle)
      .Value("High", Lv::High)
      .Value("AboveHigh", Lv::AboveHigh);
  engine::LuaClass<EffectLevelFilter>(L, "Velk.EffectLevelFilter")
      .Base<engine::ScriptBehaviour>()
      .StaticProperty("Level", &GlobalLevel, &SetGlobalLevel)
      .StaticMethod("RefreshAll", &EffectLevelFilter::RefreshAll)
      .Property("FixedLevel", &FixedLevel, &SetFixedLevel)
      .Method("Refresh", &EffectLevelFilter::Refresh);
  engine::LuaClass<EffectLevelFilterFunction>(L, "Velk.EffectLevelFilterFunction")
      .StaticMethod("SetLevel", &EffectLevelFilterFunction::SetLevel);
}

}  // namespace Velk
