// The scripts' face of the game audio manager: its switches, music and effects, the effect handles (nil
// while the effect switch is off), and AudioManagerFunction's statics. The two switch events are handles
// with Add(function(flag) ... end) -> id and Remove(id), read from the manager on every call.
#include "audio/AudioManager.h"
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"

namespace Velk {
namespace {

using Kestra::AssetID;
using Kestra::AudioItem;
using Player = std::shared_ptr<AudioPlayer>;
// Lets a script pass nil for an asset id: the managers take a reference, so a null pointer has to
// become a real object first. The reference returned is good only as long as the object behind it,
// so use it within the call.
const AssetID& Id(const AssetID* id) { return id ? *id : AssetID::Empty; }

// One of the two switch events of a manager; nothing (id 0) once the manager is gone.
struct FlagEventHandle {
  // A reference that can go empty rather than a raw pointer, since a script may keep the handle
  // longer than the manager lives.
  engine::Ref<AudioManager> manager;
  bool effect = true;
  // Looks the listener up afresh each time. The pointer leads into the manager itself, so Add and
  // Remove use it at once and do not store it.
  FlagListener* Event() const {
    AudioManager* m = manager.Get();
    if (!m) return nullptr;
    return effect ? &m->m_EffectFlagListener : &m->m_BgFlagListener;
  }
  // The handler is moved into the listener. With the manager gone it is simply dropped, and the 0
  // returned is the caller's sign that nothing was registered.
  int Add(FlagListener::Handler handler) {
    FlagListener* e = Event();
    return e ? e->Add(std::move(handler)) : 0;
  }
  // An id means something only to the listener that gave it out, so remove it through a handle of
  // the same switch. An id from OnBgFlagChange passed to OnEffectFlagChange goes to the wrong
  // listener.
  void Remove(int id) {
    if (FlagListener* e = Event()) e->Remove(id);
  }
};
// Each read of the property builds a new handle. The handlers live in the manager, so an id added
// through one handle can be removed through a later one.
std::shared_ptr<FlagEventHandle> BgEvent(AudioManager* m) {
  return std::make_shared<FlagEventHandle>(FlagEventHandle{engine::Ref<AudioManager>(m), false});
}
std::shared_ptr<FlagEventHandle> EffectEvent(AudioManager* m) {
  return std::make_shared<FlagEventHandle>(FlagEventHandle{engine::Ref<AudioManager>(m), true});
}

// One plain function per overload of PlayBg and PlayEffect, because the address of an overloaded
// member is ambiguous without a cast.
void BgByPath(AudioManager* m, std::string path) { m->PlayBg(path); }
void BgById(AudioManager* m, const AssetID* id) { m->PlayBg(Id(id)); }
void BgByItem(AudioManager* m, AudioItem* item) { m->PlayBg(item); }
void EffectByPath(AudioManager* m, std::string path) { m->PlayEffect(path); }
// The item forms return the player, so a script can stop it or wait for it; the path and id forms
// give the script nothing back.
Player EffectByItem(AudioManager* m, AudioItem* item) { return m->PlayEffect(item); }
void EffectById(AudioManager* m, const AssetID* id) { m->PlayEffect(Id(id)); }
Player EffectByItemAt(AudioManager* m, AudioItem* item, engine::Vector3 p) { return m->PlayEffect(item, p); }
void EffectByIdAt(AudioManager* m, const AssetID* id, engine::Vector3 p) { m->PlayEffect(Id(id), p); }
Player EffectByItemOn(AudioManager* m, AudioItem* item, engine::Transform* t) { return m->PlayEffect(item, t); }
void EffectByIdOn(AudioManager* m, const AssetID* id, engine::Transform* t) { m->PlayEffect(Id(id), t); }

// The id forms need a wrapper to turn nil into the empty id; the other statics are bound directly.
void FnBgById(const AssetID* id) { AudioManagerFunction::PlayBgByAssetId(Id(id)); }
void FnEffectById(const AssetID* id) { AudioManagerFunction::PlayEffectByAssetId(Id(id)); }
void FnPosEffectById(const AssetID* id, engine::Vector3 p) { AudioManagerFunction::PlayPosEffectByAssetId(Id(id), p); }
void FnTransEffectById(const AssetID* id, engine::GameObject* o) {
  AudioManagerFunction::PlayTransEffectByAssetId(Id(id), o);
}

}  // namespace

// The quoted names are what scripts call, so renaming one breaks scripts even though the C++ still
// compiles.
KESTRA_LUA_BINDING(engine::LuaBinder::kFramework + 21) {
  using engine::LuaClass;
  LuaClass<FlagEventHandle>(L, "Velk.AudioFlagEvent")
      .Method("Add", &FlagEventHandle::Add)
      .Method("Remove", &FlagEventHandle::Remove);
  LuaClass<AudioPlayer>(L, "Velk.AudioPlayer")
      .Property("IsPlaying", &AudioPlayer::IsPlaying)
      .Method("Stop", &AudioPlayer::Stop)
      .Method("WaitFinish", &AudioPlayer::WaitFinish);
  // PlayBg is registered three times and PlayEffect seven times under one name, so a script's call
  // is told apart by its arguments alone.
  LuaClass<AudioManager>(L, "Velk.AudioManager")
      .Base<engine::ScriptBehaviour>()
      .StaticMethod("Singleton", &AudioManager::Singleton)
      .Property("BgFlag", &AudioManager::BgFlag)
      .Property("EffectFlag", &AudioManager::EffectFlag)
      .Property("OnBgFlagChange", &BgEvent)
      .Property("OnEffectFlagChange", &EffectEvent)
      .Method("SetBgFlag", &AudioManager::SetBgFlag)
      .Method("SetEffectFlag", &AudioManager::SetEffectFlag)
      .Method("StopBg", &AudioManager::StopBg)
      .Method("PlayBg", &BgByPath)
      .Method("PlayBg", &BgById)
      .Method("PlayBg", &BgByItem)
      .Method("PlayEffect", &EffectByPath)
      .Method("PlayEffect", &EffectByItem)
      .Method("PlayEffect", &EffectById)
      .Method("PlayEffect", &EffectByItemAt)
      .Method("PlayEffect", &EffectByIdAt)
      .Method("PlayEffect", &EffectByItemOn)
      .Method("PlayEffect", &EffectByIdOn);
  using F = AudioManagerFunction;
  // Here every form has a name of its own, so no call depends on overload choice.
  LuaClass<F>(L, "Velk.AudioManagerFunction")
      .StaticMethod("SetBgFlag", &F::SetBgFlag)
      .StaticMethod("SetEffectFlag", &F::SetEffectFlag)
      .StaticMethod("StopBg", &F::StopBg)
      .StaticMethod("PlayBgByPath", &F::PlayBgByPath)
      .StaticMethod("PlayBgByAssetId", &FnBgById)
      .StaticMethod("PlayBgByAudioItem", &F::PlayBgByAudioItem)
      .StaticMethod("PlayEffectByPath", &F::PlayEffectByPath)
      .StaticMethod("PlayEffectByAudioItem", &F::PlayEffectByAudioItem)
      .StaticMethod("PlayEffectByAudioItemWithPlayer", &F::PlayEffectByAudioItemWithPlayer)
      .StaticMethod("PlayEffectByAssetId", &FnEffectById)
      .StaticMethod("PlayPosEffectByAudioItem", &F::PlayPosEffectByAudioItem)
      .StaticMethod("PlayPosEffectByAudioItemWithPlayer", &F::PlayPosEffectByAudioItemWithPlayer)
      .StaticMethod("PlayPosEffectByAssetId", &FnPosEffectById)
      .StaticMethod("PlayTransEffectByAudioItem", &F::PlayTransEffectByAudioItem)
      .StaticMethod("PlayTransEffectByAudioItemWithPlayer", &F::PlayTransEffectByAudioItemWithPlayer)
      .StaticMethod("PlayTransEffectByAssetId", &FnTransEffectById);
}

}  // namespace Velk
