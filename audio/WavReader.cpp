/*
 * Loads a whole WAV file into one buffer and cuts that buffer down to the data chunk, which goes
 * by move from ReadWAVFile into ReadWAVBytes and back to the caller. The header values found on
 * the way land in the reader's members, shared by all reads through the same object. A failure
 * shows as an absent optional.
 */
#include "audio/WavReader.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/audio/WavFile.h"
#include "engine/core/Debug.h"

namespace Kestra {

using engine::Debug;

bool WavReader::StartReadFile(const std::string& filePath, std::optional<std::vector<uint8_t>>& data) {
  std::error_code ec;
  if (filePath.empty() || !std::filesystem::is_regular_file(filePath, ec)) {
    data.reset();
    Debug::LogError("文件不存在");
    return false;
  }
  data = ReadWAVFile(filePath);
  if (!data) return false;
  ReadCallBackFun();
  return true;
}

std::optional<std::vector<uint8_t>> WavReader::ReadWAVFile(const std::string& filePath) {
  if (filePath.empty()) return std::nullopt;
  Debug::LogError("开始读取：" + filePath);
  std::ifstream in(filePath, std::ios::binary | std::ios::ate);
  if (!in) {
    Debug::LogError("WavReader: cannot open " + filePath);
    return std::nullopt;
  }
  // Opening with ate puts the position at the end, so tellg gives the size; a failed tellg gives
  // -1, which becomes an empty buffer.
  const std::streamoff size = in.tellg();
  std::vector<uint8_t> bytes(size > 0 ? static_cast<size_t>(size) : 0);
  in.seekg(0);
  if (!bytes.empty() && !in.read(reinterpret_cast<char*>(bytes.data()), size)) {
    Debug::LogError("WavReader: cannot read " + filePath);
    return std::nullopt;
  }
  return ReadWAVBytes(std::move(bytes), filePath);
}

std::optional<std::vector<uint8_t>> WavReader::ReadWAVBytes(std::vector<uint8_t> bytes, const std::string& name) {
  engine::WavLayout w;
  std::string error;
  const bool ok = engine::ReadWavLayout(bytes.data(), bytes.size(), w, error);
  // Copied before ok is tested, so a refused file still changes these members; dataId and dataSize
  // change only on success.
  Id = w.riffId;
  Size = w.riffSize;
  Type = w.riffType;
  formatId = w.formatId;
  formatSize = w.formatSize;
  BitsPerSample = w.bitsPerSample;
  // The length is explicit because a zero byte would end a C string early.
  if (w.formatSize == 18) additionalInfo = std::string(reinterpret_cast<const char*>(w.extension), 2);
  if (!w.formatId.empty()) Debug::LogError("每个采样需要的bit数量为:" + std::to_string(BitsPerSample));
  if (!ok) {
    Debug::LogError("WavReader: " + name + ": " + error);
    return std::nullopt;
  }
  dataId = w.dataId;
  dataSize = w.dataSize;
  Debug::LogError("dataid is:" + dataId);
  Debug::LogError("dataSize is:" + std::to_string(dataSize));
  // The data chunk moved to the front of the buffer the file was read into: no second buffer.
  if (w.dataOffset > 0) std::memmove(bytes.data(), bytes.data() + w.dataOffset, static_cast<size_t>(w.dataSize));
  bytes.resize(static_cast<size_t>(w.dataSize));
  return bytes;
}

std::string WavReader::getString(const std::vector<uint8_t>& bts, int len) {
  // A negative len becomes 0 before the cast, which would turn -1 into a huge size.
  const size_t n = len <= 0 ? 0 : std::min(bts.size(), static_cast<size_t>(len));
  return std::string(reinterpret_cast<const char*>(bts.data()), n);
}

std::vector<uint8_t> WavReader::composeByteArray(const std::vector<uint8_t>& bt) {
  // Bytes 0x34, 0x12 give 0x34, 0x12, 0, 0, which is 0x1234; no sign is extended, so 0xFF, 0xFF
  // reads as 65535.
  return {bt.size() > 0 ? bt[0] : uint8_t{0}, bt.size() > 1 ? bt[1] : uint8_t{0}, 0, 0};
}

}  // namespace Kestra
