// CHEK in whole runs: a converged solution agrees with itself.  A dilute
// sulfate water (S 5 mmol/kg, a trace of N, 10 C) at a pH and pe given, so
// that the balances close by the rescaling alone, in every pass: where the
// pe lies in a band along the nitrate-ammonium couple, the first passes put
// far more ammonium into the water than it holds, the ionic strength comes
// down from GAMMA's cap of 10 by its step limit, and a test of the
// balances alone stops the calculation at the pass where that limit lets
// go, with the ionic strength (and the activity coefficients) of the pass
// before: 2.9 to 4.2 where the species give 0.002, after 8 to 10 passes
// against 15 to 19 beside the band.  Away from the band the ionic strength
// lagged its species by 12 to 51 %.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/DECK.h"
#include "common/EQCHECK.h"
#include "common/RUNDECK.h"
#include "data/ROUTINES.h"

#include <gtest/gtest.h>

namespace {

using namespace deck;

// One problem of the dilute water: S as SO4 (16) and N (17), molal.
std::string dilute_water(double ph, double pe, double n) {
  return line(fmt("DILUTE SULFATE WATER, PH %.2f, PE %.3f, N %.1E", ph, pe, n)) +
         options("0000000000") +
         solution(1, "S 5 MMOL/KG AND A TRACE OF N, 10 C", ph, pe, 10.0,
                  {{16, 5.0e-3}, {17, n}}) +
         key("END");
}

// What each calculation of a run left: the ionic strength and activity of
// water that the report prints, those of its own species (as GAMMA forms
// them), its passes and what the equilibrium check found.
struct Calc {
  double mu, mu_own, aw, aw_own;
  int iter;
  std::vector<std::string> faults;
};

void keep(State& st, void* ctx) {
  double mu = 0.0, aw = 0.0;
  species_mu_aw(st, mu, aw);
  static_cast<std::vector<Calc>*>(ctx)->push_back({st.MU, mu, st.TOT[3], aw, st.ITER, eq_check(st)});
}

struct Waters {
  RunResult run;
  std::vector<Calc> calcs;
};

Waters run_waters(const std::string& deck) {
  Waters r;
  auto st = std::make_unique<State>();
  st->io.keep_going = true;  // a point that fails says why, and the grid goes on
  st->after_model = keep;
  st->after_model_ctx = &r.calcs;
  r.run = run_deck(*st, "", deck, "");
  return r;
}

std::string f84(double x) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%8.4f", x);
  return buf;
}

TEST(CHEK_run, TheDiluteWaterPrintsTheIonicStrengthOfItsSpecies) {
  struct Water {
    const char* what;
    double ph, pe, n;
  };
  const Water kWaters[] = {
      {"pe -6.007: MU 0.0015 printed, 0.0011 in the species", 7.1, -6.007, 1.0e-9},
      {"pe -5.99, in the band: MU 3.4839 after 8 passes", 7.1, -5.99, 1.0e-8},
  };
  for (const Water& w : kWaters) {
    const Waters r = run_waters(dilute_water(w.ph, w.pe, w.n));
    ASSERT_EQ(r.run.status, 0) << w.what << "\n" << r.run.console;
    ASSERT_EQ(r.calcs.size(), 1u) << w.what;
    const Calc& c = r.calcs[0];
    EXPECT_TRUE(c.faults.empty()) << w.what << "\n" << join(c.faults);
    EXPECT_NEAR(c.mu, c.mu_own, 1e-5 * c.mu_own) << w.what;
    // The report prints the values of its species.
    EXPECT_NE(r.run.report.find("IONIC STRENGTH = " + f84(c.mu_own) + "\n"), std::string::npos)
        << w.what << "\n" << r.run.report;
    EXPECT_NE(r.run.report.find("ACTIVITY H2O = " + f84(c.aw_own) + "\n"), std::string::npos)
        << w.what;
    EXPECT_LT(c.mu, 0.002) << w.what;
  }
}

TEST(CHEK_run, EveryPointOfAPhPeGridAgreesWithItsSpecies) {
  // pH 6.6 to 7.6 by 0.02, pe -6.5 to -5.5 by 0.01, N 1e-6 molal: 5151
  // waters, 61 of them in the two bands (9 or 10 passes, MU 2.9 to 4.2).
  std::string deck;
  int points = 0;
  for (int i = 0; i <= 50; ++i)
    for (int j = 0; j <= 100; ++j, ++points)
      deck += dilute_water(6.6 + 0.02 * i, -6.5 + 0.01 * j, 1.0e-6);
  const Waters r = run_waters(deck);
  // Each point converges, and agrees with its species, or fails with the
  // reason on the console (none does).
  EXPECT_EQ(r.run.status, 0) << r.run.console.substr(0, 2000);
  EXPECT_EQ(static_cast<int>(r.calcs.size()), points);
  int fewest = 200, faults = 0;
  for (const Calc& c : r.calcs) {
    fewest = std::min(fewest, c.iter);
    if (!c.faults.empty() && ++faults <= 3) ADD_FAILURE() << join(c.faults);
  }
  EXPECT_EQ(faults, 0);
  // The bands no longer stop early: the ionic strength follows the
  // ammonium down in the passes it needs (17 at the fewest, measured).
  EXPECT_GE(fewest, 15);
}

}  // namespace
