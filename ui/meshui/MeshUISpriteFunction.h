#pragma once
// The scripts' sprite operations (Lua "DorvFramework.MeshUISpriteFunction"): each takes the sprite first and
// does nothing for none or a sprite whose object is gone.
#include <string>

namespace Pellux {
class MeshUISprite;
}

namespace DorvFramework {

class MeshUISpriteFunction {
 public:
  static void SetSpriteName(Pellux::MeshUISprite* sprite, const std::string& spriteName);
  static void SetSnapSize(Pellux::MeshUISprite* sprite);
  static void SetFillAmount(Pellux::MeshUISprite* sprite, float amount);
};

}  // namespace DorvFramework
