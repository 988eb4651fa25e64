// SLNQ: Gaussian elimination with partial pivoting, the 1.0e-25 skips, the
// phase-rule stop and the listing on unit 20.
#include "common/CAPTURE.h"
#include "data/ROUTINES.h"
#include "format/format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::vector<R8>>;  // augmented rows, right-hand side last

std::unique_ptr<State> system(const Rows& rows) {
  auto st = std::make_unique<State>();
  st->NUNK = static_cast<I2>(rows.size());
  st->NUNK1 = static_cast<I2>(rows.size() + 1);
  for (std::size_t I = 0; I < rows.size(); ++I)
    for (std::size_t J = 0; J < rows[I].size(); ++J)
      st->SMAT(static_cast<int>(I + 1), static_cast<int>(J + 1)) = rows[I][J];
  return st;
}

// Solves and returns the status of a stop (-1 when SLNQ returned).  The
// listing of unit 20 is captured by the caller (the stop flushes it but
// does not close a stream it does not own).
int solve(State& st) { return Capture::stops([&] { SLNQ(st); }); }

TEST(SLNQ, SolvesSmallSystems) {
  struct Case {
    const char* what;
    Rows rows;
    std::vector<R8> x;
  };
  const Case kCases[] = {
      {"one unknown", {{4.0, 2.0}}, {0.5}},
      {"rows exchanged at the first stage", {{0.0, 1.0, 2.0}, {1.0, 1.0, 3.0}}, {1.0, 2.0}},
      {"a pivot of 1.0e-300 is accepted", {{1.0e-300, 1.0e-300}}, {1.0}},
      {"three unknowns",
       {{2.0, 1.0, -1.0, 8.0}, {-3.0, -1.0, 2.0, -11.0}, {-2.0, 1.0, 2.0, -3.0}},
       {2.0, 3.0, -1.0}},
      {"tie 3 and -3: upper row, no exchange", {{3.0, 1.0, 5.0}, {-3.0, 2.0, 1.0}}, {1.0, 2.0}},
  };
  for (const Case& c : kCases) {
    auto st = system(c.rows);
    st->DELTA[c.x.size() + 1] = 9.0;
    ASSERT_EQ(solve(*st), -1) << c.what;
    for (std::size_t K = 0; K < c.x.size(); ++K)
      EXPECT_NEAR(st->DELTA[K + 1], c.x[K], 1e-14) << c.what << " unknown " << K + 1;
    EXPECT_EQ(st->DELTA[c.x.size() + 1], 9.0) << c.what;  // nothing beyond NUNK
  }
}

TEST(SLNQ, TieKeepsTheUpperRowAsPivot) {
  // Column 1 holds 3 and -3: row 1 stays the pivot and is only normalized;
  // row 2 receives nothing of row 1 but the elimination.
  auto st = system({{3.0, 1.0, 5.0}, {-3.0, 2.0, 1.0}});
  ASSERT_EQ(solve(*st), -1);
  EXPECT_DOUBLE_EQ(st->SMAT(1, 1), 1.0);
  EXPECT_DOUBLE_EQ(st->SMAT(1, 2), 1.0 / 3.0);
  EXPECT_DOUBLE_EQ(st->SMAT(2, 2), 3.0);  // 2 - (1/3)(-3), not normalized
  // With the larger magnitude below, the rows are exchanged: the former
  // row 1 goes down unscaled.
  st = system({{1.0, 1.0, 3.0}, {-2.0, 1.0, 0.0}});
  ASSERT_EQ(solve(*st), -1);
  EXPECT_DOUBLE_EQ(st->SMAT(1, 2), -0.5);
  EXPECT_DOUBLE_EQ(st->DELTA[1], 1.0);
  EXPECT_DOUBLE_EQ(st->DELTA[2], 2.0);
}

TEST(SLNQ, NegligibleMultipliersAndElementsAreSkipped) {
  // A multiplier of 1.0e-26 leaves its row as it was, A(2,1) included.
  auto st = system({{1.0, 1.0, 2.0}, {1.0e-26, 1.0, 5.0}});
  ASSERT_EQ(solve(*st), -1);
  EXPECT_EQ(st->SMAT(2, 1), 1.0e-26);
  EXPECT_EQ(st->SMAT(2, 2), 1.0);
  EXPECT_DOUBLE_EQ(st->DELTA[2], 5.0);
  EXPECT_DOUBLE_EQ(st->DELTA[1], -3.0);
  // An element of the pivot row below 1.0e-25 is not subtracted.
  st = system({{1.0, 1.0e-26, 2.0}, {1.0, 1.0, 5.0}});
  ASSERT_EQ(solve(*st), -1);
  EXPECT_EQ(st->SMAT(2, 2), 1.0);
  EXPECT_DOUBLE_EQ(st->DELTA[2], 3.0);
  // In the back substitution a product with an element below 1.0e-25 is
  // left out: DELTA(1) = 2 exactly, not 2 - 3.0e-26.
  EXPECT_EQ(st->DELTA[1], 2.0);
}

TEST(SLNQ, ZeroPivotViolatesThePhaseRule) {
  const Rows kSingular[] = {
      {{0.0, 1.0}},                                               // one unknown
      {{1.0, 2.0, 1.0}, {2.0, 4.0, 2.0}},                         // last pivot zero
      {{0.0, 1.0, 1.0}, {0.0, 2.0, 1.0}},                         // zero column at stage 1
      {{1.0, 1.0, 1.0, 1.0}, {1.0, 1.0, 2.0, 1.0}, {2.0, 2.0, 1.0, 1.0}},  // stage 2
  };
  for (const Rows& rows : kSingular) {
    auto st = system(rows);
    st->IOPT[9] = 2;
    Capture lst(*st, Capture::kWithListing);
    EXPECT_EQ(solve(*st), 1) << rows.size();
    const std::string text = lst.listing();
    EXPECT_EQ(text, "\n\n\n\n\n THE PHASE RULE HAS BEEN VIOLATED!\n") << rows.size();
  }
}

TEST(SLNQ, ListingOfTheSystemAndOfTheSolution) {
  const std::string system_rows =
      "\n        0.000D+00   1.000D+00   2.000D+00\n"
      "\n        1.000D+00   1.000D+00   3.000D+00\n";
  // The closing " (1X)" is an empty line: a trailing blank is not written
  // (as gfortran writes it).
  const std::string solution = "\n DELTA VALUES\n        1.000D+00   2.000D+00\n\n";
  for (I2 iopt9 : {0, 1, 2, 3}) {
    auto st = system({{0.0, 1.0, 2.0}, {1.0, 1.0, 3.0}});
    st->IOPT[9] = iopt9;
    Capture lst(*st, Capture::kWithListing);
    ASSERT_EQ(solve(*st), -1);
    const std::string want = iopt9 == 0 ? "" : (iopt9 == 1 ? system_rows : "") + solution;
    EXPECT_EQ(lst.listing(), want) << iopt9;
  }
}

TEST(SLNQ, ListingTenValuesToALine) {
  // Twelve unknowns: each row of the system takes two lines, and so does
  // the solution, every line after five blanks.
  Rows rows(12, std::vector<R8>(13, 0.0));
  for (int I = 0; I < 12; ++I) {
    rows[I][I] = 1.0;
    rows[I][12] = I + 1;
  }
  auto st = system(rows);
  st->IOPT[9] = 2;
  Capture lst(*st, Capture::kWithListing);
  ASSERT_EQ(solve(*st), -1);
  EXPECT_EQ(lst.listing(),
            "\n DELTA VALUES\n"
            "        1.000D+00   2.000D+00   3.000D+00   4.000D+00   5.000D+00"
            "   6.000D+00   7.000D+00   8.000D+00   9.000D+00   1.000D+01\n"
            "        1.100D+01   1.200D+01\n\n");
  auto whole = system(rows);
  whole->IOPT[9] = 1;
  Capture all(*whole, Capture::kWithListing);
  ASSERT_EQ(solve(*whole), -1);
  const std::string text = all.listing();
  const std::string first_row =
      "\n        1.000D+00   0.000D+00   0.000D+00   0.000D+00   0.000D+00"
      "   0.000D+00   0.000D+00   0.000D+00   0.000D+00   0.000D+00\n"
      "        0.000D+00   0.000D+00   1.000D+00\n";
  EXPECT_EQ(text.substr(0, first_row.size()), first_row);
}

}  // namespace
