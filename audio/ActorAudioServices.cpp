// The actors' audio services: effect sounds and the effect-sound switch of the game audio manager, and the
// framework audio manager's play for footsteps.
#include "audio/AudioItem.h"
#include "audio/AudioManager.h"
#include "audio/KestraAudioManager.h"
#include "world/ActorServices.h"

namespace {

// Adapts the game manager's effect handle to the actors' interface and shares its ownership. An
// empty handle reads as not playing and ignores Stop.
class Sound final : public Kestra::ActorSound {
 public:
  explicit Sound(std::shared_ptr<Velk::AudioPlayer> p) : player_(std::move(p)) {}
  bool IsPlaying() const override { return player_ && player_->IsPlaying(); }
  void Stop() override {
    if (player_) player_->Stop();
  }

 private:
  std::shared_ptr<Velk::AudioPlayer> player_;
};

// Null for a null object as well as for another type, so the callers below need one test for both.
Kestra::AudioItem* ItemOf(engine::Object* o) { return dynamic_cast<Kestra::AudioItem*>(o); }

}  // namespace

KESTRA_REGISTRATION_STEP {
  Kestra::ActorServices& s = Kestra::ActorServices::Get();
  s.playEffectSound = [](engine::Object* item, engine::Transform* at) -> std::shared_ptr<Kestra::ActorSound> {
    Velk::AudioManager* m = Velk::AudioManager::Singleton();
    Kestra::AudioItem* audio = ItemOf(item);
    if (!m || !audio) return nullptr;
    // Null here means that the effect switch is off; the actor then gets no sound object at all.
    std::shared_ptr<Velk::AudioPlayer> p = m->PlayEffect(audio, at);
    return p ? std::make_shared<Sound>(std::move(p)) : nullptr;
  };
  s.effectSoundOn = [] {
    Velk::AudioManager* m = Velk::AudioManager::Singleton();
    // Without a manager, effects read as off.
    return m ? m->EffectFlag() : false;
  };
  s.addEffectSoundListener = [](std::function<void(bool)> fn) -> uint64_t {
    Velk::AudioManager* m = Velk::AudioManager::Singleton();
    // FlagListener gives out ids from 1, so 0 can stand for "not added", and removing it later
    // matches no listener.
    return m ? static_cast<uint64_t>(m->OnEffectFlagChange().Add(std::move(fn))) : 0;
  };
  s.removeEffectSoundListener = [](uint64_t id) {
    if (Velk::AudioManager* m = Velk::AudioManager::Singleton()) m->OnEffectFlagChange().Remove(static_cast<int>(id));
  };
  s.isAudioItem = [](engine::Object* o) { return ItemOf(o) != nullptr; };
  s.playFootstep = [](engine::Object* item, engine::Transform* at) {
    // Goes straight to the framework manager: the effect switch is not consulted on this path and
    // the player handle is dropped.
    if (Kestra::AudioItem* audio = ItemOf(item)) Kestra::AudioManager::Play(audio, at);
  };
}
