// The inverse models: the phases read from the shipped data files, the
// linear programs and the search on waters made by hand (so the answer is
// known exactly), and the options.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tools/common/files.h"
#include "tools/inverse/inverse.h"
#include "tools/inverse/options.h"

namespace gvt::inv {
namespace {

// Reads a data file once per test process and hands out the cached copy. The reference stays good
// after later calls, because std::map does not move its entries when others are added. The checks
// are EXPECT, since ASSERT cannot be used in a function that returns a value, so a failed read is
// reported once and the Thermo is cached as it then stands.
const Thermo& shipped(const char* file) {
  static std::map<std::string, Thermo> cache;
  auto it = cache.find(file);
  if (it == cache.end()) {
    std::string text, why;
    const std::string path = std::string(GELVARN_SOURCE_DIR) + "/" + file;
    EXPECT_TRUE(read_file(path, &text, &why)) << why;
    Thermo th;
    EXPECT_TRUE(read_thermo(path, text, &th, &why)) << why;
    it = cache.emplace(file, std::move(th)).first;
  }
  return it->second;
}

struct PhaseCase {
  const char* file;
  const char* asked;
  const char* name;
  std::map<int, double> elements;  // Ca 4, Mg 5, Na 6, Fe 8, Cl 14, C 15, S 16
  // Sum of the valences of the elements in one mole: Calcite 2 + 4 = 6, Gypsum 2 + 6 = 8, Dolomite
  // 2 + 2 + 2 x 4 = 12, Halite 1 - 1 = 0.
  double thor;
  int sign;
};

TEST(InversePhases, StoichiometryAndThorFromTheDataFile) {
  const PhaseCase cases[] = {
      {"GELVARN.THM", "Calcite", "Calcite", {{4, 1}, {15, 1}}, 6, 0},
      {"GELVARN.THM", "calcite+", "Calcite", {{4, 1}, {15, 1}}, 6, 1},
      {"GELVARN.THM", "Gypsum-", "Gypsum", {{4, 1}, {16, 1}}, 8, -1},
      {"GELVARN.THM", "Dolomite", "Dolomite", {{4, 1}, {5, 1}, {15, 2}}, 12, 0},
      {"GELVARN.THM", "Aragonite", "Aragonit", {{4, 1}, {15, 1}}, 6, 0},
      {"GELVARN.THM", "Halite", "Halite", {{6, 1}, {14, 1}}, 0, 0},
      {"GELVARN.THM", "CO2(g)-", "CO2(g)", {{15, 1}}, 4, -1},
      {"GELVARN.THM", "O2(g)", "O2(g)", {}, 4, 0},
      {"GELVARN.THM", "CO2+", "CO2(g)", {{15, 1}}, 4, 1},
      {"GELVARN.THM", "Rhodochrosite", "Rhodochr", {{9, 1}, {15, 1}}, 6, 0},
      {"GELVARN.THM", "ferrihydrite", "Fe(OH)3a", {{8, 1}}, 3, 0},
      {"GELVARN-MINE.THM", "Pyrite", "Pyrite", {{8, 1}, {16, 2}}, 0, 0},
  };
  for (const PhaseCase& c : cases) {
    std::vector<Phase> ps;
    std::string why;
    ASSERT_TRUE(find_phases(shipped(c.file), {c.asked}, &ps, &why)) << c.asked << ": " << why;
    ASSERT_EQ(ps.size(), 1u);
    EXPECT_EQ(ps[0].name, c.name) << c.asked;
    EXPECT_EQ(ps[0].sign, c.sign) << c.asked;
    EXPECT_NEAR(ps[0].thor, c.thor, 1e-6) << c.asked;
    // With equal sizes, finding each expected element proves that the phase holds no others; at()
    // throws on a missing one.
    ASSERT_EQ(ps[0].elements.size(), c.elements.size()) << c.asked;
    for (const auto& [k, x] : c.elements) EXPECT_NEAR(ps[0].elements.at(k), x, 1e-6) << c.asked << " element " << k;
  }
}

// The second case shows that the sign is stripped before names are compared: "Calcite" and
// "Calcite+" are one phase.
TEST(InversePhases, UnknownAndRepeatedNamesAreRefused) {
  const struct {
    std::vector<std::string> names;
    const char* words;
  } cases[] = {
      {{"Calcite", "Unobtain"}, "unknown phase \"Unobtain\""},
      {{"Calcite", "Calcite+"}, "Calcite is named twice"},
      {{"Pyrite"}, "unknown phase \"Pyrite\""},  // not in the natural-water file
  };
  for (const auto& c : cases) {
    std::vector<Phase> ps;
    std::string why;
    EXPECT_FALSE(find_phases(shipped("GELVARN.THM"), c.names, &ps, &why));
    EXPECT_NE(why.find(c.words), std::string::npos) << why;
  }
}

// Waters by hand: the final one is the initial ones mixed and reacted with
// known amounts, so the model is known exactly.
Water water(int problem, std::map<int, double> total) {
  Water w;
  w.problem = problem;
  w.total = std::move(total);
  for (const auto& [k, t] : w.total) {
    // Charge and valence per element: carbon counts as HCO3 (-1, valence 4), sulfur as SO4 (-2,
    // valence 6), and an element not listed gets 2 for both. These valences agree with the THOR of
    // the phases below, so adding x of calcite raises the water's THOR by 6x. For kRain the sums
    // are THOR 14.5e-3 and balance -0.4e-3.
    w.z[k] = k == 15 ? -1 : k == 16 ? -2 : k == 14 ? -1 : k == 6 ? 1 : 2;
    w.v[k] = k == 15 ? 4 : k == 16 ? 6 : k == 14 ? -1 : k == 6 ? 1 : 2;
    w.thor += w.v[k] * t;
    w.balance += w.z[k] * t;
  }
  w.ph = 7.5;
  w.beta = 1e-3;
  return w;
}

Phase phase(const char* name, std::map<int, double> el, double thor, int sign = 0) {
  Phase p;
  p.name = name;
  p.elements = std::move(el);
  p.thor = thor;
  p.sign = sign;
  return p;
}

const Phase kCalcite = phase("Calcite", {{4, 1}, {15, 1}}, 6);
const Phase kAragonite = phase("Aragonit", {{4, 1}, {15, 1}}, 6);
const Phase kGypsum = phase("Gypsum", {{4, 1}, {16, 1}}, 8);
const Phase kHalite = phase("Halite", {{6, 1}, {14, 1}}, 0);
const Phase kDolomite = phase("Dolomite", {{4, 1}, {5, 1}, {15, 2}}, 12);

// The final water of an initial water with the transfers added.
Water reacted(const std::vector<std::pair<Water, double>>& mix, const std::vector<std::pair<Phase, double>>& tr) {
  // Works element by element: the fractions weight the initial totals, then each transfer adds its
  // stoichiometry, a negative one taking the phase out of the water. The fractions are not
  // normalised, so the caller must pass ones that sum to 1.
  std::map<int, double> t;
  for (const auto& [w, f] : mix)
    for (const auto& [k, m] : w.total) t[k] += f * m;
  for (const auto& [p, x] : tr)
    for (const auto& [k, c] : p.elements) t[k] += c * x;
  // The phases are neutral: the balance is that of the mixture (the
  // charges by element above are not those of a speciation).
  Water w = water(9, t);
  // Replaces the balance that water() summed from the totals, which would count a mole of calcite
  // as +2 - 1 = +1.
  w.balance = 0;
  for (const auto& [m, f] : mix) w.balance += f * m.balance;
  return w;
}

System system_of(std::vector<Water> initial, Water final_water, std::vector<Phase> phases) {
  System s;
  s.waters = std::move(initial);
  // The final water goes last, after the initial ones; fractions in an answer are then indexed by
  // the order of the initial waters.
  s.waters.push_back(std::move(final_water));
  s.phases = std::move(phases);
  std::string why;
  EXPECT_TRUE(set_up(&s, &why)) << why;
  return s;
}

// A model holds indices into the phases of its System, so names are only right with the same
// System that was searched.
std::vector<std::string> names(const System& s, const Model& m) {
  std::vector<std::string> v;
  for (int p : m.phases) v.push_back(s.phases[static_cast<std::size_t>(p)].name);
  return v;
}

const Water kRain = water(1, {{4, 1.0e-3}, {5, 0.4e-3}, {6, 0.8e-3}, {14, 0.9e-3}, {15, 2.5e-3}, {16, 0.3e-3}});

// Dolomite is the distractor: it alone carries Mg, which stays at 0.4e-3 in both waters. Halite is
// unsigned, so its negative transfer is allowed.
TEST(InverseSearch, TheTransfersUsedComeBackAndADistractorDoesNot) {
  const Water fin = reacted({{kRain, 1}}, {{kCalcite, 1.2e-3}, {kGypsum, 0.8e-3}, {kHalite, -0.2e-3}});
  const System s = system_of({kRain}, fin, {kDolomite, kCalcite, kGypsum, kHalite});
  const Answer a = search(s);
  ASSERT_EQ(a.models.size(), 1u);
  EXPECT_EQ(names(s, a.models[0]), (std::vector<std::string>{"Calcite", "Gypsum", "Halite"}));
  const double want[] = {1.2e-3, 0.8e-3, -0.2e-3};
  for (int j = 0; j < 3; ++j) {
    // Transfers and their ranges run parallel to the phases of the model, not to those of the
    // System: entry 0 is Calcite although Dolomite is listed first.
    EXPECT_NEAR(a.models[0].best.transfer[static_cast<std::size_t>(j)], want[j], 1e-9);
    EXPECT_LE(a.models[0].tmin[static_cast<std::size_t>(j)], want[j]);
    EXPECT_GE(a.models[0].tmax[static_cast<std::size_t>(j)], want[j]);
    // Strict, because the uncertainties of the analyses must leave each transfer a range with some
    // width.
    EXPECT_LT(a.models[0].tmin[static_cast<std::size_t>(j)], a.models[0].tmax[static_cast<std::size_t>(j)]);
  }
  EXPECT_NEAR(a.models[0].best.misfit, 0, 1e-6);
}

TEST(InverseSearch, PhasesOfOneStoichiometryGiveOneModelEach) {
  // Calcite and aragonite cannot be told apart: two minimal models, and
  // never one that holds both.
  const Water fin = reacted({{kRain, 1}}, {{kCalcite, 1.0e-3}});
  const System s = system_of({kRain}, fin, {kCalcite, kAragonite, kGypsum});
  const Answer a = search(s);
  ASSERT_EQ(a.models.size(), 2u);
  EXPECT_EQ(names(s, a.models[0]), (std::vector<std::string>{"Calcite"}));
  EXPECT_EQ(names(s, a.models[1]), (std::vector<std::string>{"Aragonit"}));
}

TEST(InverseSearch, SignConstraintsRuleModelsOut) {
  const Water fin = reacted({{kRain, 1}}, {{kCalcite, 1.0e-3}, {kGypsum, -0.1e-3}});
  const struct {
    int calcite, gypsum;
    std::size_t models;
  } cases[] = {{0, 0, 1}, {1, -1, 1}, {-1, 0, 0}, {0, 1, 0}};
  for (const auto& c : cases) {
    Phase ca = kCalcite, gy = kGypsum;
    ca.sign = c.calcite;
    gy.sign = c.gypsum;
    const System s = system_of({kRain}, fin, {ca, gy});
    const Answer a = search(s);
    EXPECT_EQ(a.models.size(), c.models) << c.calcite << " " << c.gypsum;
    if (c.models == 0) {
      // When no model fits, the search still gives the nearest miss, with a misfit above the limit
      // of 1.
      ASSERT_TRUE(a.closest_done);
      EXPECT_TRUE(a.closest.feasible);
      EXPECT_GT(a.closest.misfit, 1.0);  // beyond the uncertainties
    }
  }
}

TEST(InverseSearch, MixingFractionsOfTwoWaters) {
  const Water sea = water(2, {{4, 10.3e-3}, {5, 52.8e-3}, {6, 469e-3}, {14, 546e-3}, {15, 2.06e-3}, {16, 28.2e-3}});
  for (double f : {0.05, 0.3, 0.8}) {
    const Water fin = reacted({{kRain, 1 - f}, {sea, f}}, {{kCalcite, 0.5e-3}});
    const System s = system_of({kRain, sea}, fin, {kCalcite, kGypsum});
    const Answer a = search(s);
    // Only the first model is examined; how many there are and which phases they hold is left
    // open.
    ASSERT_FALSE(a.models.empty()) << f;
    const Model& m = a.models[0];
    // The fraction may drift a little within the uncertainties, whereas the sum of the fractions
    // is held to 1 almost exactly.
    EXPECT_NEAR(m.best.fraction[1], f, 0.02) << f;
    EXPECT_NEAR(m.best.fraction[0] + m.best.fraction[1], 1.0, 1e-9);
    EXPECT_LE(m.fmin[1], f + 1e-9);
    EXPECT_GE(m.fmax[1], f - 1e-9);
  }
}

TEST(InverseSearch, TheElectronBalanceTellsAnOxidantNeeded) {
  // Fe(II) made Fe(III) in the water with no oxidant among the phases: the
  // elements balance but THOR does not.
  const Phase ferrous = phase("FeII", {{8, 1}}, 2), oxygen = phase("O2(g)", {}, 4);
  Water a0 = kRain, fin = kRain;
  // water() has already summed THOR for the rain, so the iron must be added by hand here: 1e-6 at
  // valence 2 gives 2e-6.
  a0.total[8] = 1e-6, a0.z[8] = 2, a0.v[8] = 2, a0.thor += 2e-6;
  fin.total[8] = 1e-6 + 1e-4, fin.z[8] = 2, fin.v[8] = 3, fin.thor += 3 * (1e-6 + 1e-4);
  // Iron is counted in neither balance, so charge cannot decide the outcome and only THOR does.
  fin.balance = a0.balance;
  for (bool with_o2 : {false, true}) {
    std::vector<Phase> ps{ferrous};
    if (with_o2) ps.push_back(oxygen);
    const System s = system_of({a0}, fin, ps);
    const Answer an = search(s);
    if (!with_o2) {
      EXPECT_TRUE(an.models.empty());
    } else {
      ASSERT_EQ(an.models.size(), 1u);
      EXPECT_NEAR(an.models[0].best.transfer[0], 1e-4, 1e-8);
      // The final iron holds 3 x 1.01e-4 = 3.03e-4 of THOR; the initial iron and the phase bring
      // 2e-6 + 2e-4 = 2.02e-4. Oxygen supplies the missing 1.01e-4 at 4 per mole, or 2.525e-5.
      EXPECT_NEAR(an.models[0].best.transfer[1], 0.25 * (1e-4 + 1e-6), 2e-8);
    }
  }
}

TEST(InverseSearch, APhaseOfElementsInNoWaterIsNamed) {
  System s;
  s.waters = {kRain, kRain};
  s.phases = {phase("Quartz", {{13, 1}}, 0)};
  std::string why;
  EXPECT_FALSE(set_up(&s, &why));
  EXPECT_NE(why.find("Quartz"), std::string::npos) << why;
  // One element of the phase in no water: balanced at nil, so no model holds it.
  const Water fin = reacted({{kRain, 1}}, {{kCalcite, 1e-3}});
  // Carbon is in the waters but element 11 is not, so set_up accepts the phase and lists 11 as
  // absent, where Quartz, with no element in the waters, was refused.
  const System t = system_of({kRain}, fin, {phase("Witherit", {{11, 1}, {15, 1}}, 6), kCalcite});
  EXPECT_EQ(t.absent, std::vector<int>{11});
  const Answer a = search(t);
  ASSERT_EQ(a.models.size(), 1u);
  EXPECT_EQ(names(t, a.models[0]), std::vector<std::string>{"Calcite"});
}

TEST(InverseOptions, Uncertainties) {
  Uncertainty u;
  std::string why;
  ASSERT_TRUE(parse_uncertainty("0.1,Ca=0.02,pH=0.2,3:0.07,3:Cl=0.01,3:pH=0.3", &u, &why)) << why;
  const struct {
    int problem;
    const char* element;
    double want;
  } cases[] = {{1, "Na", 0.1}, {1, "Ca", 0.02}, {3, "Ca", 0.02}, {3, "Na", 0.07}, {3, "Cl", 0.01}, {1, "Cl", 0.1}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(u.of(c.problem, c.element), c.want) << c.problem << c.element;
  EXPECT_DOUBLE_EQ(u.of_ph(1), 0.2);
  EXPECT_DOUBLE_EQ(u.of_ph(3), 0.3);
  // In turn: not a number, no value, no element, a problem that is not a number, and a negative
  // value.
  for (const char* bad : {"x", "Ca=", "=0.1", "a:0.1", "Ca=-1"}) {
    Uncertainty v;
    EXPECT_FALSE(parse_uncertainty(bad, &v, &why)) << bad;
    EXPECT_NE(why.find("--uncertainty"), std::string::npos) << why;
  }
}

TEST(InverseOptions, BothFormsOfAValue) {
  const char* argv1[] = {"gelvarn-inverse", "r.out", "--initial=1,2", "--final", "3", "--phases=Calcite+,Gypsum-",
                         "--uncertainty", "0.02", "--csv=m.csv"};
  Options o;
  std::string why;
  // The count is written by hand and must follow the array when an argument is added or removed.
  ASSERT_TRUE(parse_options(9, const_cast<char**>(argv1), &o, &why)) << why;
  EXPECT_EQ(o.report, "r.out");
  EXPECT_EQ(o.q.initial, (std::vector<int>{1, 2}));
  EXPECT_EQ(o.q.final_problem, 3);
  EXPECT_EQ(o.q.phases, (std::vector<std::string>{"Calcite+", "Gypsum-"}));
  EXPECT_DOUBLE_EQ(o.q.u.all, 0.02);
  EXPECT_EQ(o.csv, "m.csv");
  // Problem 1 stands on both sides, which is refused although each option is well formed.
  const char* argv2[] = {"gelvarn-inverse", "r.out", "--initial", "1", "--final", "1", "--phases", "Calcite"};
  Options p;
  EXPECT_FALSE(parse_options(8, const_cast<char**>(argv2), &p, &why));
  EXPECT_NE(why.find("both initial and final"), std::string::npos) << why;
}

}  // namespace
}  // namespace gvt::inv
