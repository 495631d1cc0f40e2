#pragma once
// Reads a WAV file's header fields and returns the bytes of its "data" chunk. Chunks are found by walking
// their headers, so a file without a "data" chunk, or whose sizes pass its end, is refused with the reason in
// the log rather than read past its end.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Kestra {

using CallBackFunc = std::function<void()>;

class WavReader {
 public:
  std::string Id;
  int32_t Size = 0;
  std::string Type;
  std::string formatId;
  int32_t formatSize = 0;
  int32_t formatTag = 0;
  int32_t num_Channels = 0;
  int32_t SamplesPerSec = 0;
  int32_t AvgBytesPerSec = 0;
  int32_t BlockAlign = 0;
  int32_t BitsPerSample = 0;
  std::string additionalInfo;  // the format extension's size as two characters, for an 18-byte format chunk
  std::string factId;
  int32_t factSize = 0;
  std::string factData;
  std::string dataId;
  int32_t dataSize = 0;
  std::vector<double> wavdata;
  CallBackFunc m_func;

  // True with data set to the data chunk's bytes, then the callback is called. False, data absent, for a
  // missing file ("文件不存在" in the log) or one that cannot be read as WAV (the reason in the log).
  bool StartReadFile(const std::string& filePath, std::optional<std::vector<uint8_t>>& data);
  // The data chunk's bytes; absent for an empty path, a file that cannot be opened, or a malformed file.
  std::optional<std::vector<uint8_t>> ReadWAVFile(const std::string& filePath);
  // As ReadWAVFile, from bytes in memory; name is used in the log lines.
  std::optional<std::vector<uint8_t>> ReadWAVBytes(std::vector<uint8_t> bytes, const std::string& name);
  void SetReadCallBackFunc(CallBackFunc func) { m_func = std::move(func); }
  void ReadCallBackFun() {
    if (m_func) m_func();
  }

  // A string of len characters, one per byte (len is cut to the bytes there are).
  static std::string getString(const std::vector<uint8_t>& bts, int len);
  // bt[0], bt[1], 0, 0: a 16-bit little-endian value widened to 32 bits (missing bytes read as 0).
  static std::vector<uint8_t> composeByteArray(const std::vector<uint8_t>& bt);
};

}  // namespace Kestra
