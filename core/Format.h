#pragma once
// Composite formatting, "{index[,alignment][:formatString]}", invariant culture. "{{" and "}}" are literal
// braces. The alignment pads the argument's text with blanks to its width (left of it when positive, right
// of it when negative). The numeric format strings D, X (integers only), F, N, E, P, G and R with an
// optional precision apply to numeric arguments; any other argument (a text, a truth value) is written as
// it stands. A malformed format (an unclosed or stray brace, an index without argument, an unknown format
// string on a number) throws FormatError.
//
// Rounding: a real is formatted from its exact binary value, and the last digit shown is rounded half away
// from zero (0.125 with F2 is 0.13, 1.005 with F2 is 1.00 since that double lies just below 1.005).
#include <charconv>
#include <exception>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Kestra {

class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One argument of a composite format: a number keeps its kind so that the format strings can apply.
struct FormatArg {
  enum class Kind : unsigned char { Text, Signed, Unsigned, Real, Single };
  Kind kind = Kind::Text;
  unsigned char bytes = 8;  // an integer's width, for the two's complement that X shows of a negative value
  long long i = 0;
  unsigned long long u = 0;
  double d = 0;
  std::string_view text;  // Text: refers to the caller's value, which outlives the call
  std::string owned;      // Text of a value that had to be converted first

  std::string_view Text() const { return owned.empty() ? text : std::string_view(owned); }
};

std::string FormatValues(std::string_view format, const FormatArg* args, size_t count);
// Every argument a text.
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

template <class T>
FormatArg ToFormatArg(const T& v) {
  using D = std::decay_t<T>;
  FormatArg a;
  if constexpr (std::is_same_v<D, bool>) {
    a.text = v ? "True" : "False";
  } else if constexpr (std::is_same_v<D, char>) {
    a.text = std::string_view(&v, 1);
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    a.text = std::string_view(v);
  } else if constexpr (std::is_integral_v<D> && std::is_signed_v<D>) {
    a.kind = FormatArg::Kind::Signed;
    a.i = v;
    a.bytes = sizeof(D);
  } else if constexpr (std::is_integral_v<D>) {
    a.kind = FormatArg::Kind::Unsigned;
    a.u = v;
    a.bytes = sizeof(D);
  } else if constexpr (std::is_floating_point_v<D>) {
    a.kind = std::is_same_v<D, float> ? FormatArg::Kind::Single : FormatArg::Kind::Real;
    a.d = static_cast<double>(v);
  } else if constexpr (std::is_enum_v<D>) {
    return ToFormatArg(static_cast<std::underlying_type_t<D>>(v));
  } else {
    a.owned = ToText(v);
  }
  return a;
}

template <class... Args>
std::string Format(std::string_view format, const Args&... args) {
  if constexpr (sizeof...(Args) == 0) {
    return FormatValues(format, nullptr, 0);
  } else {
    const FormatArg list[] = {ToFormatArg(args)...};
    return FormatValues(format, list, sizeof...(Args));
  }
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
