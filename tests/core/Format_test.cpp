// Composite formatting against the standard formatting's documented results (invariant culture), and its
// errors. Reals are formatted from their exact binary value, ties rounded away from zero.
#include "core/Format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

using Kestra::Format;

TEST(Format, NumericFormatStringsAndAlignment) {
  struct Case {
    std::string got, want;
  };
  const Case cases[] = {
      // Integers: D pads with zeros after the sign, X is the two's complement of the type's width.
      {Format("{0:D}", 1234), "1234"},
      {Format("{0:D6}", -1234), "-001234"},
      {Format("{0:D2}", 5), "05"},
      {Format("{0:D}", std::numeric_limits<int>::min()), "-2147483648"},
      {Format("{0:X}", 255), "FF"},
      {Format("{0:x4}", 255), "00ff"},
      {Format("{0:X2}", 10), "0A"},
      {Format("{0:X}", -1), "FFFFFFFF"},
      {Format("{0:x}", static_cast<int8_t>(-1)), "ff"},
      {Format("{0:X}", -1LL), "FFFFFFFFFFFFFFFF"},
      {Format("{0:X}", std::numeric_limits<uint64_t>::max()), "FFFFFFFFFFFFFFFF"},
      {Format("{0:F}", 1234), "1234.00"},
      {Format("{0:F1}", 1234), "1234.0"},
      {Format("{0:N0}", 1234567), "1,234,567"},
      {Format("{0:N1}", -1234), "-1,234.0"},
      {Format("{0:E2}", 12345), "1.23E+004"},
      {Format("{0:P}", 1), "100.00 %"},
      {Format("{0:G}", -42), "-42"},
      {Format("{0:G2}", 1234), "1.2E+03"},
      {Format("{0:G2}", 100), "1E+02"},
      // Reals.
      {Format("{0:F}", 1234.567), "1234.57"},
      {Format("{0:F4}", -1234.56), "-1234.5600"},
      {Format("{0:F2}", 3.14159), "3.14"},
      {Format("{0:F0}", 2.5), "3"},
      {Format("{0:F0}", -2.5), "-3"},
      {Format("{0:F2}", 0.125), "0.13"},
      {Format("{0:F2}", 1.005), "1.00"},  // the double lies just below 1.005
      {Format("{0:F2}", 0.006), "0.01"},
      {Format("{0:F2}", 0.0004), "0.00"},
      {Format("{0:F2}", -0.001), "-0.00"},
      {Format("{0:F1}", 9.96), "10.0"},
      {Format("{0:N}", 1234.567), "1,234.57"},
      {Format("{0:N3}", -1234.56), "-1,234.560"},
      {Format("{0:N2}", 999.9999), "1,000.00"},
      {Format("{0:N0}", 123.0), "123"},
      {Format("{0:E}", 1052.0329112756), "1.052033E+003"},
      {Format("{0:e2}", -1052.0329112756), "-1.05e+003"},
      {Format("{0:E}", 0.0), "0.000000E+000"},
      {Format("{0:E1}", 9.96), "1.0E+001"},
      {Format("{0:E3}", 1.5e-300), "1.500E-300"},
      {Format("{0:P}", 0.1234), "12.34 %"},
      {Format("{0:P1}", -0.39678), "-39.7 %"},
      {Format("{0:P0}", 0.125), "13 %"},
      {Format("{0:P0}", 12.5), "1,250 %"},
      {Format("{0:G}", 12345.6789), "12345.6789"},
      {Format("{0:G7}", 12345.6789), "12345.68"},
      {Format("{0:G}", 0.0023), "0.0023"},
      {Format("{0:G5}", 3.14159265358979), "3.1416"},
      {Format("{0:G4}", -1.23456789e-25), "-1.235E-25"},
      {Format("{0:G}", -1.23456789e-25), "-1.23456789E-25"},
      {Format("{0:R}", 0.1), "0.1"},
      // The default text of a real: shortest round trip, exponent form past 15 digits (7 for a float).
      {Format("{0}", 1e15), "1E+15"},
      {Format("{0}", 1e14), "100000000000000"},
      {Format("{0}", 0.0001), "0.0001"},
      {Format("{0}", 0.00001), "1E-05"},
      {Format("{0}", 0.1f), "0.1"},
      {Format("{0}", 16777216.0f), "16777216"},
      {Format("{0}", 1e8f), "1E+08"},
      {Format("{0}", -0.0), "-0"},
      {Format("{0:F2}", std::nan("")), "NaN"},
      {Format("{0:N}", -HUGE_VAL), "-Infinity"},
      // Alignment pads every argument, right-aligned when positive.
      {Format("{0,-10}|{1,5}", "Adam", 40), "Adam      |   40"},
      {Format("{0,5:F1}|{0,-7:F2}|", 3.14159), "  3.1|3.14   |"},
      {Format("[{0,3}]", "toolong"), "[toolong]"},
      {Format("{0 , 4}", 7), "   7"},
      // A text or a truth value is written as it stands, whatever the format string.
      {Format("{0:F2}|{1:X2}|{2:D5}", "abc", true, 'c'), "abc|True|c"},
      // Escaped braces around a placeholder.
      {Format("{{{0}}}", 3), "{3}"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Format, MalformedFormatsThrow) {
  struct Case {
    const char* format;
    const char* what;
  };
  const char* bad = "Input string was not in a correct format.";
  const char* index =
      "Index (zero based) must be greater than or equal to zero and less than the size of the argument list.";
  const char* specifier = "Format specifier was invalid.";
  const Case cases[] = {
      {"{0", bad},          {"{x}", bad},        {"a } b", bad},       {"{0,}", bad},
      {"{0,x}", bad},       {"{ 0}", bad},       {"{0:F2", bad},       {"{0:{1}}", bad},
      {"{2}", index},       {"{0:Q}", specifier}, {"{0:F100}", specifier}, {"{0:F-1}", specifier},
      {"{0:0.00}", specifier}, {"{1:D}", specifier},  // D and X take integers only
  };
  for (const auto& c : cases) {
    try {
      Format(c.format, 7, 1.5);
      ADD_FAILURE() << c.format << " formatted";
    } catch (const Kestra::FormatError& e) {
      EXPECT_STREQ(e.what(), c.what) << c.format;
    }
  }
  EXPECT_EQ(Format("no {{placeholders}}"), "no {placeholders}");
  EXPECT_THROW(Format("{0}"), Kestra::FormatError);
  EXPECT_THROW(Kestra::FormatArgs("{1}", {"only one"}), Kestra::FormatError);
}

}  // namespace
