#pragma once
// Short voice recordings as raw 16-bit samples at 8000 per second: records the microphone into a source's
// clip, turns clips into bytes and back, measures the playing level, stores a recording as a length-prefixed
// bzip2 file and reads it back, and writes and reads WAV files. All on the main thread.
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/WavReader.h"

namespace engine {
class AudioClip;
class AudioSource;
}  // namespace engine

namespace Kestra {

class RecordDataTool {
 public:
  static int Frequency;
  static int HEADER_SIZE;
  static int RECORD_TIME;
  static WavReader m_reader;

  static void StartRecord(engine::AudioSource* audio);
  static void StopRecord(engine::AudioSource* audio);
  static void PrintRecord(engine::AudioSource* audio);
  // The clip's samples as 16-bit little-endian bytes; absent without a clip or samples.
  static std::optional<std::vector<uint8_t>> GetClipData(engine::AudioSource* audio);
  static void SetClipData(engine::AudioSource* audio, const std::vector<uint8_t>& data);
  static void PlayRecord(engine::AudioSource* audio, const std::vector<uint8_t>& data);
  static float GetAverageVolume(engine::AudioSource* audio);
  // Writes the four length bytes and the bzip2 stream of the clip's sample bytes, replacing the file.
  static bool Save(const std::string& filepath, engine::AudioSource* audio);
  static bool SaveMusic(const std::string& filepath, engine::AudioSource* audio) { return Save(filepath, audio); }
  // The sample bytes of a file written by Save; absent (logged) for a missing file, a length that is
  // negative or passes the end of the file, or a damaged stream.
  static std::optional<std::vector<uint8_t>> ReadFile(const std::string& filepath);
  // As ReadFile, from the file's bytes; name is used in the log lines.
  static std::optional<std::vector<uint8_t>> ReadRecordBytes(const std::vector<uint8_t>& file, const std::string& name);
  static bool StartReadWav(const std::string& filepath, std::optional<std::vector<uint8_t>>& data) {
    return m_reader.StartReadFile(filepath, data);
  }

  // The WAV writer: a new file (replacing one) holding HEADER_SIZE zero bytes, open for writing; null
  // (logged) when it cannot be created.
  static std::unique_ptr<std::fstream> CreateEmpty(const std::string& filepath);
  // Appends the clip's sample bytes at the stream's position.
  static void ConvertAndWrite(std::fstream& stream, engine::AudioSource* audio);
  // Writes the 44-byte header from the clip and the stream's length at the stream's start.
  static void WriteHeader(std::fstream& stream, const engine::AudioClip* clip);
};

}  // namespace Kestra
