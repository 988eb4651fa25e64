// Whole runs: the order of the report sections of initial solutions and
// steps, the data-file listing once per run, and the report of every
// finished step before a later stop.
#include <memory>
#include <string>
#include <vector>

#include "common/EQCHECK.h"
#include "common/RUNDECK.h"
#include "data/ROUTINES.h"
#include "common/DECK.h"

#include <gtest/gtest.h>

namespace {

using namespace deck;

// The texts must stand in the report in this order, each after the last.
void in_order(const std::string& rep, const std::vector<std::string>& texts) {
  std::size_t at = 0;
  for (const std::string& t : texts) {
    const std::size_t p = rep.find(t, at);
    ASSERT_NE(p, std::string::npos) << "\"" << t << "\" after offset " << at << "\n" << rep;
    at = p + t.size();
  }
}

const std::string kWater = solution(1, "NA-HCO3 WATER", 8.3, 4.0, 25.0,
                                    {{4, 2.0e-3}, {7, 2.0e-3}, {5, 1.0e-4}});

TEST(PTOT_run, SectionsOfASolutionAndAReactionStep) {
  auto st = std::make_unique<State>();
  const RunResult r = run_deck(
      *st, small_thm(),
      line("ORDER OF SECTIONS") + options("0031000000", 1, 1) + kWater + key("STEPS") +
          values({1.0e-4}) + reaction({{5, 1.0, 0.0}}) + key("TEMP") + values({30.0}) +
          key("MINERALS") + mineral("CALCITE", 4.0, -8.48, -2.297, 0.0, {{5, 1}, {7, 1}}) +
          minerals_end() + key("END"));
  ASSERT_EQ(r.status, 0) << r.report;
  EXPECT_TRUE(eq_check(*st).empty()) << join(eq_check(*st));
  in_order(r.report, {"SOLUTION NUMBER 1", "TOTAL MOLALITIES OF ELEMENTS",
                      "----DESCRIPTION OF SOLUTION----", "DISTRIBUTION OF SPECIES",
                      "---- LOOK MIN IAP ----", "STEP NUMBER  1",
                      "1.000D-04 MOLES OF REACTION HAVE BEEN ADDED.", "REACTION IS:",
                      "30.00 = NEW TEMPERATURE (C).", "TOTAL MOLALITIES OF ELEMENTS",
                      "----PHASE BOUNDARIES----", "NEGATIVE DELTA PHASE", "---- LOOK MIN IAP ----",
                      "TOTAL MOLALITIES OF ELEMENTS", "----DESCRIPTION OF SOLUTION----",
                      "DISTRIBUTION OF SPECIES"});
  // Not a phase-boundary step: no moles-of-reaction line after the footnote.
  EXPECT_EQ(r.report.find("TO REACH THE"), std::string::npos);
}

TEST(PTOT_run, PhaseBoundarySectionInARun) {
  auto st = std::make_unique<State>();
  const RunResult r = run_deck(
      *st, small_thm(),
      line("CACL2 TO CALCITE") + options("0060000000", 1, 2) +
          solution(1, "NA-FE-HCO3 WATER", 8.3, 4.0, 25.0, {{4, 2.0e-3}, {7, 2.0e-3}, {9, 1.0e-4}}) +
          key("MINERALS") + mineral("CALCITE", 4.0, -8.48, -2.297, 0.0, {{5, 1}, {7, 1}}) +
          mineral("SIDERITE", 6.0, -10.89, -2.48, 0.0, {{9, 1}, {7, 1}}) + minerals_end() +
          reaction({{5, 1.0, 0.0}, {6, 2.0, 0.0}}) + key("END"));
  ASSERT_EQ(r.status, 0) << r.report;
  EXPECT_TRUE(eq_check(*st).empty()) << join(eq_check(*st));
  // Calcite (mineral 1) shows 0 with ** over it; siderite precipitates.
  in_order(r.report, {"----PHASE BOUNDARIES----", "\n        CALCITE    0.000000D+00 ",
                      "\n+                    **\n", "        SIDERITE  -",
                      "\n NEGATIVE DELTA PHASE INDICATES PRECIPITATION AND POSITIVE DELTA PHASE\n"
                      " INDICATES DISSOLUTION.\n\n ",
                      " MOLES OF REACTION HAVE BEEN ADDED TO THE SOLUTION TO REACH THE\n"
                      " CALCITE  PHASE BOUNDARY.\n\n",
                      "REACTION IS:\n", "1.00 MOLES OF Ca        VALENCE =   0.000\n",
                      "2.00 MOLES OF Cl        VALENCE =   0.000\n"});
  EXPECT_LT(st->TOT[32], -5.0e-5);
  EXPECT_NEAR(st->TOT[9], 1.0e-4 + st->TOT[32], 1e-15);
  EXPECT_NEAR(st->TOT[7], 2.0e-3 + st->TOT[32], 1e-15);
}

// A phase-boundary step without a solution: gypsum, whose sulfate only it
// can supply, would bring more calcium than calcite allows.  The 200
// iteration stop writes the sections of the step as the iteration left it.
TEST(PTOT_run, PartialReportOfAPhaseBoundaryStep) {
  auto st = std::make_unique<State>();
  const RunResult r = run_deck(
      *st, small_thm(),
      line("NO BOUNDARY") + options("0060000000", 1, 2) +
          solution(1, "NA-HCO3 WATER", 8.3, 4.0, 25.0, {{4, 2.0e-3}, {7, 2.0e-3}}) +
          key("MINERALS") + mineral("CALCITE", 4.0, -8.48, -2.297, 0.0, {{5, 1}, {7, 1}}) +
          mineral("GYPSUM", 6.0, -4.58, -0.109, 0.0, {{5, 1}, {8, 1}, {3, 2}}) + minerals_end() +
          reaction({{5, 1.0, 0.0}, {6, 2.0, 0.0}}) + key("END"));
  EXPECT_EQ(r.status, 1);
  const std::string star(78, '*');
  in_order(r.report, {"STEP NUMBER  1", "\n\n " + star + "\n\n CALCULATIONS TERMINATED AT 200 ITERATIONS\n\n " + star + "\n",
                      "TOTAL MOLALITIES OF ELEMENTS", "ITERATIONS = 201\n",
                      "DISTRIBUTION OF SPECIES", "----PHASE BOUNDARIES----",
                      "\n+                    **\n", " CALCITE  PHASE BOUNDARY.\n", "REACTION IS:\n",
                      "---- LOOK MIN IAP ----"});
}

TEST(PTOT_run, DataFileListedOncePerRun) {
  auto st = std::make_unique<State>();
  const std::string p = line("LISTED") + options("1000000000") + kWater + key("END");
  const RunResult r = run_deck(*st, small_thm(), p + p);
  ASSERT_EQ(r.status, 0) << r.report;
  const std::string head = "THERMODYNAMIC DATA SET USED IN THE PROGRAM GELVARN";
  const std::size_t first = r.report.find(head);
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(r.report.find(head, first + 1), std::string::npos);
  // The listing: each line of the data file in 78 columns after a blank,
  // before the title of the first problem.
  std::string card = lookmin("CALCITE", -8.48, -2.297, {{5, 1}, {7, 1}});
  card.resize(card.find('\n'));
  in_order(r.report, {head,
                      "\n\n\n"
                      " ELEMENTS                                                                      \n",
                      "\n " + card + std::string(78 - card.size(), ' ') + "\n",
                      "\n"
                      " END                                                                           \n",
                      "\n LISTED"});
}

// Every step that converged is in the report before a later step stops
// the run.
TEST(PTOT_run, FinishedStepsAreReportedBeforeAStop) {
  auto st = std::make_unique<State>();
  const RunResult r = run_deck(
      *st, small_thm(),
      line("TITRATION, BAD SECOND STEP") + options("0020000000", 2, 0, 1.0) + kWater +
          solution(2, "ACID", 3.0, 4.0, 25.0, {{6, 1.0e-3}}) + key("STEPS") +
          values({1.0, -1.0}) + key("END"));
  EXPECT_EQ(r.status, 1);
  in_order(r.report, {"STEP NUMBER  1", "1.000 VOLUME UNITS OF SOLUTION 2 HAVE BEEN ADDED.",
                      "DISTRIBUTION OF SPECIES", " 35  CaHCO3+ ", "STEP NUMBER  2",
                      " STEP 2: TITRATION OF 1 VOLUME UNITS OF SOLUTION 1 (VOL1, OPTION CARD) WITH -1\n"
                      " VOLUME UNITS OF SOLUTION 2 (STEPS CARD): VOLUMES MUST NOT BE NEGATIVE AND "
                      "THEIR SUM MUST BE\n POSITIVE.\n CALCULATION TERMINATED!\n"});
}

}  // namespace
