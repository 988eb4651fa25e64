// UNITS: concentrations of one solution converted to molality, on states
// set up by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "common/CAPTURE.h"
#include "data/ROUTINES.h"
#include "format/format.h"

namespace {

struct Conc { int k; R8 c; };

// Solution 1 with the given units code, density and concentrations.  Element
// weights: 4 is 40.08, 5 is 35.453, 6 is 100.0 (g/mol), the others 0.
std::unique_ptr<State> solution(I2 code, R4 dens, std::initializer_list<Conc> cs) {
  auto st = std::make_unique<State>();
  st->GFW[4] = 40.08f;
  st->GFW[5] = 35.453f;
  st->GFW[6] = 100.0f;
  st->IUNITS[1] = code;
  st->DENS[1] = dens;
  st->SAVTOT(1, 1) = 1.0e-7;  // 10**-pH: never converted
  st->SAVTOT(1, 2) = 1.0e-4;  // 10**-pe
  for (const Conc& c : cs) st->SAVTOT(1, c.k) = c.c;
  return st;
}

// Molality of C ppm of an element of weight G in a water of S ppm salt.
R8 molal(R8 C, R8 G, R8 S) { return C / (1000.0 * (1.0 - S * 1.0e-6) * G); }

TEST(UNITS, ConversionTable) {
  struct Case {
    const char* what;
    I2 code;
    R4 dens;
    R8 c4, c5;        // given concentrations of elements 4 and 5
    R8 want4, want5;  // molalities
    I2 code_after;
  };
  const R8 S = 35000.0;  // ppm: 96.5 per cent water
  const Case kCases[] = {
      {"molality", 0, 1.0f, 0.01, 0.02, 0.01, 0.02, 0},
      {"unknown code 7 is molality", 7, 1.025f, 0.01, 0.02, 0.01, 0.02, 7},
      {"ppm", 3, 1.0f, 10000.0, 25000.0, molal(10000.0, 40.08, S), molal(25000.0, 35.453, S), 3},
      {"mg/L, density 1.025", 2, 1.025f, 10000.0, 25000.0,
       molal(10000.0 / 1.025, 40.08, S / 1.025), molal(25000.0 / 1.025, 35.453, S / 1.025), 3},
      {"mmol/L, density 1.025", 1, 1.025f, 2.0, 1.0,
       molal(2.0 * 40.08 / 1.025, 40.08, (2.0 * 40.08 + 35.453) / 1.025),
       molal(35.453 / 1.025, 35.453, (2.0 * 40.08 + 35.453) / 1.025), 3},
  };
  for (const Case& c : kCases) {
    auto st = solution(c.code, c.dens, {{4, c.c4}, {5, c.c5}});
    UNITS(*st, 1);
    // Single-precision water fraction and factor: agreement to 1e-6.
    EXPECT_NEAR(st->SAVTOT(1, 4) / c.want4, 1.0, 1.0e-6) << c.what;
    EXPECT_NEAR(st->SAVTOT(1, 5) / c.want5, 1.0, 1.0e-6) << c.what;
    EXPECT_EQ(st->IUNITS[1], c.code_after) << c.what;
    EXPECT_EQ(st->SAVTOT(1, 1), 1.0e-7) << c.what;
    EXPECT_EQ(st->SAVTOT(1, 2), 1.0e-4) << c.what;
  }
}

TEST(UNITS, OneMillimolePerLitreOfOneElement) {
  // 1 mmol/L of weight 100: 100 mg/L, 100 ppm, 1e-3 / (1 - 1e-4) molal.
  auto st = solution(1, 1.0f, {{6, 1.0}});
  UNITS(*st, 1);
  EXPECT_NEAR(st->SAVTOT(1, 6) / (1.0e-3 / (1.0 - 1.0e-4)), 1.0, 1.0e-6);
}

TEST(UNITS, AlkalinityElementBecomesCurrentForEveryCode) {
  for (I2 code : {0, 1, 2, 3, 7}) {
    auto st = solution(code, 1.0f, {{6, 1.0}});
    st->IALKS[2] = 6;
    st->IUNITS[2] = code;
    st->DENS[2] = 1.0f;
    st->SAVTOT(2, 6) = 1.0;
    st->IALK = 9;
    UNITS(*st, 2);
    EXPECT_EQ(st->IALK, 6) << code;
  }
}

TEST(UNITS, ZeroAndNegativeEntriesKeepTheirValue) {
  // A negative entry counts in the salt sum but is not converted.
  auto st = solution(3, 1.0f, {{4, 20000.0}, {5, -5000.0}, {6, 0.0}});
  UNITS(*st, 1);
  EXPECT_NEAR(st->SAVTOT(1, 4) / molal(20000.0, 40.08, 15000.0), 1.0, 1.0e-6);
  EXPECT_EQ(st->SAVTOT(1, 5), -5000.0);
  EXPECT_EQ(st->SAVTOT(1, 6), 0.0);
}

TEST(UNITS, ExactlyOneMillionPpmStillConverts) {
  // With the 4-byte constant 1.0e-6 the water fraction is 2.5e-9 here.
  auto st = solution(3, 1.0f, {{6, 1.0e6}});
  UNITS(*st, 1);
  const R8 W = 1.0 - 1.0e6 * static_cast<R8>(1.0e-6f);
  EXPECT_NEAR(st->SAVTOT(1, 6) / (1.0e6 / (1000.0 * W * 100.0)), 1.0, 1.0e-6);
}

TEST(UNITS, TotalSaltAboveOneMillionEndsTheRun) {
  auto st = solution(3, 1.0f, {{6, static_cast<R8>(std::nextafter(1.0e6f, 2.0e6f))}});
  Capture cap(*st);
  const int status = cap.stops([&] { UNITS(*st, 1); });
  const std::string stars = " " + std::string(78, '*') + "\n";
  const std::string message = "\n\n\n\n\n" + stars + "\n TERMINAL ERROR:\n"
                              " TOTAL SALT PPM GREATER THAN 1 MILLION!\n"
                              " CHECK CONCENTRATION UNITS AND ELEMENT GRAM FORMULA WEIGHT INPUT\n\n" + stars;
  EXPECT_EQ(cap.report(), message);
  EXPECT_NE(status, 0);
  // The reason stands on the console too, before the stop line.
  EXPECT_EQ(cap.console(), message + "Stop - Program terminated.\n");
}

}  // namespace
