/*
 * Moves voice from the microphone to a packet file and from such a file back to a clip. A
 * component's Start must have made the shared source and the path, and SetRecordData must have set
 * rate and chunk size, before StartRecord can succeed. From then on Update passes the microphone's
 * position to TakeChunks, which writes whatever has become complete since the last call.
 * StopRecord writes the remainder before it ends the microphone and closes the file. Since the
 * state is static, several components advance one common position and no sample is written twice.
 */
#include "audio/AudioRecorder.h"

#include <algorithm>
#include <filesystem>
#include <iterator>

#include "audio/VoiceSamples.h"
#include "core/Tools.h"
#include "engine/audio/Microphone.h"
#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"

namespace Kestra {

using engine::AudioClip;
using engine::AudioSource;
using engine::Debug;
using engine::Microphone;

// The methods are listed by name, so a renamed method has to be changed here as well.
KESTRA_REGISTER_TYPE(AudioRecorder, "Kestra.AudioRecorder", "ScriptBehaviour") {
  type.Methods({"SetRecordData", "StartRecord", "StopRecord", "PlayRecord", "StopPlay", "Resample"});
}

namespace {
constexpr int kMicSeconds = 8;
constexpr int kMicFrequency = 8000;
constexpr int kPlaySamples = 240000;  // 30 seconds
// Samples in one encoder frame, 20 ms at 8000 per second. TakeChunks rounds the last chunk up to a
// multiple of it.
constexpr int kFrame = 160;

// True means the source is missing and the error is logged, so callers give up on true.
bool NoSource(AudioSource* audio, const char* call) {
  if (audio) return false;
  Debug::LogError(std::string(call) + ": no audio source; an AudioRecorder has to start first");
  return true;
}
}  // namespace

// ---- RecordData ----

int RecordData::RecordSize = 0;
int RecordData::SamplingRate = 0;

SpeexDecoder& RecordData::speexDec() {
  static SpeexDecoder decoder;
  return decoder;
}

bool RecordData::StartRecord(AudioSource* audio) {
  if (Microphone::devices().empty() || SamplingRate == 0 || RecordSize == 0) {
    Debug::LogError("请检查设备或者参数是否录音参数是否设置");
    return false;
  }
  if (NoSource(audio, "RecordData.StartRecord")) return false;
  audio->Stop();
  audio->set_loop(false);
  // Keeps the speaker from playing the voice being recorded; PlayRecord has to lift the mute
  // again.
  audio->set_mute(true);
  std::shared_ptr<AudioClip> clip = Microphone::Start("", false, kMicSeconds, kMicFrequency);
  if (!clip) return false;
  audio->set_clip(clip.get());
  return true;
}

bool RecordData::StopRecord(AudioSource* audio) {
  // AudioRecorder::StopRecord calls this even when nothing is recorded; leaving early keeps a
  // message that is being played from being cut off.
  if (!Microphone::IsRecording("")) return false;
  Microphone::End("");
  if (audio) audio->Stop();
  return true;
}

long long RecordData::DecodePackets(const std::vector<uint8_t>& file, std::vector<float>& out, std::string& error) {
  SpeexDecoder& decoder = speexDec();
  // The decoder is shared and carries state from frame to frame, so without the reset the previous
  // file would colour the start of this one.
  decoder.Reset();
  std::vector<int16_t> shorts;
  RecordUtilty::ViChatPacket packet;
  size_t offset = 0;
  size_t at = 0;
  while (offset < file.size()) {
    if (!RecordUtilty::DeSerializer(file, offset, packet, error)) return -1;
    // A packet takes 8 bytes besides its data, so 40 data bytes move the offset by 48. Even an
    // empty packet moves it, which makes the loop end.
    offset += packet.Data.size() + 8;
    // The clip's end bounds what a packet may write, whatever its DataLength claims.
    const size_t room = out.size() - at;
    // With 239900 of 240000 samples filled, a packet of 160 gets only 100. Once the clip is full,
    // later packets write nothing but are still parsed, so a malformed one among them still fails
    // the file.
    const size_t want = std::min(room, static_cast<size_t>(packet.DataLength));
    shorts.assign(want, 0);
    decoder.Decode(packet.Data.data(), packet.Data.size(), shorts.data(), static_cast<int>(want));
    for (size_t i = 0; i < want; ++i) out[at + i] = FromSample16(shorts[i]);
    at += want;
  }
  return static_cast<long long>(at);
}

bool RecordData::PlayRecord(AudioSource* audio, const std::string& path) {
  if (Microphone::IsRecording("")) return false;
  if (NoSource(audio, "RecordData.PlayRecord")) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Debug::LogError("RecordData.PlayRecord: cannot open " + path);
    return false;
  }
  std::vector<uint8_t> file;
  try {
    // The stream-buffer iterator takes every byte as it is; a formatted read would skip bytes that
    // look like white space.
    file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure& e) {  // the stream library throws on a failed read
    Debug::LogError("RecordData.PlayRecord: cannot read " + path + ": " + e.what());
    return false;
  }
  // Starts out as zeros at full length, so a shorter message is followed by silence up to the
  // clip's end.
  std::vector<float> samples(kPlaySamples);
  std::string error;
  if (DecodePackets(file, samples, error) < 0) {
    Debug::LogError("RecordData.PlayRecord: " + path + ": " + error);
    return false;
  }
  std::shared_ptr<AudioClip> clip = AudioClip::Create("PlayRecordClip", std::move(samples), 1, kMicFrequency);
  audio->set_clip(clip.get());
  audio->set_mute(false);
  audio->set_loop(false);
  audio->Play();
  return true;
}

// ---- AudioRecorder ----

engine::Ref<AudioSource> AudioRecorder::m_audio;
std::string AudioRecorder::inputPath;
// Set only while a recording's file is open; TakeChunks writes nothing without it.
std::unique_ptr<std::ofstream> AudioRecorder::stream;
bool AudioRecorder::_isRecording = false;
// The first sample of the microphone's clip that is not yet in the file.
int AudioRecorder::_sampleIndex = 0;

// The chunk size should be a multiple of kFrame: full chunks reach the encoder unpadded, and only
// the last one is rounded up.
void AudioRecorder::SetRecordData(int samplingRate, int recordSize) {
  RecordData::SamplingRate = samplingRate;
  RecordData::RecordSize = recordSize;
}

bool AudioRecorder::StartRecord() {
  if (_isRecording) return false;
  if (!RecordData::StartRecord(m_audio.Get())) return false;
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path parent = fs::path(inputPath).parent_path();
  // The error code only keeps this from throwing; a folder that could not be made shows up when
  // the file fails to open.
  if (!parent.empty()) fs::create_directories(parent, ec);
  auto file = std::make_unique<std::ofstream>(inputPath, std::ios::binary | std::ios::trunc);
  if (!*file) {
    Debug::LogError("AudioRecorder.StartRecord: cannot create " + inputPath);
    // The microphone is already running by now, so it has to be ended before giving up.
    RecordData::StopRecord(m_audio.Get());
    return false;
  }
  stream = std::move(file);
  _isRecording = true;
  _sampleIndex = 0;
  // Matches the decoder's reset in DecodePackets: both sides begin a file without earlier state.
  RecordUtilty::speexEnc().Reset();
  return true;
}

void AudioRecorder::TakeChunks(int position, bool flush) {
  AudioSource* audio = m_audio.Get();
  AudioClip* clip = audio ? audio->clip() : nullptr;
  const int size = RecordData::RecordSize;
  // A size of 0 would never move the index, and the loop below would not end.
  if (!clip || !stream || size <= 0) return;
  auto write = [&](int count, int dataLength) {
    // A last chunk shorter than whole frames is padded with silence.
    std::vector<float> chunk(static_cast<size_t>(dataLength), 0.0f);
    clip->GetData(chunk.data(), static_cast<size_t>(count), _sampleIndex);
    // Advances by the samples really recorded, not by the padded length.
    _sampleIndex += count;
    std::vector<float> resampled(static_cast<size_t>(dataLength));
    // Both buffers have the same length here, so this is a plain copy.
    Resample(chunk, resampled);
    int used = 0;
    std::vector<uint8_t> buffer = RecordUtilty::SpeexCompress(resampled, used);
    RecordUtilty::ViChatPacket packet;
    packet.Data.assign(buffer.begin(), buffer.begin() + used);
    packet.Length = used;
    packet.DataLength = dataLength;
    const std::vector<uint8_t> bytes = RecordUtilty::Serializer(packet);
    stream->write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };
  while (_sampleIndex + size < position) write(size, size);
  if (!flush) return;
  // The loop leaves a chunk that ends exactly at position for the next call, and a flush has no
  // next call. With size 1600 and position 3200, the loop writes the first chunk and this line the
  // second.
  if (_sampleIndex + size <= position) write(size, size);
  // A rest of 250 samples becomes (250 + 159) / 160 * 160 = 320, that is 250 recorded and 70
  // silent.
  const int rest = position - _sampleIndex;
  // Whole frames: the encoder takes no partial one, and its silent tail keeps Length within DataLength.
  if (rest > 0) write(rest, (rest + kFrame - 1) / kFrame * kFrame);
}

std::string AudioRecorder::StopRecord() {
  // Has to come before the microphone is ended, while its position still tells how far the
  // recording got.
  if (_isRecording) TakeChunks(Microphone::GetPosition(""), true);
  _sampleIndex = 0;
  RecordData::StopRecord(m_audio.Get());
  _isRecording = false;
  if (stream) {
    // Closed before the path is returned, so the caller finds the complete file.
    stream->close();
    stream.reset();
  }
  return inputPath;
}

bool AudioRecorder::PlayRecord(const std::string& path) { return RecordData::PlayRecord(m_audio.Get(), path); }

void AudioRecorder::StopPlay() {
  if (AudioSource* audio = m_audio.Get(); audio && audio->isPlaying()) audio->Stop();
}

void AudioRecorder::Resample(const std::vector<float>& src, std::vector<float>& dst) {
  if (dst.empty()) return;
  if (src.size() == dst.size()) {
    std::copy(src.begin(), src.end(), dst.begin());
    return;
  }
  if (src.empty()) {
    std::fill(dst.begin(), dst.end(), 0.0f);
    return;
  }
  // Picks the source sample at or before each point, without blending. Four samples into two gives
  // a step of 2 and takes 0 and 2; two into four gives 0.5 and takes 0, 0, 1, 1.
  const double step = 1.0 / static_cast<double>(dst.size()) * static_cast<double>(src.size());
  for (size_t i = 0; i < dst.size(); ++i) dst[i] = src[std::min(src.size() - 1, static_cast<size_t>(i * step))];
}

void AudioRecorder::Start() {
  if (!m_audio.Get()) {
    engine::GameObject* go = engine::GameObject::Create("AudioRecoder");
    engine::Object::DontDestroyOnLoad(go);
    go->hideFlags = engine::HideFlags::HideInHierarchy;
    // The shared object carries a recorder of its own, so Update goes on when the one that created
    // it is gone. That recorder's Start must run after m_audio is set, or it would create yet
    // another object.
    go->AddComponent<AudioRecorder>();
    m_audio = go->AddComponent<AudioSource>();
  }
  inputPath = engine::Application::persistentDataPath() + "/record/record.amr";
}

void AudioRecorder::Update() {
  if (!_isRecording) return;
  TakeChunks(Microphone::GetPosition(""), false);
}

void AudioRecorder::OnDestroy() {
  // The shared source going away ends a recording: nothing could be taken from it any more.
  AudioSource* audio = m_audio.Get();
  // A recorder on another object may go without disturbing the recording.
  if (audio && audio->gameObject() != gameObject()) return;
  if (_isRecording) {
    Microphone::End("");
    _isRecording = false;
  }
  _sampleIndex = 0;
  // Closes the file with the packets written so far; unlike StopRecord, nothing is flushed from
  // the clip.
  stream.reset();
}

}  // namespace Kestra

namespace DorvFramework {

bool RecordToolFunction::PlayRecord(const std::string& path) {
  // A path turned down here returns false before the recorder tries to open it and logs an error.
  if (!Velk::FileToolFunction::IsExitFile(path)) return false;
  return Kestra::AudioRecorder::PlayRecord(path);
}

}  // namespace DorvFramework
