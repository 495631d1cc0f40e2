/*
 * Converts between float samples, 16-bit samples and little-endian bytes by shifts, so the results
 * do not depend on the machine's byte order.
 */
#include "audio/VoiceSamples.h"

#include <cmath>

namespace Kestra {

int16_t ToSample16(float sample) {
  const float scaled = sample * 32767.0f;
  // The negated test also catches NaN, for which every ordering comparison is false.
  if (!(scaled > -32768.0f)) return scaled != scaled ? 0 : -32768;  // NaN is silence
  if (scaled >= 32767.0f) return 32767;
  return static_cast<int16_t>(scaled);
}

void AppendSampleBytes(const float* samples, size_t count, std::vector<uint8_t>& out) {
  const size_t at = out.size();
  out.resize(at + count * 2);
  uint8_t* p = out.data() + at;
  for (size_t i = 0; i < count; ++i) {
    // Unsigned, so that the shift brings in zeros: -2 is stored as FE FF.
    const uint16_t v = static_cast<uint16_t>(ToSample16(samples[i]));
    *p++ = static_cast<uint8_t>(v);
    *p++ = static_cast<uint8_t>(v >> 8);
  }
}

std::vector<float> SamplesFromBytes(const uint8_t* bytes, size_t size) {
  std::vector<float> out(size / 2);
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = FromSample16(static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
  return out;
}

int32_t ReadInt32(const uint8_t* p) {
  // The top byte is widened first, because 0x80 or more shifted by 24 would overflow int.
  return static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

void PutInt32(uint8_t* p, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

}  // namespace Kestra
