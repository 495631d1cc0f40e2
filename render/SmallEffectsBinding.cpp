// The scripts' face of the sprite flip-book: its frames' name prefix and count.
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"
#include "render/SmallEffects.h"

KESTRA_LUA_BINDING(engine::LuaBinder::kFramework) {
  // Registers the same dotted name as the type registry does. Only the setter is bound here;
  // time_span and isLoop are not.
  engine::LuaClass<Velk::SpriteAnimTool>(L, "Velk.SpriteAnimTool")
      .Base<engine::ScriptBehaviour>()
      .Method("SetSpriteNameAndNum", &Velk::SpriteAnimTool::SetSpriteNameAndNum)
      .Doc("the frames' name prefix and count; the frame counter and timer go on as they are");
  // Being static, it takes the tool as a plain argument, so a null one reaches the function's own
  // test instead of needing an object to call on.
  engine::LuaClass<Velk::SpriteAnimToolFunction>(L, "Velk.SpriteAnimToolFunction")
      .StaticMethod("SetSpriteNameAndNum", &Velk::SpriteAnimToolFunction::SetSpriteNameAndNum)
      .Doc("SetSpriteNameAndNum on the tool; nothing for a missing or destroyed tool");
}
