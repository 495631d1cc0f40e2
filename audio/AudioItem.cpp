/*
 * Reads and writes the variants of a sound asset, and turns the asset into players. CreatePlayer
 * checks the gates, then has PickSubItem choose a variant for a single player, or gives a looping
 * list to a sequence player. The gates and picks work on counters kept in the asset, so one user's
 * start affects the next user's. SetupAudioSource is the separate step that puts a variant's
 * values on a source.
 */
#include "audio/AudioItem.h"

#include "audio/AudioPlayer.h"
#include "core/Extensions.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/RecordFields.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/math/Math.h"

// A variant in an asset file is an object of its fields by name; a field left out keeps its default.
template <>
struct engine::FieldTraits<Kestra::AudioSubItem> {
  using S = Kestra::AudioSubItem;
  // A missing key is a success that leaves out untouched. On failure the field's name is put
  // before the reader's message, so the error tells where it arose.
  template <class M>
  static bool One(const Json& j, const char* name, M& out, FieldReader& r) {
    auto it = j.find(name);
    if (it == j.end()) return true;
    if (FieldTraits<M>::Read(*it, out, r)) return true;
    r.error = std::string(name) + ": " + r.error;
    return false;
  }
  static bool Read(const Json& j, S& s, FieldReader& r) {
    // One leaves absent fields alone, so old values would survive without this reset. With it, an
    // object holding only volume 0.5 reads as volume 0.5, pitch 1 and weight 0.
    s.Reset();
    if (j.is_null()) return true;
    if (!j.is_object()) {
      r.error = "expected an object, got " + std::string(j.type_name());
      return false;
    }
    // The chain stops at the first field that fails, which keeps that field's message in r.error.
    return One(j, "audioClip", s.audioClip, r) && One(j, "outputAudioMixerGroup", s.outputAudioMixerGroup, r) &&
           One(j, "weight", s.weight, r) && One(j, "volume", s.volume, r) &&
           One(j, "randomVolume", s.randomVolume, r) && One(j, "pitch", s.pitch, r) &&
           One(j, "randomPitch", s.randomPitch, r) && One(j, "delay", s.delay, r) &&
           One(j, "randomDelay", s.randomDelay, r) && One(j, "startAt", s.startAt, r) &&
           One(j, "randomStartAt", s.randomStartAt, r) && One(j, "fadeInTime", s.fadeInTime, r) &&
           One(j, "fadeOutTime", s.fadeOutTime, r);
  }
  // These names must stay equal to those in Read, or a saved value would come back as the default.
  static Json Write(const S& s, FieldWriter& w) {
    using record::Key;
    return record::WriteRecord(w, Key("audioClip", s.audioClip), Key("outputAudioMixerGroup", s.outputAudioMixerGroup),
                               Key("weight", s.weight), Key("volume", s.volume), Key("randomVolume", s.randomVolume),
                               Key("pitch", s.pitch), Key("randomPitch", s.randomPitch), Key("delay", s.delay),
                               Key("randomDelay", s.randomDelay), Key("startAt", s.startAt),
                               Key("randomStartAt", s.randomStartAt), Key("fadeInTime", s.fadeInTime),
                               Key("fadeOutTime", s.fadeOutTime));
  }
};

namespace Kestra {

// Only the authored settings are fields; the pick position, shuffled copy, last start time and
// player count are left out as run-time state.
KESTRA_REGISTER_TYPE(AudioItem, "Kestra.AudioItem", "ScriptableObject") {
  type.Field("playMode", &AudioItem::playMode);
  type.Field("subItems", &AudioItem::subItems);
  type.Field("outputAudioMixerGroup", &AudioItem::outputAudioMixerGroup);
  type.Field("volume", &AudioItem::volume);
  type.Field("delay", &AudioItem::delay);
  type.Field("interval", &AudioItem::interval);
  type.Field("maxCount", &AudioItem::maxCount);
  type.Field("spatialBlend", &AudioItem::spatialBlend);
  type.Methods({"GetSubItem", "SetupAudioSource", "Reset"});
  type.Members({"Delay"});
}

namespace {
float Spread() { return engine::Random::Range(-1.0f, 1.0f); }
}  // namespace

// A number is drawn even when the spread is 0, so each call moves the random sequence on by one
// step. Pitch 1 with spread 0.2 gives 0.8 to 1.2.
float AudioSubItem::GetVolume() const { return volume + Spread() * randomVolume; }
float AudioSubItem::GetPitch() const { return pitch + Spread() * randomPitch; }
float AudioSubItem::GetDelay() const { return delay + Spread() * randomDelay; }
float AudioSubItem::GetStartAt() const { return startAt + Spread() * randomStartAt; }

AudioSubItem AudioItem::GetSubItem(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= subItems.size()) {
    engine::Debug::LogError("AudioItem " + name() + ": no variant " + std::to_string(index) + " of " +
                            std::to_string(subItems.size()));
    return AudioSubItem();
  }
  return subItems[static_cast<size_t>(index)];
}

void AudioItem::SetupAudioSource(engine::AudioSource* source, const AudioSubItem& subItem) const {
  if (!source) return;
  engine::Transform* t = source->transform();
  // The placement is overwritten, so a caller that wants the sound elsewhere must move the source
  // after this call.
  t->set_position({0, 0, 0});
  t->set_rotation(engine::math::Identity());
  t->set_localScale({1, 1, 1});
  // The clip goes in before the start position, which is a time within that clip.
  source->set_clip(subItem.Clip());
  source->set_outputAudioMixerGroup(subItem.MixerGroup() ? subItem.MixerGroup() : outputAudioMixerGroup.Get());
  // The three draws in this order: volume, pitch, start position.
  source->set_volume(volume * subItem.GetVolume());
  source->set_pitch(subItem.GetPitch());
  source->set_time(subItem.GetStartAt());
  source->set_spatialBlend(spatialBlend);
}

// The shuffled copy stays, so a ShufflePick item runs through its present order again from the
// beginning.
void AudioItem::Reset() {
  pickIndex = 0;
  lastPlayTime = kNeverPlayed;
  playingCount = 0;
}

// Needs at least one variant, which CreatePlayer checks first. The result points into subItems or
// shuffledSubItems and holds only until that list changes.
const AudioSubItem* AudioItem::PickSubItem() {
  const int32_t count = static_cast<int32_t>(subItems.size());
  switch (playMode) {
    case AudioPlayMode::SequencePick:
      // The index is left one past the last pick: with three variants the picks are 0, 1, 2, then
      // 3 wraps to 0.
      if (pickIndex >= count || pickIndex < 0) pickIndex = 0;
      return &subItems[static_cast<size_t>(pickIndex++)];
    case AudioPlayMode::ShufflePick:
      // Also true on the first pick, when the copy is still empty. Setting the index to 0 here
      // keeps the next test from shuffling a second time.
      if (shuffledSubItems.size() != subItems.size()) {
        shuffledSubItems = subItems;
        pickIndex = 0;
        ArrayExtensions::Shuffle(shuffledSubItems);
      }
      // A new order is drawn only after a full round, so no entry repeats within a round, though
      // the last of one may open the next.
      if (pickIndex >= count || pickIndex < 0) {
        pickIndex = 0;
        ArrayExtensions::Shuffle(shuffledSubItems);
      }
      return &shuffledSubItems[static_cast<size_t>(pickIndex++)];
    case AudioPlayMode::RandomPick: {
      float total = 0;
      for (const AudioSubItem& s : subItems) total += s.weight;
      // Weights default to 0; when they sum to nothing, every variant gets the same chance.
      if (engine::math::Approximately(total, 0.0f))
        return &subItems[static_cast<size_t>(engine::Random::Range(0, count))];
      // Each weight is a stretch of the total. With weights 1 and 3 and r = 2.5, the first leaves
      // 1.5 and the second -1.5, so the second is picked.
      float r = engine::Random::Range(0.0f, total);
      for (const AudioSubItem& s : subItems) {
        r -= s.weight;
        if (r <= 0) return &s;
      }
      // Rounding can leave a little of r after the last weight; CreatePlayer then answers with the
      // do-nothing player.
      return nullptr;
    }
    default:
      return nullptr;
  }
}

std::shared_ptr<IAudioPlayerControl> AudioItem::CreatePlayer(AudioSourcePool& pool) {
  if (subItems.empty()) return NullAudioPlayer::Instance();
  const float now = engine::Time::realtimeSinceStartup();
  // A refused start changes no state, so it does not prolong the wait. With interval 0.5 and a
  // last start at 10.0, a call at 10.4 is refused and one at 10.5 passes. The first start passes
  // because minus infinity plus the interval is still minus infinity.
  if (now < lastPlayTime + interval) return NullAudioPlayer::Instance();
  if (maxCount >= 1 && playingCount >= maxCount) return NullAudioPlayer::Instance();
  lastPlayTime = now;

  std::shared_ptr<IAudioPlayerControl> player;
  switch (playMode) {
    case AudioPlayMode::SequencePick:
    case AudioPlayMode::ShufflePick:
    case AudioPlayMode::RandomPick:
      if (const AudioSubItem* sub = PickSubItem()) player = std::make_shared<SingleAudioPlayer>(this, pool, *sub, false);
      break;
    case AudioPlayMode::SequenceLoop:
      if (subItems.size() == 1) {
        player = std::make_shared<SingleAudioPlayer>(this, pool, subItems[0], true);
      } else {
        // The source must not loop, or its clip would never end and give way to the next variant.
        engine::AudioSource* source = pool.Take(name());
        source->set_loop(false);
        player = std::make_shared<SequenceAudioPlayer>(this, pool, source);
      }
      break;
    case AudioPlayMode::ShuffleLoop:  // counts as a start and plays nothing
    default:
      break;
  }
  if (!player) return NullAudioPlayer::Instance();
  // Counted only here, so the do-nothing player never holds a count that nobody gives back.
  ++playingCount;
  return player;
}

}  // namespace Kestra
