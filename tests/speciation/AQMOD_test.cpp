// AQMOD: molalities from the activities, the two rescaling passes of the
// element master species, the balance sums and matrix columns, the phase
// residuals.
#include "common/CAPTURE.h"
#include "common/FIXTURE.h"
#include "data/ROUTINES.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

void species(State& st, int I, R4 z, R8 lkt, std::initializer_list<Comp> comps, R4 v = 0.0f,
             R4 alk = 0.0f) {
  st.IN[I] = 1;
  st.Z[I] = z;
  st.V[I] = v;
  st.ALKSP[I] = alk;
  st.LKT[I] = lkt;
  reaction(st, I, comps);
}

// H+ at pH 7 (the electron and water without reactions), a cation 4 and an
// anion 5, both unknowns at log activity -3; activity coefficients 1.
std::unique_ptr<State> system(R8 tot4, R8 tot5) {
  auto st = std::make_unique<State>();
  st->MAXEL = kMAXEL;
  species(*st, 1, 1.0f, 0.0, {{1, 1.0f}}, 0.0f, -1.0f);
  st->IN[2] = st->IN[3] = 1;
  st->Z[2] = -1.0f;
  species(*st, 4, 1.0f, 0.0, {{4, 1.0f}}, 2.0f);
  species(*st, 5, -1.0f, 0.0, {{5, 1.0f}}, -1.0f);
  st->LA[1] = -7.0;
  st->LA[4] = st->LA[5] = -3.0;
  st->TOT[4] = tot4;
  st->TOT[5] = tot5;
  st->IEQ[4] = 1;
  st->IEQ[5] = 2;
  st->NEMAX = 5;
  st->NSPEC = 5;
  return st;
}

void add(State& st, int I, R4 z, R8 lkt, std::initializer_list<Comp> comps, R4 v = 0.0f,
         R4 alk = 0.0f) {
  species(st, I, z, lkt, comps, v, alk);
  if (I > st.NSPEC) st.NSPEC = static_cast<I2>(I);
}

TEST(AQMOD, SimpleRescalingMeetsTheTotalOfAnElementWithoutPolymers) {
  auto st = system(2.0e-3, 5.0e-4);
  AQMOD(*st, 1);
  EXPECT_DOUBLE_EQ(st->LA[4], std::log10(2.0e-3));
  EXPECT_DOUBLE_EQ(st->LA[5], std::log10(5.0e-4));
  EXPECT_DOUBLE_EQ(st->AR(4, 4), 2.0e-3);
  EXPECT_DOUBLE_EQ(st->AR(5, 5), 5.0e-4);
}

TEST(AQMOD, CationsArePassOneAnionsPassTwoAfterTheMolalitiesAreRecomputed) {
  // A pair 31 of the two at log K 1 holds 1.0e-5 of each at the start.
  auto st = system(2.0e-3, 3.0e-3);
  add(*st, 31, 0.0f, 1.0, {{4, 1.0f}, {5, 1.0f}});
  AQMOD(*st, 1);
  const R8 la4 = -3.0 + (std::log10(2.0e-3) - std::log10(1.0e-3 + 1.0e-5));
  EXPECT_DOUBLE_EQ(st->LA[4], la4);
  // The anion is rescaled from sums formed with the new cation activity.
  const R8 pair = std::pow(10.0, 1.0 + la4 - 3.0);
  EXPECT_NEAR(st->LA[5], -3.0 + (std::log10(3.0e-3) - std::log10(1.0e-3 + pair)), 1e-14);
}

TEST(AQMOD, QuadraticRuleForAnElementWithADimer) {
  // Anion 5 at 1.0e-3 and its dimer 31 (log K 3) at 1.0e-3: computed total
  // 3.0e-3, of which E = 2.0e-3 is in the dimer.  With TOT = 0.012 the
  // factor x solves 2e-3 x^2 + 1e-3 x = 0.012, x = (-1 + sqrt(97)) / 4.
  auto st = system(1.0e-3, 0.012);
  add(*st, 31, -2.0f, 3.0, {{5, 2.0f}});
  AQMOD(*st, 1);
  const R8 x = (-1.0 + std::sqrt(97.0)) / 4.0;
  EXPECT_NEAR(st->LA[5], -3.0 + std::log10(x), 1e-14);
  EXPECT_NEAR(st->AR(5, 5), 0.012, 0.012 * 1e-14);  // the total is met at once
}

TEST(AQMOD, SimpleRuleWhenTheComputedTotalIsOverAThousandTimesTheTotal) {
  auto st = system(1.0e-3, 2.9e-6);  // computed 3.0e-3: ratio 1034
  add(*st, 31, -2.0f, 3.0, {{5, 2.0f}});
  AQMOD(*st, 1);
  EXPECT_DOUBLE_EQ(st->LA[5], -3.0 + (std::log10(2.9e-6) - std::log10(3.0e-3)));
}

TEST(AQMOD, NeutralityAndAlkalinityElementsAreNeverRescaled) {
  for (int which : {0, 1}) {
    auto st = system(2.0e-3, 5.0e-4);
    (which == 0 ? st->NEUT : st->IALK) = 4;
    AQMOD(*st, 1);
    EXPECT_EQ(st->LA[4], -3.0) << which;
    EXPECT_DOUBLE_EQ(st->LA[5], std::log10(5.0e-4)) << which;
    EXPECT_DOUBLE_EQ(st->AR(4, 4), 1.0e-3) << which;  // its computed total
  }
}

TEST(AQMOD, BoundedMolalitiesAndTheCutOffOfRareSpecies) {
  struct Case {
    const char* what;
    R8 lkt;
    std::initializer_list<Comp> comps;
    R8 m;
  };
  // H+ at log activity -7, water at 0, element 4 at -3 (rescaled first to
  // 1.0e-3, which the pass leaves unchanged with TOT(4) = 1.0e-3 + m).
  const Case kCases[] = {
      {"log molality 6 is capped at 1.0e5", 13.0, {{1, 1.0f}, {3, 1.0f}}, 1.0e5},
      {"log molality 1.2", 8.2, {{1, 1.0f}}, std::pow(10.0, 1.2)},
      {"log molality -40 is zero", -33.0, {{1, 1.0f}}, 0.0},
      {"H+ and water at -30 keep 1.0e-30", -23.0, {{3, 1.0f}, {1, 1.0f}}, 1.0e-30},
      {"an element species at -30 is left out", -27.0, {{4, 1.0f}}, 0.0},
      {"an element species at -25 stays", -22.0, {{4, 1.0f}}, 1.0e-25},
  };
  for (const Case& c : kCases) {
    auto st = system(1.0e-3, 5.0e-4);
    add(*st, 31, 0.0f, c.lkt, c.comps, 1.0f);
    AQMOD(*st, 1);
    EXPECT_NEAR(st->M[31], c.m, c.m * 1e-14) << c.what;
    EXPECT_NEAR(st->THOR, 2.0 * st->M[4] - st->M[5] + c.m, 1e-14 * (1.0 + c.m)) << c.what;
  }
}

TEST(AQMOD, BalanceSumsAndMatrixColumns) {
  // A pair 31 = cation + anion + H+ (charge 1, valence 3, alkalinity 2).
  auto st = system(1.0e-3, 1.0e-3);
  add(*st, 31, 1.0f, 10.0, {{4, 1.0f}, {5, 1.0f}, {1, 1.0f}}, 3.0f, 2.0f);
  st->TOT[4] = st->TOT[5] = 1.0e-3 + 1.0e-3;  // totals met at the start
  st->LA[2] = -4.0;
  AQMOD(*st, 1);
  const R8 h = 1.0e-7, a = 1.0e-3, p = 1.0e-3;  // H+, free ions, pair
  ASSERT_NEAR(st->M[31], p, 1e-17);
  // The electron (no reaction: molality 1) carries no charge in the sums.
  EXPECT_EQ(st->Z[2], -1.0f);
  EXPECT_NEAR(st->ELECT, h + a - a + p, 1e-17);
  EXPECT_NEAR(st->THOR, 2.0 * a - a + 3.0 * p, 1e-17);
  EXPECT_NEAR(st->ALK, -h + 2.0 * p, 1e-17);
  EXPECT_NEAR(st->AR(4, 4), a + p, 1e-17);  // computed totals on the diagonal
  EXPECT_NEAR(st->AR(5, 5), a + p, 1e-17);
  EXPECT_NEAR(st->AR(5, 4), p, 1e-17);  // species holding both
  EXPECT_NEAR(st->AR(4, 5), p, 1e-17);
  EXPECT_NEAR(st->AR(4, 1), p, 1e-17);  // the pH column of the element rows
  EXPECT_NEAR(st->AR(1, 4), a + p, 1e-17);  // derivatives of ELECT, THOR, ALK
  EXPECT_NEAR(st->AR(1, 5), -a + p, 1e-17);
  EXPECT_NEAR(st->AR(2, 4), 2.0 * a + 3.0 * p, 1e-17);
  EXPECT_NEAR(st->AR(3, 1), -h + 2.0 * p, 1e-17);
  EXPECT_NEAR(st->AR(1, 1), h + p, 1e-17);
}

TEST(AQMOD, PhaseResidualsAndSelectors) {
  auto st = system(1.0e-3, 1.0e-3);
  st->NPHS = 1;
  st->LKTPH[1] = -5.0;
  st->NELMN[1] = 2;
  st->LELMN(1, 1) = 4;
  st->CELMN(1, 1) = 1.0f;
  st->LELMN(1, 2) = 5;
  st->CELMN(1, 2) = 2.0f;
  // AQMOD(2): the residual alone, from the activities as they are.
  AQMOD(*st, 2);
  EXPECT_DOUBLE_EQ(st->Y[31], std::log(10.0) * (-5.0 + 9.0));
  EXPECT_EQ(st->M[4], 0.0);
  // Other selectors do nothing.
  AQMOD(*st, 3);
  AQMOD(*st, 0);
  EXPECT_EQ(st->M[4], 0.0);
  EXPECT_EQ(st->LA[4], -3.0);
  // AQMOD(1) ends with the residuals of the rescaled activities.
  AQMOD(*st, 1);
  EXPECT_DOUBLE_EQ(st->Y[31], std::log(10.0) * (-5.0 - st->LA[4] - 2.0 * st->LA[5]));
}

TEST(AQMOD, LargeSpeciesAreNamedInEachPassWhenOption8IsSet) {
  // Species 31 at log molality 1.2 and the electron (no reaction, log
  // molality 0) at molality 1: with option 8 above 0, one line per pass.
  for (I2 iopt8 : {0, 1, 2}) {
    auto st = system(1.0e-3, 5.0e-4);
    add(*st, 31, 0.0f, 8.2, {{1, 1.0f}});
    st->LKT[2] = 3.0;  // the electron at 1000 molal is never named
    st->IOPT[8] = iopt8;
    Capture cap(*st);
    AQMOD(*st, 1);
    const std::string report = cap.report();
    const std::string line = "\n SPECIES NUMBER  31 IS LARGE.  LM =   0.1200D+01\n";
    EXPECT_EQ(report, iopt8 > 0 ? line + line : "") << iopt8;
  }
}

}  // namespace
