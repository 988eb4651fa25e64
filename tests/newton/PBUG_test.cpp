// PBUG: the iteration trace, and RESET calling it only for option 8 = 1.
// The expected lines are as gfortran writes the same formats and values.
#include "common/CAPTURE.h"
#include "common/FIXTURE.h"
#include "data/ROUTINES.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// pH unknown 1, Ca (element 4) unknown 2, Cl (element 5, the neutrality
// element, with no total) unknown 3, one phase.
std::unique_ptr<State> traced() {
  auto st = std::make_unique<State>();
  st->MAXEL = kMAXEL;
  st->IEQ[1] = 1;
  st->IEQ[4] = 2;
  st->IEQ[5] = 3;
  st->NEMAX = 5;
  st->KEL2 = 3;
  st->NPHS = 1;
  st->ENAME[4] = nm("CA");
  st->ENAME[5] = nm("CL");
  st->SNAME[4] = nm("CA+2");
  st->SNAME[5] = nm("CL-");
  st->MNAME[1] = nm("CALCITE");
  st->Y[1] = 2.5e-11;
  st->Y[4] = 1.5e-9;
  st->Y[5] = -3.0e-10;
  st->Y[31] = -1.25e-6;
  st->PH = 7.0;
  st->TOT[4] = 1.0e-3;
  st->TOT[5] = 0.0;
  st->TOT[31] = 2.0e-5;
  st->DTOT[3] = 2.0e-4;
  st->LA[4] = -3.0;
  st->LA[5] = -2.0;
  st->DELTA[1] = -0.75;
  st->DELTA[3] = 0.5;
  st->DELTA[4] = -1.0e-6;
  return st;
}

// Each test gives PBUG one state and writes the block it traces in full: they share their steps so
// that the expected lines read whole.
TEST(PBUG, OneBlockOfTheTrace) {
  auto st = traced();
  Capture rep(*st);
  PBUG(*st, 1.0, 0.375);
  EXPECT_EQ(rep.report(),
            "\n"
            " REDUCTION FACTOR:  1.00000D+00     ELECT:  2.50000D-11     DPHPE:  3.75000D-01\n"
            "          PH =   7.0000     DPH =   0.6021\n"
            "  1.50000D-09  CA          1.00000D-03    0.00000D+00    0.00000D+00  CA+2"
            "        1.00000D-03    0.00000D+00    0.00000D+00\n"
            // A total of 0: the ratio column shows 0, not 0/0.
            " -3.00000D-10  CL          0.00000D+00    2.00000D-04    0.00000D+00  CL-"
            "         1.00000D-02    5.00000D-01    5.00000D-03\n"
            // The list ends inside the repeated group: nothing after the last item.
            " -1.25000D-06  CALCITE     2.00000D-05   -1.00000D-06\n");
}

TEST(PBUG, PeLineAndAZeroPhCorrection) {
  auto st = traced();
  st->IEQ[2] = 2;  // pe unknown 2 (the elements are not looked at here)
  st->NEMAX = 4;
  st->IEQ[4] = 0;
  st->NPHS = 0;
  st->DELTA[1] = 0.0;
  st->DELTA[2] = 1.5;
  st->PE = 4.0;
  st->Y[2] = -6.0e-12;
  Capture rep(*st);
  PBUG(*st, 0.45, 1.0);
  EXPECT_EQ(rep.report(),
            "\n"
            " REDUCTION FACTOR:  4.50000D-01     ELECT:  2.50000D-11     DPHPE:  1.00000D+00\n"
            "          PH =   7.0000     DPH =   0.0000\n"
            "          PE =   4.0000     DPE =  -0.3979     DTHOR = -6.00000D-12\n");
}

TEST(PBUG, RESETTracesOnlyForOption8EqualTo1) {
  for (I2 iopt8 : {0, 1, 2}) {
    auto st = traced();
    st->NPHS = 0;
    st->NEUT = 1;
    st->KEL1 = 2;
    st->DELTA[2] = 0.3;  // an ordinary element: discarded before the trace
    st->IOPT[8] = iopt8;
    Capture rep(*st);
    RESET(*st);
    const std::string text = rep.report();
    if (iopt8 != 1) {
      EXPECT_EQ(text, "") << iopt8;
      continue;
    }
    EXPECT_NE(text.find("DPHPE:  1.00000D+00"), std::string::npos) << text;
    EXPECT_NE(text.find("DPH =   0.6021"), std::string::npos) << text;
    EXPECT_NE(text.find("CA+2        1.00000D-03    0.00000D+00    0.00000D+00\n"),
              std::string::npos)
        << text;
  }
}

}  // namespace
