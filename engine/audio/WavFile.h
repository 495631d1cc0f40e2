#pragma once
// The chunks of a RIFF "WAVE" file, found by walking their headers (id, then size, padded to even). Shared by
// the clip loader and the framework's WAV reader, so that both refuse the same malformed files.
#include <cstddef>
#include <cstdint>
#include <string>

namespace engine {

struct WavLayout {
  std::string riffId;    // "RIFF"
  int32_t riffSize = 0;
  std::string riffType;  // "WAVE"
  std::string formatId;  // "fmt "
  int32_t formatSize = 0;
  int formatTag = 0;
  int channels = 0;
  int32_t sampleRate = 0;
  int32_t byteRate = 0;
  int blockAlign = 0;
  int bitsPerSample = 0;
  bool hasExtension = false;  // the format chunk is 18 bytes or more long
  uint8_t extension[2] = {0, 0};
  std::string dataId;    // "data"
  int32_t dataSize = 0;
  size_t dataOffset = 0;  // where the data chunk's bytes start
};

// Reads the layout of a WAV file held in memory; false with a clear reason for a file that is not RIFF
// "WAVE", lacks a "fmt " or "data" chunk, or has a chunk whose size passes the end of the file.
bool ReadWavLayout(const uint8_t* bytes, size_t size, WavLayout& out, std::string& error);

// A four-character id as a string of one character per byte.
std::string WavId(const uint8_t* p);

// The 44-byte header of a 16-bit PCM file of dataBytes sample bytes; riffSize is written as given.
void WriteWavHeader(uint8_t out[44], int channels, int frequency, uint32_t dataBytes, uint32_t riffSize);

}  // namespace engine
