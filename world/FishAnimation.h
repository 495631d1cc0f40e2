#pragma once
// A three-picture flip-book of a toolkit sprite: the sprite's name becomes "TYPE-INDEX", the index running
// 1, 2, 3, 1, ... and each picture showing at least 0.17 s.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace uikit {
class UISprite;
}

namespace FishAnimation {

class FishAnim : public engine::ScriptBehaviour {
 public:
  static constexpr int pic_num = 3;
  static constexpr float move_time = 0.17f;

  int type = 1;
  int cur_idx = 1;
  float timer = 0;
  engine::Ref<uikit::UISprite> sp;

  void Start() override;
  void Update() override;
};

}  // namespace FishAnimation
