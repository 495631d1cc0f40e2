#pragma once
// Mixer groups: opaque references that sources send their output to. Nothing is mixed on this layer, so a
// group is only its name (and the mixer's); bundles hold them as scriptable objects of type "AudioMixerGroup".
#include <string>

#include "engine/assets/Assets.h"

namespace engine {

class AudioMixerGroup : public ScriptableObject {
 public:
  AudioMixerGroup() = default;
  explicit AudioMixerGroup(std::string groupName) { set_name(std::move(groupName)); }
  std::string mixer;  // the name of the mixer the group belongs to
};

}  // namespace engine
