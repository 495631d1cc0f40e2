#pragma once
// The game's audio service over the framework audio manager: one background music (the latest request wins,
// so a load that ends after a newer request is dropped) and sound effects by path, asset identity or item,
// under a music switch and an effect switch. Turning the effect switch raises its event with the new value.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assets/AssetID.h"
#include "audio/AudioItem.h"
#include "audio/AudioPlayer.h"
#include "core/Singleton.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/core/Transform.h"
#include "engine/math/Math.h"

namespace Velk {

// An event with one truth-value argument. Adding and removing swap the whole listener list by
// compare-and-swap, so they are safe from any thread; raising runs on the list as it was when it began.
class FlagListener {
 public:
  using Handler = std::function<void(bool)>;
  // Returns the id that Remove takes.
  int Add(Handler handler);
  void Remove(int id);
  void Invoke(bool value) const;
  bool HasListeners() const;
  size_t Count() const;
  void Clear();

 private:
  struct Entry {
    int id;
    Handler handler;
  };
  using List = std::vector<Entry>;
  std::atomic<std::shared_ptr<const List>> m_list;
  std::atomic<int> m_nextId{1};
};

// The handle that effect calls give.
class AudioPlayer {
 public:
  explicit AudioPlayer(std::shared_ptr<Kestra::IAudioPlayer> player) : audioPlayer(std::move(player)) {}
  void Stop() { audioPlayer->Stop(); }
  bool IsPlaying() const { return audioPlayer->IsPlaying(); }
  std::shared_ptr<engine::CustomYieldInstruction> WaitFinish() { return audioPlayer->WaitFinish(); }

  std::shared_ptr<Kestra::IAudioPlayer> audioPlayer;
};

class AudioManager : public GameSingleton<AudioManager> {
 public:
  static constexpr const char* kLoadIndexError = "load index error!!in audiomanager====";

  bool BgFlag() const { return m_BgFlag; }
  bool EffectFlag() const { return m_EffectFlag; }
  FlagListener& OnBgFlagChange() { return m_BgFlagListener; }
  FlagListener& OnEffectFlagChange() { return m_EffectFlagListener; }

  // Off stops the music; on again plays nothing until the next PlayBg.
  void SetBgFlag(bool b);
  // Raises the effect-switch event with b, changed or not; sounding effects go on.
  void SetEffectFlag(bool b);
  void StopBg();
  void PlayBg(const std::string& path);
  void PlayBg(const Kestra::AssetID& assetId);
  void PlayBg(Kestra::AudioItem* audioItem);

  // Nothing (none) while the effect switch is off.
  void PlayEffect(const std::string& path);
  std::shared_ptr<AudioPlayer> PlayEffect(Kestra::AudioItem* item);
  void PlayEffect(const Kestra::AssetID& assetID);
  std::shared_ptr<AudioPlayer> PlayEffect(Kestra::AudioItem* item, engine::Vector3 position);
  void PlayEffect(const Kestra::AssetID& assetID, engine::Vector3 position);
  std::shared_ptr<AudioPlayer> PlayEffect(Kestra::AudioItem* item, engine::Transform* trans);
  void PlayEffect(const Kestra::AssetID& assetID, engine::Transform* trans);

  // The player of the current music, or null.
  const std::shared_ptr<Kestra::IAudioPlayer>& BgPlayer() const { return bgPlayer; }
  int BgLoadIndex() const { return m_BgLoadIndex; }

  void OnDestroy() override;

  bool m_BgFlag = true;
  bool m_EffectFlag = true;
  std::shared_ptr<Kestra::IAudioPlayer> bgPlayer;
  int m_BgLoadIndex = 0;
  FlagListener m_BgFlagListener;
  FlagListener m_EffectFlagListener;

 private:
  // Loads through the resource manager; the completion plays only for the latest request.
  void LoadBg(const Kestra::AssetID& assetId, bool byIdentity);
  void OnBgLoaded(int index, const Kestra::AssetID& assetId, bool byIdentity, engine::Object* obj);
};

// The scripts' static functions on the singleton; flags are integers, non-zero meaning on. Without a
// singleton they do nothing (and give none).
class AudioManagerFunction {
 public:
  static void SetBgFlag(int flag);
  static void SetEffectFlag(int flag);
  static void StopBg();
  static void PlayBgByPath(const std::string& path);
  static void PlayBgByAssetId(const Kestra::AssetID& assetId);
  static void PlayBgByAudioItem(Kestra::AudioItem* audioItem);
  static void PlayEffectByPath(const std::string& path);
  static void PlayEffectByAudioItem(Kestra::AudioItem* item);
  static std::shared_ptr<AudioPlayer> PlayEffectByAudioItemWithPlayer(Kestra::AudioItem* item);
  static void PlayEffectByAssetId(const Kestra::AssetID& assetID);
  static void PlayPosEffectByAudioItem(Kestra::AudioItem* item, engine::Vector3 position);
  static std::shared_ptr<AudioPlayer> PlayPosEffectByAudioItemWithPlayer(Kestra::AudioItem* item,
                                                                         engine::Vector3 position);
  static void PlayPosEffectByAssetId(const Kestra::AssetID& assetID, engine::Vector3 position);
  static void PlayTransEffectByAudioItem(Kestra::AudioItem* item, engine::GameObject* posObj);
  static std::shared_ptr<AudioPlayer> PlayTransEffectByAudioItemWithPlayer(Kestra::AudioItem* item,
                                                                           engine::GameObject* posObj);
  static void PlayTransEffectByAssetId(const Kestra::AssetID& assetID, engine::GameObject* posObj);
};

}  // namespace Velk
