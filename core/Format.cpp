#include "core/Format.h"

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

std::string FormatArgs(std::string_view f, const std::vector<std::string>& args) {
  std::string out;
  out.reserve(f.size() + 16 * args.size());
  size_t i = 0;
  while (i < f.size()) {
    char c = f[i];
    if (c == '{') {
      if (i + 1 < f.size() && f[i + 1] == '{') {
        out += '{';
        i += 2;
        continue;
      }
      size_t close = f.find('}', i + 1);
      if (close == std::string_view::npos) {
        out.append(f.substr(i));
        break;
      }
      std::string_view inner = f.substr(i + 1, close - i - 1);
      size_t end = inner.find_first_of(",:");
      std::string_view digits = inner.substr(0, end);
      while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
      while (!digits.empty() && digits.back() == ' ') digits.remove_suffix(1);
      size_t index = 0;
      auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
      if (!digits.empty() && ec == std::errc() && p == digits.data() + digits.size() && index < args.size()) {
        out += args[index];
      } else {
        out.append(f.substr(i, close - i + 1));
      }
      i = close + 1;
      continue;
    }
    if (c == '}' && i + 1 < f.size() && f[i + 1] == '}') {
      out += '}';
      i += 2;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

std::string RealToText(double v, bool isFloat) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  char buf[64];
  auto r = isFloat ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(v))
                   : std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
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
