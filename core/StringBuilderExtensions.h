#pragma once
// Appends numbers to a string without making intermediate strings (per-frame overlay text).
#include <cstdint>
#include <string>

namespace Kestra {

class StringBuilderExtensions {
 public:
  static constexpr char kDefaultPadChar = '0';
  static constexpr uint32_t kDefaultDecimalPlaces = 5;
  static constexpr uint32_t kMinBase = 2;
  static constexpr uint32_t kMaxBase = 16;
  static const char kDigits[16];

  // Right-aligned, left-padded with padChar to at least padAmount characters; base 2..16 (another base
  // appends nothing and is logged).
  static std::string& Concat(std::string& sb, uint32_t value, uint32_t padAmount, char padChar, uint32_t base);
  static std::string& Concat(std::string& sb, uint32_t value, uint32_t padAmount, char padChar) {
    return Concat(sb, value, padAmount, padChar, 10);
  }
  static std::string& Concat(std::string& sb, uint32_t value, uint32_t padAmount) {
    return Concat(sb, value, padAmount, kDefaultPadChar, 10);
  }
  static std::string& Concat(std::string& sb, uint32_t value) { return Concat(sb, value, 0, kDefaultPadChar, 10); }

  // A negative value gets "-" before the padding.
  static std::string& Concat(std::string& sb, int32_t value, uint32_t padAmount, char padChar, uint32_t base);
  static std::string& Concat(std::string& sb, int32_t value, uint32_t padAmount, char padChar) {
    return Concat(sb, value, padAmount, padChar, 10);
  }
  static std::string& Concat(std::string& sb, int32_t value, uint32_t padAmount) {
    return Concat(sb, value, padAmount, kDefaultPadChar, 10);
  }
  static std::string& Concat(std::string& sb, int32_t value) { return Concat(sb, value, 0, kDefaultPadChar, 10); }

  // Exactly decimalPlaces fraction digits, rounded half up at the last one; with 0 places the value is
  // rounded half away from zero. The integer part is padded as a signed integer. NaN and the infinities
  // append "NaN", "Infinity" and "-Infinity".
  static std::string& Concat(std::string& sb, float value, uint32_t decimalPlaces, uint32_t padAmount, char padChar);
  static std::string& Concat(std::string& sb, float value, uint32_t decimalPlaces, uint32_t padAmount) {
    return Concat(sb, value, decimalPlaces, padAmount, kDefaultPadChar);
  }
  static std::string& Concat(std::string& sb, float value, uint32_t decimalPlaces) {
    return Concat(sb, value, decimalPlaces, 0, kDefaultPadChar);
  }
  static std::string& Concat(std::string& sb, float value) {
    return Concat(sb, value, kDefaultDecimalPlaces, 0, kDefaultPadChar);
  }
};

}  // namespace Kestra
