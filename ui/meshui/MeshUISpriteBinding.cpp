// The scripts' face of mesh-UI sprites: the component class, so that scripts can hold one, and the sprite
// operations, which take the sprite first and ignore a nil or destroyed one.
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"
#include "ui/meshui/MeshUISprite.h"
#include "ui/meshui/MeshUISpriteFunction.h"

namespace Pellux {

// After the widget base's binding, which declares the base class.
KESTRA_LUA_BINDING(engine::LuaBinder::kFramework + 11) {
  engine::LuaClass<MeshUISprite>(L, "Pellux.MeshUISprite").Base<MeshUIWidget>();
  using F = DorvFramework::MeshUISpriteFunction;
  engine::LuaClass<F>(L, "DorvFramework.MeshUISpriteFunction")
      .Doc("Mesh-UI sprites for the scripts; a nil or destroyed sprite is ignored.")
      .StaticMethod("SetSpriteName", &F::SetSpriteName)
      .Doc("the atlas's sprite of that name; a name the atlas lacks draws nothing")
      .StaticMethod("SetSnapSize", &F::SetSnapSize)
      .Doc("the widget takes the sprite's size in atlas pixels (a mirror sprite twice as wide; sliced: no change)")
      .StaticMethod("SetFillAmount", &F::SetFillAmount)
      .Doc("the drawn fraction of a filled sprite; not clamped");
}

}  // namespace Pellux
