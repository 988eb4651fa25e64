// The temperatures at which the water formulas hold: below the critical
// temperature 374.11 C and above about -154.3 C, where the density formula
// reaches zero.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "data/ROUTINES.h"

using gelvarn::temp_ok;

namespace {

struct Case { R4 tc; bool ok; };

TEST(TempOk, AcceptedRange) {
  const Case cases[] = {
      {25.0f, true},     {0.0f, true},    {100.0f, true},   {374.0f, true},
      {374.11f, false},  {374.2f, false}, {500.0f, false},  {-154.0f, true},
      {-154.5f, false},  {-200.0f, false}, {-273.16f, false}, {-300.0f, false},
      {std::numeric_limits<R4>::quiet_NaN(), false},
      {std::numeric_limits<R4>::infinity(), false},
      {-std::numeric_limits<R4>::infinity(), false},
  };
  for (const Case& c : cases) EXPECT_EQ(temp_ok(c.tc), c.ok) << c.tc;
}

}  // namespace
