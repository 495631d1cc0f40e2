// Composite format strings as scripts pass them to formatString: any bytes either format or throw
// Kestra::FormatError, nothing else, with numbers, texts and truth values as the arguments.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "core/Format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view format(reinterpret_cast<const char*>(data), size);
  const std::string text = "text";
  try {
    Kestra::Format(format, 7, -1, 1.5, 1e300, std::nan(""), -0.0, text, true, 2.5f,
                   std::numeric_limits<uint64_t>::max(), std::numeric_limits<long long>::min(), 5e-324);
  } catch (const Kestra::FormatError&) {
  }
  return 0;
}
