/*
 * Carries voice samples between an audio source's clip, 16-bit bytes and files. GetClipData is the
 * common way out of a clip, used for logging, for Save and for the WAV writer; SetClipData is the
 * way back in, used by PlayRecord. Save and ReadRecordBytes are the two ends of one format, a
 * four-byte length and then the bzip2 stream. A WAV file is made on one stream in the order
 * CreateEmpty, ConvertAndWrite, WriteHeader.
 */
#include "audio/RecordDataTool.h"

#include <cmath>
#include <filesystem>

#include "audio/VoiceSamples.h"
#include "core/Tools.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Microphone.h"
#include "engine/audio/WavFile.h"
#include "engine/core/Debug.h"
#include "net/ZipTool.h"

namespace Kestra {

using engine::AudioClip;
using engine::AudioSource;
using engine::Debug;
using engine::Microphone;

// Used both to record and to rebuild a clip in SetClipData. The sample bytes carry no rate, so a
// change between the two alters speed and pitch.
int RecordDataTool::Frequency = 8000;
// CreateEmpty writes this many bytes from a 44-byte array and WriteHeader later overwrites 44, so
// the value has to stay 44.
int RecordDataTool::HEADER_SIZE = 44;
int RecordDataTool::RECORD_TIME = 20;
WavReader RecordDataTool::m_reader;

namespace {

// True means the caller must return. Callers test it first, before they touch the source.
bool NoSource(AudioSource* audio, const char* call) {
  if (audio) return false;
  Debug::LogError(std::string("RecordDataTool.") + call + ": the audio source is null");
  return true;
}

}  // namespace

void RecordDataTool::StartRecord(AudioSource* audio) {
  if (NoSource(audio, "StartRecord")) return;
  if (Microphone::devices().empty()) {
    Debug::LogError("没有设备");
    return;
  }
  Debug::LogError("开始录音");
  audio->Stop();
  audio->set_loop(false);
  // The source stays muted after the recording ends, until PlayRecord lifts it.
  audio->set_mute(true);
  audio->set_clip(Microphone::Start("", false, RECORD_TIME, Frequency).get());
}

void RecordDataTool::StopRecord(AudioSource* audio) {
  if (NoSource(audio, "StopRecord") || !Microphone::IsRecording("")) return;
  // Ends the microphone before PrintRecord, which returns without logging while a recording runs.
  Microphone::End("");
  audio->Stop();
  PrintRecord(audio);
}

// Converts the whole clip to get its size, which is logged in bytes: 8000 mono samples show as
// 16000, and a missing clip as 0.
void RecordDataTool::PrintRecord(AudioSource* audio) {
  if (NoSource(audio, "PrintRecord") || Microphone::IsRecording("")) return;
  const auto data = GetClipData(audio);
  Debug::LogError("录音文件长度:" + std::to_string(data ? data->size() : 0) + "   录音时间：" +
                  std::to_string(audio->time()));
}

std::optional<std::vector<uint8_t>> RecordDataTool::GetClipData(AudioSource* audio) {
  if (NoSource(audio, "GetClipData")) return std::nullopt;
  AudioClip* clip = audio->clip();
  if (!clip) {
    Debug::Log("GetClipData audio.clip is null");
    return std::nullopt;
  }
  const std::vector<float>& samples = clip->data();
  std::vector<uint8_t> bytes;
  AppendSampleBytes(samples.data(), samples.size(), bytes);
  // A clip without samples is reported as absent, so callers have one case to test and do not see
  // an empty vector.
  if (bytes.empty()) {
    Debug::Log("GetClipData intData is null");
    return std::nullopt;
  }
  return bytes;
}

void RecordDataTool::SetClipData(AudioSource* audio, const std::vector<uint8_t>& data) {
  if (NoSource(audio, "SetClipData")) return;
  // Fewer than two bytes make no sample, and the source then keeps the clip it has.
  if (data.size() < 2) {
    Debug::LogError("没有数据");
    return;
  }
  // One channel at Frequency: 16000 bytes become 8000 samples, one second at a rate of 8000.
  auto clip = AudioClip::Create("PlayRecordClip", SamplesFromBytes(data.data(), data.size()), 1, Frequency);
  if (!clip) return;
  audio->set_clip(clip.get());
}

void RecordDataTool::PlayRecord(AudioSource* audio, const std::vector<uint8_t>& data) {
  if (NoSource(audio, "PlayRecord") || Microphone::IsRecording("")) return;
  SetClipData(audio, data);
  audio->set_mute(false);
  audio->set_loop(false);
  audio->Play();
}

float RecordDataTool::GetAverageVolume(AudioSource* audio) {
  if (NoSource(audio, "GetAverageVolume")) return 0;
  float samples[256];
  audio->GetOutputData(samples, 256, 0);
  float sum = 0;
  // Absolute values, because a wave's positive and negative halves would cancel: 0.5 and -0.5
  // count as a level of 0.5, not 0.
  for (int i = 0; i < 255; ++i) sum += std::fabs(samples[i]);
  return sum / 255.0f;
}

bool RecordDataTool::Save(const std::string& filepath, AudioSource* audio) {
  namespace fs = std::filesystem;
  Debug::LogError(filepath);
  std::error_code ec;
  const fs::path parent = fs::path(filepath).parent_path();
  // A bare file name has an empty parent and needs no directory. An error in ec is not reported
  // here; it shows when the file cannot be written below.
  if (!parent.empty()) fs::create_directories(parent, ec);
  // Bytes are fetched and packed before the file is opened, so a missing clip or a failed
  // compression leaves an earlier recording untouched.
  const auto bytes = GetClipData(audio);
  if (!bytes) {
    Debug::LogError("没有数据！！");
    return false;
  }
  Debug::LogError("压缩前长度：" + std::to_string(bytes->size()));
  const auto packed = Velk::ZipTool::BZIP2Compress(&*bytes, 5);
  if (!packed) return false;
  Debug::LogError("压缩字节流长度：" + std::to_string(packed->size()));
  // Truncated: an older, longer recording must not leave its tail behind the new one.
  std::ofstream out(filepath, std::ios::binary | std::ios::trunc);
  uint8_t length[4];
  // Counts the packed bytes without the field itself: 300 of them give 2C 01 00 00 and a file of
  // 304 bytes.
  PutInt32(length, static_cast<int32_t>(packed->size()));
  out.write(reinterpret_cast<const char*>(length), 4);
  out.write(reinterpret_cast<const char*>(packed->data()), static_cast<std::streamsize>(packed->size()));
  // Closing flushes the buffer, so a write that fails only then still shows in the test below.
  out.close();
  if (!out) {
    Debug::LogError("RecordDataTool.Save: cannot write " + filepath);
    return false;
  }
  return true;
}

std::optional<std::vector<uint8_t>> RecordDataTool::ReadFile(const std::string& filepath) {
  Debug::LogError("读取文件路径：" + filepath);
  // The file tool logs "文件不存在！" for a missing file, and the reason for one it cannot open or read.
  const auto file = FileTool::ReadFile(filepath);
  if (!file) return std::nullopt;
  return ReadRecordBytes(*file, filepath);
}

std::optional<std::vector<uint8_t>> RecordDataTool::ReadRecordBytes(const std::vector<uint8_t>& file,
                                                                    const std::string& name) {
  if (file.size() < 4) {
    Debug::LogError("RecordDataTool.ReadFile: " + name + " is too short for its length field");
    return std::nullopt;
  }
  const int32_t n = ReadInt32(file.data());
  Debug::LogError("读取压缩数据长度：" + std::to_string(n));
  // The subtraction cannot wrap, since shorter input has returned above. A 304-byte file may name
  // up to 300 bytes; bytes beyond the named length are ignored.
  if (n < 0 || static_cast<size_t>(n) > file.size() - 4) {
    Debug::LogError("RecordDataTool.ReadFile: " + name + " names " + std::to_string(n) +
                    " compressed bytes, but holds " + std::to_string(file.size() - 4));
    return std::nullopt;
  }
  const std::vector<uint8_t> packed(file.begin() + 4, file.begin() + 4 + n);
  auto bytes = Velk::ZipTool::BZIP2DeCompress(&packed);
  if (!bytes) return std::nullopt;
  Debug::LogError("解压后数据长度：" + std::to_string(bytes->size()));
  return bytes;
}

std::unique_ptr<std::fstream> RecordDataTool::CreateEmpty(const std::string& filepath) {
  // With in and out together, trunc is what lets a missing file be created as well as an old one
  // emptied.
  auto stream = std::make_unique<std::fstream>(filepath, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
  if (!*stream) {
    Debug::LogError("RecordDataTool.CreateEmpty: cannot create " + filepath);
    return nullptr;
  }
  const char zeros[44] = {};
  // Holds the header's place and leaves the position behind it, where ConvertAndWrite starts.
  stream->write(zeros, HEADER_SIZE);
  return stream;
}

void RecordDataTool::ConvertAndWrite(std::fstream& stream, AudioSource* audio) {
  const auto bytes = GetClipData(audio);
  if (!bytes) return;
  stream.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
}

// Call it after the last ConvertAndWrite: it measures the finished stream and leaves the position
// at byte 44, where further samples would overwrite the first ones.
void RecordDataTool::WriteHeader(std::fstream& stream, const AudioClip* clip) {
  if (!clip) {
    Debug::LogError("RecordDataTool.WriteHeader: the clip is null");
    return;
  }
  stream.seekp(0, std::ios::end);
  const long long length = static_cast<long long>(stream.tellp());
  uint8_t header[44];
  // The 2ll makes the product 64-bit before the cast. The RIFF size leaves out its own first 8
  // bytes: 8000 mono samples give 16000 data bytes, a stream of 16044 and a size of 16036.
  engine::WriteWavHeader(header, clip->channels(), clip->frequency(),
                         static_cast<uint32_t>(clip->channels() * 2ll * clip->samples()),
                         static_cast<uint32_t>(length - 8));
  stream.seekp(0);
  stream.write(reinterpret_cast<const char*>(header), 44);
}

}  // namespace Kestra
