/*
 * Keeps a list of the constructed listeners, which the constructor and destructor maintain, and
 * picks the first usable one from it. Volume and pause are static, shared by all listeners.
 */
#include "engine/audio/AudioListener.h"

#include <algorithm>

#include "engine/core/TypeRegistry.h"

namespace engine {

KESTRA_REGISTER_TYPE(AudioListener, "AudioListener", "ScriptBehaviour") {
  type.Members({"volume", "pause"});
}

float AudioListener::volume_ = 1;
bool AudioListener::pause_ = false;

namespace {
// Built on first use, so it exists before any listener registers itself.
std::vector<AudioListener*>& Listeners() {
  static std::vector<AudioListener*> all;
  return all;
}
}  // namespace

AudioListener::AudioListener() { Listeners().push_back(this); }

AudioListener::~AudioListener() {
  auto& all = Listeners();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

AudioListener* AudioListener::First() {
  for (AudioListener* l : Listeners())
    if (l->IsAlive() && l->isActiveAndEnabled()) return l;
  return nullptr;
}

}  // namespace engine
