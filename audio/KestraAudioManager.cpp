/*
 * Turns an audio item and a place into a running player, and keeps that player going until it
 * stops. The overloads of Play and PlayAndForget pack their arguments into a Place; those given an
 * AssetID first wait in a coroutine for the load, and both routes end in PlayAt. PlayAt appends to
 * activePlayers, which Update walks to tick or release players and OnDestroy empties.
 */
#include "audio/KestraAudioManager.h"

#include "assets/SpritePool.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"

namespace Kestra {

KESTRA_REGISTER_TYPE(AudioManager, "Kestra.AudioManager", "ScriptBehaviour") {
  type.Methods({"Play", "PlayAndForget"});
}

void AudioManager::Awake() {
  if (sourcePool) engine::Debug::LogAssertion("AudioManager: the source pool exists already");
  engine::GameObject* poolObject = engine::GameObject::Create(kPoolName);
  poolObject->transform()->SetParent(transform(), false);
  sourcePool = std::make_unique<AudioSourcePool>(transform(), poolObject->transform());
  engine::Object::DontDestroyOnLoad(gameObject());
}

// A null item, no manager instance or no source pool yields the shared NullAudioPlayer and adds
// nothing to activePlayers.
std::shared_ptr<IAudioPlayer> AudioManager::PlayAt(AudioItem* item, const Place& place) {
  if (!item) engine::Debug::LogAssertion("AudioManager.Play: the audio item is missing");
  AudioManager* self = Instance();
  if (!self || !item || !self->sourcePool) return NullAudioPlayer::Instance();
  std::shared_ptr<IAudioPlayerControl> player = item->CreatePlayer(*self->sourcePool);
  // The flag decides, not the transform: a target destroyed during a load still counts as
  // attached, so the sound does not fall back to the position field.
  if (place.attached)
    player->SetFollowTarget(place.trans.Get());
  else
    player->SetPosition(place.position);
  player->Play();
  // The list shares ownership, so a player whose handle the caller drops, as PlayAndForget does,
  // lives until Update releases it.
  self->activePlayers.push_back(player);
  return player;
}

std::shared_ptr<IAudioPlayer> AudioManager::Play(AudioItem* item) { return PlayAt(item, Place{}); }
std::shared_ptr<IAudioPlayer> AudioManager::Play(AudioItem* item, engine::Vector3 position) {
  return PlayAt(item, Place{position, nullptr, false});
}
std::shared_ptr<IAudioPlayer> AudioManager::Play(AudioItem* item, engine::Transform* trans) {
  return PlayAt(item, Place{{0, 0, 0}, engine::Ref<engine::Transform>(trans), true});
}
void AudioManager::PlayAndForget(AudioItem* item) { Play(item); }
void AudioManager::PlayAndForget(AudioItem* item, engine::Vector3 position) { Play(item, position); }
void AudioManager::PlayAndForget(AudioItem* item, engine::Transform* trans) { Play(item, trans); }

void AudioManager::PlayAndForget(const AssetID& assetID) { LoadAndPlay(assetID, Place{}); }
void AudioManager::PlayAndForget(const AssetID& assetID, engine::Vector3 position) {
  LoadAndPlay(assetID, Place{position, nullptr, false});
}
void AudioManager::PlayAndForget(const AssetID& assetID, engine::Transform* trans) {
  LoadAndPlay(assetID, Place{{0, 0, 0}, engine::Ref<engine::Transform>(trans), true});
}

void AudioManager::LoadAndPlay(const AssetID& assetID, Place place) {
  AudioManager* self = Instance();
  if (!self) return;
  self->StartCoroutine(LoadAndPlayRoutine(assetID, std::move(place)));
}

// Both parameters are taken by value because the coroutine outlives its caller's statement; a
// reference to the caller's assetID could dangle after the co_await.
engine::Routine AudioManager::LoadAndPlayRoutine(AssetID assetID, Place place) {
  std::shared_ptr<WaitLoadScriptable> wait = ScriptablePool::Instance().Load(assetID);
  co_await wait;
  // Anything but an audio item plays as a missing item.
  PlayAt(dynamic_cast<AudioItem*>(wait->LoadedObject()), place);
  // Balances the Load above, and comes after PlayAt so that the item is still held while its
  // player is created.
  ScriptablePool::Instance().Free(assetID);
}

void AudioManager::Update() {
  for (auto it = activePlayers.begin(); it != activePlayers.end();) {
    // Taken before the erase below, which invalidates it. Appending to a std::list leaves next
    // valid.
    auto next = std::next(it);
    IAudioPlayerControl& player = **it;
    if (player.IsPlaying()) {
      player.Tick();
    } else {
      player.Release();
      activePlayers.erase(it);
    }
    it = next;
  }
}

void AudioManager::OnDestroy() {
  // Released, so that the items' counts (kept on the shared assets) do not stay raised for good; the
  // sources go with this object, so none is moved while it is being taken apart.
  if (sourcePool) sourcePool->Close();
  for (auto& player : activePlayers) player->Release();
  activePlayers.clear();
  ComponentSingleton<AudioManager>::OnDestroy();
}

}  // namespace Kestra
