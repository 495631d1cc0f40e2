#pragma once
// The voice tools' sample conversions: floats in [-1, 1] to 16-bit samples and back. Values outside the range
// are clamped, so a loud sample never wraps round to the other sign.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Kestra {

// sample × 32767, the fraction dropped, clamped to −32768 … 32767.
int16_t ToSample16(float sample);
// Appends each sample as two bytes, low byte first.
void AppendSampleBytes(const float* samples, size_t count, std::vector<uint8_t>& out);
// Each pair of bytes (low byte first) divided by 32767; an odd last byte is ignored.
std::vector<float> SamplesFromBytes(const uint8_t* bytes, size_t size);

}  // namespace Kestra
