// number_text and power_text: the numbers of the program's own messages
// never read "inf" or "nan".
#include <cmath>
#include <limits>

#include "format/format.h"

#include <gtest/gtest.h>

namespace {

using gelvarn::number_text;
using gelvarn::power_text;

constexpr double kInf = std::numeric_limits<double>::infinity();
// NaN compares false with every bound, so range tests alone cannot sort it out; it needs a case of
// its own.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(NumberText, FiniteNumbersByTheirFormatOthersInWords) {
  struct Case {
    const char* fmt;
    double x;
    const char* want;
  };
  // The format applies to finite values only: %.6G drops trailing zeros, so 1.0e38 gives "1E+38",
  // while both infinities and NaN give words whatever the format.
  const Case cases[] = {
      {"%.4E", 1.5e-4, "1.5000E-04"},
      {"%.6G", 25.0, "25"},
      {"%.6G", 1.0e38, "1E+38"},
      {"%.4E", kInf, "ABOVE EVERY FINITE NUMBER"},
      {"%.6G", -kInf, "BELOW EVERY FINITE NUMBER"},
      {"%.2f", kNaN, "NOT A NUMBER"},
  };
  for (const Case& c : cases) EXPECT_EQ(number_text(c.fmt, c.x), c.want) << c.fmt << " " << c.x;
}

TEST(PowerText, APowerOfTenWithinItsRangeOrItsBound) {
  struct Case {
    const char* fmt;
    double lg;
    const char* want;
  };
  // lg is the exponent, not the amount. The bound 300 itself still prints as a power; 300.01 does
  // not, though %.1f would round it to 300.0, so the limit applies to the unrounded value.
  const Case cases[] = {
      {"%.1f", 41.0, "10**41.0"},
      {"%.2f", -3.456, "10**-3.46"},
      {"%.1f", 300.0, "10**300.0"},
      {"%.1f", 300.01, "MORE THAN 10**300"},
      {"%.1f", kInf, "MORE THAN 10**300"},
      {"%.2f", -kInf, "LESS THAN 10**-300"},
      {"%.2f", kNaN, "AN AMOUNT THAT IS NOT A NUMBER"},
  };
  for (const Case& c : cases) {
    const std::string t = power_text(c.fmt, c.lg);
    EXPECT_EQ(t, c.want) << c.lg;
    EXPECT_EQ(t.find("inf"), std::string::npos);
    EXPECT_EQ(t.find("nan"), std::string::npos);
  }
}

}  // namespace
