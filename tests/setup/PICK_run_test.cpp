// Whole runs of initial solutions through the choices of unknowns: charge
// balance by pH or by an element, alkalinity input, and the refusal of an
// alkalinity with the pH chosen for neutrality by the second pass.
#include <cmath>
#include <memory>
#include <string>

#include "common/EQCHECK.h"
#include "common/RUNDECK.h"
#include "data/ROUTINES.h"
#include "common/DECK.h"

#include <gtest/gtest.h>

namespace {

using namespace deck;

RunResult run(State& st, const std::string& d) { return run_deck(st, small_thm(), d); }

std::string neutral(int neg, int pos) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%5d%5d\n", neg, pos);
  return key("NEUTRAL") + buf;
}

// A sodium chloride solution balanced by pH is neutral water: pH 7 up to
// the difference of the activity coefficients of H+ and OH-.
TEST(PICK_run, SaltBalancedByPh) {
  auto st = std::make_unique<State>();
  const RunResult r = run(*st, line("NACL BY PH") + options("0100000000") +
                                   solution(1, "NACL", 5.0, 4.0, 25.0, {{4, 1.0e-3}, {6, 1.0e-3}}) +
                                   key("END"));
  ASSERT_EQ(r.status, 0) << r.report;
  EXPECT_TRUE(eq_check(*st).empty()) << join(eq_check(*st));
  EXPECT_NEAR(st->PH, 7.0, 0.01);
  EXPECT_EQ(st->IEQ[1], 1);
  EXPECT_NE(r.report.find("ELECTRICAL BALANCE = "), std::string::npos);
}

struct NeutralCase {
  const char* what;
  double na, cl;   // given totals
  double added;    // chloride the second pass adds
};

// The second pass adjusts chloride (NEUTRAL 6 6): the moles added bring it
// to the sodium total; a chloride total of 0 starts at 0.001 and the whole
// final total counts as added.
TEST(PICK_run, SecondPassAdjustsAnElement) {
  const NeutralCase cases[] = {{"half the chloride", 2.0e-3, 1.0e-3, 1.0e-3},
                               {"no chloride", 1.0e-3, 0.0, 1.0e-3}};
  for (const NeutralCase& c : cases) {
    auto st = std::make_unique<State>();
    const RunResult r =
        run(*st, line("CL FOR NEUTRALITY") + options("0200000000") + neutral(6, 6) +
                     solution(1, "NACL", 7.0, 4.0, 25.0, {{4, c.na}, {6, c.cl}}) + key("END"));
    ASSERT_EQ(r.status, 0) << c.what << "\n" << r.report;
    EXPECT_TRUE(eq_check(*st).empty()) << c.what << "\n" << join(eq_check(*st));
    EXPECT_EQ(st->NEUT, 6);
    EXPECT_NEAR(st->TOT[6] - st->TOTNEU, c.added, 1.0e-6) << c.what;
    EXPECT_EQ(st->SAVTOT(1, 6), st->TOT[6]) << c.what;
    EXPECT_NEAR(st->ELECT, 0.0, 1.0e-10) << c.what;
    EXPECT_NE(r.report.find("            MOLES OF Cl       ADDED =   0.1"), std::string::npos)
        << c.what;
  }
}

// Total carbon found from an alkalinity at a given pH: the totals table
// names the alkalinity, the description gives the carbon found.
TEST(PICK_run, CarbonFromAlkalinity) {
  auto st = std::make_unique<State>();
  const RunResult r =
      run(*st, line("ALKALINITY") + options("0000000000") +
                   solution(1, "NA-HCO3", 8.3, 4.0, 25.0, {{4, 2.0e-3}, {7, 2.0e-3}}, 7) +
                   key("END"));
  ASSERT_EQ(r.status, 0) << r.report;
  EXPECT_TRUE(eq_check(*st).empty()) << join(eq_check(*st));
  EXPECT_EQ(st->IALK, 7);
  EXPECT_EQ(st->ALKT, 2.0e-3);
  EXPECT_NEAR(st->ALK, 2.0e-3, 2.0e-10);
  EXPECT_EQ(st->SAVTOT(1, 7), st->TOT[7]);
  // At pH 8.3 nearly all carbon is bicarbonate: the total is close to the
  // alkalinity.
  EXPECT_NEAR(st->TOT[7], 2.0e-3, 4.0e-5);
  EXPECT_NE(r.report.find("                 TOT ALK        2.000000D-03          -2.6990\n"),
            std::string::npos);
  char carbon[64];
  std::snprintf(carbon, sizeof carbon, "TOTAL CARBON = %12.4E", st->TOT[7]);
  std::string want = carbon;
  want[want.size() - 4] = 'D';
  EXPECT_NE(r.report.find("                         " + want + "\n"), std::string::npos) << want;
}

// Alkalinity with the charge balanced by another element in the second pass.
TEST(PICK_run, AlkalinityWithNeutralityBySodium) {
  auto st = std::make_unique<State>();
  const RunResult r =
      run(*st, line("ALKALINITY, NA FOR NEUTRALITY") + options("0200000000") + neutral(4, 4) +
                   solution(1, "NA-HCO3-CL", 8.0, 4.0, 25.0, {{4, 1.0e-3}, {7, 2.0e-3}, {6, 5.0e-4}},
                            7) +
                   key("END"));
  ASSERT_EQ(r.status, 0) << r.report;
  EXPECT_TRUE(eq_check(*st).empty()) << join(eq_check(*st));
  EXPECT_EQ(st->NEUT, 4);
  EXPECT_EQ(st->IALK, 7);
  EXPECT_NEAR(st->TOT[4], 2.5e-3, 5.0e-5);  // sodium balances alkalinity and chloride
}

// Mended fault: the second pass choosing the pH (NEUTRAL 1) with an
// alkalinity given is refused with message D.
TEST(PICK_run, SecondPassByPhWithAlkalinityRefused) {
  auto st = std::make_unique<State>();
  const RunResult r =
      run(*st, line("ALKALINITY, PH FOR NEUTRALITY") + options("0200000000") + neutral(1, 1) +
                   solution(1, "NA-HCO3", 8.3, 4.0, 25.0, {{4, 2.0e-3}, {7, 2.0e-3}}, 7) +
                   key("END"));
  EXPECT_EQ(r.status, 1);
  const std::string star(78, '*');
  EXPECT_NE(r.report.find("\n\n\n\n\n " + star + "\n\n IT IS THEORETICALLY IMPOSSIBLE TO FIX THE "
                          "ALKALINITY AND STILL FIND ELECTRICAL\nNEUTRALITY BY ADJUSTING PH!\n IF "
                          "ALKALINITY IS TO BE INPUT, IOPT(2) CAN NOT BE EQUAL TO 1.\n\n " +
                          star + "\n"),
            std::string::npos)
      << r.report;
  // The first pass is computed, but the description follows only the
  // second pass.
  EXPECT_EQ(r.report.find("DESCRIPTION OF SOLUTION"), std::string::npos);
  EXPECT_NE(r.console.find("Stop - Program terminated."), std::string::npos);
}

}  // namespace
