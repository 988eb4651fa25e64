// CHEK: residuals, convergence, the skip rules, the ratio tolerance and the
// iteration limit.
#include "common/CAPTURE.h"
#include "common/FIXTURE.h"
#include "data/ROUTINES.h"
#include "format/format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The ionic strength and activity of water of the species of st, as
// GAMMA forms them (H+ counted with charge 1, MU capped at 10, the
// activity of water a 4-byte real floored at 0.32).
void own_mu_aw(State& st) {
  R8 S = st.M[1], MU = st.M[1];
  for (int I = 4; I <= st.NSPEC; ++I) {
    S += st.M[I];
    MU += st.M[I] * st.Z[I] * st.Z[I];
  }
  st.MU = std::min(0.5 * MU, 10.0);
  st.TOT[3] = S > 40.0 ? 0.32f : static_cast<R4>(1.0 - static_cast<R8>(0.017f) * S);
}

// A calculation in balance: elements 4 (cation) and 5, pH 7; the species
// H+, CA+2 0.02 and CL- 0.04 molal (times scale), the ionic strength and
// the activity of water theirs.
std::unique_ptr<State> balanced(I2 iter, R8 scale = 1.0) {
  auto st = std::make_unique<State>();
  st->ITER = iter;
  st->PH = 7.0;
  st->NSPEC = 5;
  st->IN[4] = st->IN[5] = 1;
  st->Z[1] = 1.0f;
  st->Z[4] = 2.0f;
  st->Z[5] = -1.0f;
  st->M[1] = 1.0e-7;
  st->M[4] = 0.02 * scale;
  st->M[5] = 0.04 * scale;
  own_mu_aw(*st);
  st->MUOLD = st->MU;
  st->AWOLD = st->TOT[3];
  st->TOLR = 0.2;
  st->NEMAX = 5;
  st->IEQ[4] = 1;
  st->IEQ[5] = 2;
  st->NUNK = 2;
  st->TOT[4] = 1.0e-3;
  st->AR(4, 4) = 1.0e-3;
  st->TOT[5] = 2.0e-3;
  st->AR(5, 5) = 2.0e-3;
  st->SNAME[4] = nm("CA+2");
  st->ENAME[4] = nm("CA");
  return st;
}

TEST(CHEK, NoCalculationConvergesBeforeItsFifthIteration) {
  // The same state runs through all six iterations without any change but the count, so the count
  // alone keeps IMORE at 1 up to iteration 4.
  auto st = balanced(1);
  for (I2 it = 1; it <= 6; ++it) {
    st->ITER = it;
    CHEK(*st);
    EXPECT_EQ(st->IMORE, it < 5 ? 1 : 0) << it;
    EXPECT_EQ(st->ISKIP, 0) << it;
  }
}

struct Skip {
  const char* what;
  I2 iter;
  R8 aw, mu, awold, muold;
  I2 skip;
};
// At iteration 1 the old values are not used: 0.84 is compared with 1, not with the 7.0 in AWOLD,
// and 0.6 with a starting 0.1, not with 3.0, which would be a change of 2.4 and a skip. Later the
// stored values count: 0.9 / 0.7 is 1.29, and 2.0 to 1.4 is a change of 0.6.
const Skip kSkips[] = {
    {"water activity 0.8 at iteration 1: ratio 1.25", 1, 0.8, 0.1, 7.0, 7.0, 1},
    {"water activity 0.84 at iteration 1: ratio 1.19", 1, 0.84, 0.1, 7.0, 7.0, 0},
    {"water activity falls 0.9 to 0.7", 6, 0.7, 0.1, 0.9, 0.1, 1},
    {"ionic strength 0.7 at iteration 1", 1, 1.0, 0.7, 1.0, 3.0, 1},
    {"ionic strength 0.6 at iteration 1: change of 0.5", 1, 1.0, 0.6, 1.0, 3.0, 0},
    {"ionic strength 2.0 to 1.4", 6, 1.0, 1.4, 1.0, 2.0, 1},
};

TEST(CHEK, LargeChangesOfWaterActivityOrIonicStrengthSkipTheNewtonStep) {
  for (const Skip& c : kSkips) {
    auto st = balanced(c.iter);
    st->TOT[3] = c.aw;
    st->MU = c.mu;
    st->AWOLD = c.awold;
    st->MUOLD = c.muold;
    CHEK(*st);
    EXPECT_EQ(st->ISKIP, c.skip) << c.what;
    // The old values are replaced whether or not the step is skipped, so the next iteration
    // compares with this one.
    EXPECT_EQ(st->AWOLD, c.aw) << c.what;
    EXPECT_EQ(st->MUOLD, c.mu) << c.what;
  }
}

TEST(CHEK, RatioToleranceFallsWithTheIterationCount) {
  auto st = balanced(1);
  for (I2 it = 1; it <= 120; ++it) {
    st->ITER = it;
    CHEK(*st);
    // The power takes over at iteration 14, where 10 to the -0.7 is 0.1995; at 13 it is still
    // 0.224 and the 0.2 holds. From iteration 100 on the floor of 1.0e-5 holds.
    const R8 want = it <= 13 ? 0.2 : std::max(std::pow(10.0, -it / 20.0), 1.0e-5);
    EXPECT_DOUBLE_EQ(st->TOLR, want) << it;
  }
  EXPECT_DOUBLE_EQ(st->TOLR, 1.0e-5);
}

TEST(CHEK, RatioToleranceFollowsASmallerPhaseResidualAndNeverGrows) {
  auto st = balanced(1);
  // One phase makes Y(31) count; its absolute value can lower TOLR, so -0.05 gives 0.05.
  st->NPHS = 1;
  st->Y[31] = 0.5;
  CHEK(*st);
  EXPECT_EQ(st->TOLR, 0.2);  // first iteration: 0.2 whatever the phases say
  st->ITER = 2;
  st->Y[31] = -0.05;
  CHEK(*st);
  EXPECT_EQ(st->TOLR, 0.05);
  EXPECT_EQ(st->IMORE, 1);
  // The larger residual 0.1 must not raise the tolerance again, since TOLR carries over from pass
  // to pass.
  st->ITER = 3;
  st->Y[31] = 0.1;
  CHEK(*st);
  EXPECT_EQ(st->TOLR, 0.05);
  st->ITER = 4;
  st->Y[31] = 0.0;  // a zero residual counts as 0.2
  CHEK(*st);
  EXPECT_EQ(st->TOLR, 0.05);
}

// The y fields are the residuals wanted, not inputs of CHEK; the test works back from them to the
// computed sums. ratio5 is the computed total of element 5 over its given total.
struct Tol {
  const char* what;
  R8 ph;
  I2 neut, ialk, ieq2;
  R8 y1, yalk, y2, y4, ratio5;
  R8 thort;
  R4 v4, v5;
  I2 more, skip;
};
// Iteration 6 without phases (tolerance of the ratios 0.2), ALKT = 2.0e-3.
const Tol kTols[] = {
    {"all in balance", 7.0, 0, 0, 0, 0, 0, 0, 0, 1.0, 0, 0, 0, 0, 0},
    {"charge 5e-11 at pH 9 (tolerance 1e-9)", 9.0, 1, 0, 0, 5e-11, 0, 0, 0, 1.0, 0, 0, 0, 0, 0},
    {"charge 5e-11 at pH 7 (tolerance 1e-11)", 7.0, 1, 0, 0, 5e-11, 0, 0, 0, 1.0, 0, 0, 0, 1, 0},
    {"charge 5e-11 at pH 5, pH not adjusted", 7.0, 0, 0, 0, 5e-11, 0, 0, 0, 1.0, 0, 0, 0, 0, 0},
    {"mass 1.5e-7 relative", 7.0, 0, 0, 0, 0, 0, 0, 1.5e-10, 1.0, 0, 0, 0, 1, 0},
    {"mass 0.5e-7 relative", 7.0, 0, 0, 0, 0, 0, 0, 0.5e-10, 1.0, 0, 0, 0, 0, 0},
    {"neutral element off its total", 7.0, 4, 0, 0, 0, 0, 0, 1e-4, 1.0, 0, 0, 0, 0, 0},
    {"alkalinity element off its total", 7.0, 0, 4, 0, 0, 0, 0, 1e-4, 1.0, 0, 0, 0, 0, 0},
    {"alkalinity 1.5e-7 relative", 7.0, 0, 4, 0, 0, 3e-10, 0, 0, 1.0, 0, 0, 0, 1, 0},
    {"alkalinity 0.5e-7 relative", 7.0, 0, 4, 0, 0, 1e-10, 0, 0, 1.0, 0, 0, 0, 0, 0},
    {"ratio 1.25: skip", 7.0, 0, 0, 0, 0, 0, 0, 0, 1.25, 0, 0, 0, 1, 1},
    {"ratio 1.15: no skip", 7.0, 0, 0, 0, 0, 0, 0, 0, 1.15, 0, 0, 0, 1, 0},
    {"ratio 0.85: no skip", 7.0, 0, 0, 0, 0, 0, 0, 0, 0.85, 0, 0, 0, 1, 0},
    {"ratio 0.75: skip", 7.0, 0, 0, 0, 0, 0, 0, 0, 0.75, 0, 0, 0, 1, 1},
    // THOR scale: |THORT| + |V4| TOT4 + |V5| TOT5 = 0 + 2e-3 + 0 (the
    // valence of the last element alone, 0, would allow no residual at all).
    {"THOR 1.0e-10 of a scale 2.0e-3", 7.0, 0, 0, 1, 0, 0, 1.0e-10, 0, 1.0, 0, 2, 0, 0, 0},
    {"THOR 3.0e-10 of a scale 2.0e-3", 7.0, 0, 0, 1, 0, 0, 3.0e-10, 0, 1.0, 0, 2, 0, 1, 0},
    {"THOR 3.0e-10 of a scale 1.0e-2", 7.0, 0, 0, 1, 0, 0, 3.0e-10, 0, 1.0, 6e-3, 2, 1, 0, 0},
    {"THOR residual without pe unknown", 7.0, 0, 0, 0, 0, 0, 1.0, 0, 1.0, 0, 2, 0, 0, 0},
    {"THOR 0.5e-17 with the floor 1.0e-10", 7.0, 0, 0, 1, 0, 0, 0.5e-17, 0, 1.0, 0, 0, 0, 0, 0},
    {"THOR 2.0e-17 with the floor 1.0e-10", 7.0, 0, 0, 1, 0, 0, 2.0e-17, 0, 1.0, 0, 0, 0, 1, 0},
};

TEST(CHEK, ToleranceOfEachBalance) {
  for (const Tol& c : kTols) {
    auto st = balanced(6);
    // CHEK must cut this 1.0 to 0.2 itself; if it stayed, a ratio of 1.25 would lie within the
    // tolerance and not skip.
    st->TOLR = 1.0;
    st->PH = c.ph;
    st->NEUT = c.neut;
    st->IALK = c.ialk;
    st->IEQ[2] = c.ieq2;
    // A residual is the target minus the computed value. The target of the charge is 0, hence the
    // minus sign; ALK, THOR and AR(4,4) below are their targets less the residual wanted.
    st->ELECT = -c.y1;
    st->ALKT = 2.0e-3;
    st->ALK = c.ialk > 0 ? 2.0e-3 - c.yalk : 0.0;
    st->THORT = c.thort;
    st->THOR = c.thort - c.y2;
    // The valences set the scale of the THOR residual. With THORT 6e-3, V4 2 and V5 1 it is 6e-3 +
    // 2e-3 + 2e-3 = 1.0e-2, so a residual of 3.0e-10 is 3e-8 of it and passes, while on a scale of
    // 2.0e-3 it is 1.5e-7 and does not.
    st->V[4] = c.v4;
    st->V[5] = c.v5;
    st->AR(4, 4) = 1.0e-3 - c.y4;
    st->AR(5, 5) = 2.0e-3 * c.ratio5;
    // The 7.0 is a marker: NUNK is 2, so a skip may zero the first two corrections but must leave
    // the third.
    st->DELTA[1] = st->DELTA[2] = st->DELTA[3] = 7.0;
    CHEK(*st);
    EXPECT_EQ(st->IMORE, c.more) << c.what;
    EXPECT_EQ(st->ISKIP, c.skip) << c.what;
    // Y(1) is formed even with NEUT 0, where it does not count against convergence.
    EXPECT_NEAR(st->Y[1], c.y1, 1e-25) << c.what;
    EXPECT_NEAR(st->Y[4], c.y4, 1e-18) << c.what;  // formed for every unknown element
    // A skipped step leaves zero corrections, only for the NUNK unknowns.
    const R8 d = c.more && c.skip ? 0.0 : 7.0;
    EXPECT_EQ(st->DELTA[1], d) << c.what;
    EXPECT_EQ(st->DELTA[2], d) << c.what;
    EXPECT_EQ(st->DELTA[3], 7.0) << c.what;
  }
}

TEST(CHEK, AHeldBackIonicStrengthIsNoConvergence) {
  auto st = balanced(6);
  // IGLIM is what GAMMA sets when it limits the ionic strength. The same state without it
  // converges at iteration 6, so this flag alone asks for another pass.
  st->IGLIM = 1;
  CHEK(*st);
  EXPECT_EQ(st->IMORE, 1);
}

struct Own {
  const char* what;
  R8 scale;     // of the molalities of the fixture
  R8 ph;
  I2 neut;
  R8 mu, aw;    // the ionic strength and activity of water of the iteration
                // (0: those of the species)
  I2 more;
};
// Iteration 6, every balance met: only the ionic strength and the activity
// of water against the species (MU 0.06000005, aw 0.99898, from a
// molality sum of 0.0600001).
const Own kOwn[] = {
    {"MU and aw of the species", 1.0, 7.0, 0, 0, 0, 0},
    {"MU 0.9e-5 above its species", 1.0, 7.0, 0, 0.06000005 * (1 + 0.9e-5), 0, 0},
    {"MU 1.1e-5 above its species", 1.0, 7.0, 0, 0.06000005 * (1 + 1.1e-5), 0, 1},
    {"MU 2 % below its species", 1.0, 7.0, 0, 0.06000005 * 0.98, 0, 1},
    {"MU 3.9 held from a pass far from the species", 1.0, 7.0, 0, 3.9, 0, 1},
    // pH from the charge balance: 10 charge tolerances more, 1e-5 at pH 1.
    {"MU 5e-5 above, pH 1 from the charge balance", 1.0, 1.0, 1, 0.06005005, 0, 0},
    {"MU 1.1e-4 above, pH 1 from the charge balance", 1.0, 1.0, 1, 0.06011005, 0, 1},
    {"MU 5e-5 above, pH 1 given", 1.0, 1.0, 0, 0.06005005, 0, 1},
    {"MU 5e-5 above, pH 7 from the charge balance", 1.0, 7.0, 1, 0.06005005, 0, 1},
    // The activity of water is a 4-byte real: one unit of its last place
    // is the rounding, 1e-5 is another molality sum.
    {"aw one unit of the last place below", 1.0, 7.0, 0, 0, 0.99898f - 6.0e-8f, 0},
    {"aw 1e-5 below", 1.0, 7.0, 0, 0, 0.99897f, 1},
    {"aw 1.0 in a solution of 0.06 molal", 1.0, 7.0, 0, 0, 1.0, 1},
    // GAMMA's cap and floor hold for the species' values too.
    {"species of MU 12: MU capped at 10", 200.0, 7.0, 0, 0, 0, 0},
    {"molality sum 60: aw floored at 0.32", 1000.0, 7.0, 0, 0, 0, 0},
    {"molality sum 60, aw 0.33", 1000.0, 7.0, 0, 0, 0.33, 1},
};

TEST(CHEK, TheIonicStrengthAndWaterActivityAreThoseOfTheSpecies) {
  for (const Own& c : kOwn) {
    auto st = balanced(6, c.scale);
    st->PH = c.ph;
    st->NEUT = c.neut;
    if (c.mu > 0) st->MU = c.mu;
    if (c.aw > 0) st->TOT[3] = c.aw;
    st->MUOLD = st->MU;
    st->AWOLD = st->TOT[3];
    st->ELECTT = st->ELECT;
    CHEK(*st);
    EXPECT_EQ(st->IMORE, c.more) << c.what << ": MU " << st->MU << ", aw " << st->TOT[3];
    EXPECT_EQ(st->ISKIP, 0) << c.what;  // no reason to skip the Newton step
  }
}

// Runs CHEK until the stop, with the console and the report in memory;
// returns the status of the stop (-1 when CHEK returned).
struct Stopped {
  int status = -1;
  std::string console, report;
};
Stopped stopped(State& st) {
  Capture cap(st);
  Stopped r;
  r.status = cap.stops([&] { CHEK(st); });
  r.console = cap.console();
  r.report = cap.report();
  return r;
}

TEST(CHEK, The201stPassEndsTheRunEvenInBalance) {
  const std::string stars(78, '*');
  for (I2 istep : {0, 1}) {
    // The state would pass as converged, which shows that the iteration limit comes before the
    // result of the balances.
    auto st = balanced(201);
    st->ISOL = 2;
    st->ISTEP = istep;
    st->IALK = 4;
    st->ALKT = 2.0e-3;
    st->ALK = 2.0e-3;
    st->SAVTOT(2, 4) = 2.0e-3;  // the alkalinity as typed
    const Stopped r = stopped(*st);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.console.find("Stop - Program terminated."), std::string::npos);
    const std::string banner =
        "\n\n " + stars + "\n\n CALCULATIONS TERMINATED AT 200 ITERATIONS\n\n " + stars + "\n";
    // Only the start is compared, because the partial report follows the banner.
    EXPECT_EQ(r.report.substr(0, banner.size()), banner);
    EXPECT_EQ(r.console.substr(0, banner.size()), banner);  // the reason on the console too
    // The partial report of an initial solution shows the total held.
    EXPECT_EQ(st->SAVTOT(2, 4), istep == 0 ? 1.0e-3 : 2.0e-3) << istep;
  }
}

TEST(CHEK, ANonFiniteValueEndsTheRunByName) {
  struct Case {
    const char* what;
    // A plain function pointer is enough, as the lambdas below capture nothing.
    void (*spoil)(State&);
    const char* message;
  };
  // Comparisons with a NaN are false, so a test for a residual above its tolerance could take one
  // for convergence. Infinities of both signs are tried as well. Log activities are reported by
  // species name, totals by element name.
  const Case kCases[] = {
      {"log activity", [](State& st) { st.LA[4] = std::nan(""); },
       "LOG ACTIVITY OF CA+2 IS NOT A FINITE NUMBER AT ITERATION 7"},
      {"total", [](State& st) { st.TOT[4] = HUGE_VAL; },
       "TOTAL OF CA IS NOT A FINITE NUMBER AT ITERATION 7"},
      {"computed total", [](State& st) { st.AR(4, 4) = -HUGE_VAL; },
       "COMPUTED TOTAL OF CA IS NOT A FINITE NUMBER AT ITERATION 7"},
      {"pH", [](State& st) { st.LA[1] = std::nan(""); },
       "LOG ACTIVITY OF H+ (PH) IS NOT A FINITE NUMBER AT ITERATION 7"},
      {"charge", [](State& st) { st.ELECT = std::nan(""); },
       "ELECTRICAL BALANCE IS NOT A FINITE NUMBER AT ITERATION 7"},
  };
  for (const Case& c : kCases) {
    auto st = balanced(7);
    c.spoil(*st);
    const Stopped r = stopped(*st);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_NE(r.console.find(c.message), std::string::npos) << r.console;
    EXPECT_NE(r.report.find(c.message), std::string::npos) << r.report;
  }
}

}  // namespace
