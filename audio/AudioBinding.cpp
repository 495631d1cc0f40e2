// The scripts' face of the framework audio manager: audio items and copies of their variants, the player
// handles (owned by Lua; a routine can Yield(player:WaitFinish())), and the manager's static starts. An
// identity arrives as "Kestra.AssetID" userdata; nil reads as the empty identity, which loads nothing.
#include "audio/KestraAudioManager.h"
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"

namespace Kestra {
namespace {

using Player = std::shared_ptr<IAudioPlayer>;
// Gives a reference to the caller's identity or to the shared empty one, so the wrappers below can
// pass it on without a null test of their own.
const AssetID& Id(const AssetID* id) { return id ? *id : AssetID::Empty; }

// Lua gets its own copy on the heap, so it may outlive the item. An index outside the list gives a
// default variant, by way of GetSubItem.
std::shared_ptr<AudioSubItem> SubItem(AudioItem* item, int index) {
  return std::make_shared<AudioSubItem>(item->GetSubItem(index));
}
// A nil variant becomes a default one: the source then gets no clip, the item's own mixer group
// and volume, pitch 1 and start position 0.
void Setup(AudioItem* item, engine::AudioSource* source, const AudioSubItem* subItem) {
  item->SetupAudioSource(source, subItem ? *subItem : AudioSubItem());
}

// Each wrapper fixes one overload by its parameter types, because the address of an overloaded
// function alone would not tell the binder which one is meant.
Player PlayOrigin(AudioItem* item) { return AudioManager::Play(item); }
Player PlayAt(AudioItem* item, engine::Vector3 p) { return AudioManager::Play(item, p); }
Player PlayOn(AudioItem* item, engine::Transform* t) { return AudioManager::Play(item, t); }
// These return nothing, so a script that has to stop the sound or wait for its end must use Play
// instead.
void ForgetOrigin(AudioItem* item) { AudioManager::PlayAndForget(item); }
void ForgetAt(AudioItem* item, engine::Vector3 p) { AudioManager::PlayAndForget(item, p); }
void ForgetOn(AudioItem* item, engine::Transform* t) { AudioManager::PlayAndForget(item, t); }
// An identity can only be played without a handle; Play is bound for items alone.
void ForgetIdOrigin(const AssetID* id) { AudioManager::PlayAndForget(Id(id)); }
void ForgetIdAt(const AssetID* id, engine::Vector3 p) { AudioManager::PlayAndForget(Id(id), p); }
void ForgetIdOn(const AssetID* id, engine::Transform* t) { AudioManager::PlayAndForget(Id(id), t); }

}  // namespace

KESTRA_LUA_BINDING(engine::LuaBinder::kFramework + 20) {
  using engine::LuaClass;
  engine::LuaEnum<AudioPlayMode>(L, "Kestra.AudioPlayMode")
      .Value("SequencePick", AudioPlayMode::SequencePick)
      .Value("ShufflePick", AudioPlayMode::ShufflePick)
      .Value("RandomPick", AudioPlayMode::RandomPick)
      .Value("SequenceLoop", AudioPlayMode::SequenceLoop)
      .Value("ShuffleLoop", AudioPlayMode::ShuffleLoop);
  // GetVolume, GetPitch, GetDelay and GetStartAt draw a new random number on every call, so a
  // script that needs the same value twice must keep it. With volume 0.8 and spread 0.1, two calls
  // may give 0.74 and 0.87.
  LuaClass<AudioSubItem>(L, "Kestra.AudioSubItem")
      .Property("Clip", &AudioSubItem::Clip)
      .Property("MixerGroup", &AudioSubItem::MixerGroup)
      .Property("Weight", &AudioSubItem::Weight)
      .Method("GetVolume", &AudioSubItem::GetVolume)
      .Method("GetPitch", &AudioSubItem::GetPitch)
      .Method("GetDelay", &AudioSubItem::GetDelay)
      .Method("GetStartAt", &AudioSubItem::GetStartAt)
      .Method("GetFadeInTime", &AudioSubItem::GetFadeInTime)
      .Method("GetFadeOutTime", &AudioSubItem::GetFadeOutTime);
  // Delay is the item's own fixed delay, separate from the variant's GetDelay. The play mode,
  // gates and counters are not bound here.
  LuaClass<AudioItem>(L, "Kestra.AudioItem")
      .Base<engine::Object>()
      .Property("Delay", &AudioItem::Delay)
      .Method("GetSubItem", &SubItem)
      .Method("SetupAudioSource", &Setup);
  LuaClass<IAudioPlayer>(L, "Kestra.IAudioPlayer")
      .Property("IsPlaying", &IAudioPlayer::IsPlaying)
      .Method("WaitFinish", &IAudioPlayer::WaitFinish)
      .Method("Stop", &IAudioPlayer::Stop)
      .Method("ToString", &IAudioPlayer::ToString);
  // Several functions share the names Play and PlayAndForget and are told apart by their
  // arguments: an item or, for PlayAndForget, an identity first, then nothing, a position or a
  // transform. A new overload must differ from the others in those types.
  LuaClass<AudioManager>(L, "Kestra.AudioManager")
      .Base<engine::ScriptBehaviour>()
      .StaticProperty("Instance", &AudioManager::Instance)
      .StaticProperty("InstanceExisted", &AudioManager::InstanceExisted)
      .StaticMethod("CheckInstance", &AudioManager::CheckInstance)
      .StaticMethod("Play", &PlayOrigin)
      .StaticMethod("Play", &PlayAt)
      .StaticMethod("Play", &PlayOn)
      .StaticMethod("PlayAndForget", &ForgetOrigin)
      .StaticMethod("PlayAndForget", &ForgetAt)
      .StaticMethod("PlayAndForget", &ForgetOn)
      .StaticMethod("PlayAndForget", &ForgetIdOrigin)
      .StaticMethod("PlayAndForget", &ForgetIdAt)
      .StaticMethod("PlayAndForget", &ForgetIdOn);
}

}  // namespace Kestra
