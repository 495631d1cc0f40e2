/*
 * Lends audio sources from a pool to players and shapes their volume over time. A player holds one
 * source, has the item's settings put on it and leaves starting, stopping and fading to its fader.
 * After Play the owner has to call Tick regularly, because following a target, fading and moving
 * on to the next variant happen only there. Stop may merely begin a fade-out, so ticks must go on
 * until IsPlaying turns false. Release then ends the loan, and the source can serve another
 * player.
 */
#include "audio/AudioPlayer.h"

#include "engine/audio/AudioClip.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace Kestra {

namespace {

float Now() { return engine::Time::realtimeSinceStartup(); }

// Over once the player no longer plays.
class AudioPlayerWait final : public engine::CustomYieldInstruction {
 public:
  // Shares ownership, so the player stays valid for as long as a routine waits on it.
  explicit AudioPlayerWait(std::shared_ptr<IAudioPlayer> player) : m_player(std::move(player)) {}
  bool keepWaiting() override { return m_player->IsPlaying(); }

 private:
  std::shared_ptr<IAudioPlayer> m_player;
};

}  // namespace

// ---- AudioSourcePool ----

engine::AudioSource* AudioSourcePool::Take(const std::string& name) {
  engine::AudioSource* source = nullptr;
  // Dead entries are thrown away until a live one turns up: with one live source under two
  // destroyed ones, three are popped and the third is used.
  while (!source && !m_free.empty()) {
    source = m_free.back().Get();  // null when someone destroyed it while it was free
    m_free.pop_back();
  }
  if (source) {
    source->gameObject()->set_name(name);
  } else {
    engine::GameObject* go = engine::GameObject::Create(name);
    source = go->AddComponent<engine::AudioSource>();
  }
  source->transform()->SetParent(m_playingRoot.Get(), false);
  source->gameObject()->SetActive(true);
  return source;
}

void AudioSourcePool::Return(engine::AudioSource* source) {
  if (m_closed || !source || !source->IsAlive()) return;
  engine::GameObject* go = source->gameObject();
  go->set_name(kFreeName);
  source->transform()->SetParent(m_freeRoot.Get(), false);
  source->set_clip(nullptr);
  source->set_outputAudioMixerGroup(nullptr);
  go->SetActive(false);
  // Nothing here notices a source that is already free. Returned twice, it would be lent to two
  // players at once; the flag in PooledAudioPlayer::Release prevents that.
  m_free.emplace_back(source);
}

// ---- AudioSourceFader ----

void AudioSourceFader::Start() {
  engine::AudioSource* s = source.Get();
  fadeInStart = Now();
  fadeInRunning = true;
  fadeOutStart = -1;
  fadeOutRunning = false;
  if (!s) return;
  // Both fades scale this value, so the source must already carry its full volume when Start is
  // called.
  baseVolume = s->volume();
  if (delay > 0)
    s->PlayDelayed(delay);
  else
    s->Play();
}

void AudioSourceFader::Stop() {
  // Only starts the clock; Tick stops the source when the time is up. Each call restarts the fade,
  // which is why SequenceAudioPlayer::Tick asks FadingOut first.
  if (fadeOutTime > 0) {
    fadeOutStart = Now();
    fadeOutRunning = true;
    return;
  }
  if (engine::AudioSource* s = source.Get()) s->Stop();
}

void AudioSourceFader::Tick() {
  engine::AudioSource* s = source.Get();
  if (!s) return;
  const float now = Now();
  if (fadeOutRunning) {
    const float remaining = fadeOutTime - (now - fadeOutStart);
    if (remaining <= 0) {
      s->Stop();
      return;
    }
    // With a fade of 2 s, a base volume of 0.8 and 0.5 s gone, this gives 1.5 / 2 * 0.8 = 0.6.
    s->set_volume(remaining / fadeOutTime * baseVolume);
  }
  if (fadeInRunning) {
    // A fade-in time of 0 leaves nothing remaining, so the first tick sets the full volume and the
    // division below is never reached.
    const float remaining = fadeInTime - (now - fadeInStart);
    if (remaining > 0) {
      s->set_volume((1 - remaining / fadeInTime) * baseVolume);
    } else {
      s->set_volume(baseVolume);
      fadeInStart = -1;
      fadeInRunning = false;
    }
  }
}

// ---- NullAudioPlayer ----

const std::shared_ptr<NullAudioPlayer>& NullAudioPlayer::Instance() {
  static const std::shared_ptr<NullAudioPlayer> instance = std::make_shared<NullAudioPlayer>();
  return instance;
}

// ---- The pooled players ----

std::shared_ptr<engine::CustomYieldInstruction> PooledAudioPlayer::WaitFinish() {
  // Needs a player owned by a shared_ptr; otherwise shared_from_this throws.
  return std::make_shared<AudioPlayerWait>(shared_from_this());
}

std::string PooledAudioPlayer::ToString() const {
  const AudioItem* i = item.Get();
  return i ? i->name() : std::string();
}

void PooledAudioPlayer::SetPosition(engine::Vector3 position) {
  if (engine::AudioSource* s = source.Get()) s->transform()->set_position(position);
}

void PooledAudioPlayer::Release() {
  if (released_) return;
  released_ = true;
  if (AudioItem* i = item.Get()) --i->playingCount;
  pool->Return(source.Get());
  // Forgetting the source keeps a late Stop or SetPosition on this player from reaching a source
  // that now belongs to another.
  source.Reset();
}

bool PooledAudioPlayer::SourcePlaying() const {
  const engine::AudioSource* s = source.Get();
  return s && s->isPlaying();
}

void PooledAudioPlayer::Follow() {
  engine::Transform* target = followTarget.Get();
  engine::AudioSource* s = source.Get();
  if (!target || !s) return;
  engine::Transform* t = s->transform();
  t->set_position(target->position());
  t->set_rotation(target->rotation());
  t->set_localScale(target->localScale());
}

SingleAudioPlayer::SingleAudioPlayer(AudioItem* item, AudioSourcePool& pool, const AudioSubItem& subItem, bool loop)
    : PooledAudioPlayer(item, pool, pool.Take(item->name())) {
  engine::AudioSource* s = source.Get();
  item->SetupAudioSource(s, subItem);
  s->set_loop(loop);
  // The fourth draw, after the three of the setup.
  fader = AudioSourceFader(s, item->delay + subItem.GetDelay(), subItem.fadeInTime, subItem.fadeOutTime);
}

void SingleAudioPlayer::Tick() {
  Follow();
  fader.Tick();
}

SequenceAudioPlayer::SequenceAudioPlayer(AudioItem* item, AudioSourcePool& pool, engine::AudioSource* source)
    : PooledAudioPlayer(item, pool, source) {
  // The zeros are placeholders: StartVariant fills in the times of each variant before starting
  // it.
  fader = AudioSourceFader(source, 0, 0, 0);
}

void SequenceAudioPlayer::SetPosition(engine::Vector3 p) {
  position_ = p;
  PooledAudioPlayer::SetPosition(p);
}

void SequenceAudioPlayer::Stop() {
  // Set first, so that Tick does not take the silence after the fade for the end of a variant and
  // start the next.
  stopped = true;
  fader.Stop();
}

void SequenceAudioPlayer::Play() {
  stopped = false;
  index = 0;
  StartVariant();
}

void SequenceAudioPlayer::StartVariant() {
  AudioItem* i = item.Get();
  engine::AudioSource* s = source.Get();
  if (!i || !s || i->subItems.empty()) {
    stopped = true;  // nothing left to play: the manager releases the player
    return;
  }
  // The remainder keeps the index in range if the list has shrunk: index 4 with 3 variants plays
  // variant 1.
  const AudioSubItem& sub = i->subItems[static_cast<size_t>(index) % i->subItems.size()];
  // The setup has to come before fader.Start, which reads the source's volume as its base.
  i->SetupAudioSource(s, sub);
  s->transform()->set_position(position_);
  fader.delay = i->delay + sub.GetDelay();
  fader.fadeInTime = sub.fadeInTime;
  fader.fadeOutTime = sub.fadeOutTime;
  fader.Start();
}

void SequenceAudioPlayer::Tick() {
  if (stopped && !SourcePlaying()) return;
  Follow();
  fader.Tick();
  engine::AudioSource* s = source.Get();
  if (!s) return;
  // A 10 s clip with a 2 s fade-out starts fading at 8 s. This stops the fader, not the player, so
  // stopped stays false and the next variant follows.
  if (const engine::AudioClip* clip = s->clip(); clip && !fader.FadingOut() &&
                                                 clip->length() - s->time() <= fader.fadeOutTime)
    fader.Stop();
  if (!stopped && !s->isPlaying()) {
    const size_t count = item ? item->subItems.size() : 0;
    if (count == 0) {
      stopped = true;
      return;
    }
    index = static_cast<int32_t>((static_cast<size_t>(index) + 1) % count);
    StartVariant();
  }
}

}  // namespace Kestra
