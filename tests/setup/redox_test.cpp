// Redox states given separately, in whole runs on the shipped data file:
// the state each species belongs to, each state's species adding up to its
// given total while pe distributes only the elements given as one total,
// the cards that are refused or warned about, and the states along a
// reaction path (carried by mixing and reaction, coupled by option 10).
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include "common/DECK.h"
#include "common/EQCHECK.h"
#include "common/RUNDECK.h"
#include "data/ROUTINES.h"
#include "format/format.h"

#include <gtest/gtest.h>

namespace {

using namespace deck;
using gelvarn::name_text;

std::string thm() { return slurp(shipped_thm_path()); }

// A concentration pair whose element field is given as text ("17-3").
std::string pair(const char* element, double c) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%4s%11.4E", element, c);
  return buf;
}

// A SOLUTION block of molalities from pairs of text.
std::string solution_of(int n, const char* title, double ph, double pe, double tc,
                        std::initializer_list<std::pair<const char*, double>> conc, int ialk = 0) {
  std::string s = key("SOLUTION", n) + line(title);
  char buf[128];
  std::snprintf(buf, sizeof buf, "%2d%3d%2d   %10.4f%10.4f%10.3f%10.4f\n",
                static_cast<int>(conc.size()), ialk, 0, ph, pe, tc, 1.0);
  s += buf;
  int k = 0;
  for (auto [e, c] : conc) {
    s += pair(e, c);
    if (++k % 5 == 0) s += "\n";
  }
  if (k % 5 != 0) s += "\n";
  return s;
}

int species(const State& st, const std::string& name) {
  for (int I = 1; I <= kMAXSP; ++I)
    if (name_text(st.SNAME[I]) == name) return I;
  return 0;
}

// Atoms of element K in the species named, times their molalities.
double sum_of(const State& st, int K, const std::set<std::string>& names) {
  double T = 0.0;
  for (const std::string& n : names) {
    const int I = species(st, n);
    EXPECT_NE(I, 0) << n << " is not in the data file";
    if (I == 0 || st.IN[I] == 0) continue;
    if (I == K) {
      T += st.M[I];
      continue;
    }
    for (int J = 1; J <= st.NCOMP[I]; ++J)
      if (st.LSP(I, J) == K) T += static_cast<double>(st.CSP(I, J)) * st.M[I];
  }
  return T;
}

// The species of each state, by name, as the chemistry has them.
const std::set<std::string> kNH4 = {"NH4+", "NH3", "NH4SO4-"};
const std::set<std::string> kNO2 = {"NO2-", "HNO2"};
const std::set<std::string> kNO3 = {"NO3-"};
const std::set<std::string> kSULFIDE = {"HS-", "H2S"};
const std::set<std::string> kFE3 = {"Fe+3",    "FeOH+2",  "Fe(OH)2+", "Fe(OH)3",  "Fe(OH)4-",
                                    "Fe2OH2+4", "Fe3OH4+5", "FeCl+2",   "FeCl2+",   "FeCl3",
                                    "FeSO4+",  "Fe(SO4)2", "FeHSO4+2", "FeF+2",    "FeF2+",
                                    "FeF3",    "FeHPO4+",  "FeH3SiO4", "FeH2AsO4", "FeHAsO4+",
                                    "FeAsO4"};
const std::set<std::string> kAS3 = {"H3AsO3", "H2AsO3-", "HAsO3-2"};

struct Owned {
  const char* species;
  int element;   // 0: the species moves no electrons
  int valence;
};

// The state of a species follows from its reaction; an ion pair of two
// elements with states (NH4SO4-, the Fe(III) arsenates) takes the state of
// its cation's element.
TEST(Redox, TheStateOfEachSpeciesFollowsFromItsReaction) {
  auto st = std::make_unique<State>();
  ASSERT_EQ(run_deck(*st, thm(), "").status, 0);
  gelvarn::redox_table(*st);
  const Owned cases[] = {{"NH4+", 17, -3},   {"NH3", 17, -3},    {"NH4SO4-", 17, -3},
                         {"NO2-", 17, 3},    {"HNO2", 17, 3},    {"HS-", 16, -2},
                         {"H2S", 16, -2},    {"Fe+3", 8, 3},     {"Fe2OH2+4", 8, 3},
                         {"FeSO4+", 8, 3},   {"FeAsO4", 8, 3},   {"H3AsO3", 28, 3},
                         {"HAsO3-2", 28, 3}, {"Mn+3", 9, 3},     {"Cu+", 24, 1},
                         {"FeSO4", 0, 0},    {"HSO4-", 0, 0},    {"CaHCO3+", 0, 0}};
  for (const Owned& c : cases) {
    const int I = species(*st, c.species);
    ASSERT_NE(I, 0) << c.species;
    EXPECT_EQ(st->rdx.owner[I], c.element) << c.species;
    if (c.element != 0) {
      EXPECT_EQ(st->rdx.sval[I], c.valence) << c.species;
    }
  }
  EXPECT_EQ(gelvarn::redox_states_text(*st, 17), "N(V), N(III), N(-III)");
  EXPECT_EQ(gelvarn::redox_states_text(*st, 16), "S(VI), S(-II)");
  EXPECT_EQ(gelvarn::redox_states_text(*st, 4), "Ca(II)");
}

// Every state given keeps its total, at a pe that would put nearly all of
// each element into one state (pe 12: nitrate, sulfate, Fe(III), As(V)),
// while copper, given as a total, is distributed by that pe.
TEST(Redox, EachStateHoldsItsGivenTotal) {
  for (const double pe : {12.0, -3.0}) {
    auto st = std::make_unique<State>();
    const RunResult r = run_deck(
        *st, thm(),
        line("STATES APART") + options("0000000000") +
            solution_of(1, "GROUNDWATER", 6.8, pe, 12.0,
                        {{"4", 1.0e-3}, {"6", 2.0e-3}, {"14", 1.0e-3}, {"15", 2.0e-3},
                         {"16+6", 5.0e-4}, {"16-2", 2.0e-5}, {"17+5", 3.0e-4}, {"17+3", 1.0e-5},
                         {"17-3", 5.0e-5}, {" 8+2", 4.0e-5}, {" 8+3", 2.0e-6}, {"28+5", 1.0e-7},
                         {"28+3", 3.0e-7}, {"24", 1.0e-7}}) +
            key("END"));
    ASSERT_EQ(r.status, 0) << r.report;
    EXPECT_TRUE(eq_check(*st).empty()) << join(eq_check(*st));
    const struct {
      int K;
      const std::set<std::string>& names;
      double total;
    } held[] = {{17, kNH4, 5.0e-5}, {17, kNO2, 1.0e-5}, {17, kNO3, 3.0e-4},
                {16, kSULFIDE, 2.0e-5}, {8, kFE3, 2.0e-6}, {28, kAS3, 3.0e-7}};
    for (const auto& h : held) EXPECT_NEAR(sum_of(*st, h.K, h.names), h.total, 1.0e-6 * h.total) << pe;
    // The master states hold the rest of each element.
    EXPECT_NEAR(st->TOT[8], 4.0e-5, 1e-18);
    EXPECT_NEAR(st->TOT[16], 5.0e-4, 1e-18);
    // Copper: Cu+ against Cu+2 as the pe gives it.
    const int cu1 = species(*st, "Cu+");
    const double la1 = st->LM[cu1] + st->LG[cu1], la2 = st->LM[24] + st->LG[24];
    EXPECT_NEAR(la1 - la2, st->LKT[cu1] - pe, 1e-9);
    // The totals table: the element, then its states.
    EXPECT_NE(r.report.find("                 N              3.600000D-04"), std::string::npos);
    EXPECT_NE(r.report.find("                   N(-III)        5.000000D-05          -4.3010"),
              std::string::npos)
        << r.report;
    EXPECT_NE(r.report.find("                   Fe(III)        2.000000D-06"), std::string::npos);
    EXPECT_EQ(r.report.find("Cu(I)"), std::string::npos);
    // The pe at which ammonium would be in equilibrium with the nitrate:
    // NO3- + 10 H+ + 8 e- = NH4+ + 3 H2O.
    const int nh4 = species(*st, "NH4+");
    const double la_nh4 = st->LM[nh4] + st->LG[nh4], la_no3 = st->LM[17] + st->LG[17];
    const double pe_couple = -(la_nh4 - st->LKT[nh4] - la_no3 - 10.0 * st->LA[1] + 3.0 * st->LA[3]) / 8.0;
    const std::size_t at = r.report.find("PE OF THE COUPLE N(V)/N(-III) = ");
    ASSERT_NE(at, std::string::npos) << r.report;
    EXPECT_NEAR(std::stod(r.report.substr(at + 32, 8)), pe_couple, 1e-4);
  }
}

// The echo of a block that gives states shows each element field as read.
TEST(Redox, TheEchoShowsTheStates) {
  auto st = std::make_unique<State>();
  const RunResult r = run_deck(*st, thm(),
                               line("ECHO") + options("0000000000") +
                                   solution_of(1, "W", 7.0, 4.0, 25.0,
                                               {{"4", 1.0e-3}, {"14", 2.0e-3}, {"17+5", 1.0e-4},
                                                {"17-3", 2.0e-5}}) +
                                   key("END"));
  ASSERT_EQ(r.status, 0) << r.report;
  EXPECT_NE(r.report.find("     4 1.000D-03   14 2.000D-03 17+5 1.000D-04 17-3 2.000D-05\n"),
            std::string::npos)
      << r.report;
}

struct Refused {
  const char* what;
  const char* element;
  int ialk;
  const char* message;
};

TEST(Redox, CardsThatCannotBeStatesAreRefused) {
  const Refused cases[] = {
      {"a valence the data lack", "17+4", 0,
       "GIVES ELEMENT 17 (N) WITH VALENCE +4, BUT NO SPECIES OF THE DATA HAS THAT STATE; ITS STATES "
       "ARE N(V), N(III), N(-III)."},
      {"hydrogen", " 1+1", 0, "ONLY ELEMENTS 4 TO 30 HAVE REDOX STATES."},
      {"an element no card defined", "30+2", 0, "NO ELEMENTS CARD HAS DEFINED ELEMENT 30."},
      {"the alkalinity", "15+4", 15, "WHICH THE CARD GIVES AS ALKALINITY"},
  };
  for (const Refused& c : cases) {
    auto st = std::make_unique<State>();
    const RunResult r =
        run_deck(*st, thm(),
                 line("REFUSED") + options("0000000000") +
                     solution_of(1, "W", 7.0, 4.0, 25.0, {{"4", 1.0e-3}, {c.element, 1.0e-4}}, c.ialk) +
                     key("END"));
    EXPECT_EQ(r.status, 1) << c.what;
    // The message is wrapped at blanks: compare with the line ends as blanks.
    std::string flat = r.report;
    for (char& ch : flat)
      if (ch == '\n') ch = ' ';
    std::string want = c.message;
    std::string squeezed;
    for (std::size_t i = 0; i < flat.size(); ++i)
      if (!(flat[i] == ' ' && i + 1 < flat.size() && flat[i + 1] == ' ')) squeezed += flat[i];
    EXPECT_NE(squeezed.find(want), std::string::npos) << c.what << "\n" << r.report;
    EXPECT_NE(r.report.find("LINE 6 OF"), std::string::npos) << c.what << "\n" << r.report;
  }
}

// A total given beside the states is held against their sum.
TEST(Redox, ATotalBesideItsStatesIsHeldAgainstTheirSum) {
  const struct {
    double total;
    bool warned;
  } cases[] = {{1.2e-4, false}, {1.5e-4, true}};
  for (const auto& c : cases) {
    auto st = std::make_unique<State>();
    const RunResult r = run_deck(*st, thm(),
                                 line("TOTAL AND STATES") + options("0000000000") +
                                     solution_of(1, "W", 7.0, 4.0, 25.0,
                                                 {{"4", 1.0e-3}, {"17", c.total}, {"17+5", 1.0e-4},
                                                  {"17-3", 3.0e-5}}) +
                                     key("END"));
    ASSERT_EQ(r.status, 0) << r.report;
    EXPECT_EQ(r.report.find("REDOX STATES, WHOSE SUM IS 0.00013;") != std::string::npos, c.warned)
        << c.total << "\n" << r.report;
    EXPECT_NEAR(st->SAVTOT(1, 17), 1.3e-4, 1e-16);  // the states are used
  }
}

// Mixing carries each state in proportion; option 10 couples them, and
// then pe puts the nitrogen of the mixture where it puts it at pe 4.
TEST(Redox, StatesAlongAMixingPath) {
  for (const bool coupled : {false, true}) {
    auto st = std::make_unique<State>();
    const std::string d =
        line("MIXING") + options(coupled ? "0010000001" : "0010000000", 1) +
        solution_of(1, "A", 7.0, 4.0, 12.0, {{"4", 1.0e-3}, {"14", 2.0e-3}, {"17+5", 4.0e-4}, {"17-3", 1.0e-4}}) +
        solution_of(2, "B", 7.0, 4.0, 12.0, {{"4", 1.0e-3}, {"14", 2.0e-3}, {"17", 1.0e-4}}) + key("STEPS") +
        "      0.25\n" + key("END");
    const RunResult r = run_deck(*st, thm(), d);
    ASSERT_EQ(r.status, 0) << r.report;
    EXPECT_TRUE(eq_check(*st).empty()) << join(eq_check(*st));
    const double nh4 = sum_of(*st, 17, kNH4), no3 = sum_of(*st, 17, kNO3);
    if (!coupled) {
      // Solution 2 holds its nitrogen as ammonium at pe 4 (computed).
      EXPECT_NEAR(no3, 0.25 * 4.0e-4, 1e-6 * 1.0e-4);
      EXPECT_NEAR(nh4, 0.25 * 1.0e-4 + 0.75 * 1.0e-4, 1e-5 * 1.0e-4);
    } else {
      // One nitrogen total, 0.25 x 5e-4 + 0.75 x 1e-4, which pe distributes.
      EXPECT_NEAR(no3 + nh4 + sum_of(*st, 17, kNO2), 2.0e-4, 1e-7 * 2.0e-4);
      EXPECT_LT(no3, 1.0e-6);
      EXPECT_EQ(st->rdx.ns, 0);
      EXPECT_EQ(r.report.find("N(-III)        ", r.report.find("STEP NUMBER")), std::string::npos);
    }
  }
}

// A reaction adds to the state of its valence; a valence that is no state
// of the element is refused at the step.
TEST(Redox, AReactionAddsToTheStateOfItsValence) {
  const struct {
    const char* val;
    int status;
  } cases[] = {{"   3.000", 0}, {"   4.000", 1}};
  for (const auto& c : cases) {
    auto st = std::make_unique<State>();
    const RunResult r = run_deck(
        *st, thm(),
        line("FE(III) ADDED") + options("0030000000", 1, 1) +
            solution_of(1, "A", 6.5, 4.0, 12.0, {{"4", 1.0e-3}, {"14", 2.0e-3}, {" 8+2", 4.0e-5}, {" 8+3", 1.0e-6}}) +
            key("REACTION") + "   8   1.000" + c.val + "\n" + key("STEPS") + "   1.0E-05\n" + key("END"));
    ASSERT_EQ(r.status, c.status) << r.report;
    if (c.status == 0) {
      EXPECT_TRUE(eq_check(*st).empty()) << join(eq_check(*st));
      EXPECT_NEAR(sum_of(*st, 8, kFE3), 1.1e-5, 1e-6 * 1.1e-5);
      EXPECT_NEAR(st->TOT[8], 4.0e-5, 1e-18);
    } else {
      EXPECT_NE(r.report.find("HAS NO STATE OF THAT VALENCE"), std::string::npos) << r.report;
    }
  }
}

// A mineral whose reaction moves electrons cannot hold an element whose
// states the steps hold apart; one that moves none can.
TEST(Redox, RedoxMineralsOfAnElementHeldApartAreRefused) {
  const struct {
    const char* mineral;
    int status;
  } cases[] = {{"Fe(OH)3a", 1}, {"Siderite", 0}};
  for (const auto& c : cases) {
    auto st = std::make_unique<State>();
    const std::string minerals =
        std::string(c.mineral) == "Siderite"
            ? mineral("Siderite", 6.0, -10.89, -2.48, 0.0, {{8, 1.0}, {15, 1.0}})
            : mineral("Fe(OH)3a", 3.0, 4.891, 0.0, 0.0, {{78, 1.0}, {3, 3.0}, {1, -3.0}});
    const RunResult r = run_deck(
        *st, thm(),
        line("MINERAL") + options("0050000000") +
            solution_of(1, "A", 6.5, 4.0, 12.0,
                        {{"4", 1.0e-3}, {"14", 2.0e-3}, {"15", 2.0e-3}, {" 8+2", 4.0e-5}, {" 8+3", 1.0e-6}}) +
            key("MINERALS") + minerals + minerals_end() + key("END"));
    EXPECT_EQ(r.status, c.status) << c.mineral << "\n" << r.report;
    if (c.status != 0) {
      EXPECT_NE(r.report.find("TAKES PART IN A REDOX REACTION AND HOLDS ELEMENT 8 Fe"), std::string::npos)
          << r.report;
    } else {
      EXPECT_TRUE(eq_check(*st).empty()) << join(eq_check(*st));
      EXPECT_NEAR(sum_of(*st, 8, kFE3), 1.0e-6, 1e-12);
    }
  }
}

// A water the designed iteration cannot converge (pH from the charge
// balance of a concentrated Mg-sulfate water at pH 10, where Mg4(OH)4+4
// swings the rescaling) is rescued with its redox states held apart.
TEST(Redox, TheRescueHoldsTheStatesApart) {
  auto st = std::make_unique<State>();
  const std::string d =
      "KIT WATER b 000020 WITH STATES\n"
      "0100000000 0 0\n"
      "SOLUTION 1\n"
      "RANDOM WATER b 000020 OF THE CONVERGENCE KIT, IN MOL/KG\n"
      "14  0 0       3.7714    4.9663   28.6897    1.0000\n"
      "   4 1.4715E-02   5 2.3524E-01   6 1.0458E-01   7 2.5570E-02  10 7.9868E-08\n"
      "  11 7.9666E-06  13 1.9792E-02  14 8.9472E-03  15 2.4685E-02  16 2.6071E-01\n"
      "17+5 5.3341E-05  24 2.1940E-0928+3 2.7070E-0517-3 2.0000E-05\n"
      "END\n";
  const RunResult r = run_deck(*st, thm(), d);
  ASSERT_EQ(r.status, 0) << r.report;
  ASSERT_GT(st->rsc.iters, 0) << "the designed iteration converged: the water no longer tests the rescue";
  EXPECT_TRUE(eq_check(*st).empty()) << join(eq_check(*st));
  EXPECT_NEAR(sum_of(*st, 17, kNH4), 2.0e-5, 1e-6 * 2.0e-5);
  EXPECT_NEAR(sum_of(*st, 28, kAS3), 2.707e-5, 1e-6 * 2.707e-5);
  EXPECT_NEAR(sum_of(*st, 17, kNO3), 5.3341e-5, 1e-6 * 5.3341e-5);
}

}  // namespace
