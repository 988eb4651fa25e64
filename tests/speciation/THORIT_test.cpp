// THORIT: THOR of a computed solution in single precision, and its
// alkalinity.
#include "data/ROUTINES.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

std::unique_ptr<State> solution() {
  auto st = std::make_unique<State>();
  st->NSPEC = 33;
  for (int I : {1, 2, 3, 4, 31, 32}) st->IN[I] = 1;
  st->M[1] = 1.0e-7;
  st->M[4] = 1.0e-3;
  st->M[31] = 2.0e-4;
  st->M[32] = 1.0 / 3.0;
  st->M[33] = 7.0;  // left by an earlier calculation, not in use
  st->ALKSP[31] = 1.0f;
  st->ALKSP[32] = 2.0f;
  st->ALKSP[33] = 5.0f;
  return st;
}

TEST(THORIT, SolutionWithoutRedoxSpeciesHasNoThor) {
  auto st = solution();
  EXPECT_EQ(THORIT(*st), 0.0f);
  EXPECT_DOUBLE_EQ(st->ALK, 2.0e-4 + 2.0 / 3.0);
}

TEST(THORIT, SumIsRoundedToSinglePrecisionAfterEverySpecies) {
  auto st = solution();
  st->V[4] = 2.0f;
  st->V[32] = 3.0f;
  st->V[33] = 100.0f;  // not in use: adds nothing
  R4 want = 0.0f;
  want = static_cast<R4>(static_cast<R8>(want) + 2.0 * 1.0e-3);
  want = static_cast<R4>(static_cast<R8>(want) + 3.0 * (1.0 / 3.0));
  EXPECT_EQ(THORIT(*st), want);
}

}  // namespace
