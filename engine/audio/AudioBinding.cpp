// The audio classes as scripts see them: clips, sources, the listener, mixer groups and the microphone.
#include <algorithm>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Microphone.h"
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"

namespace engine {
namespace {

// Clips that scripts made: kept until Object.Destroy kills them (then dropped at the next Create).
std::vector<std::shared_ptr<AudioClip>>& ScriptClips() {
  static std::vector<std::shared_ptr<AudioClip>> clips;
  return clips;
}

// Shares ownership of a new clip and hands out the raw pointer, which stays valid while the list
// holds the clip. Destroyed clips are dropped before the null check, so even a failed creation
// clears them, and so does starting the microphone, which comes through here too.
AudioClip* Keep(std::shared_ptr<AudioClip> clip) {
  auto& all = ScriptClips();
  all.erase(std::remove_if(all.begin(), all.end(), [](const auto& c) { return !c->IsAlive(); }), all.end());
  if (!clip) return nullptr;
  all.push_back(clip);
  return clip.get();
}

AudioClip* CreateClip(const std::string& name, int lengthSamples, int channels, int frequency, std::optional<bool> stream) {
  return Keep(AudioClip::Create(name, lengthSamples, channels, frequency, stream.value_or(false)));
}
// The buffer gets its length first, because the clip fills what it is given. The count is clamped
// to between 0 and 2^24 (16777216), so a negative count gives an empty result and a huge one can't
// ask for unbounded memory. A failed read also gives an empty result rather than zeros.
std::vector<float> GetData(AudioClip* clip, int count, int offsetSamples) {
  std::vector<float> out(static_cast<size_t>(std::clamp(count, 0, 1 << 24)));
  if (!clip->GetData(out, offsetSamples)) out.clear();
  return out;
}
bool SetData(AudioClip* clip, std::vector<float> data, int offsetSamples) { return clip->SetData(data, offsetSamples); }
// Clamped like GetData, but to 2^16 (65536) samples. The result keeps the clamped length whatever
// the source does: elements start at 0, and those it doesn't write stay silent. A count of 100000
// returns 65536 samples.
std::vector<float> OutputData(AudioSource* s, int count, int channel) {
  std::vector<float> out(static_cast<size_t>(std::clamp(count, 0, 1 << 16)));
  s->GetOutputData(out, channel);
  return out;
}
void PlayDelayed(AudioSource* s, float delay) { s->PlayDelayed(delay); }
// The recording goes into the same list as clips from Create, so the script's pointer doesn't
// depend on the microphone holding on to the clip.
AudioClip* MicStart(const std::string& device, bool loop, int seconds, int frequency) {
  return Keep(Microphone::Start(device, loop, seconds, frequency));
}

}  // namespace

// Doc describes what was added just before it in the chain, or the class when it follows the class
// name, so moving a Method without its Doc attaches the text to something else. Properties given a
// getter alone have no setter for scripts to reach.
KESTRA_LUA_BINDING(LuaBinder::kEngineClasses) {
  LuaClass<AudioClip>(L, "AudioClip")
      .Doc("Samples in [-1, 1], interleaved by channel.")
      .Property("samples", &AudioClip::samples)
      .Property("channels", &AudioClip::channels)
      .Property("frequency", &AudioClip::frequency)
      .Property("length", &AudioClip::length)
      .StaticMethod("Create", &CreateClip)
      .Doc("(name, lengthSamples, channels, frequency[, stream]): a silent clip; nil for bad counts")
      .Method("GetData", &GetData)
      .Doc("(count, offsetSamples): count samples from that frame on, wrapping round the end")
      .Method("SetData", &SetData)
      .Doc("(samples, offsetSamples): writes the samples from that frame on; false for an empty clip");
  LuaClass<AudioMixerGroup>(L, "AudioMixerGroup").Doc("An output that sources send to (a name only).");
  // PlayDelayed and GetOutputData go through the free functions above; the other methods bind the
  // members directly. playOnAwake is bound as a plain data member, with no accessor run on reading
  // or writing.
  LuaClass<AudioSource>(L, "AudioSource")
      .Base<ScriptBehaviour>()
      .Doc("Plays a clip on the player loop's clock.")
      .Property("clip", &AudioSource::clip, &AudioSource::set_clip)
      .Property("outputAudioMixerGroup", &AudioSource::outputAudioMixerGroup, &AudioSource::set_outputAudioMixerGroup)
      .Property("volume", &AudioSource::volume, &AudioSource::set_volume)
      .Property("pitch", &AudioSource::pitch, &AudioSource::set_pitch)
      .Property("spatialBlend", &AudioSource::spatialBlend, &AudioSource::set_spatialBlend)
      .Property("loop", &AudioSource::loop, &AudioSource::set_loop)
      .Property("mute", &AudioSource::mute, &AudioSource::set_mute)
      .Property("time", &AudioSource::time, &AudioSource::set_time)
      .Property("timeSamples", &AudioSource::timeSamples, &AudioSource::set_timeSamples)
      .Property("isPlaying", &AudioSource::isPlaying)
      .Field("playOnAwake", &AudioSource::playOnAwake)
      .Method("Play", &AudioSource::Play)
      .Method("PlayDelayed", &PlayDelayed)
      .Doc("(delay): plays after delay seconds; isPlaying is true meanwhile")
      .Method("Stop", &AudioSource::Stop)
      .Method("Pause", &AudioSource::Pause)
      .Method("UnPause", &AudioSource::UnPause)
      .Method("GetOutputData", &OutputData)
      .Doc("(count, channel): the most recent output samples, the last at the play position");
  // Volume and pause are static, so scripts set them on the class and not on one listener.
  LuaClass<AudioListener>(L, "AudioListener")
      .Base<ScriptBehaviour>()
      .StaticProperty("volume", &AudioListener::volume, &AudioListener::set_volume)
      .StaticProperty("pause", &AudioListener::pause, &AudioListener::set_pause);
  // Start is bound to MicStart so that its clip is kept; the other functions hand out no clip and
  // are bound as they are.
  LuaClass<Microphone>(L, "Microphone")
      .Doc("The recording devices (a WAV file or a generator stands for one).")
      .StaticProperty("devices", &Microphone::devices)
      .StaticMethod("Start", &MicStart)
      .Doc("(device, loop, seconds, frequency): the clip that fills as time passes; nil for an unknown device")
      .StaticMethod("End", &Microphone::End)
      .StaticMethod("IsRecording", &Microphone::IsRecording)
      .StaticMethod("GetPosition", &Microphone::GetPosition);
}

}  // namespace engine
