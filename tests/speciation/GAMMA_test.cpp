// GAMMA: ionic strength, activity of water and activity coefficients, with
// the limits on the molality sum and the ionic strength.
#include "data/ROUTINES.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// One species 4 of charge z and molality m beside H+ at m1.
std::unique_ptr<State> water(I2 iter, R8 m1, R4 z, R8 m, R8 muold, R8 sold) {
  auto st = std::make_unique<State>();
  st->ITER = iter;
  st->NSPEC = 4;
  st->IN[1] = st->IN[2] = st->IN[3] = st->IN[4] = 1;
  st->M[1] = m1;
  st->Z[4] = z;
  st->M[4] = m;
  st->MU = muold;
  st->SOLD = sold;
  st->DHA = 0.5;
  st->DHB = 0.33;
  return st;
}

struct Limit {
  const char* what;
  I2 iter;
  R8 m1;
  R4 z;
  R8 m, muold, sold;
  R8 mu, s;  // ionic strength and molality sum that GAMMA takes
  I2 limited;
};
const Limit kLimits[] = {
    {"pure water", 1, 1.0e-7, 0.0f, 0.0, 3.0, 7.0, 5.0e-8, 1.0e-7, 0},
    {"first iteration: no limit on the sum", 1, 0.0, 0.0f, 50.0, 0.0, 0.0, 0.0, 50.0, 0},
    {"sum grows by 10: by 1 only", 2, 0.0, 0.0f, 20.0, 0.0, 10.0, 0.0, 11.0, 1},
    {"sum grows by exactly 1: held at 1", 2, 0.0, 0.0f, 11.0, 0.0, 10.0, 0.0, 11.0, 1},
    {"sum grows by 0.5", 2, 0.0, 0.0f, 10.5, 0.0, 10.0, 0.0, 10.5, 0},
    {"sum falls by 28: not limited", 2, 0.0, 0.0f, 2.0, 0.0, 30.0, 0.0, 2.0, 0},
    {"ionic strength 1 to 4: 1.5", 2, 0.0, 2.0f, 2.0, 1.0, 2.0, 1.5, 2.0, 1},
    {"ionic strength 1 to 1.7: taken", 2, 0.0, 2.0f, 0.85, 1.0, 0.85, 1.7, 0.85, 0},
    {"ionic strength 3 to 1: 2.5", 2, 0.0, 2.0f, 0.5, 3.0, 0.5, 2.5, 0.5, 1},
    {"ionic strength 12 cut to 10", 1, 0.0, 2.0f, 6.0, 0.0, 0.0, 10.0, 6.0, 0},
    {"12 cut to 10, then a change of 0.5", 2, 0.0, 2.0f, 6.0, 9.5, 6.0, 10.0, 6.0, 0},
};

TEST(GAMMA, LimitsOnTheMolalitySumAndTheIonicStrength) {
  for (const Limit& c : kLimits) {
    auto st = water(c.iter, c.m1, c.z, c.m, c.muold, c.sold);
    GAMMA(*st);
    EXPECT_DOUBLE_EQ(st->MU, c.mu) << c.what;
    EXPECT_DOUBLE_EQ(st->SOLD, c.s) << c.what;
    EXPECT_EQ(st->IGLIM, c.limited) << c.what;
    // Water activity in single precision from the sum taken, floored at 40.
    const R4 aw = c.s > 40.0 ? 0.32f : static_cast<R4>(1.0 - static_cast<R8>(0.017f) * c.s);
    EXPECT_EQ(st->TOT[3], static_cast<R8>(aw)) << c.what;
    EXPECT_EQ(st->LA[3], static_cast<R8>(std::log10(aw))) << c.what;
  }
}

TEST(GAMMA, WaterActivityOfPureWaterAndOfAVeryConcentratedSolution) {
  auto st = water(1, 1.0e-7, 0.0f, 0.0, 0.0, 0.0);
  GAMMA(*st);
  EXPECT_EQ(st->TOT[3], static_cast<R8>(static_cast<R4>(1.0 - 0.017000000923871994 * 1.0e-7)));
  st = water(1, 0.0, 0.0f, 50.0, 0.0, 0.0);
  GAMMA(*st);
  EXPECT_EQ(st->TOT[3], static_cast<R8>(0.32f));
  EXPECT_EQ(st->LA[3], static_cast<R8>(std::log10(0.32f)));
}

// Activity coefficients at an ionic strength of 0.01 (H+ at 0.02 molal, the
// other species at zero molality), DHA = 0.5, DHB = 0.33.
struct Coef {
  const char* what;
  I2 iopt6;
  R4 z, aion, gama, gamb;
  I2 igam;
  R8 lg;
};
const Coef kCoefs[] = {
    {"uncharged: salting-out 0.1 x MU", 0, 0.0f, 4.0f, 0.0f, 0.0f, 0, 0.0010000000149011613},
    {"uncharged under Davies too", 1, 0.0f, 4.0f, 0.0f, 0.0f, 1, 0.0010000000149011613},
    {"two-parameter equation", 0, 2.0f, 4.0f, 5.0f, 0.1f, 1, -0.17067381972758811},
    {"two-parameter equation under Davies", 1, 2.0f, 4.0f, 5.0f, 0.1f, 1, -0.17067381972758811},
    {"extended Debye-Hueckel", 0, -1.0f, 4.0f, 0.0f, 0.0f, 0, -0.044169611307420489},
    {"Davies by option 6", 1, -1.0f, 4.0f, 0.0f, 0.0f, 0, -0.043954545394940814},
    {"Davies for ion size 0", 0, -1.0f, 0.0f, 0.0f, 0.0f, 0, -0.043954545394940814},
    {"Davies for a negative ion size, charge 2", 0, 2.0f, -1.0f, 0.0f, 0.0f, 0, -0.17581818157976326},
};

TEST(GAMMA, ActivityCoefficientRules) {
  for (const Coef& c : kCoefs) {
    auto st = water(1, 0.02, c.z, 0.0, 0.0, 0.0);
    st->IOPT[6] = c.iopt6;
    st->AION[4] = c.aion;
    st->GAMA[4] = c.gama;
    st->GAMB[4] = c.gamb;
    st->IGAM[4] = c.igam;
    GAMMA(*st);
    ASSERT_DOUBLE_EQ(st->MU, 0.01);
    EXPECT_NEAR(st->LG[4], c.lg, 1e-15) << c.what;
  }
}

TEST(GAMMA, HydrogenIonAndTheFixedSpecies) {
  struct H {
    I2 iopt6;
    R4 aion;
    R8 lg;
  };
  const H kH[] = {
      {0, 9.0f, -0.038550501156515031},  // extended Debye-Hueckel
      {0, 0.0f, -0.050000000000000003},  // ion size 0: the limiting law, not Davies
      {0, -2.0f, -0.05 / (1.0 - 2.0 * 0.033)},  // the sign of the ion size is not looked at
      {1, 9.0f, -0.043954545394940814},  // Davies by option 6
  };
  for (const H& h : kH) {
    auto st = water(1, 0.02, 0.0f, 0.0, 0.0, 0.0);
    st->IOPT[6] = h.iopt6;
    st->AION[1] = h.aion;
    st->Z[1] = 5.0f;  // H+ counts with charge 1 whatever Z(1) holds
    st->LG[2] = st->LG[3] = 7.0;
    GAMMA(*st);
    EXPECT_DOUBLE_EQ(st->MU, 0.01);
    EXPECT_NEAR(st->LG[1], h.lg, 1e-15) << h.aion;
    EXPECT_EQ(st->LG[2], 0.0);
    EXPECT_EQ(st->LG[3], 0.0);
  }
}

TEST(GAMMA, SpeciesOutOfTheModelAddNothingAndKeepTheirCoefficient) {
  auto st = water(1, 0.02, 2.0f, 1.0, 0.0, 0.0);
  st->IN[4] = 0;
  st->LG[4] = 9.9;
  st->M[2] = st->M[3] = 100.0;  // the electron and water never enter the sums
  GAMMA(*st);
  EXPECT_DOUBLE_EQ(st->MU, 0.01);
  EXPECT_DOUBLE_EQ(st->SOLD, 0.02);
  EXPECT_EQ(st->LG[4], 9.9);
}

}  // namespace
