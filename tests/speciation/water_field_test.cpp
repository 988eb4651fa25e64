// water_field: every converged state held to the stability field of water,
// by whole runs of small waters on the shipped data file.  A pe above the
// O2 line or below the H2 line at the pH given puts the gas above 1 atm (a
// warning naming the gas and its fugacity, which must be the log IAP/KT of
// the gas in the LOOK MIN list of the same report); far beyond, a species
// above 10 molal refuses the calculation with the rescue's reason.
// At 25 C with the NBS values of the data file, log f(O2) = 4 (pH + pe) -
// 83.09 and log f(H2) = -2 (pH + pe): the O2 line lies at pe 13.77 at pH 7,
// the H2 line at pe -7.
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/KIT.h"
#include "common/RUNDECK.h"
#include "data/STATE.h"

#include <gtest/gtest.h>

namespace {

const std::string kDesc = "----DESCRIPTION OF SOLUTION----";
const std::string kRefused = "THE CALCULATION CONVERGED TO A STATE THAT NO WATER CAN HOLD:";

// One problem: a small calcium sodium chloride water, molal, at 25 C.
std::string water(const std::string& title, const char* ph, const char* pe) {
  char card[96];
  std::snprintf(card, sizeof card, " 3  0 0%10s%10s      25.0       1.0", ph, pe);
  return title + "\n0000000000 0 0\nSOLUTION 1\nA SMALL WATER, MOLAL\n" + card +
         "\n   4  1.000E-03   6  2.000E-03  14  4.000E-03\nEND\n";
}

// The log IAP/KT of gas ("O2(g)", "H2(g)") in the last LOOK MIN list.
double look_min(const std::string& report, const std::string& gas) {
  const std::size_t at = report.rfind("               " + gas + " ");
  if (at == std::string::npos) return -999.0;
  std::istringstream in(report.substr(at + 15 + gas.size()));
  double iap = 0, kt = 0, si = 0;
  in >> iap >> kt >> si;
  return si;
}

std::string fugacity_text(double lf) {
  char b[32];
  std::snprintf(b, sizeof b, "10**%.2f ATM", lf);
  return b;
}

RunResult run(const std::string& deck, bool keep_going = false) {
  auto st = std::make_unique<State>();
  st->io.keep_going = keep_going;
  return run_deck(*st, "", deck);
}

struct Beyond {
  const char* what;
  const char* ph;
  const char* pe;
  const char* gas;   // "O2" or "H2"
  double lo, hi;     // the log fugacity the chemistry gives, within
};

TEST(WaterField, AGasAboveOneAtmosphereIsWarnedWithItsFugacity) {
  const Beyond cases[] = {
      {"pe 0.38 above the O2 line", "7.0", "14.15", "O2", 1.3, 1.7},
      {"pe 0.75 below the H2 line", "7.0", "-7.75", "H2", 1.3, 1.7},
      {"acid water, pe 0.5 above the O2 line", "3.0", "18.27", "O2", 1.8, 2.2},
  };
  for (const Beyond& c : cases) {
    const RunResult r = run(water("BEYOND THE FIELD OF WATER", c.ph, c.pe));
    ASSERT_EQ(r.status, 0) << c.what << "\n" << r.console;
    EXPECT_EQ(r.report.find("ITERATIONS OF THE RESCUE"), std::string::npos) << c.what;
    const std::string gas = c.gas;
    const double lf = look_min(r.report, gas + "(g)");
    EXPECT_GT(lf, c.lo) << c.what;
    EXPECT_LT(lf, c.hi) << c.what;
    // The warning, its fugacity that of the LOOK MIN list, then the
    // description of the solution it belongs to.
    const std::string warning = " ***** WARNING:  SOLUTION 1: DISSOLVED " + gas + " AT A FUGACITY OF " +
                                fugacity_text(lf) + ", ABOVE";
    const std::size_t at = r.report.find(warning);
    ASSERT_NE(at, std::string::npos) << c.what << "\n" << warning << "\n" << r.report;
    EXPECT_LT(at, r.report.find(kDesc)) << c.what;
    EXPECT_NE(r.report.find("\n                 THE 1 ATM OF THE BOUNDARY OF THE STABILITY FIELD OF WATER:\n"
                            "                 THE WATER WOULD GIVE OFF " + gas + " GAS.\n", at),
              std::string::npos) << r.report;
    // Counted in the console summary, which names its line.
    EXPECT_NE(r.console.find("\n 1 WARNING; SEE REPORT LINE "), std::string::npos) << r.console;
    const std::vector<long> lines = named_lines(r.console);
    ASSERT_EQ(lines.size(), 1u) << r.console;
    EXPECT_EQ(line_of(r.report, lines[0]).substr(0, 40), warning.substr(0, 40)) << c.what;
  }
}

TEST(WaterField, JustInsideTheFieldThereIsNoWarning) {
  const Beyond cases[] = {
      {"pe 0.1 below the O2 line", "7.0", "13.67", "O2", -0.6, 0.0},
      {"pe 0.1 above the H2 line", "7.0", "-6.9", "H2", -0.4, 0.0},
  };
  for (const Beyond& c : cases) {
    const RunResult r = run(water("INSIDE THE FIELD OF WATER", c.ph, c.pe));
    ASSERT_EQ(r.status, 0) << c.what << "\n" << r.console;
    const double lf = look_min(r.report, std::string(c.gas) + "(g)");
    EXPECT_GT(lf, c.lo) << c.what;
    EXPECT_LT(lf, c.hi) << c.what;
    EXPECT_EQ(r.report.find("WARNING"), std::string::npos) << c.what << "\n" << r.report;
    EXPECT_EQ(r.console.find("WARNING"), std::string::npos) << c.what << "\n" << r.console;
    EXPECT_NE(r.report.find(kDesc), std::string::npos);
  }
}

// Far beyond: the designed iteration converges to O2 or H2 above 10 molal,
// the state the rescue refuses; it is refused with the rescue's reason.
TEST(WaterField, AStateAboveTenMolalIsRefusedWithTheRescuesReason) {
  struct Far {
    const char* what;
    const char* pe;
    const char* reason;
  };
  const Far cases[] = {
      {"O2", "14.8", "O2 AT 10**1.1 MOLAL: THE PE AND PH GIVEN LIE OUTSIDE THE STABILITY FIELD OF WATER."},
      {"H2", "-9.5", "H2 AT 10**1.9 MOLAL: THE PE AND PH GIVEN LIE OUTSIDE THE STABILITY FIELD OF WATER."},
  };
  for (const Far& c : cases) {
    const RunResult r = run(water("FAR BEYOND THE FIELD OF WATER", "7.0", c.pe));
    EXPECT_EQ(r.status, 1) << c.what;
    const std::string why = " " + kRefused + "\n " + c.reason + "\n CALCULATION TERMINATED!\n";
    EXPECT_NE(r.console.find(why), std::string::npos) << c.what << "\n" << r.console;
    EXPECT_NE(r.report.find(why), std::string::npos) << c.what << "\n" << r.report;
    EXPECT_EQ(r.report.find(kDesc), std::string::npos) << c.what;
    EXPECT_EQ(r.report.find("ITERATIONS OF THE RESCUE"), std::string::npos) << c.what;
  }
}

// A water of the kit that only the rescue converges, with its pH from the
// charge balance, and O2 (or H2) above 1 atm: the same warning.
TEST(WaterField, ARescuedStateIsHeldToTheSameRule) {
  const KitData data = kit_data(slurp(shipped_thm_path()));
  struct Kit {
    unsigned index;
    const char* gas;
  };
  for (const Kit& k : {Kit{2708, "O2"}, Kit{1581, "H2"}}) {
    const RunResult r = run(kit_deck(data, 'b', k.index));
    ASSERT_EQ(r.status, 0) << k.index << "\n" << r.console;
    EXPECT_NE(r.report.find("ITERATIONS OF THE RESCUE"), std::string::npos) << k.index;
    const std::string gas = k.gas;
    const double lf = look_min(r.report, gas + "(g)");
    EXPECT_GT(lf, 0.0) << k.index;
    EXPECT_NE(r.report.find(" ***** WARNING:  SOLUTION 1: DISSOLVED " + gas + " AT A FUGACITY OF " +
                            fugacity_text(lf)),
              std::string::npos)
        << k.index << "\n" << r.report;
    // (The H2 water also holds an ionic strength beyond its activity equations.)
    EXPECT_NE(r.console.find(k.index == 2708 ? " 1 WARNING; SEE REPORT LINE " : " 2 WARNINGS; SEE REPORT LINES "),
              std::string::npos)
        << r.console;
  }
}

// Kept going, a refused water is a failed problem like any other: its
// reason and the failure line in the report, the next water computed,
// the summary counting the failure and the warning, exit status 3.
// Without keep going the run ends at the refusal.
TEST(WaterField, ARefusedWaterFailsItsProblemAndTheRunGoesOnWhenKeptGoing) {
  const std::string deck = water("FIRST, INSIDE", "7.0", "4.0") + water("SECOND, FAR BEYOND", "7.0", "14.8") +
                           water("THIRD, BEYOND", "7.0", "14.15");
  const RunResult k = run(deck, true);
  EXPECT_EQ(k.status, 3) << k.console;
  const std::size_t why = k.report.find(" " + kRefused + "\n");
  const std::size_t failed = k.report.find(" ***** PROBLEM 2 FAILED; THE RUN KEEPS GOING WITH THE NEXT PROBLEM.\n");
  const std::size_t third = k.report.find("THIRD, BEYOND");
  const std::size_t warned = k.report.find(" ***** WARNING:  SOLUTION 1: DISSOLVED O2 AT A FUGACITY OF 10**1.");
  ASSERT_NE(why, std::string::npos) << k.report;
  ASSERT_NE(failed, std::string::npos) << k.report;
  ASSERT_NE(warned, std::string::npos) << k.report;
  EXPECT_LT(why, failed);
  EXPECT_LT(failed, third);
  EXPECT_LT(third, warned);
  EXPECT_EQ(k.report.find(" ***** WARNING:"), warned) << "one warning only";
  EXPECT_NE(k.console.find("\n 1 PROBLEM FAILED AND PASSED OVER, 1 WARNING; SEE REPORT LINES "),
            std::string::npos)
      << k.console;
  const std::vector<long> lines = named_lines(k.console);
  ASSERT_EQ(lines.size(), 2u) << k.console;
  EXPECT_EQ(line_of(k.report, lines[0]),
            " ***** PROBLEM 2 FAILED; THE RUN KEEPS GOING WITH THE NEXT PROBLEM.");
  EXPECT_EQ(line_of(k.report, lines[1]).substr(0, 40),
            std::string(" ***** WARNING:  SOLUTION 1: DISSOLVED O2 AT A FUGACITY OF 10**1.").substr(0, 40));

  const RunResult s = run(deck);
  EXPECT_EQ(s.status, 1);
  EXPECT_NE(s.console.find(kRefused), std::string::npos) << s.console;
  EXPECT_EQ(s.report.find("THIRD, BEYOND"), std::string::npos);
  EXPECT_EQ(s.console.find("DONE!"), std::string::npos);
}

// Each pass of the neutrality option is a calculation of its own: a
// first pass beyond the field is warned as such.
TEST(WaterField, TheFirstPassOfTheNeutralityOptionIsChecked) {
  std::string deck = water("BALANCED ON CHLORIDE, BEYOND", "7.0", "14.15");
  deck.replace(deck.find("0000000000 0 0"), 14, "0200000000 0 0");
  deck.insert(deck.find("END\n"), "NEUTRAL\n   14   14\n");
  const RunResult r = run(deck);
  ASSERT_EQ(r.status, 0) << r.console << r.report;
  EXPECT_NE(r.report.find(" ***** WARNING:  SOLUTION 1 (FIRST PASS, BEFORE THE NEUTRALITY ADJUSTMENT):\n"
                          "                 DISSOLVED O2 AT A FUGACITY OF 10**1."),
            std::string::npos)
      << r.report;
  EXPECT_NE(r.report.find(" ***** WARNING:  SOLUTION 1: DISSOLVED O2 AT A FUGACITY OF 10**1."),
            std::string::npos);
  EXPECT_NE(r.console.find(" 2 WARNINGS; SEE REPORT LINES "), std::string::npos) << r.console;
}

}  // namespace
