// COMB: the solution store, the clearing of the matrix rows and the LOOK
// MIN charge check.
#include "common/CAPTURE.h"
#include "data/ROUTINES.h"
#include "format/format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

using gelvarn::StopRun;

namespace {

TEST(COMB, KeepsTheFinalSolutionInTheSlotOfOption7) {
  auto st = std::make_unique<State>();
  // Multiples of one half are exact in binary, so the stored copies can be compared for equality.
  for (int K = 1; K <= 31; ++K) st->TOT[K] = K * 0.5;
  st->TC = 35.0f;
  // One third is not exact, so the rounding to single precision in SAVTH shows.
  st->THORT = 1.0 / 3.0;
  st->ELECTT = 2.5e-6;
  // These settings of slot 2, and the 9.0 in slot 1, are filled in beforehand so that an unwanted
  // overwrite would be seen.
  st->IUNITS[2] = 2;
  st->DENS[2] = 1.1f;
  st->IALKS[2] = 6;
  st->SAVTOT(1, 4) = 9.0;
  st->IOPT[7] = 2;
  COMB(*st, 1);
  for (int K = 1; K <= 30; ++K) EXPECT_EQ(st->SAVTOT(2, K), K * 0.5) << K;
  EXPECT_EQ(st->SOLTC[2], 35.0f);
  EXPECT_EQ(st->SAVTH[2], static_cast<R4>(1.0 / 3.0));  // held in single precision
  EXPECT_EQ(st->SAVELT[2], 2.5e-6);
  EXPECT_EQ(st->SLOTOK[2], 1);
  // The slot's units, density, alkalinity element and the other slot stay.
  EXPECT_EQ(st->IUNITS[2], 2);
  EXPECT_EQ(st->DENS[2], 1.1f);
  EXPECT_EQ(st->IALKS[2], 6);
  EXPECT_EQ(st->SAVTOT(1, 4), 9.0);
  EXPECT_EQ(st->SLOTOK[1], 0);
}

TEST(COMB, Option7ZeroKeepsNothing) {
  auto st = std::make_unique<State>();
  st->TOT[4] = 1.0;
  COMB(*st, 1);
  EXPECT_EQ(st->SAVTOT(1, 4), 0.0);
  EXPECT_EQ(st->SAVTOT(2, 4), 0.0);
  EXPECT_EQ(st->SLOTOK[1] + st->SLOTOK[2], 0);
}

TEST(COMB, Option7AboveTheTwoSlotsEndsTheRun) {
  auto st = std::make_unique<State>();
  // The slot number is used as an index of the store, and 3 lies past the two slots.
  st->IOPT[7] = 3;
  try {
    COMB(*st, 1);
    // ADD_FAILURE records the failure without throwing, so a COMB that returns is reported here
    // and cannot be mistaken for a stop.
    ADD_FAILURE() << "COMB(1) returned";
  } catch (const StopRun& s) {
    EXPECT_EQ(s.status, 1);
  }
}

// Rows cleared by COMB(2): NEMAX = 6, masters 4 and 6 unknowns.
struct Clear {
  const char* what;
  I2 neut, iter, ieq1;
  // Element 0 is unused, so that the index is the row number.
  bool rows[7];  // rows 1..6 cleared
};
// Masters 4 and 6 are unknowns in each case, so rows 4 and 6 are cleared, and row 3 with them. Row
// 5 keeps its values after the first iteration. In the last case the pH is no unknown, yet NEUT 4
// still needs row 1, which holds the charge balance.
const Clear kClear[] = {
    {"first iteration: every row", 0, 1, 0, {false, true, true, true, true, true, true}},
    {"later: unknowns and row 3", 0, 2, 0, {false, false, false, true, true, false, true}},
    {"pH unknown: row 1 too", 1, 2, 1, {false, true, false, true, true, false, true}},
    {"neutral element: row 1 too", 4, 7, 0, {false, true, false, true, true, false, true}},
};

TEST(COMB, ClearsTheRowsOfTheUnknownsAndTheAlkalinityRow) {
  for (const Clear& c : kClear) {
    auto st = std::make_unique<State>();
    st->NEMAX = 6;
    st->NEUT = c.neut;
    st->ITER = c.iter;
    st->IEQ[1] = c.ieq1;
    st->IEQ[4] = 2;
    st->IEQ[6] = 3;
    // Ones everywhere let a cleared cell read 0.0 and an untouched one 1.0, also outside the block
    // of NEMAX rows and columns.
    for (int I = 1; I <= 50; ++I)
      for (int J = 1; J <= 50; ++J) st->AR(I, J) = 1.0;
    COMB(*st, 2);
    for (int I = 1; I <= 6; ++I)
      for (int J = 1; J <= 6; ++J)
        EXPECT_EQ(st->AR(I, J), c.rows[I] ? 0.0 : 1.0) << c.what << " row " << I;
    // Columns beyond NEMAX and the phase rows are not touched.
    for (int I = 1; I <= 6; ++I) EXPECT_EQ(st->AR(I, 7), 1.0) << c.what;
    // Row 31 is the first phase row.
    EXPECT_EQ(st->AR(31, 4), 1.0) << c.what;
    EXPECT_EQ(st->AR(7, 1), 1.0) << c.what;
    // Flags on return: water never an unknown, pH only when it was one.
    EXPECT_EQ(st->IEQ[3], 0) << c.what;
    EXPECT_EQ(st->IEQ[1], c.ieq1) << c.what;
    EXPECT_EQ(st->IEQ[4], 2) << c.what;
  }
}

TEST(COMB, LookMinReactionsThatDoNotBalanceInChargeAreWarnedAbout) {
  auto st = std::make_unique<State>();
  st->Z[4] = 2.0f;   // CA+2
  st->Z[6] = -2.0f;  // CO3-2
  st->Z[1] = 1.0f;
  struct Entry {
    const char* name;
    R4 c1, c2, c3;  // coefficients of CA+2, CO3-2, H+
  };
  // CA+2 and CO3-2 cancel as 2 - 2, so in the first three entries the coefficient of H+ is itself
  // the charge left over. WORSE has no anion and keeps 2.
  const Entry kEntries[] = {
      {"CALCITE", 1.0f, 1.0f, 0.0f},      // balances
      {"ODD", 1.0f, 1.0f, 2.0e-6f},       // 2.0e-6: passes silently
      {"BAD", 1.0f, 1.0f, 1.0e-5f},       // 1.0e-5: a warning
      {"WORSE", 1.0f, 0.0f, 0.0f},        // charge 2
  };
  st->NLOOK = 4;
  for (int I = 1; I <= 4; ++I) {
    const Entry& e = kEntries[I - 1];
    // The name field is padded with blanks and has no terminating zero, so only the letters are
    // copied over the blanks; the padding appears in the expected warnings.
    st->NAMLK[I].fill(' ');
    std::memcpy(st->NAMLK[I].data(), e.name, std::strlen(e.name));
    // All three species are listed even when a coefficient is 0, which adds nothing to the charge.
    st->NSPLK[I] = 3;
    st->LSPLK(I, 1) = 4;
    st->CSPLK(I, 1) = e.c1;
    st->LSPLK(I, 2) = 6;
    st->CSPLK(I, 2) = e.c2;
    st->LSPLK(I, 3) = 1;
    st->CSPLK(I, 3) = e.c3;
  }
  Capture cap(*st);
  COMB(*st, 3);
  // The whole report is compared, which also proves that entries 1 and 2 print nothing and that a
  // warning does not end the loop.
  EXPECT_EQ(cap.report(),
            "\n ***** WARNING:  LOOK MINERAL NUMBER   3  BAD      REACTION DOES NOT CHARGE\n"
            "                 BALANCE!\n"
            "\n ***** WARNING:  LOOK MINERAL NUMBER   4  WORSE    REACTION DOES NOT CHARGE\n"
            "                 BALANCE!\n");
}

TEST(COMB, OtherSelectorsDoNothing) {
  auto st = std::make_unique<State>();
  // The state is set so that a wrong branch would show: selector 1 would store the 1.0 in slot 1,
  // and selector 2 would clear row 3.
  st->IOPT[7] = 1;
  st->TOT[4] = 1.0;
  st->NEMAX = 4;
  st->AR(3, 3) = 1.0;
  for (I2 N : {0, 4, -1}) COMB(*st, N);
  EXPECT_EQ(st->SAVTOT(1, 4), 0.0);
  EXPECT_EQ(st->AR(3, 3), 1.0);
}

}  // namespace
