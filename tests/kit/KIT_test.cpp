// The random-water kit in CI: waters that the designed iteration cannot
// converge are rescued and are true equilibria, and a few hundred waters of
// the four families each converge (every solution and step passing the
// independent equilibrium check) or end with the reason on the console,
// never at a console question.  tests/kit/measure.sh is the larger run.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/EQCHECK.h"
#include "common/KIT.h"
#include "common/RUNDECK.h"
#include "data/ROUTINES.h"

#include <gtest/gtest.h>

namespace {

const KitData& kit() {
  static const KitData d = kit_data(slurp(shipped_thm_path()));
  return d;
}

struct Seen {
  int calculations = 0;
  std::vector<std::string> failures;  // of rescued calculations
  std::vector<std::string> designed;  // of calculations converged as designed
};

void check_calculation(State& st, void* ctx) {
  auto* seen = static_cast<Seen*>(ctx);
  ++seen->calculations;
  for (const std::string& f : eq_check(st))
    (st.rsc.iters > 0 ? seen->failures : seen->designed)
        .push_back((st.ISTEP == 0 ? "solution: " : "step: ") + f);
}

struct Outcome {
  RunResult run;
  Seen seen;
};

// One water as a batch user runs it: the two names and no further answer.
Outcome run_water(char family, unsigned index) {
  Outcome o;
  auto st = std::make_unique<State>();
  st->after_model = check_calculation;
  st->after_model_ctx = &o.seen;
  o.run = run_deck(*st, "", kit_deck(kit(), family, index), "");
  return o;
}

// A water's name for the test log: its family and number.
std::string water_name(char family, unsigned index) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%c%u", family, index);
  return buf;
}

const char kRescueLine[] = "\n             ITERATIONS OF THE RESCUE = ";

TEST(Kit, TheElementsOfTheDataFileAreTheTraces) {
  EXPECT_EQ(kit().elements.size(), 25u);
  EXPECT_EQ(kit().look.size(), 37u);
  // Two draws of one water are one deck; two numbers are two waters.
  EXPECT_EQ(kit_deck(kit(), 'b', 7), kit_deck(kit(), 'b', 7));
  EXPECT_NE(kit_deck(kit(), 'b', 7), kit_deck(kit(), 'b', 8));
}

TEST(Kit, WatersTheIterationCannotConvergeAreRescued) {
  struct Water { char family; unsigned index; int calculations; };
  // Each of these stops at the iteration limit or at a singular Newton
  // system as designed (Mg4(OH)4+4 oscillating at high pH, pH from the
  // charge balance, minerals at high pH, O2 added with pe an unknown).
  // The second row the rescue once could not close either: a molality sum
  // on an edge of the single-precision activity of water (a21275, b1983),
  // a Newton iteration that stalls at the rounding of its sums (c1041), a
  // charge balance at pH 14.04 at 6.8 C, where pKw is 14.7 (c1746), and
  // the pe of a step whose THOR balance is flat up to the O2 boundary
  // (d1997, d2656).
  const Water kWaters[] = {{'a', 10, 1},    {'a', 51, 1},   {'b', 20, 1},   {'b', 23, 1},
                           {'c', 4, 2},     {'c', 5, 2},    {'d', 3, 2},    {'d', 5, 2},
                           {'a', 21275, 1}, {'b', 1983, 1}, {'c', 1041, 2}, {'c', 1746, 2},
                           {'d', 1997, 2},  {'d', 2656, 2}};
  for (const Water& w : kWaters) {
    const Outcome o = run_water(w.family, w.index);
    const std::string name = water_name(w.family, w.index);
    ASSERT_EQ(o.run.status, 0) << name << "\n" << o.run.console;
    EXPECT_EQ(o.seen.calculations, w.calculations) << name;
    EXPECT_TRUE(o.seen.failures.empty()) << name << "\n" << join(o.seen.failures);
    EXPECT_TRUE(o.seen.designed.empty()) << name << "\n" << join(o.seen.designed);
    // The extra line stands right after the ITERATIONS line of each
    // calculation that was rescued.
    std::size_t line = o.run.report.find(kRescueLine);
    ASSERT_NE(line, std::string::npos) << name;
    for (; line != std::string::npos; line = o.run.report.find(kRescueLine, line + 1)) {
      const std::size_t prev = o.run.report.rfind("\n", line - 1);
      EXPECT_EQ(o.run.report.substr(prev + 1, 40), "                           ITERATIONS = ") << name;
    }
  }
}

TEST(Kit, WatersOutsideTheFieldOfWaterAreRefused) {
  // The pe drawn lies outside the stability field of water at the pH that
  // the charge balance needs: pH 5.8 at 94 C with dissolved O2 at 20
  // molal (b2576, whose equations the rescue can solve, but no water holds
  // that), pH 14.06 at 0.5 C with O2 at 10**12 molal (b21399).
  const std::pair<char, unsigned> kWaters[] = {{'b', 2576}, {'b', 21399}};
  for (const auto& [family, index] : kWaters) {
    const Outcome o = run_water(family, index);
    const std::string name = water_name(family, index);
    EXPECT_EQ(o.run.status, 1) << name;
    EXPECT_NE(o.run.console.find("O2 AT 10**"), std::string::npos) << name << "\n" << o.run.console;
    EXPECT_NE(o.run.console.find("THE PE GIVEN LIES OUTSIDE THE STABILITY FIELD OF WATER\n AT THE PH OF THE CHARGE BALANCE."),
              std::string::npos)
        << name << "\n" << o.run.console;
    EXPECT_EQ(o.run.report.find(kRescueLine), std::string::npos) << name;
  }
}

TEST(Kit, AFewHundredWatersConvergeOrSayWhy) {
  int runs = 0, converged = 0, rescued = 0;
  std::vector<std::string> designed;
  for (char family : {'a', 'b', 'c', 'd'}) {
    for (unsigned i = 5000; i < 5060; ++i) {
      const Outcome o = run_water(family, i);
      const std::string name = water_name(family, i);
      ++runs;
      EXPECT_EQ(o.run.console.find("BEFORE A FILE NAME FOR UNIT 20"), std::string::npos) << name;
      if (o.run.status == 0) {
        ++converged;
        if (o.run.report.find(kRescueLine) != std::string::npos) ++rescued;
        EXPECT_TRUE(o.seen.failures.empty()) << name << "\n" << join(o.seen.failures);
        for (const std::string& f : o.seen.designed) designed.push_back(name + " " + f);
      } else {
        EXPECT_EQ(o.run.status, 1) << name;
        EXPECT_NE(o.run.console.find(" CALCULATION TERMINATED!\nStop - Program terminated.\n"),
                  std::string::npos)
            << name << "\n" << o.run.console;
      }
    }
  }
  // Every solution converged as designed passes the check too: its ionic
  // strength is that of its molalities (d5048 once stopped at its fifth
  // iteration with the ionic strength of the fourth, 3.2e-3 above).
  EXPECT_TRUE(designed.empty()) << join(designed);
  // Measured on these waters with the 25 elements of the data file: 236 of
  // 240 converge (the others lie outside the stability field of water, or
  // the rescue fails), some by the rescue.
  EXPECT_GE(converged, 236) << converged << " of " << runs;
  EXPECT_GE(rescued, 10) << rescued;
}

}  // namespace
