// SET: starting values of an equilibrium calculation.
#include "data/ROUTINES.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

TEST(SET, StartsFromPhPeAndATenthOfEachTotal) {
  auto st = std::make_unique<State>();
  st->TOT[1] = 1.0e-7;
  st->TOT[2] = 1.0e-4;
  st->TOT[4] = 0.01;   // unknown
  st->TOT[5] = 0.0;    // unknown with no total
  st->TOT[6] = -1.0;   // unknown with a negative total
  st->TOT[7] = 0.5;    // not an unknown
  st->TOT[9] = 0.5;    // above NEMAX
  st->IEQ[4] = 1;
  st->IEQ[5] = 2;
  st->IEQ[6] = 3;
  st->IEQ[9] = 4;
  st->NEMAX = 8;
  st->NSPEC = 40;
  st->M[7] = 0.3;
  st->LA[7] = -0.7;
  st->M[9] = 0.2;
  st->LA[9] = -0.9;
  st->M[2] = 5.0;
  st->M[3] = 6.0;
  for (int I = 31; I <= 41; ++I) st->M[I] = 1.0;

  SET(*st);

  EXPECT_DOUBLE_EQ(st->LA[1], -7.0);
  EXPECT_DOUBLE_EQ(st->LA[2], -4.0);
  EXPECT_EQ(st->LA[3], 0.0);
  EXPECT_DOUBLE_EQ(st->M[1], 1.0e-7);
  EXPECT_DOUBLE_EQ(st->M[4], 0.001);
  EXPECT_DOUBLE_EQ(st->LA[4], -3.0);
  for (int K : {5, 6}) {
    EXPECT_EQ(st->TOT[K], 1.0e-10) << K;
    EXPECT_DOUBLE_EQ(st->M[K], 1.0e-11) << K;
    EXPECT_DOUBLE_EQ(st->LA[K], -11.0) << K;
  }
  // Masters that are no unknowns, or lie above NEMAX, keep what they had.
  EXPECT_EQ(st->M[7], 0.3);
  EXPECT_EQ(st->LA[7], -0.7);
  EXPECT_EQ(st->M[9], 0.2);
  EXPECT_EQ(st->LA[9], -0.9);
  EXPECT_EQ(st->M[2], 5.0);
  EXPECT_EQ(st->M[3], 6.0);
  for (int I = 31; I <= 40; ++I) EXPECT_EQ(st->M[I], 0.0) << I;
  EXPECT_EQ(st->M[41], 1.0);
}

// Mended: the pe reported is that of the electron activity the calculation
// uses.  A mixing step with pe held fixed and no minerals starts from the
// mixed activity, not from the pe of the solution computed last.
TEST(SET, PeFollowsTheElectronActivityOfTheCalculation) {
  auto st = std::make_unique<State>();
  st->NEMAX = 4;
  st->PE = 4.0;  // left by the last solution
  st->TOT[1] = 1.0e-7;
  st->TOT[2] = 0.5 * 1.0e-4 + 0.5 * 1.0e-12;  // a 1:1 mixture of pe 4 and pe 12
  SET(*st);
  EXPECT_DOUBLE_EQ(st->PE, -std::log10(0.5e-4 + 0.5e-12));
  EXPECT_NEAR(st->PE, 4.30103, 1e-5);
}

}  // namespace
