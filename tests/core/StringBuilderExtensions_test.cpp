/*
 * Checks the calls that append numbers to a std::string, through a table of values and a test of
 * chaining and refused bases. For integers the arguments after the value are the pad width, the
 * pad character and the base; for floats they are the decimal places and the pad width of the
 * integer part.
 */
#include "core/StringBuilderExtensions.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <string>

#include "support/EngineFixture.h"

namespace {

using SB = Kestra::StringBuilderExtensions;

TEST(StringBuilderExtensionsTest, AppendsNumbers) {
  struct Case {
    const char* name;
    std::function<void(std::string&)> append;
    std::string want;
  };
  // The sign does not count towards the width: -7 padded to 3 gives -007. Ties move away from
  // zero, so 2.5 with no places gives 3, and 0.125, which a float holds exactly, gives 0.13. 1.999
  // at two places has to carry into the integer part and give 2.00. A float cannot hold 1e20
  // exactly, which is why the large case ends in 4087734272.
  Case cases[] = {
      {"padded int", [](std::string& s) { SB::Concat(s, 7, 3); }, "007"},
      {"sign before padding", [](std::string& s) { SB::Concat(s, -7, 3); }, "-007"},
      {"hex", [](std::string& s) { SB::Concat(s, 255u, 0, '0', 16); }, "FF"},
      {"binary padded", [](std::string& s) { SB::Concat(s, 5u, 8, '0', 2); }, "00000101"},
      {"blank pad", [](std::string& s) { SB::Concat(s, 42, 5, ' '); }, "   42"},
      {"wider than pad", [](std::string& s) { SB::Concat(s, 12345, 3); }, "12345"},
      {"zero", [](std::string& s) { SB::Concat(s, 0); }, "0"},
      {"int min", [](std::string& s) { SB::Concat(s, INT_MIN); }, "-2147483648"},
      {"uint max", [](std::string& s) { SB::Concat(s, UINT_MAX); }, "4294967295"},
      {"real places", [](std::string& s) { SB::Concat(s, 1.05f, 2); }, "1.05"},
      {"half away from zero", [](std::string& s) { SB::Concat(s, 2.5f, 0); }, "3"},
      {"negative half away", [](std::string& s) { SB::Concat(s, -2.5f, 0); }, "-3"},
      {"small negative keeps sign", [](std::string& s) { SB::Concat(s, -0.5f, 2); }, "-0.50"},
      {"rounding carries into the integer", [](std::string& s) { SB::Concat(s, 1.999f, 2); }, "2.00"},
      {"half up at the last place", [](std::string& s) { SB::Concat(s, 0.125f, 2); }, "0.13"},
      {"default places", [](std::string& s) { SB::Concat(s, 3.14159f); }, "3.14159"},
      {"padded integer part", [](std::string& s) { SB::Concat(s, -3.5f, 1, 3); }, "-003.5"},
      {"large value", [](std::string& s) { SB::Concat(s, 1e20f, 1); }, "100000002004087734272.0"},
      {"nan", [](std::string& s) { SB::Concat(s, NAN, 2); }, "NaN"},
      {"infinity", [](std::string& s) { SB::Concat(s, -INFINITY, 0); }, "-Infinity"},
  };
  for (auto& c : cases) {
    // The text already present shows that Concat adds to the end and does not replace.
    std::string s = "x=";
    c.append(s);
    EXPECT_EQ(s, "x=" + c.want) << c.name;
  }
}

TEST(StringBuilderExtensionsTest, ChainsAndRefusesABadBase) {
  kestra_test::LogCapture log;
  std::string s;
  // The inner call returns the same string for the outer one to go on with, here from a signed to
  // an unsigned value.
  SB::Concat(SB::Concat(s, 1), 2u);
  EXPECT_EQ(s, "12");
  // 1 and 17 lie just outside the range, one tried unsigned and one signed. Each leaves the string
  // as it was and logs one message.
  SB::Concat(s, 9u, 0, '0', 1);
  SB::Concat(s, 9, 0, '0', 17);
  EXPECT_EQ(s, "12");
  EXPECT_EQ(log.Count("base must be 2 to 16"), 2);
}

}  // namespace
