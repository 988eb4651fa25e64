// SOLN: the heading of an initial solution and its start values.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "data/ROUTINES.h"
#include "common/CAPTURE.h"
#include "common/FIXTURE.h"

#include <gtest/gtest.h>

namespace {

TEST(SOLN, HeadingAndStartValues) {
  auto st = std::make_unique<State>();
  Capture cap(*st);
  const char* t = "SEAWATER, MEAN OCEAN";
  std::memcpy(st->STITLE[2].data(), t, std::strlen(t));  // the rest stays zero bytes
  st->SAVTOT(2, 1) = std::pow(10.0, -8.3);
  st->SAVTOT(2, 2) = std::pow(10.0, -4.0);
  st->SAVTOT(2, 4) = 1.0e-2;
  st->SOLTC[2] = 25.0f;
  st->THORT = 3.0;
  st->TOT[31] = 7.0;  // mineral slots are not touched
  SOLN(*st, 2);
  EXPECT_EQ(cap.report(), "\n SOLUTION NUMBER 2\n " + std::string(t) +
                              std::string(80 - std::strlen(t), ' ') + "\n\n");
  EXPECT_NEAR(st->PH, 8.3, 1e-12);
  EXPECT_NEAR(st->PE, 4.0, 1e-12);
  EXPECT_EQ(st->TOT[4], 1.0e-2);
  EXPECT_EQ(st->TOT[31], 7.0);
  EXPECT_EQ(st->THORT, 0.0);
  EXPECT_EQ(st->TC, 25.0f);
  EXPECT_EQ(st->TK, 25.0f + 273.16f);  // 298.16 in single precision
}

// A pe of 0 (activity 1) comes back as +0, which the report writes as
// 0.0000 rather than with the sign of a negative zero.
TEST(SOLN, PeOfZeroIsPositiveZero) {
  auto st = std::make_unique<State>();
  Capture cap(*st);
  st->SAVTOT(1, 1) = 1.0;
  st->SAVTOT(1, 2) = 1.0;
  st->SOLTC[1] = 25.0f;
  SOLN(*st, 1);
  EXPECT_EQ(st->PH, 0.0);
  EXPECT_FALSE(std::signbit(st->PH));
  EXPECT_FALSE(std::signbit(st->PE));
}

}  // namespace
