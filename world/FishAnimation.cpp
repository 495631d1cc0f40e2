#include "world/FishAnimation.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/uikit/UIWidget.h"

namespace FishAnimation {

void FishAnim::Start() { sp = gameObject()->GetComponent<uikit::UISprite>(); }

void FishAnim::Update() {
  timer += engine::Time::deltaTime();
  if (timer < move_time) return;
  if (uikit::UISprite* s = sp.Get()) s->spriteName = std::to_string(type) + "-" + std::to_string(cur_idx);
  cur_idx = cur_idx % pic_num + 1;
  timer = 0;  // the rest of the frame is dropped: a picture stays at least move_time
}

KESTRA_REGISTER_TYPE(FishAnim, "FishAnimation.FishAnim", "ScriptBehaviour") {
  type.Field("type", &FishAnim::type);
  type.Field("cur_idx", &FishAnim::cur_idx);
}

}  // namespace FishAnimation
