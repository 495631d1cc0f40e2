#pragma once
// Voice messages: the microphone's samples are cut into chunks every frame, each chunk is Speex-encoded and
// appended as one packet to "record.amr" in the persistent data folder; playback decodes such a file into
// one clip. AudioRecorder is the component that runs the frame step (its state is shared by every instance),
// RecordData the microphone, decoder and playback, RecordToolFunction the scripts' face.
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "audio/RecordUtilty.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"

namespace Kestra {

class RecordData {
 public:
  static SpeexDecoder& speexDec();
  static int RecordSize;
  static int SamplingRate;

  // Mutes and stops the source and records the default microphone (8 s at 8000 per second) into its clip;
  // false (logged) without a microphone, a rate or a chunk size.
  static bool StartRecord(engine::AudioSource* audio);
  static bool StopRecord(engine::AudioSource* audio);
  // Decodes the voice file at path into a 30-second clip and plays it; false while recording, and false
  // (logged, the source untouched) for a file that cannot be read or holds a malformed packet.
  static bool PlayRecord(engine::AudioSource* audio, const std::string& path);
  // Decodes the packets of a voice file's bytes into clip samples (at most out's length); the samples
  // written, or -1 with the reason for a malformed packet.
  static long long DecodePackets(const std::vector<uint8_t>& file, std::vector<float>& out, std::string& error);
};

class AudioRecorder final : public engine::ScriptBehaviour {
 public:
  static engine::Ref<engine::AudioSource> m_audio;
  static std::string inputPath;
  static std::unique_ptr<std::ofstream> stream;
  static bool _isRecording;
  static int _sampleIndex;

  static void SetRecordData(int samplingRate, int recordSize);
  static bool StartRecord();
  // Writes what is left of the recording (a last, shorter chunk), ends it and returns the file's path.
  static std::string StopRecord();
  static bool PlayRecord(const std::string& path);
  static void StopPlay();
  static void Resample(const std::vector<float>& src, std::vector<float>& dst);

  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  // Encodes and appends the chunks recorded up to position; with flush, also the samples after the last
  // whole chunk.
  static void TakeChunks(int position, bool flush);
};

}  // namespace Kestra

namespace DorvFramework {

class RecordToolFunction {
 public:
  static void SetRecord(int samplingRate, int recordSize) { Kestra::AudioRecorder::SetRecordData(samplingRate, recordSize); }
  static void StartRecord() { Kestra::AudioRecorder::StartRecord(); }
  static std::string StopRecord() { return Kestra::AudioRecorder::StopRecord(); }
  static bool PlayRecord(const std::string& path);
  static void StopPlayRecord() { Kestra::AudioRecorder::StopPlay(); }
};

}  // namespace DorvFramework
