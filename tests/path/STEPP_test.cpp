// STEPP: the totals, targets and temperature each step type starts from,
// its lines in the report, and the refused steps.
#include <cmath>
#include <memory>
#include <string>

#include "data/ROUTINES.h"
#include "common/CAPTURE.h"
#include "common/FIXTURE.h"

#include <gtest/gtest.h>

namespace {

// Two stored solutions with distinct values in every slot a step reads.
std::unique_ptr<State> two_solutions() {
  auto st = std::make_unique<State>();
  // Totals grow with K, and those of solution 2 are five times those of solution 1, so a swapped
  // solution or a shifted index changes the result.
  for (int K = 1; K <= 30; ++K) {
    st->SAVTOT(1, K) = 1.0e-3 * K;
    st->SAVTOT(2, K) = 5.0e-3 * K;
  }
  // These are float literals; the expected values below widen the same floats to double, because
  // 0.004 written as a double would differ in the last digits.
  st->SAVTH[1] = 0.004f;
  st->SAVTH[2] = 0.008f;
  st->SOLTC[1] = 10.0f;
  st->SOLTC[2] = 30.0f;
  // Opposite signs make an error in the weighting of the electrical balance visible.
  st->SAVELT[1] = 1.0e-6;
  st->SAVELT[2] = -3.0e-6;
  st->NSTEPS = 1;
  st->ISTEP = 1;
  st->ENAME[4] = nm("Ca");
  return st;
}

// Each test sets one kind of step and writes the heading STEPP gives in full: the tests share their
// steps so that each expected report reads whole.
TEST(STEPP, MixingQuarter) {
  auto st = two_solutions();
  // Declared after st so that it is destroyed first: its destructor clears the stream pointers
  // inside the State, which must still exist then.
  Capture cap(*st);
  st->IOPT[3] = 1;
  // The fraction belongs to solution 1 and solution 2 gets the rest. The temperature is thus 0.25
  // * 10 + 0.75 * 30 = 25 C, and the electrical balance 0.25e-6 - 2.25e-6 = -2.0e-6.
  st->STEPV[1] = 0.25f;
  STEPP(*st);
  for (int K = 1; K <= 30; ++K)
    EXPECT_DOUBLE_EQ(st->TOT[K], 0.25 * st->SAVTOT(1, K) + 0.75 * st->SAVTOT(2, K)) << K;
  EXPECT_DOUBLE_EQ(st->THORT, 0.25 * st->SAVTH[1] + 0.75 * st->SAVTH[2]);
  EXPECT_FLOAT_EQ(st->TC, 25.0f);
  EXPECT_FLOAT_EQ(st->TK, 25.0f + 273.16f);
  EXPECT_DOUBLE_EQ(st->ELECTT, 0.25e-6 - 2.25e-6);
  EXPECT_EQ(cap.report(),
            "\n\n\n\n\n"
            " STEP NUMBER  1\n"
            " --------------\n"
            "\n\n"
            "           0.250 = FRACTION OF SOLUTION 1.          0.750 = FR   ACTION OF SOLUTION 2.\n\n\n");
}

// With fraction 1 the weight of solution 2 is exactly zero, so the stored values must come back
// unchanged and are compared without a tolerance.
TEST(STEPP, MixingWholeSolution1) {
  auto st = two_solutions();
  Capture cap(*st);
  st->IOPT[3] = 1;
  st->STEPV[1] = 1.0f;
  STEPP(*st);
  for (int K = 1; K <= 30; ++K) EXPECT_EQ(st->TOT[K], st->SAVTOT(1, K)) << K;
  EXPECT_EQ(st->THORT, static_cast<double>(st->SAVTH[1]));
  EXPECT_EQ(st->TC, 10.0f);
  EXPECT_EQ(st->ELECTT, 1.0e-6);
}

// Equal volumes give each solution the weight 1 / (1 + 1) = 0.5: (10 + 30) / 2 = 20 C, and (1.0e-6
// - 3.0e-6) / 2 = -1.0e-6 for the electrical balance.
TEST(STEPP, TitrationOneToOne) {
  auto st = two_solutions();
  Capture cap(*st);
  st->IOPT[3] = 2;
  st->VOL1 = 1.0f;
  st->STEPV[1] = 1.0f;
  STEPP(*st);
  for (int K = 1; K <= 30; ++K)
    EXPECT_DOUBLE_EQ(st->TOT[K], 0.5 * (st->SAVTOT(1, K) + st->SAVTOT(2, K))) << K;
  EXPECT_FLOAT_EQ(st->TC, 20.0f);
  EXPECT_DOUBLE_EQ(st->THORT, 0.5 * (static_cast<double>(0.004f) + static_cast<double>(0.008f)));
  EXPECT_DOUBLE_EQ(st->ELECTT, -1.0e-6);
  EXPECT_NE(cap.report().find("\n\n\n"
                              "                  1.000 VOLUME UNITS OF SOLUTION 2 HAVE BEEN ADDED.\n\n\n"),
            std::string::npos);
}

// Volume of solution 1 and volume of solution 2 added in the step.
struct BadTitration {
  float vol1, v;
};

TEST(STEPP, TitrationRefused) {
  // In order: a zero sum, a negative volume of solution 1 with a positive sum, a negative volume
  // of solution 2 with a positive sum, and a negative volume with a zero sum. A check of the sum
  // alone would miss the middle two.
  const BadTitration cases[] = {{0.0f, 0.0f}, {-1.0f, 2.0f}, {1.0f, -0.5f}, {-1.0f, 1.0f}};
  for (const BadTitration& c : cases) {
    auto st = two_solutions();
    Capture cap(*st);
    st->IOPT[3] = 2;
    st->NSTEPS = 3;
    // The bad volume stands in slot 3 only, so the step must read its own entry and name its own
    // number in the message.
    st->ISTEP = 3;
    st->VOL1 = c.vol1;
    st->STEPV[3] = c.v;
    EXPECT_EQ(cap.stops([&] { STEPP(*st); }), 1) << c.vol1 << " " << c.v;
    const std::string rep = cap.report();
    EXPECT_NE(rep.find("\n STEP 3: TITRATION OF "), std::string::npos) << rep;
    EXPECT_NE(rep.find("\n CALCULATION TERMINATED!\n"), std::string::npos) << rep;
  }
}

// STEPV(1) holds the whole amount and step IS adds IS / NSTEPS of it to the stored solution 1, not
// to the result of the step before. Step 3 adds 0.01 * 3 / 4 = 0.0075 mol, which with coefficient
// 2 raises TOT(4) from 0.004 to 0.019.
TEST(STEPP, EqualIncrementsOfReaction) {
  const double want[] = {0.0, 0.0025, 0.005, 0.0075, 0.01};
  for (int IS = 1; IS <= 4; ++IS) {
    auto st = two_solutions();
    Capture cap(*st);
    st->IOPT[3] = 4;
    st->NSTEPS = 4;
    st->ISTEP = static_cast<I2>(IS);
    st->STEPV[1] = 0.01f;
    st->NRXN = 1;
    st->LRXN[1] = 4;
    st->RCOEF[1] = 2.0f;
    st->RVAL[1] = 2.0f;
    // Thermal of one mole of reaction, set by hand to match the component: coefficient 2 times
    // valence 2.
    st->RTHOR = 4.0f;
    // Stands for the log activity of H+ left by a previous step; step 1 must ignore it and take
    // the stored total.
    st->LA[1] = -8.5;
    STEPP(*st);
    // Rounded to single precision like the amount in the step, so that THORT can be compared
    // closely; the total below is computed from the unrounded amount and needs a tolerance.
    const R4 X = static_cast<R4>(want[IS]);
    EXPECT_NEAR(st->TOT[4], 4.0e-3 + 2.0 * want[IS], 1e-9) << IS;
    EXPECT_DOUBLE_EQ(st->THORT, 4.0 * static_cast<double>(X) + static_cast<double>(0.004f)) << IS;
    EXPECT_EQ(st->TC, 10.0f);
    // From the second step on, H+ starts where the previous step ended.
    EXPECT_EQ(st->TOT[1], IS > 1 ? std::pow(10.0, -8.5) : 1.0e-3) << IS;
  }
}

TEST(STEPP, ReactionLinesAndListing) {
  auto st = two_solutions();
  Capture cap(*st);
  st->IOPT[3] = 3;
  st->STEPV[1] = 0.5f;
  st->NRXN = 3;
  // Index 0 is charge, which moves ELECTT instead of a total: 2 * 0.5 = 1. Index 40 lies above the
  // element totals and is listed as H2 with its negative valence.
  st->LRXN[1] = 0;  st->RCOEF[1] = 2.0f;  st->RVAL[1] = 0.0f;
  st->LRXN[2] = 4;  st->RCOEF[2] = 1.0f;  st->RVAL[2] = 2.0f;
  st->LRXN[3] = 40; st->RCOEF[3] = 1.0f;  st->RVAL[3] = -2.0f;
  // The sum of coefficient times valence: 2 * 0 + 1 * 2 + 1 * (-2) = 0.
  st->RTHOR = 0.0f;
  STEPP(*st);
  EXPECT_DOUBLE_EQ(st->ELECTT, 1.0e-6 + 1.0);  // charge: SAVELT(1) + RCOEF X
  EXPECT_DOUBLE_EQ(st->TOT[4], 4.0e-3 + 0.5);
  EXPECT_EQ(st->TOT[40], 0.0);
  EXPECT_EQ(cap.report(),
            "\n\n\n\n\n"
            " STEP NUMBER  1\n"
            " --------------\n"
            "\n\n"
            "                  5.000D-01 MOLES OF REACTION HAVE BEEN ADDED.\n"
            "\n\n\n"
            "                                  REACTION IS:\n"
            "                    2.00 MOLES OF CHARGE    VALENCE =   0.000\n"
            "                    1.00 MOLES OF Ca        VALENCE =   2.000\n"
            "                    1.00 MOLES OF H2        VALENCE =  -2.000\n");
}

// The amount reaches the step only through RTHOR: 4 * 0.001 + 0.004 = 0.008, while totals and
// electrical balance stay those of solution 1.
TEST(STEPP, RedoxOnlyComponentChangesOnlyTheThor) {
  auto st = two_solutions();
  Capture cap(*st);
  st->IOPT[3] = 3;
  st->STEPV[1] = 0.001f;
  st->NRXN = 1;
  st->LRXN[1] = 40;
  st->RCOEF[1] = 1.0f;
  st->RVAL[1] = 4.0f;
  st->RTHOR = 4.0f;
  STEPP(*st);
  for (int K = 1; K <= 30; ++K) EXPECT_EQ(st->TOT[K], st->SAVTOT(1, K)) << K;
  EXPECT_DOUBLE_EQ(st->THORT, 4.0 * static_cast<double>(0.001f) + static_cast<double>(0.004f));
  EXPECT_EQ(st->ELECTT, 1.0e-6);
}

// Option 4, step type and number of steps, then TEMPV(1) and TEMPV(2), then the temperature wanted
// at each step; unused entries of want stay zero.
struct TempCase {
  int iopt4, type, nsteps;
  float t1, t2;
  float want[5];
};

// Temperatures by option 4: none (from the solutions), fixed, a straight
// line reaching TEMPV(2) at the last step, one for each step.
TEST(STEPP, TemperatureOptions) {
  // On the line, step IS has 25 + (75 - 25) * IS / 5, so step 1 is already at 35 and not at
  // TEMPV(1). The mixing case shows that a fixed temperature replaces the 10 C of the mixture.
  const TempCase cases[] = {
      {0, 5, 3, 0.0f, 0.0f, {10.0f, 10.0f, 10.0f}},
      {1, 5, 3, 50.0f, 0.0f, {50.0f, 50.0f, 50.0f}},
      {2, 5, 5, 25.0f, 75.0f, {35.0f, 45.0f, 55.0f, 65.0f, 75.0f}},
      {3, 5, 3, 5.0f, 15.0f, {5.0f, 15.0f, 40.0f}},
      {1, 1, 2, 60.0f, 0.0f, {60.0f, 60.0f}},
      {4, 5, 2, 60.0f, 0.0f, {10.0f, 10.0f}},  // above 3: the step's own temperature
  };
  for (const TempCase& c : cases) {
    for (int IS = 1; IS <= c.nsteps; ++IS) {
      auto st = two_solutions();
      Capture cap(*st);
      st->IOPT[3] = static_cast<I2>(c.type);
      st->IOPT[4] = static_cast<I2>(c.iopt4);
      st->NSTEPS = static_cast<I2>(c.nsteps);
      st->ISTEP = static_cast<I2>(IS);
      // Read as a fraction by the mixing case, which then takes solution 1 whole.
      st->STEPV[IS] = 1.0f;
      st->TEMPV[1] = c.t1;
      st->TEMPV[2] = c.t2;
      st->TEMPV[3] = 40.0f;
      STEPP(*st);
      EXPECT_FLOAT_EQ(st->TC, c.want[IS - 1]) << c.iopt4 << " step " << IS;
      EXPECT_EQ(st->TK, st->TC + 273.16f);
      const bool line = cap.report().find(" = NEW TEMPERATURE (C).") != std::string::npos;
      // The line depends on the option being nonzero, not on a change of temperature: option 4
      // prints it too.
      EXPECT_EQ(line, c.iopt4 != 0) << c.iopt4;
    }
  }
}

TEST(STEPP, TemperatureLine) {
  auto st = two_solutions();
  Capture cap(*st);
  st->IOPT[3] = 5;
  st->IOPT[4] = 1;
  st->TEMPV[1] = 37.5f;
  STEPP(*st);
  EXPECT_EQ(cap.report(),
            "\n\n\n\n\n"
            " STEP NUMBER  1\n"
            " --------------\n"
            "\n\n\n"
            "                            37.50 = NEW TEMPERATURE (C).\n\n\n");
}

// A mixture by a fraction outside 0..1 extrapolates the temperature of
// the two solutions beyond the range of the water formulas.
TEST(STEPP, TemperatureOutsideTheWaterFormulasRefused) {
  // The weights still sum to 1: 20 * 10 - 19 * 30 = -370 and -20 * 10 + 21 * 30 = 430.
  const float fractions[] = {20.0f, -20.0f};  // 10 and 30 C: -370 C and 430 C
  for (float f : fractions) {
    auto st = two_solutions();
    Capture cap(*st);
    st->IOPT[3] = 1;
    st->STEPV[1] = f;
    EXPECT_EQ(cap.stops([&] { STEPP(*st); }), 1) << f;
    EXPECT_NE(cap.report().find(" STEP 1: THE TEMPERATURE "), std::string::npos) << f;
    EXPECT_NE(cap.report().find(" C LIES OUTSIDE THE RANGE OF THE WATER FORMULAS\n"), std::string::npos);
  }
}

// These types take no amount from STEPV at the start, so the report holds the heading alone.
TEST(STEPP, MineralAndBoundaryStepsStartFromSolution1) {
  for (I2 type : {I2(5), I2(6), I2(7)}) {
    auto st = two_solutions();
    Capture cap(*st);
    st->IOPT[3] = type;
    STEPP(*st);
    for (int K = 1; K <= 30; ++K) EXPECT_EQ(st->TOT[K], st->SAVTOT(1, K));
    EXPECT_EQ(st->THORT, static_cast<double>(0.004f));
    EXPECT_EQ(st->TC, 10.0f);
    EXPECT_EQ(st->ELECTT, 1.0e-6);
    EXPECT_EQ(cap.report(), "\n\n\n\n\n STEP NUMBER  1\n --------------\n\n\n\n");
  }
}

}  // namespace
