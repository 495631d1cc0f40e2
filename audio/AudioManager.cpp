/*
 * Runs the game's music and effects on the framework audio manager and offers both to scripts.
 * Every music request takes a new load index, and a finished load may replace the music only if
 * its index is still the newest. Effects look at their switch first, then start an item with a
 * handle or an identity without one. FlagListener carries the switch events, and the
 * AudioManagerFunction calls forward to the singleton.
 */
#include "audio/AudioManager.h"

#include "assets/ResourceManager.h"
#include "audio/KestraAudioManager.h"
#include "engine/core/Debug.h"
#include "engine/core/TypeRegistry.h"

namespace Velk {

KESTRA_REGISTER_TYPE(AudioManager, "Velk.AudioManager", "ScriptBehaviour") {
  // PlayBg and PlayEffect each stand for all their overloads.
  type.Methods({"SetBgFlag", "SetEffectFlag", "StopBg", "PlayBg", "PlayEffect"});
  type.Members({"BgFlag", "EffectFlag", "OnBgFlagChange", "OnEffectFlagChange"});
}

// ---- FlagListener ----

int FlagListener::Add(Handler handler) {
  // Relaxed order is enough, as the counter only has to give distinct ids; the list itself is
  // published by the exchange below.
  const int id = m_nextId.fetch_add(1, std::memory_order_relaxed);
  std::shared_ptr<const List> old = m_list.load();
  std::shared_ptr<const List> next;
  do {
    auto list = old ? std::make_shared<List>(*old) : std::make_shared<List>();
    // The handler is copied, not moved, because a failed exchange runs this body again. The
    // failure also reloads old, so the retry builds on the list that another thread has just
    // stored and loses none of its entries.
    list->push_back({id, handler});
    next = std::move(list);
  } while (!m_list.compare_exchange_weak(old, next));
  return id;
}

void FlagListener::Remove(int id) {
  std::shared_ptr<const List> old = m_list.load();
  std::shared_ptr<const List> next;
  do {
    if (!old) return;
    auto list = std::make_shared<List>();
    for (const Entry& e : *old)
      if (e.id != id) list->push_back(e);
    // An unknown id ends here without a swap.
    if (list->size() == old->size()) return;
    // An empty list is stored as null, because HasListeners tests only for null.
    next = list->empty() ? nullptr : std::shared_ptr<const List>(std::move(list));
  } while (!m_list.compare_exchange_weak(old, next));
}

void FlagListener::Invoke(bool value) const {
  // Holding the list keeps it alive while handlers add or remove listeners. One removed during the
  // round may still be called in it, and one added waits for the next.
  const std::shared_ptr<const List> list = m_list.load();
  if (!list) return;
  for (const Entry& e : *list)
    if (e.handler) e.handler(value);
}

bool FlagListener::HasListeners() const { return m_list.load() != nullptr; }

size_t FlagListener::Count() const {
  const std::shared_ptr<const List> list = m_list.load();
  return list ? list->size() : 0;
}

void FlagListener::Clear() { m_list.store(nullptr); }

// ---- AudioManager ----

void AudioManager::SetBgFlag(bool b) {
  // A load under way keeps its index, so OnBgLoaded tests this flag again: the music is dropped if
  // the switch is still off when the load ends.
  m_BgFlag = b;
  if (!b) StopBg();
}

void AudioManager::SetEffectFlag(bool b) {
  // Stored before the event, so a handler that asks EffectFlag gets the new value.
  m_EffectFlag = b;
  if (m_EffectFlagListener.HasListeners()) m_EffectFlagListener.Invoke(b);
}

void AudioManager::StopBg() {
  if (!bgPlayer) return;
  bgPlayer->Stop();
  bgPlayer.reset();
}

void AudioManager::PlayBg(Kestra::AudioItem* audioItem) {
  // Counted even while music is off, so that this request outdates any load under way: a load
  // holding index 4 finds 5 and is dropped.
  ++m_BgLoadIndex;
  if (!m_BgFlag) return;
  StopBg();
  bgPlayer = Kestra::AudioManager::Play(audioItem);
}

// The flag tells how a load that comes too late is treated: one asked for by path is dropped
// silently, one asked for by identity is logged as an error.
void AudioManager::PlayBg(const std::string& path) { LoadBg(ResourceManager::pathToAssetID(path), false); }

void AudioManager::PlayBg(const Kestra::AssetID& assetId) { LoadBg(assetId, true); }

void AudioManager::LoadBg(const Kestra::AssetID& assetId, bool byIdentity) {
  const int index = ++m_BgLoadIndex;
  if (!m_BgFlag) return;
  // The load may end after this manager is gone; the reference then gives null and the completion
  // does nothing. The identity is captured by value because the caller's may no longer exist by
  // then.
  engine::Ref<AudioManager> self(this);
  auto done = [self, index, assetId, byIdentity](engine::Object* obj) {
    if (AudioManager* m = self.Get()) m->OnBgLoaded(index, assetId, byIdentity, obj);
  };
  if (ResourceManager* resources = ResourceManager::Singleton())
    resources->LoadObject(assetId, std::move(done), false);
  else
    done(nullptr);
}

void AudioManager::OnBgLoaded(int index, const Kestra::AssetID& assetId, bool byIdentity, engine::Object* obj) {
  if (index != m_BgLoadIndex) {
    if (byIdentity) engine::Debug::LogError(std::string(kLoadIndexError) + assetId.ToString());
    return;
  }
  // A failed load and an object of another type both give null. The test stands before StopBg, so
  // the current music plays on in either case.
  auto* item = dynamic_cast<Kestra::AudioItem*>(obj);
  if (!m_BgFlag || !item) return;
  StopBg();
  bgPlayer = Kestra::AudioManager::Play(item);
}

void AudioManager::PlayEffect(const std::string& path) { PlayEffect(ResourceManager::pathToAssetID(path)); }

// Null means only that the switch is off. Otherwise there is a handle, even when the item's gates
// turned the start down.
std::shared_ptr<AudioPlayer> AudioManager::PlayEffect(Kestra::AudioItem* item) {
  if (!m_EffectFlag) return nullptr;
  return std::make_shared<AudioPlayer>(Kestra::AudioManager::Play(item));
}

void AudioManager::PlayEffect(const Kestra::AssetID& assetID) {
  if (m_EffectFlag) Kestra::AudioManager::PlayAndForget(assetID);
}

std::shared_ptr<AudioPlayer> AudioManager::PlayEffect(Kestra::AudioItem* item, engine::Vector3 position) {
  if (!m_EffectFlag) return nullptr;
  return std::make_shared<AudioPlayer>(Kestra::AudioManager::Play(item, position));
}

void AudioManager::PlayEffect(const Kestra::AssetID& assetID, engine::Vector3 position) {
  if (m_EffectFlag) Kestra::AudioManager::PlayAndForget(assetID, position);
}

std::shared_ptr<AudioPlayer> AudioManager::PlayEffect(Kestra::AudioItem* item, engine::Transform* trans) {
  if (!m_EffectFlag) return nullptr;
  return std::make_shared<AudioPlayer>(Kestra::AudioManager::Play(item, trans));
}

void AudioManager::PlayEffect(const Kestra::AssetID& assetID, engine::Transform* trans) {
  if (m_EffectFlag) Kestra::AudioManager::PlayAndForget(assetID, trans);
}

void AudioManager::OnDestroy() {
  // The music ends with its manager (it fades out over its variant's fade-out time).
  StopBg();
  // Releases the handlers and whatever they captured. An Invoke already running still finishes on
  // its own list.
  m_BgFlagListener.Clear();
  m_EffectFlagListener.Clear();
  GameSingleton<AudioManager>::OnDestroy();
}

// ---- AudioManagerFunction ----

void AudioManagerFunction::SetBgFlag(int flag) {
  if (AudioManager* m = AudioManager::Singleton()) m->SetBgFlag(flag != 0);
}
void AudioManagerFunction::SetEffectFlag(int flag) {
  if (AudioManager* m = AudioManager::Singleton()) m->SetEffectFlag(flag != 0);
}
void AudioManagerFunction::StopBg() {
  if (AudioManager* m = AudioManager::Singleton()) m->StopBg();
}
void AudioManagerFunction::PlayBgByPath(const std::string& path) {
  if (AudioManager* m = AudioManager::Singleton()) m->PlayBg(path);
}
void AudioManagerFunction::PlayBgByAssetId(const Kestra::AssetID& assetId) {
  if (AudioManager* m = AudioManager::Singleton()) m->PlayBg(assetId);
}
void AudioManagerFunction::PlayBgByAudioItem(Kestra::AudioItem* audioItem) {
  if (AudioManager* m = AudioManager::Singleton()) m->PlayBg(audioItem);
}
void AudioManagerFunction::PlayEffectByPath(const std::string& path) {
  if (AudioManager* m = AudioManager::Singleton()) m->PlayEffect(path);
}
// The same start as the form with a player, but the handle is dropped.
void AudioManagerFunction::PlayEffectByAudioItem(Kestra::AudioItem* item) { PlayEffectByAudioItemWithPlayer(item); }
std::shared_ptr<AudioPlayer> AudioManagerFunction::PlayEffectByAudioItemWithPlayer(Kestra::AudioItem* item) {
  AudioManager* m = AudioManager::Singleton();
  // Null has two causes, no singleton or effects switched off, so a caller must test the result
  // before using it.
  return m ? m->PlayEffect(item) : nullptr;
}
void AudioManagerFunction::PlayEffectByAssetId(const Kestra::AssetID& assetID) {
  if (AudioManager* m = AudioManager::Singleton()) m->PlayEffect(assetID);
}
void AudioManagerFunction::PlayPosEffectByAudioItem(Kestra::AudioItem* item, engine::Vector3 position) {
  PlayPosEffectByAudioItemWithPlayer(item, position);
}
std::shared_ptr<AudioPlayer> AudioManagerFunction::PlayPosEffectByAudioItemWithPlayer(Kestra::AudioItem* item,
                                                                                      engine::Vector3 position) {
  AudioManager* m = AudioManager::Singleton();
  return m ? m->PlayEffect(item, position) : nullptr;
}
void AudioManagerFunction::PlayPosEffectByAssetId(const Kestra::AssetID& assetID, engine::Vector3 position) {
  if (AudioManager* m = AudioManager::Singleton()) m->PlayEffect(assetID, position);
}
// Passes on the object's transform where the Pos functions pass a fixed point.
void AudioManagerFunction::PlayTransEffectByAudioItem(Kestra::AudioItem* item, engine::GameObject* posObj) {
  PlayTransEffectByAudioItemWithPlayer(item, posObj);
}
std::shared_ptr<AudioPlayer> AudioManagerFunction::PlayTransEffectByAudioItemWithPlayer(Kestra::AudioItem* item,
                                                                                        engine::GameObject* posObj) {
  engine::Transform* trans = engine::TransformOf(posObj);  // taken before the switch is looked at
  AudioManager* m = AudioManager::Singleton();
  return m ? m->PlayEffect(item, trans) : nullptr;
}
// Gives no handle, and with effects switched off the request ends in PlayEffect.
void AudioManagerFunction::PlayTransEffectByAssetId(const Kestra::AssetID& assetID, engine::GameObject* posObj) {
  engine::Transform* trans = engine::TransformOf(posObj);
  if (AudioManager* m = AudioManager::Singleton()) m->PlayEffect(assetID, trans);
}

}  // namespace Velk
