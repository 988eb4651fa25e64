// INOUT: unknown numbering, species in use and the fixed matrix entries.
#include <initializer_list>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "data/ROUTINES.h"

#include <gtest/gtest.h>

namespace {

// A species above 30 with the given master species as its components.
void species(State& st, int I, std::initializer_list<int> masters) {
  st.NCOMP[I] = static_cast<I2>(masters.size());
  int J = 0;
  for (int K : masters) {
    ++J;
    st.LSP(I, J) = static_cast<I2>(K);
    st.CSP(I, J) = 1.0f;
  }
}

TEST(INOUT, OneElementWithoutPh) {
  auto st = std::make_unique<State>();
  st->TOT[6] = 1.0e-3;
  INOUT(*st);
  EXPECT_EQ(st->KEL2, 1);
  EXPECT_EQ(st->IEQ[6], 1);
  EXPECT_EQ(st->IEL[1], 6);
  EXPECT_EQ(st->NEMAX, 6);
  EXPECT_EQ(st->IN[1] + st->IN[2] + st->IN[3], 3);
}

TEST(INOUT, NemaxIsAtLeastFour) {
  auto st = std::make_unique<State>();
  INOUT(*st);  // pure water, pH fixed
  EXPECT_EQ(st->KEL2, 0);
  EXPECT_EQ(st->NEMAX, 4);
}

TEST(INOUT, NumberingPhPeThenElements) {
  auto st = std::make_unique<State>();
  st->IEQ[1] = 1;
  st->IEQ[2] = 1;
  st->TOT[9] = 2.0e-3;
  st->TOT[5] = 1.0e-3;
  st->TOT[7] = 0.0;   // zero: not an unknown
  st->TOT[8] = -1.0;  // negative: not an unknown
  INOUT(*st);
  const int want_ieq[] = {0, 1, 2, 0, 0, 3, 0, 0, 0, 4};
  for (int K = 1; K <= 9; ++K) EXPECT_EQ(st->IEQ[K], want_ieq[K]) << K;
  EXPECT_EQ(st->IEL[1], 1);
  EXPECT_EQ(st->IEL[2], 2);
  EXPECT_EQ(st->IEL[3], 5);
  EXPECT_EQ(st->IEL[4], 9);
  EXPECT_EQ(st->KEL2, 4);
  EXPECT_EQ(st->NEMAX, 9);
  EXPECT_EQ(st->IN[7], 0);
  EXPECT_EQ(st->IN[8], 0);
  EXPECT_EQ(st->IN[9], 1);
}

TEST(INOUT, SpeciesTakePartOnlyWithAllTheirMasters) {
  auto st = std::make_unique<State>();
  st->TOT[4] = 1.0e-3;
  species(*st, 31, {3, 1});      // OH-: water and H+ only, always in
  species(*st, 32, {4, 3, 1});   // of element 4
  species(*st, 33, {4, 5});      // element 5 has no total
  species(*st, 34, {2, 1});      // electron and H+
  // 35 has no reaction: never in
  INOUT(*st);
  EXPECT_EQ(st->IN[31], 1);
  EXPECT_EQ(st->IN[32], 1);
  EXPECT_EQ(st->IN[33], 0);
  EXPECT_EQ(st->IN[34], 1);
  EXPECT_EQ(st->IN[35], 0);
  EXPECT_EQ(st->NSPEC, 34);
}

// Mended fault: with no species above 30 in use NSPEC still covers the
// master species in use, and never keeps the value of an earlier
// calculation.
TEST(INOUT, NspecCoversTheMastersAndIsSetAfresh) {
  auto st = std::make_unique<State>();
  st->TOT[12] = 1.0e-3;
  species(*st, 200, {12});
  INOUT(*st);
  EXPECT_EQ(st->NSPEC, 200);
  st->TOT[12] = 0.0;
  st->TOT[6] = 1.0e-3;  // nothing above 30 is made of element 6 alone
  INOUT(*st);
  EXPECT_EQ(st->IN[200], 0);
  EXPECT_EQ(st->NSPEC, 6);
  st->TOT[6] = 0.0;
  INOUT(*st);
  EXPECT_EQ(st->NSPEC, 4);  // at least NEMAX: loops reach H+, e- and water
}

TEST(INOUT, MatrixIsClearedAndMineralsFilled) {
  auto st = std::make_unique<State>();
  st->AR(17, 44) = 5.0;  // left from an earlier calculation
  st->TOT[4] = 1.0e-3;
  st->TOT[6] = 1.0e-3;
  st->NPHS = 2;
  // Mineral 1: 1 of element 4, -2 of H+, 1 of the electron; THOR 3.
  st->NELMN[1] = 3;
  st->LELMN(1, 1) = 4; st->CELMN(1, 1) = 1.0f;
  st->LELMN(1, 2) = 1; st->CELMN(1, 2) = -2.0f;
  st->LELMN(1, 3) = 2; st->CELMN(1, 3) = 1.0f;
  st->THMN[1] = 3.0f;
  // Mineral 2: 1 of element 4, 1 of element 6; THOR 0.
  st->NELMN[2] = 2;
  st->LELMN(2, 1) = 4; st->CELMN(2, 1) = 1.0f;
  st->LELMN(2, 2) = 6; st->CELMN(2, 2) = 1.0f;
  INOUT(*st);
  EXPECT_EQ(st->AR(17, 44), 0.0);
  EXPECT_EQ(st->AR(4, 31), -1.0);
  EXPECT_EQ(st->AR(31, 4), 1.0);
  EXPECT_EQ(st->AR(31, 1), -2.0);
  EXPECT_EQ(st->AR(31, 2), 1.0);
  EXPECT_EQ(st->AR(1, 31), 0.0);   // overwritten: minerals carry no charge
  EXPECT_EQ(st->AR(2, 31), -3.0);  // minus the THOR
  EXPECT_EQ(st->AR(4, 32), -1.0);
  EXPECT_EQ(st->AR(6, 32), -1.0);
  EXPECT_EQ(st->AR(32, 6), 1.0);
  EXPECT_EQ(st->AR(1, 32), 0.0);
  EXPECT_EQ(st->AR(2, 32), 0.0);
}

struct RxnCase {
  const char* what;
  std::vector<std::tuple<int, float, float>> comps;  // LRXN, RCOEF, RVAL
  std::vector<std::pair<int, double>> col31;          // rows of column 31 that are not 0
};

// Phase-boundary step: column 31 is the reaction.  Components 0 (charge)
// and above 30 (redox only) have no row of their own: the charge enters the
// charge row, the redox component only the THOR row.
TEST(INOUT, PhaseBoundaryColumnIsTheReaction) {
  const RxnCase cases[] = {
      {"elements 4 and 6", {{4, 1.0f, 2.0f}, {6, 2.0f, -1.0f}}, {{4, -1.0}, {6, -2.0}}},
      {"charge and redox", {{4, 1.0f, 0.0f}, {0, -1.0f, 0.0f}, {40, 0.5f, 4.0f}},
       {{1, 1.0}, {2, -2.0}, {4, -1.0}}},
      {"later charge replaces", {{0, -1.0f, 0.0f}, {0, 2.0f, 0.0f}}, {{1, -2.0}}},
      {"H+ and water rows", {{1, 2.0f, 0.0f}, {3, 1.0f, 0.0f}}, {{1, -2.0}, {3, -1.0}}},
      {"redox above 50", {{75, 1.0f, -2.0f}}, {{2, 2.0}}},
  };
  for (const RxnCase& c : cases) {
    auto st = std::make_unique<State>();
    st->IOPT[3] = 6;
    st->TOT[4] = 1.0e-3;
    st->TOT[6] = 1.0e-3;
    st->NPHS = 1;
    st->NELMN[1] = 1;
    st->LELMN(1, 1) = 4;
    st->CELMN(1, 1) = 1.0f;
    st->THMN[1] = 7.0f;
    st->NRXN = static_cast<I2>(c.comps.size());
    int I = 0;
    for (auto [L, C, V] : c.comps) {
      ++I;
      st->LRXN[I] = static_cast<I2>(L);
      st->RCOEF[I] = C;
      st->RVAL[I] = V;
    }
    INOUT(*st);
    for (int R = 1; R <= kMAXEQ; ++R) {
      double want = 0.0;
      for (auto [row, v] : c.col31)
        if (row == R) want = v;
      EXPECT_EQ(st->AR(R, 31), want) << c.what << " row " << R;
    }
    EXPECT_EQ(st->AR(31, 4), 1.0) << c.what;  // row 31 keeps mineral 1
  }
}

}  // namespace
