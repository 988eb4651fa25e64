// PTOT: the report sections, line by line as the format texts lay them out.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "data/ROUTINES.h"
#include "common/CAPTURE.h"
#include "common/FIXTURE.h"

#include <gtest/gtest.h>

namespace {

const std::string kTotHead =
    "\n\n\n"
    "                          TOTAL MOLALITIES OF ELEMENTS\n"
    "                          ----- ---------- -- --------\n"
    "\n"
    "                 ELEMENT          MOLALITY         LOG MOLALITY\n\n";

TEST(PTOT, TotalsOfAnInitialSolution) {
  auto st = std::make_unique<State>();
  Capture cap(*st);
  st->ENAME[4] = nm("Ca");
  st->ENAME[5] = nm("Cl");
  st->ENAME[6] = nm("C");
  st->TOT[1] = 1.0e-7;  // never listed: activities
  st->TOT[3] = 1.0;
  st->TOT[4] = 1.5e-3;
  st->TOT[5] = -2.0e-4;  // a negative total is listed, without a logarithm
  st->TOT[6] = 2.5e-3;
  st->IALK = 6;
  st->ISTEP = 0;
  PTOT(*st, 1);
  EXPECT_EQ(cap.report(),
            kTotHead +
            "                 Ca             1.500000D-03          -2.8239\n"
            "                 Cl            -2.000000D-04\n"
            "                 TOT ALK        2.500000D-03          -2.6021\n\n\n\n");
}

TEST(PTOT, TotalsOfAStepUseTheElementName) {
  auto st = std::make_unique<State>();
  Capture cap(*st);
  st->ENAME[6] = nm("C");
  st->TOT[6] = 2.5e-3;
  st->IALK = 6;  // as left by an initial solution
  st->ISTEP = 1;
  PTOT(*st, 1);
  EXPECT_EQ(cap.report(),
            kTotHead +
            "                 C              2.500000D-03          -2.6021\n\n\n\n");
}

TEST(PTOT, PureWater) {
  auto st = std::make_unique<State>();
  Capture cap(*st);
  st->TOT[3] = 1.0;
  PTOT(*st, 1);
  EXPECT_EQ(cap.report(),
            kTotHead +
            "                 PURE WATER\n\n\n\n");
}

// A small solution set by hand: H+, the electron, water, two masters and
// three other species.
std::unique_ptr<State> described() {
  auto st = std::make_unique<State>();
  st->PH = 8.3;
  st->PE = 4.0;
  st->TOT[3] = 1.0;
  st->MU = 0.0123;
  st->TC = 25.0f;
  st->ELECT = 1.234e-8;
  st->THOR = -2.5e-5;
  st->ALK = 2.0e-3;
  st->ITER = 7;
  const char* names[] = {"", "H+", "e-", "H2O", "Ca+2", "Mg+2"};
  for (int I = 1; I <= 5; ++I) {
    st->SNAME[I] = nm(names[I]);
    st->IN[I] = 1;
  }
  st->LA[1] = -8.3;
  st->LG[1] = -0.05;
  st->LM[1] = -8.25;  // as the species distribution leaves it
  st->LA[2] = -4.0;
  st->LG[2] = -0.2;  // refreshed to 0 before printing
  st->LA[3] = 0.0;
  st->LM[4] = -35.0;  // a master species is always listed
  st->LG[4] = -0.1;
  st->LM[5] = -70.0;  // listed with molality 0
  st->LG[5] = -0.1;
  st->SNAME[31] = nm("CaOH+");
  st->IN[31] = 1;
  st->LM[31] = -35.0;  // too rare to list
  st->SNAME[32] = nm("MgOH+");
  st->IN[32] = 0;  // not in the calculation
  st->LM[32] = -3.0;
  st->SNAME[33] = nm("CaCl+");
  st->IN[33] = 1;
  st->LM[33] = -4.0;
  st->LG[33] = -0.04;
  st->NSPEC = 33;
  for (int I = 1; I <= 33; ++I) st->M[I] = std::pow(10.0, st->LM[I]);
  st->M[1] = 5.0e-9;
  st->AION[1] = 9.0f;  // H+ on the extended Debye-Hueckel equation, within its range
  return st;
}

const std::string kDescHead =
    "\n\n"
    "                        ----DESCRIPTION OF SOLUTION----\n";
const std::string kDesc =
    "\n"
    "                                   PH =   8.3000\n"
    "                                   PE =   4.0000\n"
    "                         ACTIVITY H2O =   1.0000\n"
    "                       IONIC STRENGTH =   0.0123\n"
    "                          TEMPERATURE =  25.0000\n"
    "                   ELECTRICAL BALANCE =   1.2340D-08\n"
    "                                 THOR =  -2.5000D-05\n"
    "                     TOTAL ALKALINITY =   2.0000D-03\n"
    "                           ITERATIONS =   7\n";
const std::string kDistHead =
    "\n\n\n"
    "                            -----------------------\n"
    "                            DISTRIBUTION OF SPECIES\n"
    "                            -----------------------\n"
    "\n"
    " I   SPECIES     MOLALITY   LOG MOL    ACTIVITY   LOG ACT     GAMMA     LOG GAM\n\n";
const std::string kSpecies =
    "  1  H+         5.6234D-09   -8.250   5.0119D-09   -8.300   8.9125D-01   -0.050\n"
    "  2  e-         1.0000D-04   -4.000   1.0000D-04   -4.000   1.0000D+00    0.000\n"
    "  3  H2O        1.0000D+00    0.000   1.0000D+00    0.000   1.0000D+00    0.000\n"
    "  4  Ca+2       1.0000D-35  -35.000   7.9433D-36  -35.100   7.9433D-01   -0.100\n"
    "  5  Mg+2       0.0000D+00  -70.000   0.0000D+00  -70.100   7.9433D-01   -0.100\n"
    " 33  CaCl+      1.0000D-04   -4.000   9.1201D-05   -4.040   9.1201D-01   -0.040\n";

TEST(PTOT, DescriptionAndSpecies) {
  auto st = described();
  Capture cap(*st);
  PTOT(*st, 2);
  EXPECT_EQ(cap.report(), kDescHead + kDesc + kDistHead + kSpecies);
  EXPECT_DOUBLE_EQ(st->LM[1], -8.25);
  EXPECT_EQ(st->LG[2], 0.0);
  EXPECT_EQ(st->LM[2], -4.0);
  EXPECT_EQ(st->LM[3], 0.0);
}

// The warning after the description when the ionic strength lies beyond
// the range of the activity equation of some charged species in the model.
TEST(PTOT, IonicStrengthBeyondTheActivityEquations) {
  struct Case {
    const char* what;
    R8 mu;
    I2 iopt6;
    R4 aion_h;      // ion size of H+ (0: the limiting law)
    I2 igam_ca;     // 1: Ca+2 on the Truesdell-Jones form
    const char* says;  // "" for no warning
  };
  // Ca+2 (ion size 6) and CaCl+ (no ion size: Davies) are charged; Mg+2 is
  // made uncharged and MgOH+ is out of the model, so neither counts.
  const Case kCases[] = {
      {"dilute", 0.0123, 0, 9.0f, 0, ""},
      {"H+ on the limiting law", 0.0123, 0, 0.0f, 0,
       "1 CHARGED SPECIES: THE DEBYE-HUECKEL LIMITING LAW (1 SPECIES, TO ABOUT 0.005)"},
      {"just within the Davies equation", 0.5, 0, 9.0f, 0, ""},
      {"beyond the Davies equation only", 0.7, 0, 9.0f, 0,
       "IONIC STRENGTH 0.7000 LIES BEYOND THE RANGE OF THE ACTIVITY EQUATIONS OF 1 CHARGED SPECIES: "
       "DAVIES (1 SPECIES, TO ABOUT 0.5); THEIR ACTIVITY COEFFICIENTS ARE UNCERTAIN."},
      {"beyond the extended equation", 1.3, 0, 9.0f, 0,
       "OF 3 CHARGED SPECIES: EXTENDED DEBYE-HUECKEL (2 SPECIES, TO ABOUT 1), DAVIES (1 SPECIES, TO ABOUT 0.5);"},
      {"option 6 puts all on Davies", 0.7, 1, 9.0f, 0, "OF 3 CHARGED SPECIES: DAVIES (3 SPECIES, TO ABOUT 0.5);"},
      {"two-parameter form within its range", 0.7, 1, 9.0f, 1, "OF 2 CHARGED SPECIES: DAVIES (2 SPECIES, TO ABOUT 0.5);"},
      {"a brine", 6.15, 1, 9.0f, 1,
       "IONIC STRENGTH 6.1500 LIES BEYOND THE RANGE OF THE ACTIVITY EQUATIONS OF 3 CHARGED SPECIES: DAVIES "
       "(2 SPECIES, TO ABOUT 0.5), TRUESDELL-JONES (1 SPECIES, TO ABOUT 2);"},
  };
  for (const Case& c : kCases) {
    auto st = described();
    st->MU = c.mu;
    st->IOPT[6] = c.iopt6;
    st->AION[1] = c.aion_h;
    st->Z[4] = 2.0f;
    st->AION[4] = 6.0f;
    st->IGAM[4] = c.igam_ca;
    st->Z[33] = 1.0f;
    st->Z[32] = 1.0f;  // MgOH+, not in the model
    Capture cap(*st);
    PTOT(*st, 2);
    // The report's lines joined, each run of blanks and line ends as one
    // blank, so that the wrapped warning reads as one text.
    std::string flat;
    for (char ch : cap.report()) {
      const char k = ch == '\n' ? ' ' : ch;
      if (k == ' ' && !flat.empty() && flat.back() == ' ') continue;
      flat += k;
    }
    if (*c.says == '\0') {
      EXPECT_EQ(flat.find("WARNING"), std::string::npos) << c.what << "\n" << cap.report();
      EXPECT_EQ(st->tally.warnings, 0) << c.what;
      continue;
    }
    EXPECT_NE(flat.find(c.says), std::string::npos) << c.what << "\n" << cap.report();
    EXPECT_EQ(st->tally.warnings, 1) << c.what;
    // It stands after the description, before the distribution of species.
    const std::size_t w = cap.report().find("\n\n ***** WARNING:  IONIC STRENGTH ");
    EXPECT_EQ(w, cap.report().find("ITERATIONS =   7\n") + 16) << c.what;
    EXPECT_LT(w, cap.report().find("DISTRIBUTION OF SPECIES")) << c.what;
  }
}

TEST(PTOT, CarbonAndNeutralLines) {
  auto st = described();
  Capture cap(*st);
  st->ENAME[5] = nm("Mg");
  st->ISOL = 2;
  st->IALK = 6;
  st->SAVTOT(2, 6) = 2.1e-3;  // the total the calculation found
  st->NEUT = 5;
  st->TOT[5] = 2.0e-3;
  st->TOTNEU = 5.0e-4;
  PTOT(*st, 2);
  EXPECT_EQ(cap.report(),
            kDescHead +
            kDesc +
            "                         TOTAL CARBON =   2.1000D-03\n"
            "            MOLES OF Mg       ADDED =   0.1500D-02\n" +
            kDistHead +
            kSpecies);
}

// Each test sets the state of one case and writes its section out in full: the tests share their
// steps so that every expected report reads whole, column by column.
TEST(PTOT, SumsOfSpecies) {
  auto st = described();
  Capture cap(*st);
  st->NSUMS = 3;
  st->SUMNAM[1] = nm("CALCIUM");
  st->NSUMSP[1] = 2;
  st->LSUMSP(1, 1) = 4;
  st->LSUMSP(1, 2) = 33;
  st->SUMNAM[2] = nm("NONE");  // its one species is not in use: no line
  st->NSUMSP[2] = 1;
  st->LSUMSP(2, 1) = 32;
  st->SUMNAM[3] = nm("HYDROGEN");
  st->NSUMSP[3] = 2;
  st->LSUMSP(3, 1) = 32;
  st->LSUMSP(3, 2) = 1;
  PTOT(*st, 3);
  EXPECT_EQ(cap.report(),
            "\n\n\n"
            "                                SUMS OF SPECIES\n"
            "\n"
            "                           CALCIUM  =  1.000000D-04\n"
            "                           HYDROGEN =  5.000000D-09\n");
}

TEST(PTOT, SumsWithoutSpeciesInUseWriteNothing) {
  auto st = described();
  Capture cap(*st);
  st->NSUMS = 1;
  st->SUMNAM[1] = nm("NONE");
  st->NSUMSP[1] = 1;
  st->LSUMSP(1, 1) = 32;
  PTOT(*st, 3);
  EXPECT_EQ(cap.report(), "");
}

// Two minerals of a step: calcite from Ca+2 (4) and CO3-2 (7), and a
// second one.
std::unique_ptr<State> with_minerals(int type) {
  auto st = described();
  st->IOPT[3] = static_cast<I2>(type);
  st->NPHS = 2;
  st->MNAME[1] = nm("CALCITE");
  st->NSPMN[1] = 2;
  st->LSPMN(1, 1) = 4;   st->CSPMN(1, 1) = 1.0f;
  st->LSPMN(1, 2) = 33;  st->CSPMN(1, 2) = 1.0f;
  st->LKTMN[1] = -8.48f;
  st->MNAME[2] = nm("GYPSUM");
  st->NSPMN[2] = 2;
  st->LSPMN(2, 1) = 32;  st->CSPMN(2, 1) = 1.0f;  // counted though not in use
  st->LSPMN(2, 2) = 3;   st->CSPMN(2, 2) = 2.0f;
  st->LG[32] = -0.1;
  st->LKTMN[2] = -4.58f;
  st->TOT[31] = -1.5e-4;
  st->TOT[32] = 2.0e-5;
  st->ENAME[4] = nm("Ca");
  return st;
}

const std::string kPhaseHead =
    "\n"
    "                            ----PHASE BOUNDARIES----\n"
    "\n"
    "         PHASE     DELTA PHASE*      LOG IAP      LOG KT       LOG IAP/KT\n\n";
const std::string kNote =
    "\n NEGATIVE DELTA PHASE INDICATES PRECIPITATION AND POSITIVE DELTA PHASE\n"
    " INDICATES DISSOLUTION.\n";

TEST(PTOT, PhaseBoundariesOfAMineralStep) {
  auto st = with_minerals(5);
  Capture cap(*st);
  PTOT(*st, 4);
  // LOG IAP of calcite: (-35 - 0.1) + (-4 - 0.04).
  EXPECT_EQ(cap.report(),
            kPhaseHead +
            "        CALCITE   -1.500000D-04     -39.1400      -8.4800     -30.6600\n"
            "        GYPSUM     2.000000D-05      -3.1000      -4.5800       1.4800\n" +
            kNote);
}

const std::string kReaction =
    "\n"
    "                                  REACTION IS:\n"
    "                    1.00 MOLES OF Ca        VALENCE =   2.000\n"
    "                   -2.00 MOLES OF CHARGE    VALENCE =   0.000\n"
    "                    0.50 MOLES OF O2        VALENCE =   4.000\n"
    "                    0.25 MOLES OF H2        VALENCE =  -2.000\n";

void reaction(State& st) {
  st.NRXN = 4;
  st.LRXN[1] = 4;   st.RCOEF[1] = 1.0f;   st.RVAL[1] = 2.0f;
  st.LRXN[2] = 0;   st.RCOEF[2] = -2.0f;  st.RVAL[2] = 0.0f;
  st.LRXN[3] = 31;  st.RCOEF[3] = 0.5f;   st.RVAL[3] = 4.0f;
  st.LRXN[4] = 31;  st.RCOEF[4] = 0.25f;  st.RVAL[4] = -2.0f;
}

struct BoundaryCase {
  double amount;
  std::string line;  // the moles-of-reaction line
};

// Phase-boundary step: mineral 1's delta phase is 0 with ** printed over
// it; the amount of reaction follows the footnote, then the reaction.  A
// negative amount takes one more column rather than asterisks.
TEST(PTOT, PhaseBoundaryStep) {
  const BoundaryCase cases[] = {
      {1.234567e-3, " 1.234567D-03 MOLES OF REACTION HAVE BEEN ADDED TO THE SOLUTION TO REACH THE"},
      {-1.234567e-3, " -1.234567D-03 MOLES OF REACTION HAVE BEEN ADDED TO THE SOLUTION TO REACH THE"},
      {0.0, " 0.000000D+00 MOLES OF REACTION HAVE BEEN ADDED TO THE SOLUTION TO REACH THE"},
  };
  for (const BoundaryCase& c : cases) {
    auto st = with_minerals(6);
    Capture cap(*st);
    reaction(*st);
    st->TOT[31] = c.amount;
    PTOT(*st, 4);
    EXPECT_EQ(cap.report(),
              kPhaseHead +
              "        CALCITE    0.000000D+00     -39.1400      -8.4800     -30.6600\n"
              "+                    **\n"
              "        GYPSUM     2.000000D-05      -3.1000      -4.5800       1.4800\n" +
              kNote +
              "\n" +
              c.line +
              "\n"
              " CALCITE  PHASE BOUNDARY.\n" +
              kReaction)
        << c.amount;
  }
}

TEST(PTOT, NoMineralsNoPhaseSection) {
  auto st = described();
  Capture cap(*st);
  st->IOPT[3] = 6;
  reaction(*st);
  PTOT(*st, 4);
  EXPECT_EQ(cap.report(), "");
}

TEST(PTOT, ReactionNames) {
  auto st = described();
  Capture cap(*st);
  st->ENAME[4] = nm("Ca");
  reaction(*st);
  PTOT(*st, 5);
  EXPECT_EQ(cap.report(), kReaction);
}

TEST(PTOT, LookMinSaturation) {
  auto st = described();
  Capture cap(*st);
  st->NLOOK = 3;
  st->NAMLK[1] = nm("BRUCITE");  // species 32 is not in use: no line
  st->NSPLK[1] = 1;
  st->LSPLK(1, 1) = 32;
  st->CSPLK(1, 1) = 1.0f;
  st->NAMLK[2] = nm("CALCITE");
  st->NSPLK[2] = 2;
  st->LSPLK(2, 1) = 4;   st->CSPLK(2, 1) = 1.0f;
  st->LSPLK(2, 2) = 33;  st->CSPLK(2, 2) = 1.0f;
  st->LKTLK[2] = -8.48f;
  st->NAMLK[3] = nm("PORTLAND");
  st->NSPLK[3] = 2;
  st->LSPLK(3, 1) = 1;   st->CSPLK(3, 1) = -2.0f;
  st->LSPLK(3, 2) = 3;   st->CSPLK(3, 2) = 1.0f;
  st->LKTLK[3] = 12.5f;
  PTOT(*st, 6);
  EXPECT_EQ(cap.report(),
            "\n\n\n"
            "                             ---- LOOK MIN IAP ----\n"
            "\n"
            "                PHASE        LOG IAP      LOG KT      LOG IAP/KT\n"
            "\n"
            "               CALCITE      -39.1400      -8.4800     -30.6600\n"
            "               PORTLAND      16.6000      12.5000       4.1000\n");
}

TEST(PTOT, LookMinWithoutEntriesInUseWritesNothing) {
  auto st = described();
  Capture cap(*st);
  st->NLOOK = 1;
  st->NAMLK[1] = nm("BRUCITE");
  st->NSPLK[1] = 1;
  st->LSPLK(1, 1) = 32;
  st->CSPLK(1, 1) = 1.0f;
  PTOT(*st, 6);
  EXPECT_EQ(cap.report(), "");
}

TEST(PTOT, DataFileListedOnce) {
  auto st = std::make_unique<State>();
  Capture cap(*st);
  std::string thm = "ELEMENTS\n" + std::string(78, 'x') + "CUT\n" + "END";
  std::FILE* f = ::fmemopen(thm.data(), thm.size(), "r");
  st->io.thm.fp = f;
  st->io.thm.name = "GELVARN.THM";
  std::fgetc(f);  // the data file has been read before
  PTOT(*st, 7);
  PTOT(*st, 7);
  EXPECT_EQ(st->IPRTHM, 1);
  EXPECT_EQ(cap.report(),
            "\n\n\n\n\n"
            "               THERMODYNAMIC DATA SET USED IN THE PROGRAM GELVARN\n"
            "\n\n"
            " ELEMENTS                                                                      \n"
            " xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n"
            " END                                                                           \n");
  st->io.thm.fp = nullptr;
  std::fclose(f);
}

TEST(PTOT, OtherSelectorsWriteNothing) {
  auto st = described();
  Capture cap(*st);
  PTOT(*st, 0);
  PTOT(*st, 8);
  EXPECT_EQ(cap.report(), "");
}

}  // namespace
