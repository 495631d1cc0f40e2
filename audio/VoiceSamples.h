#pragma once
// The voice tools' sample conversions: floats in [-1, 1] to 16-bit samples and back. Values outside the range
// are clamped, so a loud sample never wraps round to the other sign. Also the 32-bit little-endian fields
// that head their files and packets.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Kestra {

// sample × 32767, the fraction dropped, clamped to −32768 … 32767.
int16_t ToSample16(float sample);
// sample / 32767: the inverse, so that −32768 reads a little below −1.
inline float FromSample16(int16_t sample) { return static_cast<float>(sample) / 32767.0f; }
// Appends each sample as two bytes, low byte first.
void AppendSampleBytes(const float* samples, size_t count, std::vector<uint8_t>& out);
// Each pair of bytes (low byte first) divided by 32767; an odd last byte is ignored.
std::vector<float> SamplesFromBytes(const uint8_t* bytes, size_t size);

// A signed 32-bit field, low byte first, from the four bytes at p.
int32_t ReadInt32(const uint8_t* p);
// Writes v as four bytes at p, low byte first.
void PutInt32(uint8_t* p, int32_t v);

}  // namespace Kestra
