// Whole equilibrium calculations on small systems built by hand, with the
// unknowns chosen and numbered as the problem set-up does for an initial
// solution.  Every result is held to the equilibrium check, and the simple
// ones to answers found by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/FIXTURE.h"
#include "common/EQCHECK.h"
#include "common/RUNDECK.h"
#include "data/ROUTINES.h"

namespace {

void species(State& st, int I, const char* name, R4 z, R4 logk, std::initializer_list<Comp> comps,
             R4 aion = 0.0f, R4 alk = 0.0f) {
  st.SNAME[I] = nm(name);
  st.Z[I] = z;
  st.LKSP[I] = logk;
  st.AION[I] = aion;
  st.ALKSP[I] = alk;
  reaction(st, I, comps);
}

// Sodium chloride water with the acid-base species, and carbonate.
// Constants at 25 C: ion product of water 10**-14.00 (Harned and Owen 1958,
// The Physical Chemistry of Electrolytic Solutions); carbonic acid
// 10**-6.35 and 10**-10.33 (Harned and Davis 1943, J. Am. Chem. Soc. 65,
// 2030; Harned and Scholes 1941, J. Am. Chem. Soc. 63, 1706).  NaCl0, HCl0
// and NaCO3- are made-up weak pairs that give the rescaling something to
// share.
void base_system(State& st) {
  st.MAXEL = kMAXEL;
  st.NFSP = kNFSP;
  st.MAXMN = kMAXMN;
  st.MAXEQ = kMAXEQ;
  st.MAXSP = kMAXSP;
  st.ENAME[4] = nm("NA");
  st.ENAME[5] = nm("CL");
  st.ENAME[6] = nm("C");
  species(st, 1, "H+", 1.0f, 0.0f, {{1, 1.0f}}, 9.0f, -1.0f);
  species(st, 2, "E-", -1.0f, 0.0f, {{2, 1.0f}});
  species(st, 3, "H2O", 0.0f, 0.0f, {{3, 1.0f}});
  species(st, 4, "NA+", 1.0f, 0.0f, {{4, 1.0f}}, 4.0f);
  species(st, 5, "CL-", -1.0f, 0.0f, {{5, 1.0f}}, 3.5f);
  species(st, 6, "CO3-2", -2.0f, 0.0f, {{6, 1.0f}}, 4.5f, 2.0f);
  species(st, 31, "OH-", -1.0f, -14.0f, {{3, 1.0f}, {1, -1.0f}}, 3.5f, 1.0f);
  species(st, 32, "NACL0", 0.0f, -0.5f, {{4, 1.0f}, {5, 1.0f}});
  species(st, 33, "HCL0", 0.0f, -0.7f, {{1, 1.0f}, {5, 1.0f}});
  species(st, 34, "HCO3-", -1.0f, 10.33f, {{6, 1.0f}, {1, 1.0f}}, 4.5f, 1.0f);
  species(st, 35, "H2CO3", 0.0f, 16.68f, {{6, 1.0f}, {1, 2.0f}});
  species(st, 36, "NACO3-", -1.0f, 1.27f, {{4, 1.0f}, {6, 1.0f}}, 5.4f, 2.0f);
  st.TC = 25.0f;
  st.TK = 298.16f;
}

// The unknowns of an initial solution, chosen by the problem set-up as
// the driver has it do: solution 1, neutrality by NEUT (1 the pH, from
// option 2 = 1; an element, as in the second pass of option 2 = 2), carbon
// given as alkalinity when IALK is set.
void initial_unknowns(State& st, I2 neut, I2 ialk, R8 alkt) {
  st.ISOL = 1;
  st.IOPT[2] = neut == 0 ? 0 : neut == 1 ? 1 : 2;
  st.NEUT = neut;
  st.IALKS[1] = ialk;
  if (ialk > 0) st.SAVTOT(1, ialk) = alkt;
  PICK(st, 1);
}

struct Water {
  R8 ph, na, cl, c;
};

std::unique_ptr<State> computed(const Water& w, I2 neut, I2 ialk = 0, R8 alkt = 0.0, bool pairs = true) {
  auto st = std::make_unique<State>();
  base_system(*st);
  if (!pairs) st->NCOMP[32] = st->NCOMP[33] = 0;
  st->PH = w.ph;
  st->PE = 4.0;
  st->TOT[1] = std::pow(10.0, -w.ph);
  st->TOT[2] = 1.0e-4;
  st->TOT[4] = w.na;
  st->TOT[5] = w.cl;
  st->TOT[6] = w.c;
  initial_unknowns(*st, neut, ialk, alkt);
  KTEMP(*st, 1);
  MODEL(*st);
  return st;
}

// Initial solutions of every kind: pH fixed, pH by charge balance, total
// carbon from alkalinity, neutrality by an element; dilute to brine.
struct Case {
  const char* what;
  Water w;
  I2 neut, ialk;
  R8 alkt;
  bool pairs;
};
const Case kCases[] = {
    {"salt water, pH fixed", {7.0, 0.1, 0.1, 0.0}, 0, 0, 0.0, true},
    {"acid salt water, pH by charge", {7.0, 0.010, 0.012, 0.0}, 1, 0, 0.0, true},
    {"carbonate water, pH fixed", {8.3, 0.002, 0.0, 0.002}, 0, 0, 0.0, true},
    {"carbonate from alkalinity", {8.3, 0.002, 0.0, 0.002}, 0, 6, 0.002, true},
    {"neutrality by sodium", {7.0, 0.0, 0.010, 0.0}, 4, 0, 0.0, true},
    {"neutrality by chloride", {7.0, 0.010, 0.0, 0.001}, 5, 0, 0.0, true},
    {"alkalinity and neutrality by sodium", {8.0, 0.0, 0.001, 0.003}, 4, 6, 0.003, true},
    {"brine 1 molal, no pairs", {7.0, 1.0, 1.0, 0.0}, 0, 0, 0.0, false},
    {"brine 5 molal, no pairs", {7.0, 5.0, 5.0, 0.0}, 0, 0, 0.0, false},
    {"brine 6 molal with pairs", {7.0, 6.0, 6.0, 0.0}, 1, 0, 0.0, true},
};

TEST(MODEL, EveryKindOfInitialSolutionIsAnEquilibrium) {
  for (const Case& c : kCases) {
    auto st = computed(c.w, c.neut, c.ialk, c.alkt, c.pairs);
    const auto failures = eq_check(*st);
    EXPECT_TRUE(failures.empty()) << c.what << "\n" << join(failures);
    EXPECT_GE(st->ITER, 5) << c.what;
  }
}

TEST(MODEL, PhFromChargeBalanceOfAnExcessOfChloride) {
  // 2 mmol/kg more chloride than sodium is balanced by H+, nearly all of it
  // free (HCl0 is a weak pair): m(H+) is 0.002 less the chloride held in
  // HCl0, plus a negligible OH-.
  auto st = computed({7.0, 0.010, 0.012, 0.0}, 1);
  const R8 mh = st->M[1];
  EXPECT_NEAR(mh, 0.002 - st->M[33], 0.002 * 1e-4);
  EXPECT_NEAR(st->PH, -(std::log10(mh) + st->LG[1]), 1e-12);
}

TEST(MODEL, TotalCarbonFromAlkalinity) {
  // Alkalinity 2 meq/kg at pH 8.3 with 2 mmol/kg sodium: bicarbonate
  // carries nearly all of it, so total carbon is a little under 2 mmol/kg.
  auto st = computed({8.3, 0.002, 0.0, 0.002}, 0, 6, 0.002);
  EXPECT_NEAR(st->TOT[6], 0.002, 0.0001);
  EXPECT_LT(st->TOT[6], 0.002);
}

TEST(MODEL, ConcentratedBrineReachesItsOwnIonicStrength) {
  // The ionic strength may rise by only 0.5 per iteration; the calculation
  // does not stop before it has caught up with the molalities.
  auto st = computed({7.0, 5.0, 5.0, 0.0}, 0, 0, 0.0, false);
  EXPECT_NEAR(st->MU, 5.0, 1e-5);
  EXPECT_NEAR(st->TOT[3], 1.0 - 0.017 * 10.0, 1e-6);
  EXPECT_GE(st->ITER, 10);
}


// ---- whole runs of decks on a small data file ----

// Sodium, chloride, carbonate and calcium.  Log K at 25 C of the ion
// product of water, -13.998 (Harned and Owen 1958, The Physical Chemistry
// of Electrolytic Solutions), of HCO3-, 10.329 (Harned and Scholes 1941,
// J. Am. Chem. Soc. 63, 1706) and of H2CO3, 10.329 + 6.352 (Harned and
// Davis 1943, J. Am. Chem. Soc. 65, 2030).  The enthalpies, the calcium and
// sodium carbonate pairs and calcite are round test values of the size of
// the published ones.
// A small data file of this test's own: H+, e- and H2O are the cards every data file opens with, as
// in READ_test's; the species after them are what this test computes with.
const char kThm[] = R"(ELEMENTS
Na         4       22.990
Cl         5       35.453
C          6       61.017
Ca         7       40.078
           0
SPECIES
  1
H+          100       1.0       0.0       9.0       0.0       0.0      -1.0
       0.0       0.0
  1    1.0
  2
e-          100      -1.0       0.0       0.0       0.0       0.0       0.0
       0.0       0.0
  2    1.0
  3
H2O         100       0.0       0.0       0.0       0.0       0.0       0.0
       0.0       0.0
  3    1.0
  4
Na+         100       1.0       1.0       4.0       0.0       0.0       0.0
       0.0       0.0
  4    1.0
  5
Cl-         100      -1.0      -1.0       3.5       0.0       0.0       0.0
       0.0       0.0
  5    1.0
  6
CO3-2       100      -2.0       4.0       4.5       0.0       0.0       2.0
       0.0       0.0
  6    1.0
  7
Ca+2        100       2.0       2.0       6.0       0.0       0.0       0.0
       0.0       0.0
  7    1.0
 31
OH-         200      -1.0       0.0       3.5       0.0       0.0       1.0
   -13.998      13.3
  3    1.0  1   -1.0
 32
HCO3-       200      -1.0       4.0       4.5       0.0       0.0       1.0
    10.329      -3.6
  6    1.0  1    1.0
 33
H2CO3       200       0.0       4.0       0.0       0.0       0.0       0.0
    16.681      -5.7
  6    1.0  1    2.0
 34
CaCO3       200       0.0       6.0       0.0       0.0       0.0       2.0
       3.2       3.5
  7    1.0  6    1.0
 35
CaHCO3+     300       1.0       6.0       5.4       0.0       0.0       1.0
      11.4      -0.9
  7    1.0  6    1.0  1    1.0
 36
NaCO3-      200      -1.0       5.0       5.4       0.0       0.0       2.0
       1.3       8.9
  4    1.0  6    1.0
  0
LOOK MIN
Calcite    2                   -8.5      -2.3     0
   7        1.0   6        1.0
           0
END
)";

std::string rj(const std::string& s, std::size_t w) {
  return s.size() >= w ? s : std::string(w - s.size(), ' ') + s;
}
std::string lj(const std::string& s, std::size_t w) {
  return s.size() >= w ? s : s + std::string(w - s.size(), ' ');
}

// Title card and option card (ten options, NSTEPS, NRXN).
std::string problem(const char* title, const char* options, int nsteps = 0) {
  return std::string(title) + "\n" + options + rj(std::to_string(nsteps), 2) + " 0\n";
}

std::string solution(int n, const char* title, int ialk, const char* ph, const char* tc,
                     const std::vector<std::pair<int, const char*>>& conc) {
  std::string d = "SOLUTION " + std::to_string(n) + "\n" + title + "\n";
  d += rj(std::to_string(conc.size()), 2) + rj(std::to_string(ialk), 3) + " 0   " + rj(ph, 10) +
       rj("4.0", 10) + rj(tc, 10) + rj("1.0", 10) + "\n";
  for (std::size_t i = 0; i < conc.size(); ++i) {
    d += rj(std::to_string(conc[i].first), 4) + rj(conc[i].second, 11);
    if (i % 5 == 4 || i + 1 == conc.size()) d += "\n";
  }
  return d;
}

// One mineral of the steps, of species 7 and 6 (calcium carbonate).
std::string carbonate_mineral(const char* name, const char* logk) {
  return lj(name, 8) + "   2" + "   " + rj("6.0", 10) + rj(logk, 10) + rj("0.0", 10) + "\n" +
         rj("7", 4) + rj("1.0", 11) + rj("6", 4) + rj("1.0", 11) + "\n";
}
const std::string kMineralsEnd = lj("", 10) + " 0\n";

// The value that follows the last occurrence of a label in the report.
double reported(const std::string& report, const std::string& label) {
  const std::size_t at = report.rfind(label);
  if (at == std::string::npos) return std::nan("");
  std::string field = report.substr(at + label.size(), 16);
  for (char& c : field)
    if (c == 'D') c = 'E';
  return std::strtod(field.c_str(), nullptr);
}

struct Deck {
  const char* what;
  std::string cards;
};

TEST(MODEL, DecksOfEveryKindEndNormallyInEquilibrium) {
  const Deck kDecks[] = {
      {"salt water, pH fixed",
       problem("SALT", "0000000000") +
           solution(1, "NACL", 0, "7.0", "25.0", {{4, "0.1"}, {5, "0.1"}}) + "END\n"},
      {"acid salt water, pH by charge",
       problem("ACID", "0100000000") +
           solution(1, "EXCESS CL", 0, "7.0", "25.0", {{4, "0.010"}, {5, "0.012"}}) + "END\n"},
      {"carbonate water of given pH at 60 C",
       problem("CARB", "0000000000") +
           solution(1, "SODA", 0, "8.3", "60.0", {{4, "0.002"}, {6, "0.002"}, {7, "0.001"}}) +
           "END\n"},
      {"carbonate from alkalinity",
       problem("ALK", "0000000000") +
           solution(1, "ALKALINITY", 6, "8.3", "25.0", {{4, "0.002"}, {6, "0.002"}}) + "END\n"},
      {"neutrality by an element, second pass",
       problem("NEUT", "0200000000") +
           solution(1, "CHLORIDE ADJUSTED", 6, "7.5", "25.0",
                    {{4, "0.010"}, {5, "0.005"}, {6, "0.003"}, {7, "0.002"}}) +
           "NEUTRAL\n    5    5\nEND\n"},
      {"calcite equilibrium step",
       problem("CALCITE", "0050000000") +
           solution(1, "UNDERSATURATED", 0, "7.0", "25.0",
                    {{4, "0.001"}, {5, "0.001"}, {6, "0.001"}, {7, "0.0005"}}) +
           "MINERALS\n" + carbonate_mineral("Calcite", "-8.5") + kMineralsEnd + "END\n"},
  };
  for (const Deck& d : kDecks) {
    auto st = std::make_unique<State>();
    const RunResult r = run_deck(*st, kThm, d.cards);
    EXPECT_EQ(r.status, 0) << d.what << "\n" << r.report;
    const auto failures = eq_check(*st);
    EXPECT_TRUE(failures.empty()) << d.what << "\n" << join(failures);
  }
}

TEST(MODEL, SeawaterOnTheShippedDataFileIsAnEquilibrium) {
  // Major ions of seawater in mol/kg, carbon as alkalinity, at three
  // temperatures, with and without charge balance by the pH.
  struct Sea {
    const char* options;
    const char* tc;
    int ialk;
  };
  const Sea kSeas[] = {{"0000000000", "25.0", 15}, {"0000000000", "5.0", 15},
                       {"0000000000", "80.0", 0}, {"0100000000", "25.0", 0},
                       {"0000010000", "25.0", 15}};
  for (const Sea& c : kSeas) {
    auto st = std::make_unique<State>();
    const RunResult r = run_deck(
        *st, "",
        problem("SEAWATER", c.options) +
            solution(1, "MAJOR IONS", c.ialk, "8.22", c.tc,
                     {{4, "0.01065"}, {5, "0.05518"}, {6, "0.4854"}, {7, "0.01058"},
                      {14, "0.5657"}, {15, "0.002"}, {16, "0.02926"}}) +
            "END\n");
    EXPECT_EQ(r.status, 0) << c.options << " " << c.tc << "\n" << r.report;
    const auto failures = eq_check(*st);
    EXPECT_TRUE(failures.empty()) << c.options << " " << c.tc << "\n" << join(failures);
  }
}

// Each whole-run test builds its deck from problem() and solution() and checks its own result: they
// share the run, not what they check.
TEST(MODEL, SaltBalancedByPhAsFoundByHand) {
  // 2 mmol/kg of chloride in excess of sodium is balanced by free H+:
  // m(H+) = 0.002, I = 0.012 and log gamma(H+) from the extended
  // Debye-Hueckel equation with a = 9 and the report's A and B at 25 C.
  auto st = std::make_unique<State>();
  const RunResult r = run_deck(*st, kThm,
                               problem("ACID", "0100000000") +
                                   solution(1, "EXCESS CL", 0, "7.0", "25.0",
                                            {{4, "0.010"}, {5, "0.012"}}) +
                                   "END\n");
  ASSERT_EQ(r.status, 0) << r.report;
  const double sq = std::sqrt(0.012);
  const double lgh = -st->DHA * sq / (1.0 + 9.0 * st->DHB * sq);
  EXPECT_NEAR(reported(r.report, "PH ="), -std::log10(0.002) - lgh, 6e-5);
  EXPECT_NEAR(reported(r.report, "IONIC STRENGTH ="), 0.0120, 5e-5);
  EXPECT_NEAR(std::fabs(reported(r.report, "ELECTRICAL BALANCE =")), 0.0, 1e-7);
}

TEST(MODEL, CalciteSaturationOfTheEquilibratedWater) {
  auto st = std::make_unique<State>();
  const RunResult r = run_deck(
      *st, kThm,
      problem("CALCITE", "0050000000") +
          solution(1, "UNDERSATURATED", 0, "7.0", "25.0",
                   {{4, "0.001"}, {5, "0.001"}, {6, "0.001"}, {7, "0.0005"}}) +
          "MINERALS\n" + carbonate_mineral("Calcite", "-8.5") + kMineralsEnd + "END\n");
  ASSERT_EQ(r.status, 0) << r.report;
  // The LOOK MIN calcite of the last solution is at saturation.
  EXPECT_NEAR(reported(r.report, "Calcite  "), -8.5, 1e-4);  // log IAP
  EXPECT_GT(st->TOT[31], 0.0);  // calcite dissolved into the undersaturated water
}

TEST(MODEL, TwoIdenticalMineralsViolateThePhaseRule) {
  auto st = std::make_unique<State>();
  const RunResult r = run_deck(
      *st, kThm,
      problem("TWINS", "0050000000") +
          solution(1, "WATER", 0, "7.0", "25.0",
                   {{4, "0.001"}, {5, "0.001"}, {6, "0.001"}, {7, "0.0005"}}) +
          "MINERALS\n" + carbonate_mineral("Calcite", "-8.5") +
          carbonate_mineral("Twin", "-8.5") + kMineralsEnd + "END\n");
  EXPECT_EQ(r.status, 1);
  const std::string message = "\n\n\n\n\n THE PHASE RULE HAS BEEN VIOLATED!\n";
  ASSERT_GE(r.listing.size(), message.size()) << r.report;
  EXPECT_EQ(r.listing.substr(r.listing.size() - message.size()), message);
  // The report and the console say it too, and name the two minerals; no
  // rescue is tried for reactions that are not independent.
  const std::string why = " THE REACTIONS OF THE MINERALS Calcite, Twin ARE NOT INDEPENDENT:\n"
                          " THEY CANNOT ALL BE AT EQUILIBRIUM AT ONCE (PHASE RULE).";
  for (const std::string* out : {&r.report, &r.console}) {
    EXPECT_NE(out->find(" THE PHASE RULE HAS BEEN VIOLATED!"), std::string::npos) << *out;
    EXPECT_NE(out->find(why), std::string::npos) << *out;
  }
  EXPECT_EQ(r.report.find("ITERATIONS OF THE RESCUE"), std::string::npos);
}

TEST(MODEL, TwoHundredIterationsEndTheRunWithAPartialReport) {
  // Calcium at 1.0e-24 molal: its CaCO3 falls below the cut-off of rare
  // species (log molality -25) while the rest of it does not, so its
  // computed total stays about 1 per cent short of the given total and the
  // mass balance can never be met.  Once the ratio tolerance falls below
  // that shortfall no Newton step is made.  The carbon total has followed
  // the alkalinity in the Newton steps before.
  auto st = std::make_unique<State>();
  const RunResult r = run_deck(*st, kThm,
                               problem("NO END", "0000000000") +
                                   solution(1, "TRACE CALCIUM", 6, "8.3", "25.0",
                                            {{4, "0.002"}, {6, "0.002"}, {7, "1.0E-24"}}) +
                                   "END\n");
  EXPECT_EQ(r.status, 1);
  const std::string stars(78, '*');
  const std::size_t banner = r.report.find(
      "\n\n " + stars + "\n\n CALCULATIONS TERMINATED AT 200 ITERATIONS\n\n " + stars + "\n");
  ASSERT_NE(banner, std::string::npos) << r.report;
  // The partial report follows: totals, description, species.
  const std::string partial = r.report.substr(banner);
  EXPECT_NE(partial.find("TOTAL MOLALITIES OF ELEMENTS"), std::string::npos);
  EXPECT_NE(partial.find("DISTRIBUTION OF SPECIES"), std::string::npos);
  EXPECT_EQ(reported(partial, "ITERATIONS ="), 201.0);
  // The total-carbon line shows the total that the iteration holds, not
  // the alkalinity typed (0.002).
  EXPECT_NEAR(reported(partial, "TOTAL CARBON ="), st->TOT[6], 1e-4 * st->TOT[6]);
  EXPECT_LT(reported(partial, "TOTAL CARBON ="), 0.001999);
  EXPECT_TRUE(r.console.size() >= 27 &&
              r.console.compare(r.console.size() - 27, 27, "Stop - Program terminated.\n") == 0)
      << r.console;
}

TEST(MODEL, IterationTraceAndSolverListingOnRequest) {
  auto st = std::make_unique<State>();
  const RunResult r = run_deck(*st, kThm,
                               problem("TRACE", "0100000110") +
                                   solution(1, "EXCESS CL", 0, "7.0", "25.0",
                                            {{4, "0.010"}, {5, "0.012"}}) +
                                   "END\n");
  ASSERT_EQ(r.status, 0) << r.report;
  std::size_t blocks = 0;
  for (std::size_t at = r.report.find(" REDUCTION FACTOR: "); at != std::string::npos;
       at = r.report.find(" REDUCTION FACTOR: ", at + 1))
    ++blocks;
  EXPECT_EQ(blocks, static_cast<std::size_t>(st->ITER - 1));  // one per iteration but the last
  EXPECT_NE(r.listing.find(" DELTA VALUES\n"), std::string::npos);
  EXPECT_EQ(r.report.find("DELTA VALUES"), std::string::npos);
}

}  // namespace
