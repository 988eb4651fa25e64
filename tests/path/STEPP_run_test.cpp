// Whole runs of reaction paths: every step type, the temperature options,
// pe as an unknown, and solutions kept for later problems.  Each computed
// step is checked as a true equilibrium; a path of several steps is run
// once for each of its prefixes, so that every step is checked.
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "common/EQCHECK.h"
#include "common/RUNDECK.h"
#include "data/ROUTINES.h"
#include "common/DECK.h"

#include <gtest/gtest.h>

namespace {

using namespace deck;

// One whole run of the deck on the small data file; the final state stays
// in st.
RunResult run(State& st, const std::string& d) { return run_deck(st, small_thm(), d); }

// Runs deck(n) for n = 1..nsteps; check(st, n) looks at the final state of
// step n, which must be a converged equilibrium.
void each_step(int nsteps, const std::function<std::string(int)>& deck_of,
               const std::function<void(State&, int)>& check) {
  for (int n = 1; n <= nsteps; ++n) {
    auto st = std::make_unique<State>();
    const RunResult r = run(*st, deck_of(n));
    ASSERT_EQ(r.status, 0) << "step " << n << "\n" << r.report;
    EXPECT_NE(r.report.find("STEP NUMBER" + std::string(n < 10 ? "  " : " ") + std::to_string(n)),
              std::string::npos);
    EXPECT_TRUE(eq_check(*st).empty()) << "step " << n << "\n" << join(eq_check(*st));
    check(*st, n);
  }
}

const std::string kNaHCO3 = solution(1, "NA-HCO3 WATER", 8.3, 4.0, 25.0,
                                     {{4, 2.0e-3}, {7, 2.0e-3}, {6, 1.0e-4}});

TEST(STEPP_run, MixingGivesWeightedMeans) {
  const float F[] = {0.25f, 0.75f};
  auto deck_of = [](int n) {
    return line("MIXING") + options("0110000000", n) +
           solution(1, "NACL WATER", 7.5, 4.0, 10.0, {{4, 1.0e-3}, {6, 1.0e-3}, {7, 1.0e-3}}) +
           solution(2, "CASO4 WATER", 8.0, 4.0, 30.0, {{5, 2.0e-3}, {8, 2.0e-3}, {7, 2.0e-3}}) +
           key("STEPS") + values({0.25, 0.75}) + key("END");
  };
  each_step(2, deck_of, [&](State& st, int n) {
    const double f1 = F[n - 1], f2 = 1.0f - F[n - 1];
    for (int K = 4; K <= 9; ++K)
      EXPECT_DOUBLE_EQ(st.TOT[K], f1 * st.SAVTOT(1, K) + f2 * st.SAVTOT(2, K)) << K;
    EXPECT_FLOAT_EQ(st.TC, static_cast<float>(10.0 * f1 + 30.0 * f2));
    EXPECT_DOUBLE_EQ(st.THORT, f1 * st.SAVTH[1] + f2 * st.SAVTH[2]);
    EXPECT_DOUBLE_EQ(st.ELECTT, f1 * st.SAVELT[1] + f2 * st.SAVELT[2]);
  });
}

TEST(STEPP_run, TitrationGivesVolumeMeans) {
  const double V[] = {1.0, 3.0};
  auto deck_of = [](int n) {
    return line("TITRATION") + options("0020000000", n, 0, 1.0) + kNaHCO3 +
           solution(2, "ACID", 3.0, 4.0, 25.0, {{6, 1.0e-3}, {4, 1.0e-5}}) + key("STEPS") +
           values({1.0, 3.0}) + key("END");
  };
  each_step(2, deck_of, [&](State& st, int n) {
    const double v = V[n - 1];
    for (int K = 4; K <= 9; ++K)
      EXPECT_DOUBLE_EQ(st.TOT[K], (st.SAVTOT(1, K) + v * st.SAVTOT(2, K)) / (1.0 + v)) << K;
    EXPECT_DOUBLE_EQ(st.ELECTT, (st.SAVELT[1] + v * st.SAVELT[2]) / (1.0 + v));
    EXPECT_LT(st.PH, 8.3);
  });
}

TEST(STEPP_run, ReactionAddsTheStatedMoles) {
  const double X[] = {1.0e-4, 1.0e-3};
  auto deck_of = [](int n) {
    return line("CACL2 ADDED") + options("0030000000", n, 2) + kNaHCO3 + key("STEPS") +
           values({1.0e-4, 1.0e-3}) + reaction({{5, 1.0, 0.0}, {6, 2.0, 0.0}}) + key("END");
  };
  each_step(2, deck_of, [&](State& st, int n) {
    const double x = static_cast<float>(X[n - 1]);
    EXPECT_DOUBLE_EQ(st.TOT[5], x);
    EXPECT_DOUBLE_EQ(st.TOT[6], 1.0e-4 + 2.0 * x);
    EXPECT_DOUBLE_EQ(st.TOT[4], 2.0e-3);
    EXPECT_EQ(st.TC, 25.0f);
  });
}

TEST(STEPP_run, EqualIncrementsReachTheAmountAtTheLastStep) {
  auto st = std::make_unique<State>();
  const RunResult r =
      run(*st, line("EQUAL INCREMENTS") + options("0040000000", 4, 2) + kNaHCO3 + key("STEPS") +
                   values({2.0e-3}) + reaction({{5, 1.0, 0.0}, {6, 2.0, 0.0}}) + key("END"));
  ASSERT_EQ(r.status, 0) << r.report;
  EXPECT_TRUE(eq_check(*st).empty()) << join(eq_check(*st));
  EXPECT_DOUBLE_EQ(st->TOT[5], static_cast<double>(2.0e-3f));
  std::size_t at = 0;
  for (const char* x : {"5.000D-04", "1.000D-03", "1.500D-03", "2.000D-03"}) {
    at = r.report.find(std::string(x) + " MOLES OF REACTION HAVE BEEN ADDED.", at);
    EXPECT_NE(at, std::string::npos) << x;
  }
}

// Solution 1 with calcite held at equilibrium, at the temperature of each
// step; a second mineral held at a saturation offset.
TEST(STEPP_run, MineralEquilibriumAtTheTemperaturesOfTheSteps) {
  const float T[] = {10.0f, 40.0f};
  auto deck_of = [](int n) {
    return line("CALCITE AND GYPSUM") + options("0053000000", n) +
           solution(1, "CA-SO4-HCO3 WATER", 7.0, 4.0, 25.0,
                    {{5, 3.0e-3}, {7, 4.0e-3}, {8, 1.0e-3}, {4, 1.0e-3}}) +
           key("TEMP") + values({10.0, 40.0}) + key("MINERALS") +
           mineral("CALCITE", 4.0, -8.48, -2.297, 0.0, {{5, 1}, {7, 1}}) +
           mineral("GYPSUM", 6.0, -4.58, -0.109, -0.5, {{5, 1}, {8, 1}, {3, 2}}) +
           minerals_end() + key("END");
  };
  each_step(2, deck_of, [&](State& st, int n) {
    EXPECT_EQ(st.TC, T[n - 1]);
    EXPECT_EQ(st.TK, T[n - 1] + 273.16f);
    // Log IAP/KT of each mineral equals its saturation offset.
    for (int P = 1; P <= 2; ++P) {
      double iap = 0.0;
      for (int J = 1; J <= st.NSPMN[P]; ++J) {
        const int K = st.LSPMN(P, J);
        iap += st.CSPMN(P, J) * (st.LM[K] + st.LG[K]);
      }
      EXPECT_NEAR(iap - st.LKTMN[P], st.SIMN[P], 1.0e-5) << P;
    }
    // Element totals: the start plus the transfers times the stoichiometry.
    EXPECT_NEAR(st.TOT[5], 3.0e-3 + st.TOT[31] + st.TOT[32], 1e-15);
    EXPECT_NEAR(st.TOT[7], 4.0e-3 + st.TOT[31], 1e-15);
    EXPECT_NEAR(st.TOT[8], 1.0e-3 + st.TOT[32], 1e-15);
    EXPECT_NEAR(st.THORT, st.SAVTH[1] + 4.0 * st.TOT[31] + 6.0 * st.TOT[32], 1e-12);
  });
}

// The reaction is added until mineral 1 reaches its phase boundary.
TEST(STEPP_run, ReactionToThePhaseBoundary) {
  auto st = std::make_unique<State>();
  const RunResult r =
      run(*st, line("CACL2 TO CALCITE") + options("0060000000", 1, 2) + kNaHCO3 +
                   key("MINERALS") + mineral("CALCITE", 4.0, -8.48, -2.297, 0.0, {{5, 1}, {7, 1}}) +
                   minerals_end() + reaction({{5, 1.0, 0.0}, {6, 2.0, 0.0}}) + key("END"));
  ASSERT_EQ(r.status, 0) << r.report;
  EXPECT_TRUE(eq_check(*st).empty()) << join(eq_check(*st));
  const double x = st->TOT[31];
  EXPECT_GT(x, 1.0e-5);
  EXPECT_NEAR(st->LM[5] + st->LG[5] + st->LM[7] + st->LG[7] - st->LKTMN[1], 0.0, 1.0e-5);
  EXPECT_NEAR(st->TOT[5], x, 1e-15);
  EXPECT_NEAR(st->TOT[6], 1.0e-4 + 2.0 * x, 1e-15);
  EXPECT_NE(r.report.find(" MOLES OF REACTION HAVE BEEN ADDED TO THE SOLUTION TO REACH THE\n"
                          " CALCITE  PHASE BOUNDARY.\n"),
            std::string::npos);
}

// A reaction with a charge and a redox-only component: neither indexes a
// total, the redox component moves the THOR target with the amount.
TEST(STEPP_run, PhaseBoundaryWithChargeAndRedoxComponents) {
  auto st = std::make_unique<State>();
  const RunResult r =
      run(*st, line("CA+ TO CALCITE") + options("0060000000", 1, 4) + kNaHCO3 + key("MINERALS") +
                   mineral("CALCITE", 4.0, -8.48, -2.297, 0.0, {{5, 1}, {7, 1}}) + minerals_end() +
                   reaction({{5, 1.0, 0.0}, {6, 1.0, 0.0}, {0, 1.0, 0.0}, {45, 0.0, 4.0}}) +
                   key("END"));
  ASSERT_EQ(r.status, 0) << r.report;
  EXPECT_TRUE(eq_check(*st).empty()) << join(eq_check(*st));
  EXPECT_NEAR(st->LM[5] + st->LG[5] + st->LM[7] + st->LG[7] - st->LKTMN[1], 0.0, 1.0e-5);
  EXPECT_NEAR(st->TOT[5], st->TOT[31], 1e-15);
  EXPECT_NEAR(st->TOT[6], 1.0e-4 + st->TOT[31], 1e-15);
  EXPECT_EQ(st->TOT[45], 0.0);
  EXPECT_NE(r.report.find("MOLES OF CHARGE    VALENCE =   0.000\n"), std::string::npos);
  EXPECT_NE(r.report.find("MOLES OF O2        VALENCE =   4.000\n"), std::string::npos);
}

// The charge of the reaction moves the electrical balance the step must
// reach with the amount of reaction, as in the steps of given amounts.
// This needs the damped update to move ELECTT by the charge of one mole of
// reaction times the correction of the amount, as it moves THORT by RTHOR.
TEST(STEPP_run, PhaseBoundaryChargeMovesTheElectricalBalance) {
  auto st = std::make_unique<State>();
  const RunResult r =
      run(*st, line("CA+ TO CALCITE") + options("0060000000", 1, 3) + kNaHCO3 + key("MINERALS") +
                   mineral("CALCITE", 4.0, -8.48, -2.297, 0.0, {{5, 1}, {7, 1}}) + minerals_end() +
                   reaction({{5, 1.0, 0.0}, {6, 1.0, 0.0}, {0, 1.0, 0.0}}) + key("END"));
  ASSERT_EQ(r.status, 0) << r.report;
  EXPECT_NEAR(st->ELECT, st->SAVELT[1] + st->TOT[31], 1e-10);
  EXPECT_LT(st->ITER, 40);
}

// Mended fault: an element of mineral 1 without a total after the reaction
// start stops the step with a message.
TEST(STEPP_run, PhaseBoundaryMineralWithoutItsElement) {
  auto st = std::make_unique<State>();
  const RunResult r =
      run(*st, line("NO CARBON") + options("0060000000", 1, 1) +
                   solution(1, "NACL WATER", 7.0, 4.0, 25.0, {{4, 1.0e-3}, {6, 1.0e-3}}) +
                   key("MINERALS") + mineral("CALCITE", 4.0, -8.48, -2.297, 0.0, {{5, 1}, {7, 1}}) +
                   minerals_end() + reaction({{5, 1.0, 0.0}}) + key("END"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.report.find(" STEP 1: ELEMENT 7 C OF MINERAL 1 CALCITE HAS NO POSITIVE TOTAL"),
            std::string::npos)
      << r.report;
  EXPECT_NE(r.console.find("Stop - Program terminated."), std::string::npos);
}

// pe as an unknown: oxygen (a redox-only component, valence 4) oxidizes
// iron(II); the THOR target grows by 4 per mole, and the charge component
// carries the charge of the iron(III) formed.
TEST(STEPP_run, PeUnknownFollowsTheThor) {
  const double X[] = {1.0e-5, 2.0e-5};
  double pe_before = -100.0;
  auto deck_of = [](int n) {
    return line("OXYGEN INTO FE(II) WATER") + options("0030100000", n, 2) +
           solution(1, "FE(II) WATER", 6.0, 0.0, 25.0, {{9, 1.0e-4}, {6, 2.0e-4}}) + key("STEPS") +
           values({1.0e-5, 2.0e-5}) + reaction({{40, 1.0, 4.0}, {0, 4.0, 0.0}}) + key("END");
  };
  each_step(2, deck_of, [&](State& st, int n) {
    EXPECT_EQ(st.IEQ[2], 2);
    EXPECT_DOUBLE_EQ(st.THORT, 4.0 * static_cast<float>(X[n - 1]) + st.SAVTH[1]);
    EXPECT_NEAR(st.THOR, st.THORT, 1.0e-7 * (std::fabs(st.THORT) + 2.0e-4));
    EXPECT_GT(st.PE, pe_before);
    pe_before = st.PE;
    EXPECT_NEAR(st.M[38], 4.0 * static_cast<float>(X[n - 1]), 1.0e-7);  // Fe+3 formed
  });
}

// The temperature of the steps on a straight line from TEMPV(1) to TEMPV(2).
TEST(STEPP_run, TemperatureOnALine) {
  auto st = std::make_unique<State>();
  const RunResult r = run(*st, line("WARMING") + options("0032000000", 5, 1) + kNaHCO3 +
                                   key("STEPS") + values({0, 0, 0, 0, 0}) +
                                   reaction({{5, 1.0, 0.0}}) + key("TEMP") + values({25.0, 75.0}) +
                                   key("END"));
  ASSERT_EQ(r.status, 0) << r.report;
  EXPECT_TRUE(eq_check(*st).empty()) << join(eq_check(*st));
  std::size_t at = 0;
  for (const char* t : {"35.00", "45.00", "55.00", "65.00", "75.00"}) {
    at = r.report.find(std::string(t) + " = NEW TEMPERATURE (C).", at);
    EXPECT_NE(at, std::string::npos) << t;
  }
  EXPECT_EQ(st->TC, 75.0f);
}

TEST(STEPP_run, OneTemperatureForEveryStep) {
  auto st = std::make_unique<State>();
  const RunResult r = run(*st, line("AT 50 C") + options("0051000000", 2) + kNaHCO3 +
                                   key("TEMP") + values({50.0}) + key("MINERALS") +
                                   mineral("CALCITE", 4.0, -8.48, -2.297, 0.0, {{5, 1}, {7, 1}}) +
                                   minerals_end() + key("END"));
  ASSERT_EQ(r.status, 0) << r.report;
  EXPECT_TRUE(eq_check(*st).empty()) << join(eq_check(*st));
  EXPECT_EQ(st->TC, 50.0f);
  const std::string line50 = "     50.00 = NEW TEMPERATURE (C).";
  const std::size_t first = r.report.find(line50);
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(r.report.find(line50, first + 1), std::string::npos);
}

// The final solution kept in slot 2 is mixed, by a problem without
// SOLUTION cards, with the solution 1 of the first problem.
TEST(STEPP_run, FinalSolutionKeptInSlot2) {
  auto st = std::make_unique<State>();
  const std::string p1 = line("CACL2 ADDED, KEPT AS 2") + options("0030002000", 1, 2) + kNaHCO3 +
                         key("STEPS") + values({1.0e-3}) +
                         reaction({{5, 1.0, 0.0}, {6, 2.0, 0.0}}) + key("END");
  const std::string p2 = line("HALF AND HALF") + options("0010000000", 1) + key("STEPS") +
                         values({0.5}) + key("END");
  const RunResult r = run(*st, p1 + p2);
  ASSERT_EQ(r.status, 0) << r.report;
  EXPECT_TRUE(eq_check(*st).empty()) << join(eq_check(*st));
  EXPECT_DOUBLE_EQ(st->SAVTOT(2, 5), static_cast<double>(1.0e-3f));
  EXPECT_DOUBLE_EQ(st->TOT[5], 0.5 * static_cast<double>(1.0e-3f));
  EXPECT_DOUBLE_EQ(st->TOT[6], 0.5 * (1.0e-4 + 1.0e-4 + 2.0 * static_cast<double>(1.0e-3f)));
  EXPECT_DOUBLE_EQ(st->TOT[4], 2.0e-3);
}

// The solution brought to calcite equilibrium is kept in slot 1; a later
// problem takes it whole (fraction 1 of solution 1) and finds it saturated.
TEST(STEPP_run, FinalSolutionKeptInSlot1) {
  auto st = std::make_unique<State>();
  const std::string p1 = line("TO CALCITE, KEPT AS 1") + options("0050001000", 1) +
                         solution(1, "SUPERSATURATED", 8.5, 4.0, 25.0,
                                  {{5, 3.0e-3}, {7, 4.0e-3}, {4, 2.0e-3}}) +
                         solution(2, "WATER", 7.0, 4.0, 25.0, {{4, 1.0e-3}, {6, 1.0e-3}}) +
                         key("MINERALS") + mineral("CALCITE", 4.0, -8.48, -2.297, 0.0, {{5, 1}, {7, 1}}) +
                         minerals_end() + key("END");
  const std::string p2 = line("THE KEPT SOLUTION") + options("0010000000", 1) + key("STEPS") +
                         values({1.0}) + key("END");
  const RunResult r = run(*st, p1 + p2);
  ASSERT_EQ(r.status, 0) << r.report;
  EXPECT_TRUE(eq_check(*st).empty()) << join(eq_check(*st));
  EXPECT_LT(st->SAVTOT(1, 5), 3.0e-3);  // calcite precipitated
  EXPECT_EQ(st->TOT[5], st->SAVTOT(1, 5));
  const std::size_t p2at = r.report.find("THE KEPT SOLUTION");
  ASSERT_NE(p2at, std::string::npos);
  const std::size_t cal = r.report.find("\n               CALCITE ", p2at);
  ASSERT_NE(cal, std::string::npos);
  const std::string row = r.report.substr(cal + 1, r.report.find('\n', cal + 1) - cal - 1);
  EXPECT_NEAR(std::stod(row.substr(row.size() - 9)), 0.0, 1.0e-4) << row;
}

}  // namespace
