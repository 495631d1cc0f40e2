/*
 * Reads and writes WAV headers byte by byte, independent of the machine's byte order.
 * ReadWavLayout walks the chunks from byte 12 on, records the format and stops at the first data
 * chunk; it copies no samples but reports their offset and size. Which encodings are acceptable is
 * left to the caller. WriteWavHeader produces the fixed layout for 16-bit PCM.
 */
#include "engine/audio/WavFile.h"

#include <cstring>

namespace engine {

namespace {

// Little-endian: 44 AC 00 00 gives 44100. The top byte is cast first because as a promoted int its
// shift could reach the sign bit.
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

// Takes exactly four bytes with no terminator needed, so p must have four readable bytes.
std::string WavId(const uint8_t* p) { return std::string(reinterpret_cast<const char*>(p), 4); }

bool ReadWavLayout(const uint8_t* bytes, size_t size, WavLayout& out, std::string& error) {
  // Clears what an earlier call left. After a failure, out may still hold the fields read up to
  // that point.
  out = WavLayout{};
  if (size < 12) {
    error = "the file is too short for a RIFF header (" + std::to_string(size) + " bytes)";
    return false;
  }
  out.riffId = WavId(bytes);
  // Recorded only; the walk is bounded by the real size, not by this field.
  out.riffSize = static_cast<int32_t>(U32(bytes + 4));
  out.riffType = WavId(bytes + 8);
  if (out.riffId != "RIFF" || out.riffType != "WAVE") {
    error = "not a RIFF \"WAVE\" file";
    return false;
  }
  bool haveFormat = false;
  size_t at = 12;
  // at never passes size, so the unsigned subtraction cannot wrap. Fewer than 8 bytes cannot hold
  // a chunk header and end the walk.
  while (size - at >= 8) {
    const uint8_t* header = bytes + at;
    const uint32_t chunkSize = U32(header + 4);
    const size_t body = at + 8;
    const std::string id = WavId(header);
    // Compares with the bytes left rather than adding to body, so a huge claimed size cannot
    // overflow the sum.
    if (chunkSize > size - body) {
      error = "the \"" + id + "\" chunk at byte " + std::to_string(at) + " claims " + std::to_string(chunkSize) +
              " bytes, past the end of the file (" + std::to_string(size - body) + " left)";
      return false;
    }
    if (id == "fmt ") {
      if (chunkSize < 16) {
        error = "the \"fmt \" chunk is " + std::to_string(chunkSize) + " bytes long, too short for a format";
        return false;
      }
      const uint8_t* f = bytes + body;
      out.formatId = id;
      out.formatSize = static_cast<int32_t>(chunkSize);
      out.formatTag = U16(f);
      out.channels = U16(f + 2);
      out.sampleRate = static_cast<int32_t>(U32(f + 4));
      out.byteRate = static_cast<int32_t>(U32(f + 8));
      out.blockAlign = U16(f + 12);
      out.bitsPerSample = static_cast<int16_t>(U16(f + 14));
      // The two bytes after the 16 basic ones are kept raw; anything further in the chunk is
      // skipped.
      if (chunkSize >= 18) {
        out.hasExtension = true;
        out.extension[0] = f[16];
        out.extension[1] = f[17];
      }
      haveFormat = true;
    } else if (id == "data") {
      // The format must come first because the walk returns at the data chunk and would never see
      // a later one.
      if (!haveFormat) {
        error = "the \"data\" chunk comes before a \"fmt \" chunk";
        return false;
      }
      out.dataId = id;
      out.dataSize = static_cast<int32_t>(chunkSize);
      out.dataOffset = body;
      // Sizes from 2^31 up turn negative in the signed field.
      if (out.dataSize < 0) {
        error = "the \"data\" chunk is too large";
        return false;
      }
      return true;
    }
    // Chunks are padded to an even length.
    const size_t next = body + chunkSize + (chunkSize & 1);
    // A last chunk of odd length may lack its pad byte, which puts next one past the end. For a
    // body at 20 with 5 bytes, next is 26.
    if (next > size) break;
    at = next;
  }
  error = haveFormat ? "the file has no \"data\" chunk" : "the file has no \"fmt \" chunk";
  return false;
}

void WriteWavHeader(uint8_t out[44], int channels, int frequency, uint32_t dataBytes, uint32_t riffSize) {
  std::memcpy(out, "RIFF", 4);
  Put32(out + 4, riffSize);
  std::memcpy(out + 8, "WAVE", 4);
  std::memcpy(out + 12, "fmt ", 4);
  Put32(out + 16, 16);
  Put16(out + 20, 1);
  Put16(out + 22, static_cast<uint16_t>(channels));
  Put32(out + 24, static_cast<uint32_t>(frequency));
  // Bytes per second: stereo at 44100 gives 2 * 2 * 44100 = 176400, and the block size below is 4.
  Put32(out + 28, static_cast<uint32_t>(channels) * 2u * static_cast<uint32_t>(frequency));
  Put16(out + 32, static_cast<uint16_t>(channels * 2));
  Put16(out + 34, 16);
  std::memcpy(out + 36, "data", 4);
  Put32(out + 40, dataBytes);
}

}  // namespace engine
