/*
 * Writes integers and floats straight onto the end of a caller's string. Integer overloads check
 * the base, then AppendUnsigned sizes the field and fills in the digits. The float overload
 * handles non-finite values first, then prints through a scaled 64-bit integer when the value
 * fits, and otherwise through std::to_chars. Each overload returns the string it was given, so
 * calls can be chained.
 */
#include "core/StringBuilderExtensions.h"

#include <charconv>
#include <cmath>

#include "engine/core/Debug.h"

namespace Kestra {

// Indexed by a remainder below the base, so 16 entries cover the largest base allowed.
const char StringBuilderExtensions::kDigits[16] = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                   '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};

namespace {
// Digits of an unsigned value, right-aligned in at least padAmount characters.
void AppendUnsigned(std::string& sb, uint64_t value, uint32_t padAmount, char padChar, uint32_t base) {
  // Starts at 1 so that zero still prints one digit.
  uint32_t digits = 1;
  for (uint64_t v = value / base; v > 0; v /= base) ++digits;
  // The whole field is laid down as padding, then overwritten from the right: 255 in base 16 with
  // padAmount 4 goes from "0000" to "00FF".
  sb.append(std::max(padAmount, digits), padChar);
  size_t pos = sb.size();
  uint64_t v = value;
  for (uint32_t i = 0; i < digits; ++i) {
    sb[--pos] = StringBuilderExtensions::kDigits[v % base];
    v /= base;
  }
}

// Must run before AppendUnsigned: base 0 would divide by zero and base 1 would never end its digit
// count.
bool BaseOk(uint32_t base) {
  if (base >= StringBuilderExtensions::kMinBase && base <= StringBuilderExtensions::kMaxBase) return true;
  engine::Debug::LogError("StringBuilderExtensions::Concat error!base must be 2 to 16, base=" + std::to_string(base));
  return false;
}

constexpr uint32_t kMaxExactPlaces = 18;        // 10^18 still fits the 64-bit scaled value
constexpr int kMaxFallbackPrecision = 60;       // digits printed by the general path; more are zeros
}  // namespace

std::string& StringBuilderExtensions::Concat(std::string& sb, uint32_t value, uint32_t padAmount, char padChar,
                                              uint32_t base) {
  if (BaseOk(base)) AppendUnsigned(sb, value, padAmount, padChar, base);
  return sb;
}

std::string& StringBuilderExtensions::Concat(std::string& sb, int32_t value, uint32_t padAmount, char padChar,
                                              uint32_t base) {
  if (!BaseOk(base)) return sb;
  if (value < 0) {
    sb += '-';
    // Widened to 64 bits before negating, because the lowest int32_t has no positive counterpart
    // in 32 bits. The sign is outside the padding: -5 with padAmount 3 gives "-005".
    AppendUnsigned(sb, static_cast<uint64_t>(-static_cast<int64_t>(value)), padAmount, padChar, base);
  } else {
    AppendUnsigned(sb, static_cast<uint64_t>(value), padAmount, padChar, base);
  }
  return sb;
}

std::string& StringBuilderExtensions::Concat(std::string& sb, float value, uint32_t decimalPlaces, uint32_t padAmount,
                                              char padChar) {
  if (std::isnan(value)) return sb.append("NaN");
  if (std::isinf(value)) return sb.append(value > 0 ? "Infinity" : "-Infinity");
  const bool negative = value < 0;
  const double magnitude = std::fabs(static_cast<double>(value));
  if (decimalPlaces == 0) {
    double rounded = std::floor(magnitude + 0.5);
    // The sign waits for the rounding, so -0.4 prints "0" while -2.5 prints "-3".
    if (negative && rounded > 0) sb += '-';
    // Stays below 2^64, about 1.84e19, past which the cast to uint64_t is undefined.
    if (rounded < 1.8e19) {
      AppendUnsigned(sb, static_cast<uint64_t>(rounded), padAmount, padChar, 10);
    } else {
      char buf[64];
      auto r = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed, 0);
      size_t len = static_cast<size_t>(r.ptr - buf);
      if (padAmount > len) sb.append(padAmount - len, padChar);
      sb.append(buf, len);
    }
    return sb;
  }
  if (negative) sb += '-';
  double scale = std::pow(10.0, static_cast<double>(decimalPlaces));
  if (decimalPlaces <= kMaxExactPlaces && magnitude * scale < 1.8e19) {
    uint64_t pow10 = 1;
    for (uint32_t i = 0; i < decimalPlaces; ++i) pow10 *= 10;
    // Rounding the scaled whole lets a carry reach the integer part: 1.996 at 2 places becomes
    // 200, printed as "2.00".
    uint64_t scaled = static_cast<uint64_t>(std::floor(magnitude * static_cast<double>(pow10) + 0.5));
    AppendUnsigned(sb, scaled / pow10, padAmount, padChar, 10);
    sb += '.';
    // Zero padding keeps the fraction's leading zeros: a remainder of 5 at 2 places prints "05".
    AppendUnsigned(sb, scaled % pow10, decimalPlaces, '0', 10);
    return sb;
  }
  // Very large values or many places: the general fixed-point form, then zeros for the remaining places.
  int precision = static_cast<int>(std::min<uint32_t>(decimalPlaces, kMaxFallbackPrecision));
  // Large enough for the biggest float: 39 integer digits, the point and 60 decimals.
  char buf[160];
  auto r = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::fixed, precision);
  std::string_view text(buf, static_cast<size_t>(r.ptr - buf));
  size_t dot = text.find('.');
  size_t intLen = dot == std::string_view::npos ? text.size() : dot;
  if (padAmount > intLen) sb.append(padAmount - intLen, padChar);
  sb.append(text);
  if (decimalPlaces > static_cast<uint32_t>(precision)) sb.append(decimalPlaces - precision, '0');
  return sb;
}

}  // namespace Kestra
