#pragma once
// The ears of the scene: sounds are placed relative to the first enabled listener. The global volume and
// pause are the listener class's, as game code expects.
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace engine {

class AudioListener final : public ScriptBehaviour {
 public:
  AudioListener();
  ~AudioListener() override;

  static float volume() { return volume_; }
  static void set_volume(float v) { volume_ = math::Clamp01(v); }
  static bool pause() { return pause_; }
  static void set_pause(bool p) { pause_ = p; }

  // The first listener that is active and enabled, in the order they were made; null when there is none.
  static AudioListener* First();

 private:
  static float volume_;
  static bool pause_;
};

}  // namespace engine
