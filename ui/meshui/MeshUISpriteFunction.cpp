#include "ui/meshui/MeshUISpriteFunction.h"

#include "engine/core/GameObject.h"
#include "ui/meshui/MeshUISprite.h"

namespace DorvFramework {

namespace {
// A sprite a script may still act on: there, and its scene object not destroyed.
Pellux::MeshUISprite* Live(Pellux::MeshUISprite* sprite) {
  if (!sprite || !sprite->IsAlive() || !sprite->gameObject() || !sprite->gameObject()->IsAlive()) return nullptr;
  return sprite;
}
}  // namespace

void MeshUISpriteFunction::SetSpriteName(Pellux::MeshUISprite* sprite, const std::string& spriteName) {
  if (Pellux::MeshUISprite* s = Live(sprite)) s->SetSpriteName(spriteName);
}

void MeshUISpriteFunction::SetSnapSize(Pellux::MeshUISprite* sprite) {
  if (Pellux::MeshUISprite* s = Live(sprite)) s->SnapSize();
}

void MeshUISpriteFunction::SetFillAmount(Pellux::MeshUISprite* sprite, float amount) {
  if (Pellux::MeshUISprite* s = Live(sprite)) s->SetFillAmount(amount);
}

}  // namespace DorvFramework
