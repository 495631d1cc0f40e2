#pragma once
// The voice messages' codec side: Speex narrowband (160-sample frames) encoding and decoding, the sample
// conversions, and the packets of the voice file (length, decoded sample count, the Speex bit stream).
#include <cstdint>
#include <string>
#include <vector>

namespace Kestra {

// One Speex narrowband encoder at the codec's default settings, and its bit buffer.
class SpeexEncoder {
 public:
  SpeexEncoder();
  ~SpeexEncoder();
  SpeexEncoder(const SpeexEncoder&) = delete;
  SpeexEncoder& operator=(const SpeexEncoder&) = delete;
  // Encodes count samples as whole frames (the last one padded with silence) into out, at most outSize
  // bytes; the number of bytes written.
  int Encode(const int16_t* samples, size_t count, uint8_t* out, size_t outSize);
  // The most bytes Encode writes for count samples.
  size_t MaxBytes(size_t count) const;
  void Reset();

 private:
  void* state_;
  void* bits_;
};

// One Speex narrowband decoder with perceptual enhancement on.
class SpeexDecoder {
 public:
  SpeexDecoder();
  ~SpeexDecoder();
  SpeexDecoder(const SpeexDecoder&) = delete;
  SpeexDecoder& operator=(const SpeexDecoder&) = delete;
  // Decodes frames of the bit stream into at most maxSamples samples; stops at the stream's end or at a
  // damaged frame. The number of samples written.
  int Decode(const uint8_t* data, size_t size, int16_t* out, int maxSamples);
  void Reset();

 private:
  void* state_;
  void* bits_;
};

class RecordUtilty {
 public:
  struct ViChatPacket {
    int32_t Length = 0;      // the compressed bytes
    int32_t DataLength = 0;  // the samples they decode to
    std::vector<uint8_t> Data;
  };

  static SpeexEncoder& speexEnc();

  // Only when output is at least as long as input: each sample × 32767, the fraction dropped, clamped.
  static void ToShortArray(const std::vector<float>& input, std::vector<int16_t>& output);
  // Only when length > 0 and both hold length values: each of the first length values / 32767.
  static void ToFloatArray(const std::vector<int16_t>& input, std::vector<float>& output, int length);
  // The encoded frames of input in a buffer as long as the input in samples (longer when a short input's
  // frame needs it); length is the bytes used at its start.
  static std::vector<uint8_t> SpeexCompress(const std::vector<float>& input, int& length);
  // Decodes the first dataLength bytes of data into samples, as many as data is long.
  static std::vector<float> DeCompress(SpeexDecoder& decoder, const std::vector<uint8_t>& data, int dataLength);
  // Length and DataLength (signed 32-bit little-endian), then Data.
  static std::vector<uint8_t> Serializer(const ViChatPacket& packet);
  // The packet at offest; false with the reason for a Length that is negative, larger than DataLength, or
  // that passes the buffer's end (voice files come from other players: outside input).
  static bool DeSerializer(const std::vector<uint8_t>& buffer, size_t offest, ViChatPacket& packet, std::string& error);
};

}  // namespace Kestra
