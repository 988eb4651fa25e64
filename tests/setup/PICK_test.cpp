// PICK: the choice of unknowns of initial solutions and reaction steps,
// the refusals A to D, the mineral passes and the reaction start.
#include <cmath>
#include <memory>
#include <string>

#include "data/ROUTINES.h"
#include "common/CAPTURE.h"
#include "common/FIXTURE.h"

#include <gtest/gtest.h>

namespace {

std::unique_ptr<State> initial_state() {
  auto st = std::make_unique<State>();
  st->ISOL = 1;
  st->TOT[1] = 1.0e-7;
  st->TOT[2] = 1.0e-4;
  st->TOT[4] = 1.0e-3;
  st->TOT[5] = 2.0e-3;
  st->TOT[6] = 0.0;
  st->ENAME[4] = nm("Ca");
  st->ENAME[5] = nm("Cl");
  st->ENAME[6] = nm("C");
  st->ENAME[7] = nm("S");
  return st;
}

// Each case checks the whole numbering PICK sets (KEL2, NUNK, NUNK1, KPE1, KMN1, KMN2, NPHS, IALK),
// field by field, so that a wrong field is named; the cases share the list.
TEST(PICK, InitialSolutionWithFixedPh) {
  auto st = initial_state();
  PICK(*st, 1);
  EXPECT_EQ(st->IEQ[1], 0);
  EXPECT_EQ(st->IEQ[2], 0);
  EXPECT_EQ(st->KEL1, 1);
  EXPECT_EQ(st->KEL2, 2);
  EXPECT_EQ(st->NUNK, 2);  // the elements with a positive total
  EXPECT_EQ(st->NUNK1, 3);
  EXPECT_EQ(st->KPE1, 0);
  EXPECT_EQ(st->KMN1, 0);
  EXPECT_EQ(st->KMN2, 0);
  EXPECT_EQ(st->NPHS, 0);
  EXPECT_EQ(st->ALKT, 0.0);
  EXPECT_EQ(st->IALK, 0);
}

TEST(PICK, InitialSolutionNeutralByPh) {
  auto st = initial_state();
  st->IOPT[2] = 1;
  st->NEUT = 1;
  st->ELECTT = 5.0;  // left by a step: an initial solution is neutral
  PICK(*st, 1);
  EXPECT_EQ(st->IEQ[1], 1);
  EXPECT_EQ(st->IEL[1], 1);
  EXPECT_EQ(st->KEL1, 2);
  EXPECT_EQ(st->NUNK, 3);
  EXPECT_EQ(st->ELECTT, 0.0);
}

struct NeutCase {
  double total;     // total of the neutral element before PICK
  double start;     // its starting total
  double totneu;    // the total before the adjustment
};

TEST(PICK, NeutralElementStartsPositive) {
  const NeutCase cases[] = {{0.0, 0.001, 0.0}, {-0.2, 0.001, -0.2}, {0.05, 0.05, 0.05}};
  for (const NeutCase& c : cases) {
    auto st = initial_state();
    st->IOPT[2] = 2;
    st->NEUT = 6;
    st->TOT[6] = c.total;
    PICK(*st, 1);
    EXPECT_EQ(st->TOT[6], c.start) << c.total;
    EXPECT_EQ(st->TOTNEU, c.totneu) << c.total;
    EXPECT_GT(st->IEQ[6], 0) << c.total;
  }
}

TEST(PICK, AlkalinityIsTheTarget) {
  auto st = initial_state();
  st->IALKS[1] = 6;
  st->SAVTOT(1, 6) = 2.5e-3;
  st->TOT[6] = 2.5e-3;
  PICK(*st, 1);
  EXPECT_EQ(st->IALK, 6);
  EXPECT_EQ(st->ALKT, 2.5e-3);
}

struct Refusal {
  const char* what;
  int iopt2, neut, ialk;
  double alk;
  const char* first_line;  // the first non-empty line of the message
};

// Messages A, B and D, in the order of their checks, and the mended D of
// a second neutrality pass that chooses the pH while an alkalinity is given.
TEST(PICK, RefusalsOfInitialSolutions) {
  const Refusal cases[] = {
      {"A: alkalinity 0", 0, 0, 6, 0.0,
       " CARBON WAS SPECIFIED AS ALKALINITY BUT WAS LESS THAN OR EQUAL TO 0.0."},
      {"A before D", 1, 1, 6, -1.0,
       " CARBON WAS SPECIFIED AS ALKALINITY BUT WAS LESS THAN OR EQUAL TO 0.0."},
      {"D: pH by option 2", 1, 1, 6, 1.0e-3,
       " IT IS THEORETICALLY IMPOSSIBLE TO FIX THE ALKALINITY AND STILL FIND ELECTRICAL"},
      {"D: pH chosen by NEUTRAL", 2, 1, 6, 1.0e-3,
       " IT IS THEORETICALLY IMPOSSIBLE TO FIX THE ALKALINITY AND STILL FIND ELECTRICAL"},
      {"B: same element", 2, 6, 6, 1.0e-3,
       " ALKALINITY SPECIES CAN NOT BE THE SAME AS THE NEUTRAL SPECIES."},
  };
  for (const Refusal& c : cases) {
    auto st = initial_state();
    Capture cap(*st);
    st->IOPT[2] = static_cast<I2>(c.iopt2);
    st->NEUT = static_cast<I2>(c.neut);
    st->IALKS[1] = static_cast<I2>(c.ialk);
    st->SAVTOT(1, c.ialk) = c.alk;
    EXPECT_EQ(cap.stops([&] { PICK(*st, 1); }), 1) << c.what;
    const std::string rep = cap.report();
    std::size_t a = rep.find_first_not_of('\n');
    ASSERT_NE(a, std::string::npos) << c.what;
    std::size_t e = rep.find('\n', a);
    if (rep.compare(a, 2, " *") == 0) {  // framed: the first text line follows
      a = rep.find_first_not_of('\n', e);
      e = rep.find('\n', a);
    }
    EXPECT_EQ(rep.substr(a, e - a), c.first_line) << c.what;
    EXPECT_NE(cap.console().find("Stop - Program terminated."), std::string::npos) << c.what;
  }
}

TEST(PICK, OtherSelectorsDoNothing) {
  auto st = initial_state();
  st->IEQ[1] = 7;
  PICK(*st, 3);
  PICK(*st, 0);
  EXPECT_EQ(st->IEQ[1], 7);
  EXPECT_EQ(st->NUNK, 0);
}

// ---- reaction steps ----

std::unique_ptr<State> step_state() {
  auto st = std::make_unique<State>();
  st->ISTEP = 1;
  st->IOPT[3] = 5;
  st->PH = 8.0;
  st->PE = 4.0;
  st->TOT[1] = 1.0e-7;  // from STEPP: the activities of solution 1
  st->TOT[2] = 1.0e-3;
  st->TOT[3] = 0.9;
  st->ENAME[4] = nm("Ca");
  st->ENAME[5] = nm("C");
  st->ENAME[6] = nm("S");
  return st;
}

void mineral(State& st, int P, std::initializer_list<std::pair<int, float>> comps,
             float thor = 0.0f) {
  st.MNAME[P] = nm(("MIN" + std::to_string(P)).c_str());
  st.NELMN[P] = static_cast<I2>(comps.size());
  int J = 0;
  for (auto [K, C] : comps) {
    ++J;
    st.LELMN(P, J) = static_cast<I2>(K);
    st.CELMN(P, J) = C;
  }
  st.THMN[P] = thor;
  if (P > st.NMIN) st.NMIN = static_cast<I2>(P);
}

TEST(PICK, StepWithoutMineralsKeepsTheActivities) {
  auto st = step_state();
  st->IOPT[5] = 1;
  st->TOT[4] = 1.0e-3;
  PICK(*st, 2);
  EXPECT_EQ(st->NEUT, 1);
  EXPECT_EQ(st->IALK, 0);
  EXPECT_EQ(st->IEQ[1], 1);
  EXPECT_EQ(st->IEQ[2], 2);
  EXPECT_EQ(st->KPE1, 2);
  EXPECT_EQ(st->KEL1, 3);
  EXPECT_EQ(st->KEL2, 3);
  EXPECT_EQ(st->NUNK, 3);
  EXPECT_EQ(st->KMN1, 0);
  EXPECT_EQ(st->KMN2, 0);
  EXPECT_EQ(st->TOT[1], 1.0e-7);  // not recomputed from PH
  EXPECT_EQ(st->TOT[2], 1.0e-3);
  EXPECT_EQ(st->TOT[3], 0.9);
}

TEST(PICK, StepWithMineralsStartsFromPhAndPe) {
  auto st = step_state();
  st->TOT[4] = 1.0e-3;
  st->TOT[5] = 2.0e-3;
  mineral(*st, 1, {{4, 1.0f}, {5, 1.0f}});
  mineral(*st, 2, {{4, 1.0f}, {1, -2.0f}});
  st->TOT[31] = 9.0;  // left over: every mineral amount starts at 0
  PICK(*st, 2);
  EXPECT_EQ(st->TOT[31], 0.0);  // elements all positive: nothing added
  EXPECT_EQ(st->TOT[32], 0.0);
  EXPECT_EQ(st->TOT[1], std::pow(10.0, -8.0));
  EXPECT_EQ(st->TOT[2], std::pow(10.0, -4.0));
  EXPECT_EQ(st->TOT[3], 1.0);
  EXPECT_EQ(st->KPE1, 0);
  EXPECT_EQ(st->KEL1, 2);
  EXPECT_EQ(st->KEL2, 3);
  EXPECT_EQ(st->KMN1, 4);
  EXPECT_EQ(st->KMN2, 5);
  EXPECT_EQ(st->NUNK, 5);
  EXPECT_EQ(st->NUNK1, 6);
}

TEST(PICK, MineralPassAmounts) {
  // All coefficients positive: a millionth of a mole dissolves.
  {
    auto st = step_state();
    st->TOT[4] = 1.0e-3;
    mineral(*st, 1, {{4, 1.0f}, {5, 2.0f}}, 4.0f);
    st->THORT = 1.0;
    PICK(*st, 2);
    EXPECT_EQ(st->TOT[31], 1.0e-6);
    EXPECT_EQ(st->TOT[4], 1.0e-3 + 1.0e-6);
    EXPECT_EQ(st->TOT[5], 2.0e-6);
    EXPECT_EQ(st->THORT, 1.0 + 4.0e-6);
  }
  // One missing element with a negative coefficient: precipitate the
  // smallest positive total over 50.
  {
    auto st = step_state();
    st->TOT[4] = 0.3;
    st->TOT[6] = 2.0;
    mineral(*st, 1, {{4, 1.0f}, {5, -1.0f}, {6, 1.0f}});
    PICK(*st, 2);
    EXPECT_DOUBLE_EQ(st->TOT[31], -0.3 / 50.0);
    EXPECT_DOUBLE_EQ(st->TOT[5], 0.3 / 50.0);
    EXPECT_DOUBLE_EQ(st->TOT[4], 0.3 - 0.3 / 50.0);
  }
}

TEST(PICK, SecondPassResolvesAMixedMineral) {
  auto st = step_state();
  mineral(*st, 1, {{4, 1.0f}, {5, -1.0f}});  // needs both signs while 4 and 5 are 0
  mineral(*st, 2, {{4, 1.0f}});
  PICK(*st, 2);
  EXPECT_EQ(st->TOT[32], 1.0e-6);
  EXPECT_DOUBLE_EQ(st->TOT[31], -1.0e-6 / 50.0);
  EXPECT_DOUBLE_EQ(st->TOT[4], 1.0e-6 - 1.0e-6 / 50.0);
  EXPECT_DOUBLE_EQ(st->TOT[5], 1.0e-6 / 50.0);
}

TEST(PICK, MessageCAfterTheLastPass) {
  auto st = step_state();
  Capture cap(*st);
  mineral(*st, 1, {{4, 1.0f}, {5, -1.0f}});
  EXPECT_EQ(cap.stops([&] { PICK(*st, 2); }), 1);
  const std::string star(78, '*');
  EXPECT_EQ(cap.report(),
            "\n\n " + star +
                "\nTHE PROGRAM HAD TROUBLE ADDING MINERALS SO THAT ALL THE NECESSARY ELEMENTS HAD\n"
                "POSITIVE CONCENTRATIONS.\n"
                "PLEASE ADJUST INITIAL CONCENTRATIONS TO SOME SMALL POSITIVE QUANTITY.\n " +
                star + "\n");
}

// Phase-boundary step: mineral 1 is skipped by the passes; a reaction
// component without a total starts the reaction.
TEST(PICK, ReactionStart) {
  auto st = step_state();
  st->IOPT[3] = 6;
  st->TOT[4] = 1.0e-3;
  st->SAVELT[1] = 1.0e-5;
  st->ELECTT = 1.0e-5;
  st->THORT = 0.5;
  mineral(*st, 1, {{4, 1.0f}, {5, 1.0f}});
  st->NRXN = 4;
  st->LRXN[1] = 40; st->RCOEF[1] = 1.0f;  st->RVAL[1] = 4.0f;  // redox only
  st->LRXN[2] = 0;  st->RCOEF[2] = 2.0f;  st->RVAL[2] = 0.0f;  // charge
  st->LRXN[3] = 5;  st->RCOEF[3] = -2.0f; st->RVAL[3] = 4.0f;  // total 0: starts it
  st->LRXN[4] = 6;  st->RCOEF[4] = 1.0f;  st->RVAL[4] = 6.0f;  // also 0, not reached
  PICK(*st, 2);
  const double X = -static_cast<double>(1.0e-6f);  // sign of component 3
  EXPECT_EQ(st->TOT[31], X);
  EXPECT_EQ(st->TOT[5], -2.0 * X);
  EXPECT_EQ(st->TOT[6], X);  // every component gets its share
  EXPECT_EQ(st->TOT[40], 0.0);
  EXPECT_DOUBLE_EQ(st->THORT, 0.5 + (4.0 - 8.0 + 6.0) * X);
  EXPECT_DOUBLE_EQ(st->ELECTT, 1.0e-5 + 2.0 * X);
  EXPECT_EQ(st->IEQ[5], 3);  // pH, element 4, element 5: mineral 1's elements take part
}

TEST(PICK, ReactionStartNotNeeded) {
  auto st = step_state();
  st->IOPT[3] = 6;
  st->TOT[4] = 1.0e-3;
  st->TOT[5] = 1.0e-3;
  mineral(*st, 1, {{4, 1.0f}, {5, 1.0f}});
  st->NRXN = 2;
  st->LRXN[1] = 0;  st->RCOEF[1] = 1.0f;
  st->LRXN[2] = 4;  st->RCOEF[2] = 1.0f;
  st->ELECTT = 3.0;
  PICK(*st, 2);
  EXPECT_EQ(st->TOT[31], 0.0);
  EXPECT_EQ(st->ELECTT, 3.0);
}

// Mended fault: an element of mineral 1 that the reaction start leaves
// without a total stops the step instead of a boundary from stale values.
TEST(PICK, BoundaryMineralNeedsAllItsElements) {
  auto st = step_state();
  Capture cap(*st);
  st->IOPT[3] = 6;
  st->ISTEP = 2;
  st->TOT[4] = 1.0e-3;
  mineral(*st, 1, {{4, 1.0f}, {6, 1.0f}});
  st->NRXN = 1;
  st->LRXN[1] = 4;
  st->RCOEF[1] = 1.0f;
  EXPECT_EQ(cap.stops([&] { PICK(*st, 2); }), 1);
  EXPECT_EQ(cap.report(),
            " STEP 2: ELEMENT 6 S OF MINERAL 1 MIN1 HAS NO POSITIVE TOTAL IN THE SOLUTION OR THE "
            "REACTION,\n SO THE PHASE BOUNDARY OF MIN1 CANNOT BE FOUND.  GIVE THE ELEMENT A SMALL "
            "POSITIVE CONCENTRATION.\n CALCULATION TERMINATED!\n");
}

}  // namespace
