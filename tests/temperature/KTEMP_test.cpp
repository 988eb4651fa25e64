// KTEMP: water properties, Debye-Hueckel constants and log K at the
// temperature of a calculation.
#include "data/ROUTINES.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

std::unique_ptr<State> at(R4 tc) {
  auto st = std::make_unique<State>();
  st->TC = tc;
  st->TK = static_cast<R4>(tc + 273.16f);
  return st;
}

// Density and dielectric constant of water, recovered from DHA and DHB
// (DHA = 1824600 s / q^3 and DHB = 50.29 s / q, s = sqrt(rho),
// q = sqrt(eps T)).
struct Water {
  R8 rho, eps;
};
Water water(const State& st) {
  const R8 q2 = st.DHB * 1824600.0 / (static_cast<R8>(50.29f) * st.DHA);
  const R8 s = st.DHB * std::sqrt(q2) / static_cast<R8>(50.29f);
  return {s * s, q2 / static_cast<R8>(st.TK)};
}

TEST(KTEMP, ReferenceTableOfTheWaterFormulas) {
  struct Row {
    R4 tc;
    R8 rho, eps, dha, dhb, f;
  };
  const Row kRows[] = {
      {0.0f, 1.0, 87.7, 0.49, 0.32, 0.07},
      {25.0f, 1.0, 78.3, 0.51, 0.33, 0.0},
      {100.0f, 0.96, 55.3, 0.60, 0.34, -0.15},
  };
  for (const Row& r : kRows) {
    auto st = at(r.tc);
    KTEMP(*st, 1);
    const Water w = water(*st);
    EXPECT_NEAR(w.rho, r.rho, 0.005) << r.tc;
    EXPECT_NEAR(w.eps, r.eps, 0.05) << r.tc;
    EXPECT_NEAR(st->DHA, r.dha, 0.005) << r.tc;
    EXPECT_NEAR(st->DHB, r.dhb, 0.005) << r.tc;
    EXPECT_NEAR(st->FVH, r.f, 0.005) << r.tc;
  }
}

TEST(KTEMP, PublishedPropertiesOfWaterAt25C) {
  auto st = at(25.0f);
  KTEMP(*st, 1);
  const Water w = water(*st);
  // Density 0.99705 g/cm3 (Kell 1975, J. Chem. Eng. Data 20, 97, table of
  // densities at 1 atm); dielectric constant 78.30 (Malmberg and Maryott
  // 1956, J. Res. NBS 56, 1, table of smoothed values).
  EXPECT_NEAR(w.rho, 0.99705, 0.0005);
  EXPECT_NEAR(w.eps, 78.30, 0.05);
  // Debye-Hueckel A = 0.5115 and B = 0.3291 on the molar scale (Robinson
  // and Stokes 1959, Electrolyte Solutions, Appendix 7.1), times sqrt(rho)
  // for the molal scale.
  EXPECT_NEAR(st->DHA, 0.5115 * std::sqrt(0.99705), 0.0005);
  EXPECT_NEAR(st->DHB, 0.3291 * std::sqrt(0.99705), 0.0005);
}

TEST(KTEMP, TheSecondDielectricFormulaStartsAtExactly100C) {
  auto below = at(99.9f);
  auto at100 = at(100.0f);
  KTEMP(*below, 1);
  KTEMP(*at100, 1);
  EXPECT_NEAR(water(*below).eps, 55.7, 0.05);
  EXPECT_NEAR(water(*at100).eps, 55.3, 0.05);
  // The cubic in degrees C would give 55.75 at 100 C: the step is the switch.
  EXPECT_GT(water(*below).eps - water(*at100).eps, 0.3);
}

TEST(KTEMP, LogKOfTheSpeciesInUse) {
  auto st = at(0.0f);
  st->NSPEC = 34;
  for (int I : {1, 31, 32, 33}) st->IN[I] = 1;
  st->LKSP[31] = -10.0f;  // van 't Hoff
  st->DHSP[31] = 4.0f;
  st->IANSP[32] = 1;      // analytical, constant
  st->ANSP(32, 1) = 1.0f;
  st->IANSP[33] = 2;      // no rule: unchanged
  st->LKT[33] = 5.5;
  st->LKSP[34] = 3.0f;    // not in use: unchanged
  st->LKT[34] = -1.0;
  KTEMP(*st, 1);
  EXPECT_NEAR(st->LKT[31], -10.0 - 4.0 * st->FVH, 1e-12);
  EXPECT_NEAR(st->LKT[31], -10.27, 0.005);
  EXPECT_EQ(st->LKT[32], 1.0);
  EXPECT_EQ(st->LKT[33], 5.5);
  EXPECT_EQ(st->LKT[34], -1.0);
  EXPECT_EQ(st->LKT[1], 0.0);
}

TEST(KTEMP, At25CEveryVanTHoffConstantIsItsTabulatedValue) {
  auto st = at(25.0f);
  st->NSPEC = 31;
  st->IN[31] = 1;
  st->LKSP[31] = -8.48f;
  st->DHSP[31] = -2.297f;
  KTEMP(*st, 1);
  EXPECT_EQ(st->FVH, 0.0);
  EXPECT_EQ(st->LKT[31], static_cast<R8>(-8.48f));
}

TEST(KTEMP, AnalyticalExpressionInKelvin) {
  // log K = A1 + A2 T + A3 / T + A4 T^2 + A5 / T^2 at T = 323.16 K.
  const R4 A[5] = {-356.3094f, -0.06091964f, 21834.37f, 126.8339f, -1684915.0f};
  auto st = at(50.0f);
  st->NSPEC = 31;
  st->IN[31] = 1;
  st->IANSP[31] = 1;
  for (int k = 0; k < 5; ++k) st->ANSP(31, k + 1) = A[k];
  KTEMP(*st, 1);
  const R8 T = st->TK;
  const R8 want = A[0] + A[1] * T + A[2] / T + A[3] * T * T + A[4] / (T * T);
  EXPECT_NEAR(st->LKT[31], want, 1e-9 * std::fabs(want));
}

TEST(KTEMP, LookMinConstantsAreHeldInSinglePrecision) {
  auto st = at(0.0f);
  st->NLOOK = 2;
  st->LKLK[1] = -8.48f;
  st->DHLK[1] = -2.297;
  st->IANLK[2] = 1;
  st->ANLK(2, 1) = 1.0f;
  st->ANLK(2, 3) = 100.0f;
  KTEMP(*st, 1);
  EXPECT_EQ(st->LKTLK[1], static_cast<R4>(static_cast<R8>(-8.48f) + 2.297 * st->FVH));
  EXPECT_EQ(st->LKTLK[2], static_cast<R4>(1.0 + 100.0 / static_cast<R8>(st->TK)));
}

// Mineral 1 replaced species 31 (coefficient -2 in its reaction, negated
// to 2) and species 32; mineral 2 has none.
std::unique_ptr<State> minerals(R4 tc, bool in_use) {
  auto st = at(tc);
  st->NMIN = 2;
  st->NSPEC = 32;
  st->IN[31] = st->IN[32] = in_use ? 1 : 0;
  st->LKSP[31] = -6.35f;
  st->DHSP[31] = 2.177f;
  st->IANSP[32] = 1;
  st->ANSP(32, 1) = 3.0f;
  st->LKT[31] = st->LKT[32] = 99.0;  // stale values of an earlier calculation
  st->NXMN[1] = 2;
  st->LXMN(1, 1) = 31;
  st->CXMN(1, 1) = 2.0f;
  st->LXMN(1, 2) = 32;
  st->CXMN(1, 2) = -1.0f;
  st->LKMN[1] = -8.48f;
  st->DHMN[1] = -2.297f;
  st->SIMN[1] = 0.25f;
  st->IANMN[2] = 1;
  st->ANMN(2, 1) = -4.0f;
  st->SIMN[2] = 0.5f;
  return st;
}

TEST(KTEMP, MineralConstantsInMasterSpecies) {
  for (bool in_use : {true, false}) {
    auto st = minerals(10.0f, in_use);
    KTEMP(*st, 1);
    // The replaced species have their log K at this temperature, in use or not.
    const R8 lk31 = static_cast<R8>(-6.35f) - static_cast<R8>(2.177f) * st->FVH;
    EXPECT_EQ(st->LKT[31], lk31) << in_use;
    EXPECT_EQ(st->LKT[32], 3.0) << in_use;
    st->NPHS = 2;
    KTEMP(*st, 2);
    const R4 lktmn = static_cast<R4>(static_cast<R8>(-8.48f) + static_cast<R8>(2.297f) * st->FVH);
    EXPECT_EQ(st->LKTMN[1], lktmn) << in_use;
    EXPECT_DOUBLE_EQ(st->LKTPH[1], 0.25 + static_cast<R8>(lktmn) + 2.0 * lk31 - 3.0) << in_use;
    EXPECT_EQ(st->LKTMN[2], -4.0f);
    EXPECT_EQ(st->LKTPH[2], 0.5 - 4.0);  // no replaced species: log K + 0.5
  }
}

TEST(KTEMP, OtherSelectorsChangeNothing) {
  auto st = minerals(10.0f, true);
  st->NPHS = 2;
  st->NLOOK = 1;
  st->LKLK[1] = 2.0f;
  KTEMP(*st, 3);
  KTEMP(*st, 0);
  EXPECT_EQ(st->DHA, 0.0);
  EXPECT_EQ(st->LKT[31], 99.0);
  EXPECT_EQ(st->LKTLK[1], 0.0f);
  EXPECT_EQ(st->LKTPH[1], 0.0);
}

}  // namespace
