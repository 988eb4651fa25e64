// How a run ends, as a user sees it: the exit status, the one-line summary
// on the console before DONE!, the reason of every fatal stop on the
// console, the stop line on a line of its own, and a run that keeps going
// past a failed problem.  Whole runs in the test process on the shipped
// data file.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/RUNDECK.h"
#include "data/ROUTINES.h"
#include "format/format.h"

using gelvarn::Format;
using gelvarn::fatal;
using gelvarn::format;

namespace {

const std::string kStop = "Stop - Program terminated.\n";

// Line n (from 1) of a text, without its line end; "" past its end.
int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

bool ends_with(const std::string& s, const std::string& t) {
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

// Problems on the shipped data file.
const std::string kRiver =
    "MEAN RIVER WATER IN MG/L\n"
    " 9 15 2          7.5      8.45      15.0       1.0\n"
    "   4       15.0   5        4.1   6        6.3   7        2.3  13       13.1\n"
    "  14        7.8  15       58.4  16       11.2  17      0.226\n";
const std::string kGood = "GOOD RIVER WATER\n0000000000 0 0\nSOLUTION 1\n" + kRiver + "END\n";
// Alkalinity given with the pH found from the charge balance: refused
// while the problem is computed.
const std::string kRefused =
    "ALKALINITY WITH PH FROM THE CHARGE BALANCE\n0100000000 0 0\nSOLUTION 1\n" + kRiver + "END\n";
const std::string kSoft =
    "ANOTHER GOOD WATER\n0000000000 0 0\nSOLUTION 2\nSOFT WATER\n"
    " 2  0 0          7.0       4.0      25.0       1.0\n"
    "   6      0.001  14      0.001\n"
    "END\n";
// No SOLUTION cards: the equilibrium with calcite starts from slot 1.
const std::string kCalcite =
    "CALCITE WITH SOLUTION 1 AS THE SLOT HOLDS IT\n0050000000 0 0\nMINERALS\n"
    "Calcite    2          6.0     -8.48    -2.297     1                0.0\n"
    "   4        1.0  15        1.0\n"
    " 7.414267840 -0.01322822 -3777.46391 -2.5225E-05 263298.2963\n"
    "           0\n"
    "END\n";
const std::string kDescription = "----DESCRIPTION OF SOLUTION----";

RunResult run(const std::string& deck, bool keep_going = false) {
  auto st = std::make_unique<State>();
  st->io.keep_going = keep_going;
  return run_deck(*st, "", deck);
}

TEST(RunEnd, KeepGoingPassesOverAFailedProblemAndRefusesItsSlot) {
  const RunResult r = run(kGood + kRefused + kSoft + kCalcite + kGood, true);
  EXPECT_EQ(r.status, 3) << r.console;
  // Problems 1, 3 and 5 are computed; 2 fails in its calculation, 4 needs
  // the solution 2 was to leave in slot 1.
  EXPECT_EQ(count(r.report, kDescription), 3) << r.report;
  const std::size_t why = r.report.find("IT IS THEORETICALLY IMPOSSIBLE TO FIX THE ALKALINITY");
  const std::size_t failed2 = r.report.find(" ***** PROBLEM 2 FAILED; THE RUN KEEPS GOING WITH THE NEXT PROBLEM.\n");
  const std::size_t soft = r.report.find("ANOTHER GOOD WATER");
  const std::size_t refused4 = r.report.find(
      " PROBLEM 4 NEEDS SOLUTION 1, WHICH PROBLEM 2 WAS TO LEAVE, BUT PROBLEM 2 FAILED;\n"
      " THE STEPS OF PROBLEM 4 ARE NOT COMPUTED.\n");
  const std::size_t failed4 = r.report.find(" ***** PROBLEM 4 FAILED; THE RUN KEEPS GOING");
  ASSERT_NE(why, std::string::npos) << r.report;
  ASSERT_NE(failed2, std::string::npos) << r.report;
  ASSERT_NE(refused4, std::string::npos) << r.report;
  ASSERT_NE(failed4, std::string::npos) << r.report;
  EXPECT_LT(why, failed2);
  EXPECT_LT(failed2, soft);
  EXPECT_LT(soft, refused4);
  EXPECT_LT(refused4, failed4);
  EXPECT_LT(failed4, r.report.rfind(kDescription));
  // The console: both reasons, the summary naming the two report lines of
  // the failures, DONE! and one stop line at the end.
  EXPECT_NE(r.console.find("IT IS THEORETICALLY IMPOSSIBLE"), std::string::npos) << r.console;
  EXPECT_NE(r.console.find("PROBLEM 4 NEEDS SOLUTION 1, WHICH PROBLEM 2 WAS TO LEAVE"), std::string::npos);
  EXPECT_NE(r.console.find("\n 2 PROBLEMS FAILED AND PASSED OVER; SEE REPORT LINES "), std::string::npos)
      << r.console;
  const std::vector<long> lines = named_lines(r.console);
  ASSERT_EQ(lines.size(), 2u) << r.console;
  EXPECT_EQ(line_of(r.report, lines[0]), " ***** PROBLEM 2 FAILED; THE RUN KEEPS GOING WITH THE NEXT PROBLEM.");
  EXPECT_EQ(line_of(r.report, lines[1]), " ***** PROBLEM 4 FAILED; THE RUN KEEPS GOING WITH THE NEXT PROBLEM.");
  EXPECT_TRUE(ends_with(r.console, "\n DONE!\n" + kStop)) << r.console;
  EXPECT_EQ(count(r.console, kStop), 1);
}

// Any stop raised while a problem is computed is a failure of that
// problem: here a stop after the second problem's calculation (the hook
// that tests use), which the run passes over as it would the iteration
// limit.  The report keeps what the problem wrote before its stop.
TEST(RunEnd, KeepGoingPassesOverAnyStopOfACalculation) {
  auto st = std::make_unique<State>();
  st->io.keep_going = true;
  st->after_model = [](State& s, void*) {
    static const Format F_STOP = format(" (/1X,'A STOP INSIDE THE CALCULATION')");
    if (s.tally.problems == 2) fatal(s, F_STOP);
  };
  const RunResult r = run_deck(*st, "", kGood + kGood + kSoft);
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.report.find("TOTAL MOLALITIES OF ELEMENTS\n", r.report.find("GOOD RIVER WATER", 1000)),
            std::string::npos);
  EXPECT_NE(r.report.find("\n A STOP INSIDE THE CALCULATION\n\n ***** PROBLEM 2 FAILED; THE RUN KEEPS GOING"),
            std::string::npos)
      << r.report;
  EXPECT_NE(r.report.find("ANOTHER GOOD WATER"), std::string::npos);
  EXPECT_EQ(count(r.report, kDescription), 2);
  EXPECT_NE(r.console.find("\n A STOP INSIDE THE CALCULATION\n ***** PROBLEM 2 FAILED;"), std::string::npos)
      << r.console;
  EXPECT_EQ(count(r.console, kStop), 1);
}

// A water far outside the stability field of water (pe 25 at pH 7: O2 at an
// activity near 10**41) cannot be computed.  Keeping going, its partial
// report and message stand before the failure line, and the next water is
// computed.  Nothing here depends on the wording of the stop.
TEST(RunEnd, KeepGoingPastACalculationThatDoesNotConverge) {
  const std::string water = "SOLUTION 1\nW\n 2  0 0          7.0      %PE%      25.0       1.0\n"
                            "   6      0.001  14      0.001\nEND\n";
  std::string bad = "FAR OUTSIDE THE STABILITY FIELD OF WATER\n0000000000 0 0\n" + water;
  bad.replace(bad.find("%PE%"), 4, "25.0");
  std::string good = "A SOFT WATER AFTER IT\n0000000000 0 0\n" + water;
  good.replace(good.find("%PE%"), 4, " 4.0");
  const RunResult r = run(bad + good, true);
  EXPECT_EQ(r.status, 3) << r.console;
  const std::size_t partial = r.report.find(kDescription);
  const std::size_t failed = r.report.find(" ***** PROBLEM 1 FAILED; THE RUN KEEPS GOING");
  const std::size_t next = r.report.find("A SOFT WATER AFTER IT");
  ASSERT_NE(failed, std::string::npos) << r.report;
  EXPECT_LT(partial, failed);  // the partial report of the failed water
  EXPECT_LT(failed, next);
  EXPECT_NE(r.report.find(kDescription, next), std::string::npos);
  EXPECT_NE(r.console.find("\n 1 PROBLEM FAILED AND PASSED OVER; SEE REPORT LINE "), std::string::npos)
      << r.console;
}

// A report that cannot be written ends the run even when it keeps going:
// no later problem could be reported.
TEST(RunEnd, KeepGoingStopsAtAReportThatCannotBeWritten) {
  const std::string deck = std::string(::testing::TempDir()) + "gelvarn-ends-full.inp";
  { std::FILE* f = std::fopen(deck.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::string many;
    for (int k = 0; k < 20; ++k) many += kGood;
    std::fputs(many.c_str(), f);
    std::fclose(f); }
  auto st = std::make_unique<State>();
  st->io.keep_going = true;
  st->io.thm_path = shipped_thm_path();
  const RunResult r = run_console(*st, deck + "\n/dev/full\n");
  std::remove(deck.c_str());
  EXPECT_EQ(r.status, 1) << r.console;
  EXPECT_NE(r.console.find("ERROR WRITING FILE /dev/full"), std::string::npos) << r.console;
  EXPECT_EQ(r.console.find("FAILED; THE RUN KEEPS GOING"), std::string::npos) << r.console;
  EXPECT_EQ(r.console.find("DONE!"), std::string::npos);
  EXPECT_TRUE(ends_with(r.console, kStop));
}

TEST(RunEnd, WithoutKeepGoingAFailureEndsTheRun) {
  const RunResult r = run(kGood + kRefused + kSoft + kGood);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(count(r.report, kDescription), 1);
  EXPECT_EQ(r.report.find("ANOTHER GOOD WATER"), std::string::npos);
  EXPECT_EQ(r.report.find("FAILED"), std::string::npos);
  EXPECT_EQ(r.console.find("DONE!"), std::string::npos);
  EXPECT_TRUE(ends_with(r.console, "NEUTRALITY BY ADJUSTING PH!\n"
                                   " IF ALKALINITY IS TO BE INPUT, IOPT(2) CAN NOT BE EQUAL TO 1.\n\n " +
                                   std::string(78, '*') + "\n" + kStop))
      << r.console;
}

// A problem that was to keep its result as solution 1 lacks its TEMP cards:
// when the run keeps going it fails (not a mere skip), and the later
// problem that reads slot 1 is refused naming it.
TEST(RunEnd, KeepGoingPastAProblemThatWasToKeepItsResult) {
  const std::string keeps = "KEEPS ITS RESULT BUT LACKS TEMP\n0031001000 1 1\nSOLUTION 1\n" + kRiver +
                            "STEPS\n       0.1\nREACTION\n   4   1.000   2.000\nEND\n";
  const RunResult kept = run(kGood + keeps + kCalcite + kSoft, true);
  EXPECT_EQ(kept.status, 3) << kept.console;
  EXPECT_NE(kept.report.find("TERMINAL ERROR:  INPUT LACKED TEMP     CARDS!"), std::string::npos);
  EXPECT_NE(kept.report.find(" PROBLEM 3 NEEDS SOLUTION 1, WHICH PROBLEM 2 WAS TO LEAVE, BUT PROBLEM 2 FAILED;"),
            std::string::npos)
      << kept.report;
  EXPECT_NE(kept.report.find("ANOTHER GOOD WATER"), std::string::npos);
  EXPECT_EQ(count(kept.report, kDescription), 2);  // problems 1 and 4
  EXPECT_NE(kept.console.find(" 2 PROBLEMS FAILED AND PASSED OVER; SEE REPORT LINES "), std::string::npos)
      << kept.console;
  // Without keep going the run ends there, with the reason on the console.
  const RunResult stops = run(kGood + keeps + kCalcite + kSoft);
  EXPECT_EQ(stops.status, 1);
  EXPECT_NE(stops.console.find("\n PROBLEM 2 LACKED TEMP CARDS (REPORT LINE "), std::string::npos) << stops.console;
  EXPECT_TRUE(ends_with(stops.console, "FOR LATER PROBLEMS.\n DONE!\n" + kStop)) << stops.console;
}

// The exit status and the summary of runs that end normally.  Each report
// line the summary names holds what it counts.
TEST(RunEnd, StatusAndSummaryOfTheNormalEnd) {
  struct Case {
    const char* what;
    std::string deck;
    bool keep_going;
    int status;
    const char* summary;                 // the line before DONE!, "" for none
    std::vector<const char*> at_lines;   // what each named report line begins with
  };
  const std::string skipped = "LACKS ITS STEPS\n0010000000 1 0\nEND\n";
  const std::string unknown = "AN UNKNOWN CARD\n0000000000 0 0\nSOLUTOIN 1\nEND\n";
  const std::string twice = "TWICE\n0000000000 0 0\nSOLUTION 1\nT\n 2  0 0          7.0       4.0      25.0\n"
                            "   4      0.001   4      0.002\nEND\n";
  std::string many;
  for (int k = 0; k < 12; ++k) many += "DELETED\n";
  const Case kCases[] = {
      {"a clean run", kGood, false, 0, "", {}},
      {"an input file without a problem", "", false, 0, " THE INPUT FILE HELD NO PROBLEM", {}},
      {"a skipped problem", kGood + skipped, false, 2,
       " 1 PROBLEM SKIPPED (INPUT LACKED CARDS); SEE REPORT LINE ",
       {"                   TERMINAL ERROR:  INPUT LACKED STEPS    CARDS!"}},
      {"a card not understood", unknown + kGood, false, 2, " 1 CARD NOT UNDERSTOOD; SEE REPORT LINE ",
       {" ** SOLUTOIN **  INPUT UNKNOWN"}},
      {"a warning alone", twice, false, 0, " 1 WARNING; SEE REPORT LINE ", {" ***** WARNING:  SOLUTION 1 CARD"}},
      {"all of them", kRefused + skipped + unknown + twice, true, 3,
       " 1 PROBLEM FAILED AND PASSED OVER, 1 PROBLEM SKIPPED (INPUT LACKED CARDS), 1 CARD NOT UNDERSTOOD, "
       "1 WARNING; SEE REPORT LINES ",
       {" ***** PROBLEM 1 FAILED", "                   TERMINAL ERROR", " ** SOLUTOIN **", " ***** WARNING:"}},
      {"more lines than the summary names", "MANY\n0000000000 0 0\n" + many + "END\n", false, 2,
       " 12 CARDS NOT UNDERSTOOD; SEE REPORT LINES ",
       {" ** DELETED", " ** DELETED", " ** DELETED", " ** DELETED", " ** DELETED", " ** DELETED",
        " ** DELETED", " ** DELETED", " ** DELETED", " ** DELETED"}},
  };
  for (const Case& c : kCases) {
    const RunResult r = run(c.deck, c.keep_going);
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.console;
    EXPECT_TRUE(ends_with(r.console, "DONE!\n" + kStop)) << c.what;
    if (*c.summary == '\0') {
      // The console of a clean run is as it always was.
      EXPECT_TRUE(ends_with(r.console, " The program is now running...please wait... DONE!\n" + kStop))
          << c.what << "\n" << r.console;
      continue;
    }
    // The summary stands on a line of its own, after the running notice
    // (ended) or the messages of failed problems.
    std::string own_line = "\n";
    own_line += c.summary;
    EXPECT_NE(r.console.find(own_line), std::string::npos) << c.what << "\n" << r.console;
    if (!c.keep_going) {
      EXPECT_NE(r.console.find("please wait..." + own_line), std::string::npos) << c.what;
    }
    const std::vector<long> lines = named_lines(r.console);
    ASSERT_EQ(lines.size(), c.at_lines.size()) << c.what << "\n" << r.console;
    for (std::size_t k = 0; k < lines.size(); ++k)
      EXPECT_EQ(line_of(r.report, lines[k]).rfind(c.at_lines[k], 0), 0u)
          << c.what << ": report line " << lines[k] << " is \"" << line_of(r.report, lines[k]) << "\"";
    if (c.at_lines.size() == 10) {
      EXPECT_NE(r.console.find(", ...\n DONE!"), std::string::npos) << r.console;
    }
  }
}

// Every fatal stop names its reason on the console, and the stop line
// stands on a line of its own after it.
TEST(RunEnd, FatalReasonsStandOnTheConsole) {
  struct Case {
    const char* what;
    std::string deck;
    const char* says;  // on the console
  };
  const std::string sol = "SOLUTION 1\nT\n";
  const Case kCases[] = {
      {"alkalinity with the pH from the charge balance", kRefused,
       "IT IS THEORETICALLY IMPOSSIBLE TO FIX THE ALKALINITY AND STILL FIND ELECTRICAL"},
      {"an alkalinity of zero", "ZERO ALKALINITY\n0000000000 0 0\n" + sol +
                                    " 1 15 0          7.0       4.0      25.0\n   4      0.001\nEND\n",
       "CARBON WAS SPECIFIED AS ALKALINITY BUT WAS LESS THAN OR EQUAL TO 0.0."},
      {"the alkalinity element adjusted for neutrality",
       "ALK IS NEUTRAL\n0200000000 0 0\nNEUTRAL\n   15   15\n" + sol +
           " 2 15 0          7.0       4.0      25.0\n   4      0.001  15      0.002\nEND\n",
       "ALKALINITY SPECIES CAN NOT BE THE SAME AS THE NEUTRAL SPECIES."},
      {"an element number out of range", "BAD ELEMENT\n0000000000 0 0\nELEMENTS\nXX         2       1.0\nEND\n",
       "    2  XX           ELEMENTS INDEX NUMBER IS OUT OF RANGE.\n\n CALCULATION TERMINATED!\n"},
      {"salt above a million ppm", "SALTY\n0000000000 0 0\n" + sol +
                                       " 1  0 3          7.0       4.0      25.0\n  14  1000001.0\nEND\n",
       "TOTAL SALT PPM GREATER THAN 1 MILLION!"},
      {"a reaction that does not balance",
       "BAD SPECIES\n0000000000 0 0\nSPECIES\n240\nODD         100     2.000     0.000     0.000     0.000     0.000"
       "     0.000\n     0.000     0.000\n  4  2.000\n  0\nEND\n",
       "PROBLEM 1: REACTIONS OF ITS SPECIES OR MINERALS BLOCKS DO NOT BALANCE"},
  };
  for (const Case& c : kCases) {
    const RunResult r = run(c.deck);
    EXPECT_EQ(r.status, 1) << c.what << "\n" << r.console;
    const std::size_t at = r.console.find(c.says);
    EXPECT_NE(at, std::string::npos) << c.what << "\n" << r.console;
    EXPECT_TRUE(ends_with(r.console, "\n" + kStop)) << c.what;
    EXPECT_EQ(r.console.find("please wait..." + kStop), std::string::npos) << c.what;
    EXPECT_EQ(r.console.find("DONE!"), std::string::npos) << c.what;
  }
}

}  // namespace
