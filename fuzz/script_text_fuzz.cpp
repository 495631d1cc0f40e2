// Feeds arbitrary bytes to what reads script-side text of outside origin: the byte-order-mark decoding of
// text files, the number parsers of data-holder values and the script conversions of texts.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/Format.h"
#include "core/Tools.h"
#include "engine/core/Debug.h"

namespace {
// Every byte of valid UTF-8 output starts a sequence or continues one as its lead byte announced.
bool IsUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (engine::Debug::SetConsoleOutput(false), true);
  (void)quiet;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string text = Kestra::TextFromBytes(bytes);
  bool marked = size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF) ||
                              (size >= 4 && data[0] == 0 && data[1] == 0 && data[2] == 0xFE && data[3] == 0xFF));
  if (marked && !IsUtf8(text)) std::abort();  // decoded text is always well-formed UTF-8
  if (auto n = Kestra::ParseInteger(bytes); n && !Kestra::ParseReal(bytes)) std::abort();
  Kestra::ParseFloat(bytes);
  std::string s(bytes);
  Velk::Util::Int(s);
  Velk::Util::Long(s);
  Velk::Util::Float(s);
  return 0;
}
