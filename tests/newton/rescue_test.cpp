// The rescue of calculations that the designed iteration does not converge,
// and the reasons it gives when it fails too.  Whole runs on the shipped
// data file; the console gives the two file names and nothing more, as in
// a batch run.
#include <memory>
#include <string>
#include <vector>

#include "common/EQCHECK.h"
#include "common/RUNDECK.h"
#include "data/ROUTINES.h"

#include <gtest/gtest.h>

namespace {

// One water of a problem without steps: its option card, pH, pe and pairs
// of element number and molality.
std::string water(const char* options, const char* ph, const char* pe, const char* pairs) {
  return std::string("RESCUE TEST\n") + options + "\nSOLUTION 1\nTEST WATER, MOLAL\n" +
         (pairs[0] == '\0' ? " 0" : std::to_string((std::string(pairs).size() + 1) / 15).insert(0, 1, ' ')) +
         "  0 0   " + ph + pe + "      25.0       1.0\n" + pairs + "\nEND\n";
}

struct Why {
  const char* what;
  std::string deck;
  std::vector<std::string> lines;  // in the report and on the console, in this order
  bool partial;                    // the partial report of the iteration limit comes first
};

TEST(Rescue, WhenTheRescueFailsTooTheReportAndTheConsoleSayWhy) {
  const Why kCases[] = {
      {"pe and pH outside the stability field of water",
       water("0000000000 0 0", "       7.0", "      25.0", "   4  1.000E-03   6  2.000E-03  14  4.000E-03"),
       {"THE CALCULATION DID NOT CONVERGE IN 200 ITERATIONS, AND THE RESCUE FAILED:",
        "O2 AT 10**41.0 MOLAL: THE PE AND PH GIVEN LIE OUTSIDE THE STABILITY FIELD OF WATER."},
       true},
      {"a charge balance that needs a pH below 0",
       water("0100000000 0 0", "       7.0", "       4.0", "   6  1.000E-03  14  5.000E+04"),
       {"THE CHARGE BALANCE WOULD NEED A PH BELOW 0 (PH -4.54 IN THE CLOSEST STATE FOUND):",
        "THE ANIONS GIVEN FAR EXCEED THE CATIONS."},
       true},
      {"a charge balance that needs a pH above 14",
       water("0100000000 0 0", "       7.0", "       4.0", "   6  5.000E+04  14  1.000E-03"),
       {"THE CHARGE BALANCE WOULD NEED A PH ABOVE 14", "THE CATIONS GIVEN FAR EXCEED THE ANIONS."},
       true},
      {"an element whose balance cannot close",
       water("0000000000 0 0", "       8.3", "       4.0", "   4  2.000E-03   6  1.000E-24  15  2.000E-03"),
       {"THE MASS BALANCE OF Na DOES NOT CLOSE",
        "SPECIES BELOW 10**-25 MOLAL ARE LEFT OUT OF THE SUMS, SO A TOTAL THIS SMALL CANNOT BE MET."},
       true},
  };
  for (const Why& c : kCases) {
    auto st = std::make_unique<State>();
    const RunResult r = run_deck(*st, "", c.deck, "");
    EXPECT_EQ(r.status, 1) << c.what << "\n" << r.report;
    std::size_t at_rep = 0, at_con = 0;
    if (c.partial) {
      at_rep = r.report.find("CALCULATIONS TERMINATED AT 200 ITERATIONS");
      ASSERT_NE(at_rep, std::string::npos) << c.what;
    }
    for (const std::string& line : c.lines) {
      at_rep = r.report.find(" " + line, at_rep);
      at_con = r.console.find(" " + line, at_con);
      EXPECT_NE(at_rep, std::string::npos) << c.what << ": " << line << "\n" << r.report;
      EXPECT_NE(at_con, std::string::npos) << c.what << ": " << line << "\n" << r.console;
    }
    EXPECT_NE(r.console.find(" CALCULATION TERMINATED!\nStop - Program terminated.\n"),
              std::string::npos)
        << c.what << "\n" << r.console;
    EXPECT_EQ(r.report.find("ITERATIONS OF THE RESCUE"), std::string::npos) << c.what;
  }
}

TEST(Rescue, MineralsAgainstThePhaseRuleAreNamedWithTheListingBesideTheReport) {
  // Calcite and aragonite have one reaction: they cannot both be held at
  // equilibrium.  The console gives no name for the solver listing, which
  // goes to the report's name with .lst appended; the message stands on
  // the listing, in the report and on the console.
  const std::string deck = std::string(
      "TWO CARBONATES\n0050000000 0 0\nSOLUTION 1\nHARD WATER, MOLAL\n"
      " 4  0 0          7.5       4.0      25.0       1.0\n"
      "   4  2.000E-03   6  1.000E-03  14  1.000E-03  15  4.000E-03\n"
      "MINERALS\n"
      "Calcite    2          6.0     -8.48       0.0     0                0.0\n"
      "   4        1.0  15        1.0\n"
      "Aragonit   2          6.0     -8.48       0.0     0                0.0\n"
      "   4        1.0  15        1.0\n"
      "           0\nEND\n");
  auto st = std::make_unique<State>();
  const RunResult r = run_deck(*st, "", deck, "");
  EXPECT_EQ(r.status, 1) << r.report;
  const std::string lst = r.dir + "/deck.rep.lst";
  EXPECT_NE(r.console.find(" UNIT 20?\n NO NAME FOR UNIT 20 CAME FROM THE CONSOLE; THE LISTING GOES TO " +
                           lst + "\n"),
            std::string::npos)
      << r.console;
  for (const std::string* out : {&r.report, &r.console}) {
    const std::size_t at = out->find(" THE PHASE RULE HAS BEEN VIOLATED!\n");
    ASSERT_NE(at, std::string::npos) << *out;
    EXPECT_NE(out->find(" THE REACTIONS OF THE MINERALS Calcite, Aragonit ARE NOT INDEPENDENT:\n"
                        " THEY CANNOT ALL BE AT EQUILIBRIUM AT ONCE (PHASE RULE).  REMOVE ONE OF THEM.\n"
                        " CALCULATION TERMINATED!\n",
                        at),
              std::string::npos)
        << *out;
  }
  EXPECT_EQ(r.console.find("BEFORE A FILE NAME FOR UNIT 20"), std::string::npos);
}

}  // namespace
