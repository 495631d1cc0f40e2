#include "core/Format.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cxxabi.h>
#include <initializer_list>
#include <memory>
#include <typeinfo>

namespace Kestra {

namespace {
// The text without surrounding white space and without a leading "+" (which from_chars does not take).
std::string_view NumberPart(std::string_view t) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (!t.empty() && space(t.front())) t.remove_prefix(1);
  while (!t.empty() && space(t.back())) t.remove_suffix(1);
  if (t.size() > 1 && t.front() == '+' && t[1] != '-') t.remove_prefix(1);
  return t;
}
template <class T>
std::optional<T> ParseWhole(std::string_view text) {
  std::string_view t = NumberPart(text);
  T v{};
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || ec != std::errc() || p != t.data() + t.size()) return std::nullopt;
  return v;
}

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}
}  // namespace

std::string TextFromBytes(std::string_view b) {
  auto u = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(b[i])); };
  auto starts = [&](std::initializer_list<uint32_t> mark) {
    size_t i = 0;
    for (uint32_t m : mark)
      if (i >= b.size() || u(i++) != m) return false;
    return true;
  };
  if (starts({0xEF, 0xBB, 0xBF})) return std::string(b.substr(3));
  std::string out;
  if (starts({0xFF, 0xFE, 0, 0}) || starts({0, 0, 0xFE, 0xFF})) {
    bool le = u(0) == 0xFF;
    for (size_t i = 4; i < b.size(); i += 4) {
      if (i + 4 > b.size()) {
        AppendUtf8(out, 0xFFFD);
        break;
      }
      AppendUtf8(out, le ? u(i) | u(i + 1) << 8 | u(i + 2) << 16 | u(i + 3) << 24
                         : u(i + 3) | u(i + 2) << 8 | u(i + 1) << 16 | u(i) << 24);
    }
    return out;
  }
  if (starts({0xFF, 0xFE}) || starts({0xFE, 0xFF})) {
    bool le = u(0) == 0xFF;
    auto unit = [&](size_t i) { return le ? u(i) | u(i + 1) << 8 : u(i) << 8 | u(i + 1); };
    for (size_t i = 2; i < b.size(); i += 2) {
      if (i + 2 > b.size()) {
        AppendUtf8(out, 0xFFFD);
        break;
      }
      uint32_t c = unit(i);
      if (c >= 0xD800 && c < 0xDC00 && i + 4 <= b.size()) {
        uint32_t lo = unit(i + 2);
        if (lo >= 0xDC00 && lo < 0xE000) {
          c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
          i += 2;
        }
      }
      AppendUtf8(out, c);
    }
    return out;
  }
  return std::string(b);
}

std::optional<long long> ParseInteger(std::string_view text) { return ParseWhole<long long>(text); }
std::optional<double> ParseReal(std::string_view text) { return ParseWhole<double>(text); }
std::optional<float> ParseFloat(std::string_view text) { return ParseWhole<float>(text); }

namespace {

const char kBadFormat[] = "Input string was not in a correct format.";
const char kBadIndex[] =
    "Index (zero based) must be greater than or equal to zero and less than the size of the argument list.";
const char kBadSpecifier[] = "Format specifier was invalid.";
constexpr int kMaxWidth = 1000000;

// A decimal number: value = 0.digits x 10^point, digits without leading zeros (none for zero).
struct Decimal {
  std::string digits;
  int point = 0;
  bool negative = false;
};

Decimal FromInteger(bool negative, unsigned long long magnitude) {
  Decimal d;
  d.negative = negative;
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, magnitude);
  d.digits.assign(buf, r.ptr);
  if (d.digits == "0") d.digits.clear();
  d.point = static_cast<int>(d.digits.size());
  return d;
}

// The exact digits of a finite double, far enough past `fraction` decimal places (or `significant` digits)
// that rounding at that place can be decided: the printed digits are exact, and no double lies so close
// to a half that 20 further digits would not show it.
void FromReal(Decimal& d, double v, int fraction, int significant) {
  d.digits.clear();
  d.point = 0;
  d.negative = std::signbit(v);
  v = std::fabs(v);
  if (v == 0) return;
  char buf[1200];
  std::to_chars_result r;
  if (significant > 0) {
    r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, significant + 20);
  } else {
    r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, fraction + 20);
  }
  std::string_view t(buf, static_cast<size_t>(r.ptr - buf));
  int exponent = 0;
  size_t e = t.find('e');
  if (e != std::string_view::npos) {
    std::from_chars(t.data() + e + (t[e + 1] == '+' ? 2 : 1), t.data() + t.size(), exponent);
    t = t.substr(0, e);
  }
  size_t dot = t.find('.');
  int whole = static_cast<int>(dot == std::string_view::npos ? t.size() : dot);
  for (char c : t)
    if (c != '.') d.digits += c;
  size_t lead = d.digits.find_first_not_of('0');
  if (lead == std::string::npos) {
    d.digits.clear();
    return;
  }
  d.digits.erase(0, lead);
  d.point = whole - static_cast<int>(lead) + exponent;
}

// Keeps `keep` digits (none when keep <= 0), the last rounded half away from zero; trailing zeros dropped.
void RoundDigits(Decimal& d, int keep) {
  if (keep < 0) {
    d.digits.clear();  // the first digit lies past the rounding place, below its half
  } else if (static_cast<size_t>(keep) < d.digits.size()) {
    bool up = d.digits[static_cast<size_t>(keep)] >= '5';
    d.digits.resize(static_cast<size_t>(keep));
    if (up) {
      int i = keep - 1;
      while (i >= 0 && d.digits[static_cast<size_t>(i)] == '9') d.digits[static_cast<size_t>(i--)] = '0';
      if (i >= 0) {
        ++d.digits[static_cast<size_t>(i)];
      } else {
        d.digits.insert(d.digits.begin(), '1');
        ++d.point;
      }
    }
  }
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits.empty()) d.point = 0;
}

char DigitAt(const Decimal& d, int i) {
  return i >= 0 && static_cast<size_t>(i) < d.digits.size() ? d.digits[static_cast<size_t>(i)] : '0';
}

// Fixed notation with `fraction` decimals, the integer part grouped by three with "," when asked.
void AppendFixed(std::string& out, const Decimal& d, int fraction, bool grouped) {
  int whole = std::max(d.point, 1);
  for (int i = 0; i < whole; ++i) {
    out += d.point >= 1 ? DigitAt(d, i) : '0';
    int left = whole - i - 1;
    if (grouped && left > 0 && left % 3 == 0) out += ',';
  }
  if (fraction > 0) {
    out += '.';
    for (int i = 0; i < fraction; ++i) out += DigitAt(d, d.point + i);
  }
}

void AppendExponent(std::string& out, char letter, int exponent, int minDigits) {
  out += letter;
  out += exponent < 0 ? '-' : '+';
  std::string e = std::to_string(exponent < 0 ? -exponent : exponent);
  if (static_cast<int>(e.size()) < minDigits) out.append(static_cast<size_t>(minDigits) - e.size(), '0');
  out += e;
}

// d.ddd followed by the exponent; `fraction` digits after the point, or all remaining ones when negative.
void AppendScientific(std::string& out, const Decimal& d, int fraction, char letter, int minExponentDigits) {
  out += DigitAt(d, 0);
  int shown = fraction >= 0 ? fraction : static_cast<int>(d.digits.size()) - 1;
  if (shown > 0) {
    out += '.';
    for (int i = 1; i <= shown; ++i) out += DigitAt(d, i);
  }
  AppendExponent(out, letter, d.digits.empty() ? 0 : d.point - 1, minExponentDigits);
}

// The general form with at most `digits` significant digits: fixed unless the exponent is at least
// `digits` or below -4 (the "R"/"G" rule).
void AppendGeneral(std::string& out, const Decimal& d, int digits, char letter) {
  if (!d.digits.empty() && (d.point > digits || d.point < -3)) {
    AppendScientific(out, d, -1, letter, 2);
    return;
  }
  int fraction = std::max(0, static_cast<int>(d.digits.size()) - d.point);
  AppendFixed(out, d, fraction, false);
}

struct NumberFormat {
  char letter = 0;    // upper-case; 0 for none
  bool lower = false;  // the letter was lower-case (x gives lower-case hex digits, e a lower-case e)
  int precision = -1;
};

NumberFormat ParseNumberFormat(std::string_view f) {
  NumberFormat s;
  if (f.empty()) return s;
  char c = f[0];
  if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) || f.size() > 3) throw FormatError(kBadSpecifier);
  s.lower = c >= 'a';
  s.letter = static_cast<char>(s.lower ? c - 'a' + 'A' : c);
  if (f.size() > 1) {
    if (f[1] < '0' || f[1] > '9') throw FormatError(kBadSpecifier);
    int p = 0;
    auto [end, ec] = std::from_chars(f.data() + 1, f.data() + f.size(), p);
    if (ec != std::errc() || end != f.data() + f.size()) throw FormatError(kBadSpecifier);
    s.precision = p;
  }
  if (std::string_view("DXFNEPGR").find(s.letter) == std::string_view::npos) throw FormatError(kBadSpecifier);
  return s;
}

void AppendDecimal(std::string& out, Decimal& d, const NumberFormat& s, bool isInteger, int shortestDigits) {
  switch (s.letter) {
    case 'F':
    case 'N': {
      int fraction = s.precision < 0 ? 2 : s.precision;
      RoundDigits(d, d.point + fraction);
      if (d.negative && (!isInteger || !d.digits.empty())) out += '-';
      AppendFixed(out, d, fraction, s.letter == 'N');
      return;
    }
    case 'P': {
      int fraction = s.precision < 0 ? 2 : s.precision;
      d.point += 2;
      RoundDigits(d, d.point + fraction);
      if (d.negative && (!isInteger || !d.digits.empty())) out += '-';
      AppendFixed(out, d, fraction, true);
      out += " %";
      return;
    }
    case 'E': {
      int fraction = s.precision < 0 ? 6 : s.precision;
      RoundDigits(d, fraction + 1);
      if (d.negative && (!isInteger || !d.digits.empty())) out += '-';
      AppendScientific(out, d, fraction, s.lower ? 'e' : 'E', 3);
      return;
    }
    default: {  // G and R
      int digits = s.precision > 0 && s.letter == 'G' ? s.precision : shortestDigits;
      if (s.precision > 0 && s.letter == 'G') RoundDigits(d, digits);
      if (d.negative && (!isInteger || !d.digits.empty())) out += '-';
      AppendGeneral(out, d, digits, s.lower ? 'e' : 'E');
      return;
    }
  }
}

void AppendInteger(std::string& out, bool negative, unsigned long long magnitude, unsigned long long bits,
                   int bytes, const NumberFormat& s) {
  if (s.letter == 'D' || (s.letter == 'G' && s.precision <= 0) || s.letter == 'R') {
    if (negative) out += '-';
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, magnitude);
    int n = static_cast<int>(r.ptr - buf);
    if (s.letter == 'D' && s.precision > n) out.append(static_cast<size_t>(s.precision - n), '0');
    out.append(buf, r.ptr);
    return;
  }
  if (s.letter == 'X') {
    if (bytes < 8) bits &= (1ull << (8 * bytes)) - 1;
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, bits, 16);
    int n = static_cast<int>(r.ptr - buf);
    if (s.precision > n) out.append(static_cast<size_t>(s.precision - n), '0');
    for (char* c = buf; c != r.ptr; ++c) out += s.lower ? *c : static_cast<char>(std::toupper(*c));
    return;
  }
  Decimal d = FromInteger(negative, magnitude);
  AppendDecimal(out, d, s, true, 0);
}

void AppendReal(std::string& out, double v, bool isFloat, const NumberFormat& s) {
  if (s.letter == 'D' || s.letter == 'X') throw FormatError(kBadSpecifier);
  if (std::isnan(v) || std::isinf(v)) {
    out += std::isnan(v) ? "NaN" : v > 0 ? "Infinity" : "-Infinity";
    return;
  }
  // The digits' buffer is kept per thread: formatting a real allocates nothing of its own.
  thread_local Decimal d;
  if (s.letter == 0 || s.letter == 'R' || (s.letter == 'G' && s.precision <= 0)) {
    // The shortest text that reads back as the same value.
    char buf[64];
    auto r = isFloat ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(v), std::chars_format::scientific)
                     : std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string_view t(buf, static_cast<size_t>(r.ptr - buf));
    d.digits.clear();
    d.negative = std::signbit(v);
    size_t e = t.find('e');
    int exponent = 0;
    std::from_chars(t.data() + e + (t[e + 1] == '+' ? 2 : 1), t.data() + t.size(), exponent);
    for (char c : t.substr(d.negative ? 1 : 0, e - (d.negative ? 1 : 0)))
      if (c != '.') d.digits += c;
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    d.point = d.digits.empty() ? 0 : exponent + 1;
    if (d.negative) out += '-';
    AppendGeneral(out, d, std::max(static_cast<int>(d.digits.size()), isFloat ? 7 : 15), s.lower ? 'e' : 'E');
    return;
  }
  int fraction = s.precision < 0 ? (s.letter == 'E' ? 6 : 2) : s.precision;
  if (s.letter == 'E' || s.letter == 'G') {
    FromReal(d, v, 0, s.letter == 'E' ? fraction + 1 : s.precision);
  } else {
    FromReal(d, v, fraction + (s.letter == 'P' ? 2 : 0), 0);
  }
  AppendDecimal(out, d, s, false, 0);
}

void AppendArg(std::string& out, const FormatArg& a, std::string_view formatString) {
  using K = FormatArg::Kind;
  if (a.kind == K::Text) {
    out += a.Text();
    return;
  }
  NumberFormat s = ParseNumberFormat(formatString);
  switch (a.kind) {
    case K::Signed: {
      unsigned long long m = a.i < 0 ? 0ull - static_cast<unsigned long long>(a.i) : static_cast<unsigned long long>(a.i);
      if (s.letter == 0) s.letter = 'G';
      AppendInteger(out, a.i < 0, m, static_cast<unsigned long long>(a.i), a.bytes, s);
      break;
    }
    case K::Unsigned:
      if (s.letter == 0) s.letter = 'G';
      AppendInteger(out, false, a.u, a.u, a.bytes, s);
      break;
    default: AppendReal(out, a.d, a.kind == K::Single, s); break;
  }
}

}  // namespace

std::string FormatValues(std::string_view f, const FormatArg* args, size_t count) {
  std::string out;
  out.reserve(f.size() + 16 * count);
  size_t i = 0;
  const size_t n = f.size();
  auto digits = [&](int limit) {
    if (i >= n || f[i] < '0' || f[i] > '9') throw FormatError(kBadFormat);
    int v = 0;
    while (i < n && f[i] >= '0' && f[i] <= '9') {
      v = v * 10 + (f[i++] - '0');
      if (v >= limit) throw FormatError(kBadFormat);
    }
    return v;
  };
  auto blanks = [&] {
    while (i < n && f[i] == ' ') ++i;
  };
  while (i < n) {
    size_t next = f.find_first_of("{}", i);
    if (next == std::string_view::npos) {
      out.append(f.substr(i));
      break;
    }
    out.append(f.substr(i, next - i));
    i = next;
    if (f[i] == '}') {
      if (i + 1 < n && f[i + 1] == '}') {
        out += '}';
        i += 2;
        continue;
      }
      throw FormatError(kBadFormat);
    }
    if (i + 1 < n && f[i + 1] == '{') {
      out += '{';
      i += 2;
      continue;
    }
    ++i;
    int index = digits(kMaxWidth);
    blanks();
    int width = 0;
    bool left = false;
    if (i < n && f[i] == ',') {
      ++i;
      blanks();
      if (i < n && f[i] == '-') {
        left = true;
        ++i;
      }
      width = digits(kMaxWidth);
      blanks();
    }
    std::string_view formatText;
    if (i < n && f[i] == ':') {
      size_t close = f.find_first_of("{}", ++i);
      if (close == std::string_view::npos || f[close] == '{') throw FormatError(kBadFormat);
      formatText = f.substr(i, close - i);
      i = close;
    }
    if (i >= n || f[i] != '}') throw FormatError(kBadFormat);
    ++i;
    if (static_cast<size_t>(index) >= count) throw FormatError(kBadIndex);
    size_t start = out.size();
    AppendArg(out, args[index], formatText);
    size_t written = out.size() - start;
    if (static_cast<size_t>(width) > written) {
      size_t pad = static_cast<size_t>(width) - written;
      if (left)
        out.append(pad, ' ');
      else
        out.insert(start, pad, ' ');
    }
  }
  return out;
}

std::string FormatArgs(std::string_view f, const std::vector<std::string>& args) {
  std::vector<FormatArg> list(args.size());
  for (size_t k = 0; k < args.size(); ++k) list[k].text = args[k];
  return FormatValues(f, list.data(), list.size());
}

std::string RealToText(double v, bool isFloat) {
  std::string out;
  AppendReal(out, v, isFloat, NumberFormat{});
  return out;
}

namespace {
std::string Demangle(const char* name) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
  return status == 0 && d ? std::string(d.get()) : std::string(name);
}
}  // namespace

std::string ExceptionText(const std::exception& e) { return Demangle(typeid(e).name()) + ": " + e.what(); }

std::string ExceptionText(const std::exception_ptr& e) {
  if (!e) return "no exception";
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return ExceptionText(ex);
  } catch (...) {
    const std::type_info* t = abi::__cxa_current_exception_type();
    return (t ? Demangle(t->name()) : std::string("unknown")) + ": unknown exception";
  }
}

}  // namespace Kestra
