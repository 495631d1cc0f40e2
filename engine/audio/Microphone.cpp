/*
 * Simulates one input device whose samples come from a generator function, and records them into
 * clips. No thread does the recording: Fill writes whatever the clock says is due, and it runs
 * when the clip is read, when the state or position is asked for, and when a recording ends. Start
 * ties a clip to its recording through the clip's before-read hook, and Finish unties it. The
 * device, generator and recordings live in one static state without locking, so calls are expected
 * from one thread.
 */
#include "engine/audio/Microphone.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>

#include "engine/audio/AudioSource.h"
#include "engine/core/Debug.h"

namespace engine {

namespace {

struct Recording {
  std::shared_ptr<AudioClip> clip;
  bool loop = false;
  bool recording = true;  // false once a recording without loop has filled its clip
  double start = 0;
  int frequency = 0;
  // Also moves past samples that Fill skips, so it remains a position on the input's time line.
  long long written = 0;  // samples generated since the start
};

struct MicrophoneState {
  std::string device;
  Microphone::Generator generator;
  std::map<std::string, Recording> recordings;
  std::vector<float> scratch;
};

MicrophoneState& State() {
  static MicrophoneState s;
  return s;
}

// The device a name means: the one input for an empty name or its own; null for any other.
const std::string* Resolve(const std::string& device) {
  // The result points into the shared state, so it changes with the next SetInput; Start copies
  // the name for that reason.
  MicrophoneState& s = State();
  if (!s.generator) return nullptr;
  if (device.empty() || device == s.device) return &s.device;
  return nullptr;
}

// Writes the input's samples up to the present into the recording's clip.
void Fill(Recording& r) {
  MicrophoneState& s = State();
  // A full recording stays in the map with recording false, and its clip is left as it is.
  if (!r.recording || !s.generator) return;
  const long long length = r.clip->samples();
  // Rounded so that whole steps of the clock give whole samples.
  long long target = static_cast<long long>((AudioTimeNow() - r.start) * r.frequency + 1e-6);
  if (!r.loop && target > length) target = length;
  if (target <= r.written) return;
  // A looping clip holds only its last length samples; older ones would be overwritten unheard.
  if (target - r.written > length) r.written = target - length;
  while (r.written < target) {
    // Each pass stops at the clip's end. With length 100, written 90 and target 120, it writes 10
    // samples at 90 and then 20 at 0.
    const long long at = r.written % length;
    const int count = static_cast<int>(std::min(target - r.written, length - at));
    s.scratch.assign(static_cast<size_t>(count), 0.0f);
    s.generator(r.written, r.frequency, s.scratch.data(), count);
    r.clip->SetData(s.scratch.data(), s.scratch.size(), static_cast<int>(at));
    r.written += count;
  }
  // The only place where a recording is marked full, so callers must run Fill before they look at
  // the flag.
  if (!r.loop && r.written >= length) r.recording = false;
}

void Finish(const std::string& device) {
  auto& recs = State().recordings;
  auto it = recs.find(device);
  if (it == recs.end()) return;
  // Catches up to the present before letting go, so the clip keeps everything up to this moment.
  // Afterwards it is an ordinary clip without a hook.
  Fill(it->second);
  it->second.clip->SetBeforeRead(nullptr);
  recs.erase(it);
}

}  // namespace

void Microphone::SetInput(const std::string& device, Generator generator) {
  MicrophoneState& s = State();
  // Has to come before the generator is replaced, because the final Fill still draws on the old
  // input.
  if (!s.device.empty() || s.generator) Finish(s.device);
  s.device = generator ? device : std::string();
  s.generator = std::move(generator);
}

bool Microphone::SetInputFile(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open " + path;
    return false;
  }
  std::vector<uint8_t> bytes;
  try {
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure& e) {  // the stream library throws on a failed read
    if (error) *error = "cannot read " + path + ": " + e.what();
    return false;
  }
  auto clip = std::make_shared<AudioClip>();
  std::string why;
  if (!clip->LoadWav(bytes.data(), bytes.size(), &why)) {
    if (error) *error = path + ": " + why;
    return false;
  }
  // Reached only once the file has loaded, so a failed load leaves the current input in place. The
  // path becomes the device name, and the lambda's shared pointer keeps the loaded clip alive as
  // long as the generator.
  SetInput(path, [clip](long long first, int frequency, float* out, int count) {
    const std::vector<float>& data = clip->data();
    const long long frames = clip->samples();
    const int channels = clip->channels();
    for (int i = 0; i < count; ++i) {
      // Picks the source frame at or before the wanted time, without interpolation. For a 48000 Hz
      // file recorded at 16000 Hz, sample 5 reads frame 15.
      const long long at = (first + i) * clip->frequency() / frequency;
      out[i] = at < frames ? data[static_cast<size_t>(at * channels)] : 0.0f;
    }
  });
  return true;
}

void Microphone::ClearInput() { SetInput("", nullptr); }

std::vector<std::string> Microphone::devices() {
  MicrophoneState& s = State();
  if (!s.generator) return {};
  return {s.device};
}

std::shared_ptr<AudioClip> Microphone::Start(const std::string& device, bool loop, int lengthSec, int frequency) {
  const std::string* name = Resolve(device);
  if (!name) {
    Debug::LogError("Microphone.Start: no microphone named '" + device + "'");
    return nullptr;
  }
  // The limits also keep lengthSec * frequency within an int: at most 3600 * 192000 = 691200000,
  // which is below the clip size limit too.
  if (lengthSec <= 0 || lengthSec > 3600 || frequency <= 0 || frequency > 192000) {
    Debug::LogError("Microphone.Start: a recording of " + std::to_string(lengthSec) + " seconds at " +
                    std::to_string(frequency) + " samples per second is not possible");
    return nullptr;
  }
  const std::string key = *name;
  // Ends the earlier recording while its map entry still exists; its clip loses the hook and keeps
  // its sound.
  Finish(key);
  auto clip = AudioClip::Create("Microphone", lengthSec * frequency, 1, frequency);
  if (!clip) return nullptr;
  Recording r;
  r.clip = clip;
  r.loop = loop;
  r.start = AudioTimeNow();
  r.frequency = frequency;
  State().recordings[key] = r;
  // The hook is stored inside the clip, so a shared pointer captured there would make the clip
  // keep itself alive.
  std::weak_ptr<AudioClip> weak = clip;
  clip->SetBeforeRead([key, weak] {
    auto& recs = State().recordings;
    auto it = recs.find(key);
    // Comparing the clips makes sure that the hook fills only its own recording, not another one
    // under the same device name.
    if (it != recs.end() && it->second.clip == weak.lock()) Fill(it->second);
  });
  return clip;
}

void Microphone::End(const std::string& device) {
  if (const std::string* name = Resolve(device)) Finish(*name);
}

bool Microphone::IsRecording(const std::string& device) {
  const std::string* name = Resolve(device);
  if (!name) return false;
  auto& recs = State().recordings;
  auto it = recs.find(*name);
  if (it == recs.end()) return false;
  // Without this a recording whose time is up would still count as running until something read
  // its clip.
  Fill(it->second);
  return it->second.recording;
}

int Microphone::GetPosition(const std::string& device) {
  const std::string* name = Resolve(device);
  if (!name) return 0;
  auto& recs = State().recordings;
  auto it = recs.find(*name);
  if (it == recs.end()) return 0;
  Fill(it->second);
  const long long length = it->second.clip->samples();
  // The remainder below would give 0 for a full clip. For a looping one it is the write position:
  // 250 written into 100 samples gives 50.
  if (!it->second.recording) return static_cast<int>(length);
  return static_cast<int>(it->second.written % length);
}

void Microphone::GetDeviceCaps(const std::string& device, int& minFreq, int& maxFreq) {
  // Any rate: the input is resampled to the recording's.
  minFreq = 0;
  maxFreq = 0;
  (void)device;
}

}  // namespace engine
