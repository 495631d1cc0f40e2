#pragma once
// Composite formatting: "{0} of {1}" with positional arguments. "{{" and "}}" are literal braces; an
// alignment or format part after the index ("{0,5}", "{0:x}") is accepted and ignored. A placeholder whose
// index has no argument is copied as it stands, so a bad format never throws.
#include <charconv>
#include <exception>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Kestra {

std::string FormatArgs(std::string_view format, const std::vector<std::string>& args);

// The text of a float or double in its shortest round-trip form ("0.5", "2"); "NaN", "Infinity".
std::string RealToText(double v, bool isFloat);

template <class T>
std::string ToText(const T& v) {
  using D = std::decay_t<T>;
  if constexpr (std::is_same_v<D, std::string>) {
    return v;
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return std::string(std::string_view(v));
  } else if constexpr (std::is_same_v<D, bool>) {
    return v ? "True" : "False";
  } else if constexpr (std::is_same_v<D, char>) {
    return std::string(1, v);
  } else if constexpr (std::is_integral_v<D>) {
    return std::to_string(v);
  } else if constexpr (std::is_floating_point_v<D>) {
    return RealToText(static_cast<double>(v), std::is_same_v<D, float>);
  } else if constexpr (std::is_enum_v<D>) {
    return std::to_string(static_cast<long long>(v));
  } else {
    std::ostringstream s;
    s << v;
    return s.str();
  }
}

template <class... Args>
std::string Format(std::string_view format, const Args&... args) {
  return FormatArgs(format, std::vector<std::string>{ToText(args)...});
}

// Numbers as the standard parsers read them: white space around and a leading sign allowed, everything else
// must be the number. Nullopt for an empty, malformed or out-of-range text. ParseInteger takes digits only.
std::optional<long long> ParseInteger(std::string_view text);
std::optional<double> ParseReal(std::string_view text);
std::optional<float> ParseFloat(std::string_view text);

// Text bytes as UTF-8: a UTF-8, UTF-32 or UTF-16 byte-order mark is dropped and its encoding decoded (an
// unpaired surrogate or a cut-off last unit becomes U+FFFD); bytes without a mark are taken as UTF-8.
std::string TextFromBytes(std::string_view bytes);

// The full text of an exception: its type name and its message.
std::string ExceptionText(const std::exception_ptr& e);
std::string ExceptionText(const std::exception& e);

}  // namespace Kestra
