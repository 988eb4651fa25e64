// RESET: the bounds on the pH and pe corrections, the reduction factor of
// the phase transfers, the clamps of the neutrality and alkalinity masters
// and the update of the unknowns.
#include "data/ROUTINES.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// pH unknown 1, pe unknown 2 when asked, elements 4 and 5 after them.
std::unique_ptr<State> unknowns(bool pe, I2 iter) {
  auto st = std::make_unique<State>();
  st->MAXEL = kMAXEL;
  st->ITER = iter;
  st->NEUT = 1;
  int N = 0;
  st->IEQ[1] = static_cast<I2>(++N);
  st->IEL[N] = 1;
  if (pe) {
    st->IEQ[2] = static_cast<I2>(++N);
    st->IEL[N] = 2;
    st->KPE1 = 2;
  }
  st->KEL1 = static_cast<I2>(N + 1);
  for (int K : {4, 5}) {
    st->IEQ[K] = static_cast<I2>(++N);
    st->IEL[N] = static_cast<I2>(K);
  }
  st->KEL2 = static_cast<I2>(N);
  st->NUNK = st->KEL2;
  st->NEMAX = 5;
  st->LA[1] = -7.0;
  st->PH = 7.0;
  st->TOT[1] = 1.0e-7;
  st->LA[2] = -4.0;
  st->PE = 4.0;
  st->TOT[2] = 1.0e-4;
  st->TOT[4] = 1.0e-3;
  st->TOT[5] = 2.0e-3;
  st->LA[4] = -3.0;
  st->LA[5] = -2.7;
  return st;
}

struct Bound {
  const char* what;
  bool pe;
  I2 iter;
  R8 dph, dpe;      // corrections from the solver
  R8 ph, pe_after;  // pH and pe after the update
};
const Bound kBounds[] = {
    {"iteration 39: -2.0 becomes -0.75", false, 39, -2.0, 0, 7.0 + std::log10(4.0), 4.0},
    {"iteration 40: -2.0 becomes -0.32", false, 40, -2.0, 0, 7.0 - std::log10(0.68), 4.0},
    {"iteration 40: 1.0 becomes 0.33", false, 40, 1.0, 0, 7.0 - std::log10(1.33), 4.0},
    {"exactly -0.75: unchanged", false, 3, -0.75, 0, 7.0 + std::log10(4.0), 4.0},
    {"exactly 1.5: unchanged", false, 3, 1.5, 0, 7.0 - std::log10(2.5), 4.0},
    {"3.0 becomes 1.5", false, 3, 3.0, 0, 7.0 - std::log10(2.5), 4.0},
    {"pH -0.5 and pe 3.0: both halved", true, 3, -0.5, 3.0, 7.0 - std::log10(0.75),
     4.0 - std::log10(2.5)},
    {"pH -1.5 and pe 0.5: both by 0.5", true, 3, -1.5, 0.5, 7.0 - std::log10(0.25),
     4.0 - std::log10(1.25)},
};

TEST(RESET, PhAndPeShareTheStrongerBound) {
  for (const Bound& c : kBounds) {
    auto st = unknowns(c.pe, c.iter);
    st->DELTA[1] = c.dph;
    if (c.pe) st->DELTA[2] = c.dpe;
    RESET(*st);
    EXPECT_NEAR(st->PH, c.ph, 1e-13) << c.what;
    EXPECT_NEAR(-std::log10(st->TOT[1]), c.ph, 1e-13) << c.what;
    EXPECT_NEAR(st->PE, c.pe_after, 1e-13) << c.what;
    EXPECT_NEAR(-std::log10(st->TOT[2]), c.pe_after, 1e-13) << c.what;
  }
}

TEST(RESET, OrdinaryElementCorrectionsAreDiscarded) {
  auto st = unknowns(true, 3);
  st->DELTA[1] = 0.1;
  st->DELTA[2] = 0.2;
  st->DELTA[3] = 0.3;
  st->DELTA[4] = 0.4;
  RESET(*st);
  EXPECT_EQ(st->DELTA[3], 0.0);
  EXPECT_EQ(st->DELTA[4], 0.0);
  EXPECT_EQ(st->LA[4], -3.0);
  EXPECT_EQ(st->LA[5], -2.7);
  EXPECT_EQ(st->DELTA[1], 0.1);
  EXPECT_EQ(st->DELTA[2], 0.2);
}

struct Clamp {
  R8 d, dla;
};
const Clamp kClamps[] = {
    {-1.0, -1.0},                    // becomes -0.9: one tenth of the activity
    {-3.0, -1.0},
    {-0.95, -std::log10(20.0)},      // kept
    {7.0, std::log10(7.6)},          // becomes 6.6
    {6.6, std::log10(7.6)},
    {0.5, std::log10(1.5)},
};

TEST(RESET, NeutralityAndAlkalinityMastersAreClamped) {
  for (const Clamp& c : kClamps) {
    for (int which : {0, 1}) {
      auto st = unknowns(false, 50);
      st->IEQ[1] = 0;  // an initial solution: no pH unknown
      st->NEUT = 0;
      (which == 0 ? st->NEUT : st->IALK) = 4;
      st->DELTA[st->IEQ[4]] = c.d;
      RESET(*st);
      EXPECT_NEAR(st->LA[4], -3.0 + c.dla, 1e-14) << c.d << " " << which;
      EXPECT_EQ(st->DELTA[st->IEQ[4]], c.d) << "not written back";
      EXPECT_EQ(st->LA[5], -2.7);
      // pH is merely refreshed from its log activity.
      EXPECT_DOUBLE_EQ(st->PH, 7.0);
    }
  }
}

// One phase, ordinal 5 after pH, pe and the two elements; one mole of it
// holds 1 mole of element 4 (AR(4,31) = -1) and 2 of element 5.
std::unique_ptr<State> with_phase(R8 transfer) {
  auto st = unknowns(true, 3);
  st->NPHS = 1;
  st->KMN1 = st->KMN2 = 5;
  st->NUNK = 5;
  st->AR(4, 31) = -1.0;
  st->AR(5, 31) = -2.0;
  st->THMN[1] = 4.0f;
  st->RTHOR = 3.0f;
  st->THORT = 0.5;
  st->TOT[31] = 1.0e-4;
  st->DELTA[5] = transfer;
  return st;
}

TEST(RESET, ReductionFactorKeepsATenthOfEveryElement) {
  // -0.002 mol of the phase would take 0.002 of element 4 (total 0.001).
  auto st = with_phase(-0.002);
  RESET(*st);
  const R8 rf = static_cast<R8>(0.9f) * 0.001 / 0.002;  // 0.45 with the 4-byte 0.9
  EXPECT_DOUBLE_EQ(st->DELTA[5], -0.002 * rf);
  EXPECT_DOUBLE_EQ(st->DTOT[3], -0.002 * rf);
  EXPECT_DOUBLE_EQ(st->DTOT[4], -0.004 * rf);
  EXPECT_NEAR(st->TOT[4], 0.001 * (1.0 - static_cast<R8>(0.9f)), 1e-18);
  EXPECT_DOUBLE_EQ(st->TOT[5], 0.002 - 0.004 * rf);
  EXPECT_DOUBLE_EQ(st->TOT[31], 1.0e-4 - 0.002 * rf);
  EXPECT_DOUBLE_EQ(st->THORT, 0.5 + 4.0 * (-0.002 * rf));
}

TEST(RESET, PhaseTransfersWithinTheTotalsAreTakenWhole) {
  auto st = with_phase(0.001);
  RESET(*st);
  EXPECT_EQ(st->DELTA[5], 0.001);
  EXPECT_DOUBLE_EQ(st->TOT[4], 0.002);
  EXPECT_DOUBLE_EQ(st->TOT[5], 0.004);
  EXPECT_DOUBLE_EQ(st->TOT[31], 1.1e-3);
  EXPECT_DOUBLE_EQ(st->THORT, 0.5 + 0.004);
}

TEST(RESET, PhaseBoundaryStepCarriesTheReactionThor) {
  auto st = with_phase(0.001);
  st->IOPT[3] = 6;
  RESET(*st);
  EXPECT_DOUBLE_EQ(st->THORT, 0.5 + 3.0 * 0.001);
}

TEST(RESET, ElementTotalsAreFlooredAt1e30) {
  // The transfer exactly uses up element 4: reduced by 0.9 it leaves 10 per
  // cent; with element 4 at 1e-31 beforehand the floor holds it at 1e-30.
  auto st = with_phase(-1.0e-31);
  st->TOT[4] = 1.0e-31;
  st->TOT[5] = 1.0;
  RESET(*st);
  EXPECT_EQ(st->TOT[4], 1.0e-30);
}

TEST(RESET, SmallPhCorrectionUnderAStrongPeLimit) {
  struct Case {
    R8 dph, want;
  };
  // pe correction 2.0e5: the factor is 1.5 / 2.0e5 = 7.5e-6, pe's scaled
  // correction 1.5; a pH correction still below 1.0e-4 after scaling takes
  // a tenth of that with its own sign.  A zero pH correction stays zero.
  const Case kCases[] = {{5.0, 0.15}, {-5.0, -0.15}, {0.0, 0.0}, {100.0, 100.0 * 7.5e-6}};
  for (const Case& c : kCases) {
    auto st = unknowns(true, 3);
    st->DELTA[1] = c.dph;
    st->DELTA[2] = 2.0e5;
    RESET(*st);
    EXPECT_DOUBLE_EQ(st->DELTA[2], 1.5) << c.dph;
    EXPECT_DOUBLE_EQ(st->DELTA[1], c.want) << c.dph;
    EXPECT_NEAR(st->PH, 7.0 - std::log10(1.0 + c.want), 1e-13) << c.dph;
  }
}

}  // namespace
