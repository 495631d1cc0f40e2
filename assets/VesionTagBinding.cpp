/*
 * Lets Lua read, replace and query the tag list. Tags returns a copy, so a script's change counts
 * only once the list is assigned back.
 */
#include "assets/VesionTag.h"
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"

namespace Velk {
namespace {
std::vector<std::string> Tags() { return VesionTag::vesionTag; }
void SetTags(std::vector<std::string> tags) { VesionTag::vesionTag = std::move(tags); }
}  // namespace

KESTRA_LUA_BINDING(engine::LuaBinder::kFramework) {
  engine::LuaClass<VesionTag>(L, "Velk.VesionTag")
      .StaticProperty("vesionTag", &Tags, &SetTags)
      .StaticMethod("HasTag", &VesionTag::HasTag);
}

}  // namespace Velk
