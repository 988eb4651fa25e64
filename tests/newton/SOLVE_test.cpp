// SOLVE: the reduced Newton system of the current unknowns, with the rows
// of the neutrality and alkalinity elements replaced.
#include "common/CAPTURE.h"
#include "data/ROUTINES.h"
#include "format/format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// The unknown masters in increasing number, then NPHS phases.
std::unique_ptr<State> problem(std::initializer_list<int> masters, int nphs) {
  auto st = std::make_unique<State>();
  st->MAXEL = kMAXEL;
  int N = 0;
  for (int K : masters) {
    st->IEQ[K] = static_cast<I2>(++N);
    st->IEL[N] = static_cast<I2>(K);
    if (K >= 4) st->NEMAX = static_cast<I2>(K);
  }
  if (st->NEMAX < 4) st->NEMAX = 4;
  st->KEL2 = static_cast<I2>(N);
  st->NPHS = static_cast<I2>(nphs);
  st->NUNK = static_cast<I2>(N + nphs);
  st->NUNK1 = static_cast<I2>(st->NUNK + 1);
  // A full, diagonally dominant equation set with distinct entries.
  for (int I = 1; I <= kMAXEQ; ++I) {
    st->Y[I] = 0.01 * I - 0.2;
    for (int J = 1; J <= kMAXEQ; ++J) st->AR(I, J) = I == J ? 10.0 + I : std::sin(I * 7.0 + J);
  }
  st->ELECT = 0.03;
  return st;
}

// Solves the system the unknowns should see: rows and columns named by the
// full numbering, in ordinal order (partial pivoting, plain).
std::vector<R8> reference(const std::vector<std::vector<R8>>& rows) {
  std::vector<std::vector<R8>> a = rows;
  const std::size_t n = a.size();
  for (std::size_t k = 0; k < n; ++k) {
    std::size_t p = k;
    for (std::size_t i = k + 1; i < n; ++i)
      if (std::fabs(a[i][k]) > std::fabs(a[p][k])) p = i;
    std::swap(a[k], a[p]);
    for (std::size_t i = k + 1; i < n; ++i) {
      const R8 f = a[i][k] / a[k][k];
      for (std::size_t j = k; j <= n; ++j) a[i][j] -= f * a[k][j];
    }
  }
  std::vector<R8> x(n);
  for (std::size_t i = n; i-- > 0;) {
    R8 s = a[i][n];
    for (std::size_t j = i + 1; j < n; ++j) s -= a[i][j] * x[j];
    x[i] = s / a[i][i];
  }
  return x;
}

// The expected system from a copy of the state: equation J of the full
// numbering for every unknown, columns of the unknowns, phases after.
std::vector<std::vector<R8>> expected(const State& st, std::initializer_list<int> eqs,
                                      std::initializer_list<int> vars) {
  std::vector<std::vector<R8>> rows;
  for (int J : eqs) {
    std::vector<R8> r;
    for (int I : vars) r.push_back(st.AR(J, I));
    r.push_back(st.Y[J]);
    rows.push_back(r);
  }
  return rows;
}

void expect_solution(const State& st, const std::vector<R8>& x, const char* what) {
  for (std::size_t K = 0; K < x.size(); ++K)
    EXPECT_NEAR(st.DELTA[K + 1], x[K], 1e-12 * (1.0 + std::fabs(x[K]))) << what << " " << K + 1;
}

// Each test solves one Newton system against the reference solution: they share problem() and
// expect_solution() and differ in the unknowns.
TEST(SOLVE, MassBalancesOfThreeElements) {
  auto st = problem({4, 6, 9}, 0);
  const auto x = reference(expected(*st, {4, 6, 9}, {4, 6, 9}));
  SOLVE(*st);
  expect_solution(*st, x, "three elements");
}

TEST(SOLVE, PhCarriesTheChargeBalance) {
  auto st = problem({1, 4, 5}, 0);
  st->NEUT = 1;
  const auto x = reference(expected(*st, {1, 4, 5}, {1, 4, 5}));
  SOLVE(*st);
  expect_solution(*st, x, "neutrality by pH");
}

TEST(SOLVE, NeutralElementTakesTheChargeRowWithTargetZero) {
  auto st = problem({4, 5, 6}, 0);
  st->NEUT = 6;
  const R8 computed = st->AR(6, 6);
  auto rows = expected(*st, {4, 5, 1}, {4, 5, 6});
  rows[2].back() = -st->ELECT;
  const auto x = reference(rows);
  SOLVE(*st);
  EXPECT_EQ(st->TOT[6], computed);
  EXPECT_EQ(st->Y[6], -0.03);
  for (int J : {4, 5, 6}) EXPECT_EQ(st->AR(6, J), st->AR(1, J)) << J;
  expect_solution(*st, x, "neutrality by element 6");
}

TEST(SOLVE, AlkalinityElementTakesTheAlkalinityRow) {
  auto st = problem({1, 4, 5, 6}, 0);
  st->NEUT = 1;
  st->IALK = 6;
  const R8 computed = st->AR(6, 6);
  const auto x = reference(expected(*st, {1, 4, 5, 3}, {1, 4, 5, 6}));
  SOLVE(*st);
  EXPECT_EQ(st->TOT[6], computed);
  EXPECT_EQ(st->Y[6], st->Y[3]);
  for (int J = 1; J <= st->NEMAX; ++J) EXPECT_EQ(st->AR(6, J), st->AR(3, J)) << J;
  expect_solution(*st, x, "alkalinity by element 6");
}

TEST(SOLVE, StepWithPhPeFourElementsAndTwoPhases) {
  auto st = problem({1, 2, 4, 5, 7, 8}, 2);
  st->NEUT = 1;
  ASSERT_EQ(st->NUNK, 8);
  const auto x = reference(expected(*st, {1, 2, 4, 5, 7, 8, 31, 32}, {1, 2, 4, 5, 7, 8, 31, 32}));
  SOLVE(*st);
  expect_solution(*st, x, "two phases");
}

TEST(SOLVE, NoUnknownsNoSystem) {
  auto st = problem({}, 0);
  st->DELTA[1] = 4.0;
  SOLVE(*st);
  EXPECT_EQ(st->DELTA[1], 4.0);
}

TEST(SOLVE, ANonFiniteEntryEndsTheRunBeforeTheElimination) {
  auto st = problem({4, 5}, 0);
  st->ENAME[5] = Name{'N', 'A', ' ', ' ', ' ', ' ', ' ', ' '};
  st->ENAME[4] = Name{'C', 'A', ' ', ' ', ' ', ' ', ' ', ' '};
  st->ITER = 9;
  st->AR(5, 4) = std::nan("");
  Capture cap(*st);
  const int status = cap.stops([&] { SOLVE(*st); });
  const std::string console = cap.console();
  EXPECT_EQ(status, 1);
  EXPECT_NE(console.find("NOT A FINITE NUMBER AT ITERATION 9 (EQUATION OF NA, COLUMN OF CA)"),
            std::string::npos)
      << console;
}

}  // namespace
