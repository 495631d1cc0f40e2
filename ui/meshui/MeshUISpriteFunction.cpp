/*
 * Passes sprite calls on to the sprite itself after one shared check, so that a sprite Live turns
 * down makes the call do nothing.
 */
#include "ui/meshui/MeshUISpriteFunction.h"

#include "engine/core/GameObject.h"
#include "ui/meshui/MeshUISprite.h"
#include "ui/meshui/MeshUIWidgetFunction.h"

namespace DorvFramework {

namespace {
Pellux::MeshUISprite* Live(Pellux::MeshUISprite* sprite) { return LiveWidget(sprite); }
}  // namespace

void MeshUISpriteFunction::SetSpriteName(Pellux::MeshUISprite* sprite, const std::string& spriteName) {
  if (Pellux::MeshUISprite* s = Live(sprite)) s->SetSpriteName(spriteName);
}

// Sizes the widget once, from the current record: choosing another sprite name later does not
// resize it.
void MeshUISpriteFunction::SetSnapSize(Pellux::MeshUISprite* sprite) {
  if (Pellux::MeshUISprite* s = Live(sprite)) s->SnapSize();
}

void MeshUISpriteFunction::SetFillAmount(Pellux::MeshUISprite* sprite, float amount) {
  if (Pellux::MeshUISprite* s = Live(sprite)) s->SetFillAmount(amount);
}

}  // namespace DorvFramework
