// ANTLOG: the bounded antilogarithm.
#include "data/ROUTINES.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(ANTLOG, BoundsAndPowers) {
  struct Case {
    R8 x, want;
  };
  const Case kCases[] = {
      {-35.0, std::pow(10.0, -35.0)},  // the bound itself comes from the power
      {-35.5, 0.0},
      {-1000.0, 0.0},
      {5.0, 1.0e5},
      {5.0000001, 1.0e5},
      {7.0, 1.0e5},
      {0.0, 1.0},
      {-7.0, 1.0e-7},
      {1.2, std::pow(10.0, 1.2)},
  };
  for (const Case& c : kCases) EXPECT_EQ(ANTLOG(c.x), c.want) << c.x;
  EXPECT_DOUBLE_EQ(ANTLOG(-35.0), 1.0e-35);
}

}  // namespace
