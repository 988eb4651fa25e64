// READ: whole runs of small decks through the program, in the test process.
// Most problems here compute nothing (no SOLUTION block, or a problem that
// is skipped at its END card), so the report after the banner is exactly
// what the reader writes: headings, echoes and messages.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/RUNDECK.h"
#include "data/ROUTINES.h"
#include "format/format.h"

#include <gtest/gtest.h>

namespace {

// A small data file.  Every master species has its identity reaction; the
// electron has valence 0 and charge -1.  Log K and reaction enthalpies at
// 25 C from the NBS tables of chemical thermodynamic properties (Wagman et
// al. 1982, J. Phys. Chem. Ref. Data 11, Suppl. 2):
//   OH-     (H2O - H+)       log K -13.995,  dH 13.345 kcal/mol;
//   HCO3-   (CO3-2 + H+)     log K  10.329,  dH -3.549 kcal/mol;
//   calcite (Ca+2 + CO3-2)   log K  -8.30,   dH -3.119 kcal/mol.
// Element 6 is carbon weighed as HCO3, so alkalinity in mg/L converts.
// The first species cards (H+, e-, H2O) are those of every data file, as in MODEL_test's; this
// file's columns and values are what READ is checked on.
const char* const kThm = R"(ELEMENTS
CA         4        40.08
CL         5       35.453
C          6      61.0173
NA         7      22.9898
           0
SPECIES
  1
H+          100     1.000     1.000     9.000     0.000     0.000     0.000
     0.000     0.000
  1  1.000
  2
E-          100    -1.000     0.000     0.000     0.000     0.000     0.000
     0.000     0.000
  2  1.000
  3
H2O         100     0.000     0.000     0.000     0.000     0.000     0.000
     0.000     0.000
  3  1.000
  4
CA+2        100     2.000     2.000     6.000     0.000     0.000     0.000
     0.000     0.000
  4  1.000
  5
CL-         100    -1.000    -1.000     3.000     0.000     0.000     0.000
     0.000     0.000
  5  1.000
  6
CO3-2       100    -2.000     4.000     4.500     0.000     0.000     2.000
     0.000     0.000
  6  1.000
  7
NA+         100     1.000     1.000     4.000     0.000     0.000     0.000
     0.000     0.000
  7  1.000
 31
OH-         200    -1.000    -1.000     3.500     0.000     0.000     1.000
   -13.995    13.345
  3  1.000  1 -1.000
 32
HCO3-       200    -1.000     5.000     4.500     0.000     0.000     1.000
    10.329    -3.549
  6  1.000  1  1.000
  0
LOOK MIN
CALCITE    2                  -8.30    -3.119     0
   4      1.000   6      1.000
           0
END
)";

// The data-file part of every report on kThm: its heading and the heading
// of each block, no cards.
const std::string kHead =
    "\n\n            THERMODYNAMIC DATA READ FROM THE FILE NAMED GELVARN.THM.\n"
    " ELEMENTS\n SPECIES\n LOOK MIN\n";

const std::string kStop = "Stop - Program terminated.\n";

// The last two lines of the report of a run that reached the end of its
// input file; a fatal stop writes its message instead.
const std::string kEnd = "\n END OF THE INPUT FILE: THE RUN IS COMPLETE.\n";

struct Deck {
  std::unique_ptr<State> st = std::make_unique<State>();
  RunResult r;
  std::string body;  // the report after the banner
};

Deck run(const std::string& deck, const std::string& thm = kThm) {
  Deck x;
  x.r = run_deck(*x.st, thm, deck);
  const std::size_t at = x.r.report.find("            THERMODYNAMIC DATA READ FROM");
  if (at != std::string::npos && at >= 2) x.body = x.r.report.substr(at - 2);
  return x;
}

std::string lines(std::initializer_list<const char*> ls) {
  std::string s;
  for (const char* l : ls) s += std::string(l) + "\n";
  return s;
}

// The echo of a title card: two empty lines, then the 80 columns as read.
std::string title(const std::string& t) { return "\n\n " + t + std::string(80 - t.size(), ' ') + "\n"; }

// The missing-blocks banner.
std::string lacked(const char* kw8) {
  const std::string stars =
      " ******************************************************************************\n";
  return "\n\n" + stars + "                   TERMINAL ERROR:  INPUT LACKED " + kw8 + " CARDS!\n" +
         stars;
}

// A MINERALS card: name 1-8, count 11-12, valence 16-25, log K 26-35,
// enthalpy 36-45, log K flag 51, saturation offset 61-70.
std::string mineral(const char* name, int n, const char* th, const char* lk = "0.00",
                    const char* dh = "0.00", int flag = 0, const char* si = "") {
  char c[96];
  std::snprintf(c, sizeof c, "%-8s  %2d   %10s%10s%10s     %1d         %10s\n", name, n, th, lk, dh, flag, si);
  return c;
}
// A LOOK MIN card: name 1-8, count 11-12, log K 26-35, enthalpy 36-45, flag 51.
std::string lookmin(const char* name, int n, const char* lk, const char* dh = "0.00", int flag = 0) {
  char c[96];
  std::snprintf(c, sizeof c, "%-8s  %2d             %10s%10s     %1d\n", name, n, lk, dh, flag);
  return c;
}

// The report with its lines joined by blanks, so a message can be found
// whatever its line breaks.
std::string flat(const std::string& report) {
  std::string s;
  for (std::size_t i = 0; i < report.size(); ++i) {
    if (report[i] == '\n' && i + 1 < report.size() && report[i + 1] == ' ') continue;
    s += report[i];
  }
  return s;
}

bool ends_with(const std::string& s, const std::string& t) {
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

// ---------------------------------------------------------------------------
// Run structure

TEST(READ, EmptyInputEndsNormallyAfterTheDataFile) {
  Deck x = run("");
  EXPECT_EQ(x.r.status, 0);
  EXPECT_EQ(x.body, kHead + kEnd);
  // The summary says that the file held no problem; the status stays 0.
  EXPECT_TRUE(ends_with(x.r.console, "please wait...\n THE INPUT FILE HELD NO PROBLEM\n DONE!\n" + kStop))
      << x.r.console;
}

TEST(READ, DataFileWithOnlyEndWritesOnlyItsHeading) {
  Deck x = run(lines({"NOTHING DEFINED", "0000000000", "END"}), "END\n");
  EXPECT_EQ(x.r.status, 0);
  EXPECT_EQ(x.body, "\n\n            THERMODYNAMIC DATA READ FROM THE FILE NAMED GELVARN.THM.\n" +
                        title("NOTHING DEFINED") + " 0000000000 0 0         0.00000\n" + kEnd);
}

// Decks and the report the reader writes for them after the data-file part,
// with what they leave in the state.
TEST(READ, ReportsOfDecks) {
  struct Case {
    const char* what;
    std::string deck, want;
    int status;                    // exit status: 0 all computed, 1 a stop, 2 a skip or
                                   // a card not understood
    void (*check)(const State&);  // the state after the run, or null
  };
  const std::string opt0 = " 0000000000 0 0         0.00000\n";
  // A table of blocks read, one a case with its echo and the state it sets.
  const Case kCases[] = {
      {"title and option card", lines({"A TITLE OF SEVERAL WORDS", "0000000000 3 2      2.5", "END"}),
       title("A TITLE OF SEVERAL WORDS") + " 0000000000 3 2         2.50000\n", 0,
       [](const State& st) {
         EXPECT_EQ(st.NSTEPS, 3);
         EXPECT_EQ(st.NRXN, 2);
         EXPECT_EQ(st.VOL1, 2.5f);
       }},
      // TEMP with IOPT(4) = 0 writes its heading only; STEPS with IOPT(3) =
      // 5 and REACTION with NRXN = 0 write nothing.  The value cards after
      // them are each an unknown keyword.  The second problem lacks its
      // MINERALS and is skipped: the card after its END is a title.
      {"blocks that read nothing",
       lines({"TEMP, NOTHING READ", "0000000000", "TEMP", "      25.0      30.0", "REACTION",
              "   6   1.000   4.000", "END", "STEPS IGNORED FOR EQUILIBRIUM WITH MINERALS", "0050000000 2",
              "STEPS", "       0.5       1.0", "END", "THE CARD AFTER END IS A TITLE", "0000000000", "END"}),
       title("TEMP, NOTHING READ") + opt0 +
           " TEMP\n"
           " **       25 **  INPUT UNKNOWN\n"
           " **    6   1 **  INPUT UNKNOWN\n" +
           title("STEPS IGNORED FOR EQUILIBRIUM WITH MINERALS") + " 0050000000 2 0         0.00000\n" +
           " **        0 **  INPUT UNKNOWN\n" + lacked("MINERALS") + title("THE CARD AFTER END IS A TITLE") +
           opt0,
       2, nullptr},
      // A letter, a point or a digit in column 10 of a card read as a
      // keyword: an unknown keyword, not a malformed number.
      {"column 10 is a number only for SOLUTION",
       lines({"NOT KEYWORDS", "0000000000", "THIS IS A TITLE", "      1.5.", "TEMPERATURE", "END"}),
       title("NOT KEYWORDS") + opt0 +
           " ** THIS IS  **  INPUT UNKNOWN\n"
           " **       1. **  INPUT UNKNOWN\n"
           " ** TEMPERAT **  INPUT UNKNOWN\n",
       2, nullptr},
      {"keywords are whole 8-column texts",
       lines({"NEAR MISSES", "0000000000", "temp", " TEMP", "LOOK  MIN", "ENDING", "END"}),
       title("NEAR MISSES") + opt0 +
           " ** temp     **  INPUT UNKNOWN\n"
           " KEYWORDS ARE UPPER CASE FROM COLUMN 1: DID YOU MEAN TEMP?\n"
           " **  TEMP    **  INPUT UNKNOWN\n"
           " KEYWORDS ARE UPPER CASE FROM COLUMN 1: DID YOU MEAN TEMP?\n"
           " ** LOOK  MI **  INPUT UNKNOWN\n"
           " ** ENDING   **  INPUT UNKNOWN\n",
       2, nullptr},
      {"a NEUTRAL card of an earlier problem counts",
       lines({"GIVES NEUTRAL", "0000000000", "NEUTRAL", "    4    5", "END", "USES IT", "0200000000", "END"}),
       title("GIVES NEUTRAL") + opt0 + " NEUTRAL\n     4    5\n" + title("USES IT") +
           " 0200000000 0 0         0.00000\n",
       0,
       [](const State& st) {
         EXPECT_EQ(st.NEUNEG, 4);
         EXPECT_EQ(st.NEUPOS, 5);
       }},
      {"missing blocks stop the run when the result was to be kept",
       lines({"KEEPS ITS RESULT", "0001001000", "END", "NEVER READ", "0000000000", "END"}),
       title("KEEPS ITS RESULT") + " 0001001000 0 0         0.00000\n" + lacked("TEMP    "), 1, nullptr},
      // Species 33 does not balance in charge: the message follows the
      // block, the cards after it are still read, and END stops the run
      // without a further word.
      {"a faulty reaction stops the run at END",
       lines({"BAD SPECIES", "0000000000", "SPECIES", " 33",
              "CACL+       200     2.000     1.000     5.000     0.000     0.000     0.000",
              "     0.400     1.000", "  4  1.000  5  1.000", "  0", "NEUTRAL", "    4    5", "END",
              "NEVER READ", "0000000000", "END"}),
       title("BAD SPECIES") + opt0 +
           " SPECIES\n\n  33\n"
           " CACL+       200     2.000     1.000     5.000     0.000     0.000     0.000\n"
           "      0.400     1.000 0.0000     0.0000     0.0000     0.0000     0.0000    \n"
           "   4  1.000  5  1.000\n\n   0\n"
           "\n ***** ERROR IN SPECIES NUMBER  33  CACL+    REACTION DOES NOT CHARGE BALANCE!\n"
           " NEUTRAL\n     4    5\n",
       1, nullptr},
      {"temperatures of each step, eight to a card",
       lines({"TEN TEMPERATURES", "000300000010", "TEMP",
              "      10.0      20.0      30.0      40.0      50.0      60.0      70.0      80.0",
              "      90.0     100.0", "END"}),
       title("TEN TEMPERATURES") + " 000300000010 0         0.00000\n" +
           " TEMP\n"
           "   10.0      20.0      30.0      40.0      50.0      60.0      70.0      80.0    \n"
           "   90.0      100.    \n",
       0,
       [](const State& st) {
         for (int K = 1; K <= 10; ++K) EXPECT_EQ(st.TEMPV[K], 10.0f * K) << K;
       }},
      {"reaction components, four to a card",
       lines({"FIVE COMPONENTS", "0000000000 0 5", "REACTION",
              "   4   1.000   2.000   0  -2.000   0.000  31   0.500   4.000  31   0.250  -2.000",
              "   6   1.500   4.000", "END"}),
       title("FIVE COMPONENTS") + " 0000000000 0 5         0.00000\n" +
           " REACTION\n"
           "    4   1.000   2.000   0  -2.000   0.000  31   0.500   4.000  31   0.250  -2.000\n"
           "    6   1.500   4.000\n",
       0,
       [](const State& st) {
         // THOR of one mole: 1 x 2 + 0 + 0.5 x 4 + 0.25 x (-2) + 1.5 x 4.
         EXPECT_EQ(st.RTHOR, 9.5f);
         EXPECT_EQ(st.LRXN[5], 6);
       }},
      {"definition blocks of the input file are echoed",
       lines({"DEFINITIONS", "0000000000", "ELEMENTS", "MG        10       24.305", "           0", "SPECIES",
              " 33", "CACL+       200     1.000     1.000     5.000     0.000     0.000     0.000",
              "     0.400     1.000", "  4  1.000  5  1.000", "  0", "LOOK MIN",
              "HALITE     2                   1.58     0.918     1", "   7      1.000   5      1.000",
              "   1.234E-01  -5.678E+02", "           0", "SUMS", "TOTAL CA   2", "   4  33", "           0",
              "END"}),
       title("DEFINITIONS") + opt0 +
           " ELEMENTS\n"
           " MG        10          24.\n"
           "            0           0.\n"
           " SPECIES\n\n  33\n"
           " CACL+       200     1.000     1.000     5.000     0.000     0.000     0.000\n"
           "      0.400     1.000 0.0000     0.0000     0.0000     0.0000     0.0000    \n"
           "   4  1.000  5  1.000\n\n   0\n"
           " LOOK MIN\n"
           " HALITE     2               1.58     0.918         1\n"
           "    7   1.00       5   1.00    \n"
           "   1.2340E-01 -5.6780E+02  0.0000E+00  0.0000E+00  0.0000E+00\n"
           "            0               0.00      0.00         0\n"
           " SUMS\n"
           " TOTAL CA   2\n"
           "    4  33\n"
           "            0\n",
       0,
       [](const State& st) {
         EXPECT_EQ(st.GFW[10], 24.305f);
         EXPECT_EQ(st.NLOOK, 2);
         EXPECT_EQ(st.NAMLK[2], (Name{'H', 'A', 'L', 'I', 'T', 'E', ' ', ' '}));
         EXPECT_EQ(st.IANLK[2], 1);
         EXPECT_EQ(st.ANLK(2, 2), -567.8f);
         EXPECT_EQ(st.NSUMS, 1);
         EXPECT_EQ(st.LSUMSP(1, 2), 33);
       }},
      // Density 0 is stored and echoed as 1.0.  The problem lacks its TEMP
      // cards and is skipped, so the slot stays as the reader left it.
      {"a solution is echoed and stored in its slot",
       lines({"ONE SOLUTION", "0001000000", "SOLUTION 2", "A WATER IN MOLALITY",
              " 6  6 0         7.50      -2.0      10.0       0.0",
              "   4      0.001   5      0.002   6     0.0005   7      0.003   4      0.004", "   1      0.300",
              "END"}),
       title("ONE SOLUTION") + " 0001000000 0 0         0.00000\n" + " SOLUTION 2\n"
           " A WATER IN MOLALITY                                                             \n"
           "  6  6 0     7.50     -2.00      10.0      1.00    \n"
           "    4  1.000D-03   5  2.000D-03   6  5.000D-04   7  3.000D-03   4  4.000D-03\n"
           "    1  3.000D-01\n"
           "\n ***** WARNING:  SOLUTION 2 CARD, LINE 6 OF {DECK}:\n"
           "                 ELEMENT 4 (CA) IS GIVEN TWICE, IN PAIR 1 (0.001) AND PAIR 5\n"
           "                 (0.004); THE LAST VALUE IS KEPT.\n" +
           lacked("TEMP    "),
       2,
       [](const State& st) {
         EXPECT_EQ(st.SAVTOT(2, 4), 0.004);  // a repeated element keeps the last value
         EXPECT_EQ(st.SAVTOT(2, 5), 0.002);
         EXPECT_EQ(st.SAVTOT(2, 1), std::pow(10.0, -7.5));  // the pH, not the card's element 1
         EXPECT_EQ(st.SAVTOT(2, 2), std::pow(10.0, 2.0));
         EXPECT_EQ(st.DENS[2], 1.0f);
         EXPECT_EQ(st.IALKS[2], 6);
         EXPECT_EQ(st.IALK, 6);
         EXPECT_EQ(st.SOLTC[2], 10.0f);
         EXPECT_EQ(st.SLOTOK[2], 0);
         EXPECT_EQ(st.PH, 7.5);
         EXPECT_EQ(st.PE, -2.0);
       }},
      // Calcite written with HCO3- (species 32) and H+: in master species it
      // is Ca+2 + CO3-2, H+ cancelling to 0.  The second mineral does not
      // balance in charge: its message follows the block, and END stops.
      {"minerals are echoed, rewritten and checked",
       "MINERALS\n0000000000\nMINERALS\n" + mineral("CALCITE", 3, "6.00", "2.025", "0.430") +
           "   4      1.000  32      1.000   1     -1.000\n" +
           mineral("UNBAL", 1, "2.00", "0.00", "0.00", 1, "0.500") +
           "   4      1.000\n   1.000E+00   2.000E-03\n           0\nEND\n",
       title("MINERALS") + opt0 +
           " MINERALS\n"
           " CALCITE    3     6.00      2.03     0.430         0              0.000\n"
           "    4   1.00      32   1.00       1  -1.00    \n"
           " UNBAL      1     2.00      0.00      0.00         1              0.500\n"
           "    4   1.00    \n"
           "   1.0000E+00  2.0000E-03  0.0000E+00  0.0000E+00  0.0000E+00\n"
           "            0     0.00      0.00      0.00         0              0.000\n"
           "\n ***** ERROR IN MINERAL NUMBER   2  UNBAL    REACTION DOES NOT CHARGE BALANCE!\n",
       1,
       [](const State& st) {
         EXPECT_EQ(st.NMIN, 2);
         EXPECT_EQ(st.NELMN[1], 3);
         EXPECT_EQ(st.LELMN(1, 2), 6);
         EXPECT_EQ(st.LELMN(1, 3), 1);
         EXPECT_EQ(st.CELMN(1, 3), 0.0f);
         EXPECT_EQ(st.NXMN[1], 1);
         EXPECT_EQ(st.LXMN(1, 1), 32);
         EXPECT_EQ(st.V[2], 0.0f);
       }},
  };
  for (const Case& c : kCases) {
    Deck x = run(c.deck);
    EXPECT_EQ(x.r.status, c.status) << c.what;
    std::string want = c.want;  // {DECK} stands for the deck's path, named by warnings
    if (const std::size_t at = want.find("{DECK}"); at != std::string::npos)
      want.replace(at, 6, x.r.dir + "/deck.inp");
    EXPECT_EQ(x.body, kHead + want + (c.status == 1 ? "" : kEnd)) << c.what;
    EXPECT_TRUE(ends_with(x.r.console, kStop)) << c.what;
    if (c.check != nullptr) c.check(*x.st);
  }
}

// ---------------------------------------------------------------------------
// The END checks

TEST(READ, EndChecksNameTheLastMissingBlock) {
  struct Case {
    const char* what;
    std::string options, blocks;
    const char* missing;  // "" when the problem passes
  };
  const std::string rxn = lines({"REACTION", "   6   1.000   4.000"});
  const Case kCases[] = {
      {"temperatures", "0001000000", "", "TEMP    "},
      {"steps", "0010000000 1", "", "STEPS   "},
      {"reaction wins over steps", "0030000000 1 1", "", "REACTION"},
      {"steps of a reaction path", "0030000000 1 1", rxn, "STEPS   "},
      {"equal increments need a reaction", "0040000000 2", lines({"STEPS", "       1.0"}),
       "REACTION"},
      {"minerals of an equilibrium", "0050000000", "", "MINERALS"},
      {"phase boundary: reaction wins", "0060000000", "", "REACTION"},
      {"phase boundary with its reaction", "0060000000 0 1", rxn, "MINERALS"},
      {"neutrality by an element", "0200000000", "", "NEUTRAL "},
      {"neutral is the last check", "0201000000", "", "NEUTRAL "},
  };
  for (const Case& c : kCases) {
    const std::string deck = "LACKING\n" + c.options + "\n" + c.blocks + "END\nNEXT\n0000000000\nEND\n";
    Deck x = run(deck);
    EXPECT_EQ(x.r.status, 2) << c.what;  // a problem was skipped
    // The banner comes right after the echo of the problem's last block;
    // the next card is the next problem's title.
    const std::string tail =
        lacked(c.missing) + title("NEXT") + " 0000000000 0 0         0.00000\n" + kEnd;
    EXPECT_TRUE(ends_with(x.body, tail)) << c.what << "\n" << x.body;
  }
}

TEST(READ, SecondPassNeedsNeutralNumbersOfAnAdjustableRow) {
  struct Case {
    const char* what;
    std::string deck;
  };
  const Case kCases[] = {
      {"option 3 without any NEUTRAL card", lines({"P", "0300000000", "END"})},
      {"the electron", lines({"P", "0200000000", "NEUTRAL", "    2    5", "END"})},
      {"water", lines({"P", "0200000000", "NEUTRAL", "    4    3", "END"})},
  };
  for (const Case& c : kCases) {
    Deck x = run(c.deck);
    EXPECT_NE(x.r.status, 0) << c.what;
    EXPECT_NE(flat(x.body).find("OPTION CARD, LINE 2 OF"), std::string::npos) << x.body;
    EXPECT_NE(flat(x.body).find("EACH MUST BE 1 (THE PH) OR AN ELEMENT 4 TO 30."), std::string::npos)
        << c.what << "\n" << x.body;
    EXPECT_TRUE(ends_with(x.r.console, kStop));
  }
}

// ---------------------------------------------------------------------------
// Blocks and their echo

TEST(READ, EqualIncrementsReadOneStepValue) {
  const std::string deck = lines({
      "EQUAL INCREMENTS", "0040000000 5 1",
      "STEPS", "       0.1",
      "REACTION", "   6   1.000   4.000",
      "TEMP", "END",
  });
  Deck x = run(deck);
  // The TEMP block is read although IOPT(4) = 0: heading only.  The problem
  // passes its checks and its steps need solution 1, which this run never
  // computed: the step loop refuses it.
  EXPECT_NE(x.body.find(" STEPS\n  0.100    \n REACTION\n    6   1.000   4.000\n TEMP\n"),
            std::string::npos)
      << x.body;
  EXPECT_EQ(x.st->STEPV[1], 0.1f);
  EXPECT_EQ(x.st->STEPV[2], 0.0f);
  EXPECT_EQ(x.st->RTHOR, 4.0f);
}

TEST(READ, UnitsCodesWithADensityOtherThanOne) {
  // 100 mmol/L of Ca ... every code with density 1.025; element weights of
  // the data file (Ca 40.08, Cl 35.453).
  struct Case {
    const char* code;
    R8 ca, cl;  // as given
    R8 want_ca, want_cl;
  };
  const R8 D = 1.025;
  // ppm of each, and the water fraction of the two together.
  const auto molal = [](R8 ppm, R8 gfw, R8 salt) { return ppm / (1000.0 * (1.0 - salt * 1.0e-6) * gfw); };
  const R8 ca_ppm2 = 400.0 / D, cl_ppm2 = 700.0 / D;
  const R8 ca_ppm1 = 10.0 * 40.08 / D, cl_ppm1 = 20.0 * 35.453 / D;
  const Case kCases[] = {
      {" 0", 0.01, 0.02, 0.01, 0.02},
      {" 1", 10.0, 20.0, molal(ca_ppm1, 40.08, ca_ppm1 + cl_ppm1), molal(cl_ppm1, 35.453, ca_ppm1 + cl_ppm1)},
      {" 2", 400.0, 700.0, molal(ca_ppm2, 40.08, ca_ppm2 + cl_ppm2), molal(cl_ppm2, 35.453, ca_ppm2 + cl_ppm2)},
      {" 3", 400.0, 700.0, molal(400.0, 40.08, 1100.0), molal(700.0, 35.453, 1100.0)},
      {" 7", 0.01, 0.02, 0.01, 0.02},
  };
  for (const Case& c : kCases) {
    char pairs[64];
    std::snprintf(pairs, sizeof pairs, "   4%11.4f   5%11.4f", c.ca, c.cl);
    const std::string deck = "UNITS\n0001000000\nSOLUTION 1\nT\n 2  0" + std::string(c.code) +
                             "         7.00      4.00      25.0     1.025\n" + pairs + "\nEND\n";
    Deck x = run(deck);
    EXPECT_EQ(x.r.status, 2) << c.code << x.body;  // skipped: read, not computed
    EXPECT_NEAR(x.st->SAVTOT(1, 4) / c.want_ca, 1.0, 1.0e-6) << "code" << c.code;
    EXPECT_NEAR(x.st->SAVTOT(1, 5) / c.want_cl, 1.0, 1.0e-6) << "code" << c.code;
  }
}

TEST(READ, LookMinListOperations) {
  struct Case {
    const char* what;
    std::string cards;
    std::vector<std::string> names;  // the list after the block
  };
  const std::string m1 = "MINA       1                   1.00      0.00     0\n   4      1.000\n";
  const std::string m2 = "MINB       1                   2.00      0.00     0\n   5      1.000\n";
  const std::string m1again = "MINA       1                   9.00      0.00     0\n   7      1.000\n";
  const std::string del = "DELETE\n";
  const std::string end = "           0\n";
  const Case kCases[] = {
      {"data file entries then one more", m1 + end, {"CALCITE ", "MINA    "}},
      {"DELETE then two minerals", del + m1 + m2 + end, {"MINA    ", "MINB    "}},
      {"a mineral given again keeps its place", m1 + m2 + m1again + end, {"CALCITE ", "MINA    ", "MINB    "}},
      {"DELETE alone empties the list", del + end, {}},
  };
  for (const Case& c : kCases) {
    Deck x = run("LOOK\n0000000000\nLOOK MIN\n" + c.cards + "END\n");
    EXPECT_EQ(x.r.status, 0) << c.what;
    ASSERT_EQ(x.st->NLOOK, static_cast<I2>(c.names.size())) << c.what;
    for (std::size_t I = 0; I < c.names.size(); ++I)
      EXPECT_EQ(std::string(x.st->NAMLK[I + 1].data(), 8), c.names[I]) << c.what;
  }
  Deck x = run("LOOK\n0000000000\nLOOK MIN\n" + m1 + m1again + end + "END\n");
  EXPECT_EQ(x.st->LKLK[2], 9.0f);
  EXPECT_EQ(x.st->LSPLK(2, 1), 7);
}

TEST(READ, FullLookMinListWarnsBeforeEachCardAndReplacesEntryForty) {
  // 39 more minerals fill the list (the data file gave one); then a new
  // mineral replaces entry 40, a known name replaces its own entry, and the
  // terminating card changes nothing.
  // Reactions that balance in charge (Ca+2 + 2 Cl-, Na+ + Cl-), so no
  // charge warning follows the blocks.
  std::string cards;
  for (int I = 2; I <= 40; ++I) {
    char name[9], lk[12];
    std::snprintf(name, sizeof name, "M%d", I);
    std::snprintf(lk, sizeof lk, "%d.00", I);
    cards += lookmin(name, 2, lk) + "   4      1.000   5      2.000\n";
  }
  const std::string more = lookmin("NEWONE", 2, "1.00") + "   7      1.000   5      1.000\n" +
                           lookmin("M10", 2, "99.00") + "   7      1.000   5      1.000\n" +
                           "           0\n";
  Deck x = run("FULL\n0000000000\nLOOK MIN\n" + cards + "           0\nEND\nMORE\n0000000000\nLOOK MIN\n" + more + "END\n");
  EXPECT_EQ(x.r.status, 0);
  const std::string full = "\n              **** LOOK MIN ARRAY ALREADY HAS 40 MINERALS. ****\n";
  const std::string tail =
      " LOOK MIN\n" + full + " NEWONE     2               1.00      0.00         0\n    7   1.00       5   1.00    \n" +
      full + " M10        2               99.0      0.00         0\n    7   1.00       5   1.00    \n" + full +
      "            0               0.00      0.00         0\n" + kEnd;
  EXPECT_TRUE(ends_with(x.body, tail)) << x.body.substr(x.body.size() - 600);
  // The first block's terminating card already saw a full list.
  EXPECT_NE(x.body.find(full + "            0               0.00      0.00         0\n" + title("MORE")),
            std::string::npos);
  const State& st = *x.st;
  EXPECT_EQ(st.NLOOK, 40);
  EXPECT_EQ(std::string(st.NAMLK[40].data(), 8), "NEWONE  ");
  EXPECT_EQ(st.LKLK[10], 99.0f);
}

TEST(READ, LookMinBlockEndsWithItsWarnings) {
  // The charge check of the list (unbalanced MINA), then the warning for a
  // mineral that names a species without a reaction (GHOST, species 99).
  const std::string deck = "LOOK\n0000000000\nLOOK MIN\n" + lookmin("MINA", 1, "1.00") + "   4      1.000\n" +
                           lookmin("GHOST", 1, "2.00") + "  99      1.000\n           0\nEND\n";
  Deck x = run(deck);
  EXPECT_EQ(x.r.status, 0);
  EXPECT_TRUE(ends_with(x.body,
                        "            0               0.00      0.00         0\n"
                        "\n ***** WARNING:  LOOK MINERAL NUMBER   2  MINA     REACTION DOES NOT CHARGE\n"
                        "                 BALANCE!\n"
                        "\n ***** WARNING:  LOOK MIN MINERAL   3  GHOST    NAMES SPECIES  99,\n"
                        "                 WHICH HAS NO REACTION: THE MINERAL IS NEVER SHOWN.\n" +
                            kEnd))
      << x.body;
}

TEST(READ, DataFileListingComesBeforeTheTitleOnce) {
  const std::string deck = lines({"LISTED", "1000000000", "END", "NOT AGAIN", "1000000000", "END"});
  Deck x = run(deck);
  EXPECT_EQ(x.r.status, 0);
  const std::size_t list = x.body.find("THERMODYNAMIC DATA SET USED IN THE PROGRAM GELVARN");
  ASSERT_NE(list, std::string::npos) << x.body;
  EXPECT_LT(list, x.body.find(" LISTED"));
  EXPECT_NE(x.body.find("\n CA         4        40.08   ", list), std::string::npos) << x.body;
  EXPECT_EQ(x.body.find("THERMODYNAMIC DATA SET USED", list + 1), std::string::npos);
}

TEST(READ, SumsAfterDeleteStartAtOne) {
  const std::string deck = lines({
      "SUMS", "0000000000",
      "SUMS", "FIRST      1", "   4", "SECOND     1", "   5", "DELETE", "THIRD      2", "   4   5",
      "           0",
      "END",
  });
  Deck x = run(deck);
  EXPECT_EQ(x.r.status, 0);
  EXPECT_EQ(x.st->NSUMS, 1);
  EXPECT_EQ(std::string(x.st->SUMNAM[1].data(), 8), "THIRD   ");
  EXPECT_EQ(x.st->NSUMSP[1], 2);
}

TEST(READ, SpeciesRedefinedInAProblemStaysForLaterProblems) {
  const std::string deck = lines({
      "REDEFINES OH-", "0000000000",
      "SPECIES", " 31",
      "OH-         200    -1.000    -1.000     3.000     0.000     0.000     1.000",
      "   -14.000    13.000",
      "  3  1.000  1 -1.000", "  0",
      "END",
      "LATER", "0000000000", "END",
  });
  Deck x = run(deck);
  EXPECT_EQ(x.r.status, 0);
  EXPECT_EQ(x.st->LKSP[31], -14.0f);
  EXPECT_EQ(x.st->AION[31], 3.0f);
  EXPECT_TRUE(ends_with(x.body, title("LATER") + " 0000000000 0 0         0.00000\n" + kEnd));
}

TEST(READ, ElectronKeepsItsFixedValenceAndCharge) {
  std::string thm = kThm;
  const std::string e = "E-          100    -1.000     0.000";
  thm.replace(thm.find(e), e.size(), "E-          100    -2.000     5.000");
  Deck x = run("", thm);
  EXPECT_EQ(x.st->V[2], 0.0f);
  EXPECT_EQ(x.st->Z[2], -1.0f);
  Deck y = run(lines({"E", "0000000000", "SPECIES", "  2",
                     "E-          100    -3.000     7.000     0.000     0.000     0.000     0.000",
                     "     0.000     0.000", "  2  1.000", "  0", "END"}));
  EXPECT_EQ(y.r.status, 0);
  EXPECT_EQ(y.st->V[2], 0.0f);
  EXPECT_EQ(y.st->Z[2], -1.0f);
}

// ---------------------------------------------------------------------------
// The data file

TEST(READ, DataFileFaultsAreReportedAndTheFirstProblemRuns) {
  // An unbalanced species (charge) and one whose reaction names species 77:
  // both reported at the end of the block; the run goes on.
  std::string thm = kThm;
  const std::string extra =
      " 40\nCACO3       200     1.000     0.000     0.000     0.000     0.000     0.000\n"
      "     3.200     0.000\n  4  1.000  6  1.000\n"
      " 41\nWEIRD       200     0.000     0.000     0.000     0.000     0.000     0.000\n"
      "     0.000     0.000\n  4  1.000 77  1.000\n";
  thm.insert(thm.find("  0\nLOOK MIN"), extra);
  Deck x = run(lines({"FIRST", "0000000000", "END"}), thm);
  EXPECT_EQ(x.r.status, 0);
  EXPECT_EQ(x.body,
            "\n\n            THERMODYNAMIC DATA READ FROM THE FILE NAMED GELVARN.THM.\n"
            " ELEMENTS\n SPECIES\n"
            "\n   41  WEIRD        SPECIES HAS A MASTER SPECIES NUMBER OUT OF RANGE!\n"
            "\n ***** ERROR IN SPECIES NUMBER  40  CACO3    REACTION DOES NOT CHARGE BALANCE!\n"
            " LOOK MIN\n" +
                title("FIRST") + " 0000000000 0 0         0.00000\n" + kEnd);
  // Species 41 is kept out of every calculation; species 40 takes part.
  EXPECT_EQ(x.st->NCOMP[41], 0);
  EXPECT_EQ(x.st->NCOMPX[41], 2);
  EXPECT_EQ(x.st->NCOMP[40], 2);
}

TEST(READ, SpeciesKeptOutOfTheModel) {
  std::string thm = kThm;
  const std::string extra =
      " 41\nWEIRD       200     0.000     0.000     0.000     0.000     0.000     0.000\n"
      "     0.000     0.000\n  4  1.000 77  1.000\n";
  thm.insert(thm.find("  0\nLOOK MIN"), extra);
  // A MINERALS card that names it is refused.
  Deck m = run("M\n0000000000\nMINERALS\n" + mineral("ODD", 1, "0.00") + "  41      1.000\nEND\n", thm);
  EXPECT_NE(m.r.status, 0);
  EXPECT_NE(flat(m.body).find("MINERALS CARD, LINE 5 OF"), std::string::npos) << m.body;
  EXPECT_NE(flat(m.body).find("SPECIES 41 (WEIRD) IS KEPT OUT OF EVERY CALCULATION"), std::string::npos) << m.body;
  // A LOOK MIN entry that names it is warned about and kept.
  Deck l = run(lines({"L", "0000000000", "LOOK MIN", "ODD        1                   0.00      0.00     0",
                     "  41      1.000", "           0", "END"}),
              thm);
  EXPECT_EQ(l.r.status, 0);
  EXPECT_TRUE(ends_with(l.body,
                        "\n ***** WARNING:  LOOK MIN MINERAL   2  ODD      NAMES SPECIES  41,\n"
                        "                 WHICH HAS NO REACTION: THE MINERAL IS NEVER SHOWN.\n" +
                            kEnd))
      << l.body;
  // A SPECIES block of a problem checks every species again: reported, and
  // the run stops at that problem's END.
  Deck s = run(lines({"S", "0000000000", "SPECIES", "  0", "END", "NEVER", "0000000000", "END"}), thm);
  EXPECT_NE(s.r.status, 0);
  EXPECT_TRUE(ends_with(s.body, " SPECIES\n\n   0\n"
                                "\n   41  WEIRD        SPECIES HAS A MASTER SPECIES NUMBER OUT OF RANGE!\n"))
      << s.body;
  // Redefined by a problem, it takes part again.
  Deck r = run(lines({"R", "0000000000", "SPECIES", " 41",
                     "WEIRD       200     2.000     0.000     0.000     0.000     0.000     0.000",
                     "     0.000     0.000", "  4  1.000  3  1.000", "  0", "END"}),
              thm);
  EXPECT_EQ(r.r.status, 0) << r.body;
  EXPECT_EQ(r.st->NCOMP[41], 2);
  EXPECT_EQ(r.st->NCOMPX[41], 0);
}

TEST(READ, MasterSpeciesKeptOutNeverBecomesAnUnknown) {
  // The data file's CO3-2 (master species 6) names component 0: no total of
  // element 6 may become positive, and no mineral may bring it in.
  std::string thm = kThm;
  const std::string rx = "  6  1.000\n  7";
  thm.replace(thm.find(rx), rx.size(), "  0  1.000\n  7");
  struct Case {
    const char* what;
    std::string deck;
    const char* says;
  };
  const Case kCases[] = {
      {"a concentration", "SOLUTION 1\nT\n 1  0 0         7.00      4.00      25.0\n   6      0.001\n",
       "ELEMENT 6 (C) HAS A CONCENTRATION, BUT ITS MASTER SPECIES IS KEPT OUT OF EVERY"},
      {"a reaction component", "REACTION\n   6   1.000   4.000\n",
       "COMPONENT 1 (COLUMNS 1-4) IS ELEMENT 6, WHOSE MASTER SPECIES IS KEPT OUT OF EVERY CALCULATION"},
      {"a mineral naming it", "MINERALS\n" + mineral("M", 1, "4.00") + "   6      1.000\n",
       "SPECIES 6 (CO3-2) IS KEPT OUT OF EVERY CALCULATION"},
      {"a mineral naming a species formed from it", "MINERALS\n" + mineral("M", 1, "5.00") + "  32      1.000\n",
       "SPECIES 32 IS FORMED FROM MASTER SPECIES 6, WHICH IS KEPT OUT OF EVERY CALCULATION"},
  };
  for (const Case& c : kCases) {
    Deck x = run("P\n0000000000 0 1\n" + c.deck + "END\n", thm);
    EXPECT_NE(x.r.status, 0) << c.what;
    EXPECT_NE(flat(x.body).find(c.says), std::string::npos) << c.what << "\n" << x.body;
  }
  // H+ kept out: no solution and no step can be computed.
  thm = kThm;
  const std::string h = "  1  1.000\n  2";
  thm.replace(thm.find(h), h.size(), " 31  1.000\n  2");
  Deck s = run("P\n0000000000\nSOLUTION 1\nT\n 0  0 0         7.00      4.00      25.0\nEND\n", thm);
  EXPECT_NE(s.r.status, 0);
  EXPECT_NE(flat(s.body).find("H+, THE ELECTRON OR WATER (SPECIES 1 TO 3) IS KEPT OUT"), std::string::npos) << s.body;
  Deck t = run("P\n0050000000\nMINERALS\n           0\nEND\n", thm);
  EXPECT_NE(t.r.status, 0);
  EXPECT_NE(flat(t.body).find("OPTION CARD, LINE 2 OF"), std::string::npos) << t.body;
}

TEST(READ, ProblemBlocksAreRefusedInTheDataFile) {
  for (const char* kw : {"TEMP", "MINERALS", "SOLUTION 1", "REACTION", "STEPS", "NEUTRAL"}) {
    std::string thm = kThm;
    thm.insert(thm.find("LOOK MIN"), std::string(kw) + "\n");
    const long line = std::count(thm.begin(), thm.begin() + thm.find(kw), '\n') + 1;
    Deck x = run(lines({"NEVER READ", "0000000000", "END"}), thm);
    EXPECT_NE(x.r.status, 0) << kw;
    std::string k(kw);
    k = k.substr(0, k.find(' '));
    EXPECT_NE(flat(x.body).find(" " + k + " KEYWORD CARD, LINE " + std::to_string(line) + " OF "),
              std::string::npos)
        << x.body;
    EXPECT_NE(flat(x.body).find("BELONGS TO A PROBLEM OF THE INPUT FILE"), std::string::npos) << kw;
    EXPECT_EQ(x.body.find("NEVER READ"), std::string::npos) << kw;
  }
}

TEST(READ, UnknownKeywordInTheDataFileIsReported) {
  std::string thm = kThm;
  thm.insert(thm.find("LOOK MIN"), "COMMENT: THIS IS NOT A KEYWORD\n");
  Deck x = run("", thm);
  EXPECT_EQ(x.r.status, 2);  // a card not understood, in the data file too
  EXPECT_EQ(x.body, "\n\n            THERMODYNAMIC DATA READ FROM THE FILE NAMED GELVARN.THM.\n"
                    " ELEMENTS\n SPECIES\n ** COMMENT: **  INPUT UNKNOWN\n LOOK MIN\n" + kEnd);
  EXPECT_TRUE(ends_with(x.r.console, " THE INPUT FILE HELD NO PROBLEM, 1 CARD NOT UNDERSTOOD; SEE REPORT LINE " +
                                         std::to_string(std::count(x.r.report.begin(), x.r.report.end(), '\n') - 3) +
                                         "\n DONE!\n" + kStop))
      << x.r.console;
}

// ---------------------------------------------------------------------------
// Index messages, limits and refused values

TEST(READ, IndexNumbersOutOfRange) {
  struct Case {
    std::string cards;
    const char* line;  // the message line
  };
  const Case kCases[] = {
      {"ELEMENTS\nWATER      3        18.0\n", "    3  WATER        ELEMENTS INDEX NUMBER IS OUT OF RANGE."},
      {"ELEMENTS\nXX        31         1.0\n", "   31  XX           ELEMENTS INDEX NUMBER IS OUT OF RANGE."},
      {"ELEMENTS\nNEG       -1         1.0\n", "   -1  NEG          ELEMENTS INDEX NUMBER IS OUT OF RANGE."},
      {"SPECIES\n251\nBIG         100     0.000\n", "  251  BIG          SPECIES  INDEX NUMBER IS OUT OF RANGE."},
      {"SPECIES\n -5\nNEG         100     0.000\n", "   -5  NEG          SPECIES  INDEX NUMBER IS OUT OF RANGE."},
  };
  for (const Case& c : kCases) {
    Deck x = run("P\n0000000000\n" + c.cards + "END\n");
    EXPECT_NE(x.r.status, 0) << c.line;
    EXPECT_TRUE(ends_with(x.body, std::string(c.line) + "\n\n CALCULATION TERMINATED!\n"))
        << x.body;
  }
}

TEST(READ, LimitsAndRefusedValues) {
  struct Case {
    const char* what;
    std::string deck;  // after the title and option cards unless it has its own
    const char* says;  // a piece of the message
  };
  const std::string sol = "SOLUTION 1\nT\n";
  const std::string spc = "SPECIES\n 40\n";
  std::string many_min;
  for (int I = 1; I <= 21; ++I) many_min += mineral(("M" + std::to_string(I)).c_str(), 1, "2.00") + "   4      1.000\n";
  std::string many_sums;
  for (int I = 1; I <= 11; ++I) many_sums += "S          1\n   4\n";
  const Case kCases[] = {
      {"solution number 3", "SOLUTION 3\n", "THE SOLUTION NUMBER IN COLUMN 10 IS \"3\"; IT MUST BE 1 OR 2."},
      {"solution number blank", "SOLUTION\n", "THE SOLUTION NUMBER IN COLUMN 10 IS \" \""},
      {"solution number a letter", "SOLUTION X\n", "THE SOLUTION NUMBER IN COLUMN 10 IS \"X\""},
      {"31 concentrations", sol + "31  0 0         7.00      4.00      25.0\n",
       "THE NUMBER OF CONCENTRATIONS (COLUMNS 1-2) IS 31, ABOVE THE LIMIT OF 30."},
      {"negative concentrations", sol + "-1  0 0         7.00      4.00      25.0\n",
       "THE NUMBER OF CONCENTRATIONS (COLUMNS 1-2) IS -1; IT CANNOT BE NEGATIVE."},
      {"element 31", sol + " 1  0 0         7.00      4.00      25.0\n  31      0.001\n",
       "THE ELEMENT NUMBER OF CONCENTRATION 1 (COLUMNS 1-4) IS 31; IT MUST BE 1 TO 30."},
      {"element 0", sol + " 2  0 0         7.00      4.00      25.0\n   4      0.001   0      0.001\n",
       "THE ELEMENT NUMBER OF CONCENTRATION 2 (COLUMNS 16-19) IS 0"},
      {"alkalinity element 3", sol + " 0  3 0         7.00      4.00      25.0\n",
       "THE ALKALINITY ELEMENT (COLUMNS 3-5) IS 3; IT MUST BE 0 (NONE) OR AN ELEMENT 4 TO 30."},
      {"alkalinity element 31", sol + " 0 31 0         7.00      4.00      25.0\n", "THE ALKALINITY ELEMENT"},
      {"temperature 374.11", sol + " 0  0 0         7.00      4.00    374.11\n",
       "THE TEMPERATURE (COLUMNS 31-40) IS 374.11 C."},
      {"temperature -160", sol + " 0  0 0         7.00      4.00    -160.0\n",
       "THE WATER FORMULAS HOLD FROM ABOUT -154 C TO BELOW 374.11 C."},
      {"negative density, mg/L", sol + " 1  0 2         7.00      4.00      25.0    -1.000\n   4      100.0\n",
       "THE DENSITY (COLUMNS 41-50) IS -1 WITH UNITS CODE 2; IT CANNOT BE NEGATIVE."},
      {"negative density, mmol/L", sol + " 1  0 1         7.00      4.00      25.0    -1.000\n   4      100.0\n",
       "WITH UNITS CODE 1"},
      {"pH of 400", sol + " 0  0 0        400.0      4.00      25.0\n",
       "THE PH (COLUMNS 11-20) IS 400; 10**-PH IS NOT A REPRESENTABLE POSITIVE NUMBER."},
      {"pe of -309", sol + " 0  0 0         7.00    -309.0      25.0\n", "THE PE (COLUMNS 21-30) IS -309"},
      {"element never named", sol + " 1  0 0         7.00      4.00      25.0\n  12      0.001\n",
       "ELEMENT 12 HAS A CONCENTRATION OF 0.001, BUT NO ELEMENTS CARD HAS DEFINED ELEMENT 12."},
      {"weight 0 in ppm", "ELEMENTS\nZERO      12         0.\n           0\n" + sol +
                              " 1  0 3         7.00      4.00      25.0\n  12      1.000\n",
       "ELEMENT 12 (ZERO) HAS A CONCENTRATION OF 1 IN UNITS CODE 3, BUT ITS GRAM FORMULA WEIGHT"},
      {"21 minerals", "MINERALS\n" + many_min,
       "MINERAL M21 IS MINERAL 21 OF THE BLOCK, ABOVE THE LIMIT OF 20 MINERALS."},
      {"11 mineral components", "MINERALS\n" + mineral("BIG", 11, "0.00"),
       "MINERAL BIG: THE NUMBER OF REACTION COMPONENTS (COLUMNS 11-12) IS 11, ABOVE THE LIMIT OF 10."},
      {"negative mineral components", "MINERALS\n" + mineral("NEG", -1, "0.00"),
       "IT CANNOT BE NEGATIVE."},
      {"mineral species 251", "MINERALS\n" + mineral("BIG", 1, "0.00") + " 251      1.000\n",
       "MINERAL BIG, COMPONENT 1 (COLUMNS 1-4): THE SPECIES NUMBER IS 251; IT MUST BE 1 TO 250."},
      {"mineral species 0", "MINERALS\n" + mineral("BIG", 1, "0.00") + "   0      1.000\n",
       "IS 0; IT MUST BE 1 TO 250."},
      {"mineral log K flag 2", "MINERALS\n" + mineral("FLAG", 1, "0.00", "0.00", "0.00", 2),
       "THE LOG K FLAG IN COLUMN 51 IS 2; IT MUST BE 0 (LOG K AND ENTHALPY) OR 1"},
      {"mineral names an undefined species", "MINERALS\n" + mineral("GHOST", 1, "0.00") + "  99      1.000\n",
       "SPECIES 99 HAS NO FORMATION REACTION (NO SPECIES CARD GAVE IT ONE)"},
      {"look min species 251", "LOOK MIN\nBIG        1                   0.00      0.00     0\n 251      1.000\n",
       "LOOK MIN CARD, LINE 5 OF"},
      {"11 look min components", "LOOK MIN\nBIG       11                   0.00      0.00     0\n",
       "ABOVE THE LIMIT OF 10."},
      {"negative look min components", "LOOK MIN\n" + lookmin("NEG", -1, "0.00"),
       "MINERAL NEG: THE NUMBER OF REACTION COMPONENTS (COLUMNS 11-12) IS -1; IT CANNOT BE NEGATIVE."},
      {"look min log K flag 3", "LOOK MIN\nFLAG       1                   0.00      0.00     3\n",
       "THE LOG K FLAG IN COLUMN 51 IS 3"},
      {"7 species components", spc + "BIG         700     0.000\n",
       "SPECIES BIG: THE NUMBER OF COMPONENTS (COLUMNS 11-13) IS 7, ABOVE THE LIMIT OF 6."},
      {"negative species components", spc + "NEG        -100     0.000\n", "IT CANNOT BE NEGATIVE."},
      {"species log K flag 2", spc + "FLAG        120     0.000\n", "THE LOG K FLAG IN COLUMN 14 IS 2"},
      {"negative ion size", spc + "ION         100     1.000     0.000    -1.000\n",
       "THE ION SIZE (COLUMNS 36-45) IS -1; IT CANNOT BE NEGATIVE."},
      {"negative two-parameter size", spc + "ION         101     1.000     0.000     4.000    -0.500\n",
       "THE ION SIZE OF THE TWO-PARAMETER EQUATION (COLUMNS 46-55) IS -0.5"},
      {"11 sums", "SUMS\n" + many_sums, "SUM S WOULD BE SUM 11, ABOVE THE LIMIT OF 10 SUMS."},
      {"51 species in a sum", "SUMS\nBIG       51\n", "SUM BIG: THE NUMBER OF SPECIES (COLUMNS 11-12) IS 51, ABOVE THE LIMIT OF 50."},
      {"negative species in a sum", "SUMS\nNEG       -2\n", "IT CANNOT BE NEGATIVE."},
      {"sum species 0 (a blank field)", "SUMS\nGAP        3\n   4       5\n",
       "SUM GAP: ENTRY 2 (COLUMNS 5-8), THE SPECIES NUMBER IS 0; IT MUST BE 1 TO 250."},
      {"neutral 31", "NEUTRAL\n   31    4\n",
       "THE ELEMENT FOR A NEGATIVE BALANCE (COLUMNS 1-5) IS 31; IT MUST BE 1 TO 30."},
      {"neutral 0", "NEUTRAL\n    4\n", "THE ELEMENT FOR A POSITIVE BALANCE (COLUMNS 6-10) IS 0"},
  };
  for (const Case& c : kCases) {
    Deck x = run("LIMIT\n0000000000\n" + c.deck + "END\n");
    EXPECT_NE(x.r.status, 0) << c.what;
    EXPECT_NE(flat(x.body).find(c.says), std::string::npos) << c.what << "\n" << x.body;
    EXPECT_TRUE(ends_with(x.body, "\n CALCULATION TERMINATED!\n")) << c.what << "\n" << x.body;
    EXPECT_TRUE(ends_with(x.r.console, kStop)) << c.what;
  }
}

// Slips that the design would accept without a word are refused: the
// message names the card, the field and the value, after the echo.
TEST(READ, SlipsAreRefusedWithCardFieldAndValue) {
  struct Case {
    const char* what;
    std::string deck;  // a whole problem
    const char* says;
  };
  const std::string calcite = mineral("CALCITE", 2, "4.00", "-8.30") + "   4      1.000   6      1.000\n";
  const Case kCases[] = {
      {"IOPT(3) = 7", "P\n0070000000 1\nEND\n",
       "OPTION CARD, LINE 2 OF {DECK}: IOPT(3) (COLUMN 3) IS 7; IT MUST BE 0 TO 6 (0 NO STEPS,"},
      {"IOPT(3) = 9", "P\n0090000000\nEND\n", "IOPT(3) (COLUMN 3) IS 9; IT MUST BE 0 TO 6"},
      {"a species without a reaction",
       "P\n0000000000\nSPECIES\n 40\nNONE          0     1.000     0.000     0.000     0.000     0.000     0.000\n  0\nEND\n",
       "SPECIES 40 CARD, LINE 5 OF {DECK}: SPECIES NONE: THE NUMBER OF COMPONENTS (COLUMNS 11-13) IS 0; A "
       "SPECIES NEEDS A REACTION OF 1 TO 6 COMPONENTS"},
      {"a species whose coefficients are all 0",
       "P\n0000000000\nSPECIES\n 40\nNULL        200     0.000     0.000     0.000     0.000     0.000     0.000\n"
       "     1.000     0.000\n  4  0.000  5  0.000\n  0\nEND\n",
       "SPECIES 40 CARD, LINE 7 OF {DECK}: SPECIES NULL: THE COEFFICIENT OF EVERY ONE OF ITS 2 COMPONENTS"},
      {"a mineral whose coefficients are all 0",
       "P\n0000000000\nMINERALS\n" + mineral("NOTHING", 2, "0.00") + "   4      0.000   5      0.000\n           0\nEND\n",
       "MINERALS CARD, LINE 5 OF {DECK}: MINERAL NOTHING: THE COEFFICIENT OF EVERY ONE OF ITS 2 COMPONENTS "
       "(COLUMNS 5-15, 20-30, ... OF THE REACTION CARDS) IS 0"},
      {"a mineral named twice in a block", "P\n0000000000\nMINERALS\n" + calcite + calcite + "           0\nEND\n",
       "MINERALS CARD, LINE 6 OF {DECK}: MINERAL CALCITE (COLUMNS 1-8) IS NAMED TWICE IN THIS MINERALS BLOCK, "
       "AS MINERAL 1 AND AS MINERAL 2"},
      {"a REACTION element no ELEMENTS card defined", "P\n0000000000 0 2\nREACTION\n   4   1.000   2.000  12   1.000   2.000\nEND\n",
       "REACTION CARD, LINE 4 OF {DECK}: COMPONENT 2 (COLUMNS 21-24): THE COMPONENT NUMBER IS 12, ELEMENT 12, "
       "WHICH NO ELEMENTS CARD HAS DEFINED."},
      {"a REACTION element that a later ELEMENTS card defines is accepted",
       "P\n0000000000 0 1\nREACTION\n  12   1.000   2.000\nELEMENTS\nNI        12       58.69\n           0\nEND\n"
       "Q\n0070000000\nEND\n",
       "IOPT(3) (COLUMN 3) IS 7"},
      {"a phase boundary without a mineral",
       "P\n0060000000 1 1\nMINERALS\n           0\nREACTION\n   6   1.000   4.000\nEND\n",
       "OPTION CARD, LINE 2 OF {DECK}: IOPT(3) (COLUMN 3) IS 6: THE REACTION IS ADDED UNTIL THE FIRST MINERAL "
       "OF THE MINERALS BLOCK REACHES ITS PHASE BOUNDARY, BUT THE MINERALS BLOCK OF THIS PROBLEM HOLDS NO MINERAL."},
  };
  for (const Case& c : kCases) {
    Deck x = run(c.deck + "NEVER READ\n0000000000\nEND\n");
    EXPECT_EQ(x.r.status, 1) << c.what;
    std::string says = c.says;
    if (says.find("{DECK}") != std::string::npos) says.replace(says.find("{DECK}"), 6, x.r.dir + "/deck.inp");
    EXPECT_NE(flat(x.body).find(says), std::string::npos) << c.what << "\n" << x.body;
    EXPECT_NE(flat(x.r.console).find(says), std::string::npos) << c.what << "\n" << x.r.console;
    EXPECT_TRUE(ends_with(x.body, "\n CALCULATION TERMINATED!\n")) << c.what << "\n" << x.body;
    EXPECT_EQ(x.body.find("NEVER READ"), std::string::npos) << c.what;
  }
}

// The same run of slips that stay as designed: an element given twice
// keeps its last value, a negative concentration leaves the element out;
// each gets a warning naming the card and the pairs, and the run goes on.
TEST(READ, ElementGivenTwiceAndNegativeConcentrationAreWarned) {
  Deck x = run("P\n0000000000\nSOLUTION 1\nT\n 4  0 0         7.00      4.00      25.0\n"
               "   4      0.001   5     -0.002   4      0.003   7      0.001\nEND\n");
  EXPECT_EQ(x.r.status, 0);
  EXPECT_EQ(x.st->SAVTOT(1, 4), 0.003);
  EXPECT_EQ(x.st->SAVTOT(1, 5), -0.002);
  EXPECT_EQ(x.st->tally.warnings, 2);
  const std::string deck = x.r.dir + "/deck.inp";
  EXPECT_NE(x.body.find("    4  1.000D-03   5 -2.000D-03   4  3.000D-03   7  1.000D-03\n"
                        "\n ***** WARNING:  SOLUTION 1 CARD, LINE 6 OF " + deck + ":\n"
                        "                 ELEMENT 4 (CA) IS GIVEN TWICE, IN PAIR 1 (0.001) AND PAIR 3\n"
                        "                 (0.003); THE LAST VALUE IS KEPT.\n"
                        "\n ***** WARNING:  SOLUTION 1 CARD, LINE 6 OF " + deck + ":\n"
                        "                 ELEMENT 5 (CL) HAS A NEGATIVE CONCENTRATION, -0.002 (PAIR 2);\n"
                        "                 THE ELEMENT IS LEFT OUT OF THE CALCULATION.\n"
                        "\n SOLUTION NUMBER 1\n"),
            std::string::npos)
      << x.body;
  // Chloride is left out: only calcium and sodium are in the totals.
  EXPECT_EQ(x.st->IEQ[5], 0);
  EXPECT_NE(x.r.console.find("\n 2 WARNINGS; SEE REPORT LINES "), std::string::npos) << x.r.console;
}

// An unknown card that is a keyword in lower case or away from column 1
// gets a hint; other unknown cards do not.
TEST(READ, KeywordHintForLowerCaseOrShiftedKeywords) {
  struct Case {
    const char* card;
    const char* hint;  // "" for none
  };
  const Case kCases[] = {
      {"solution 1", "SOLUTION"}, {"  Minerals", "MINERALS"}, {"look min", "LOOK MIN"},
      {" END", "END"},            {"Sums", "SUMS"},           {"   NEUTRAL", "NEUTRAL"},
      {"SOLUTES", ""},            {"LOOKMIN", ""},            {"ENDING", ""},
      {"   4      1.000", ""},     {"THE END", ""},
  };
  for (const Case& c : kCases) {
    Deck x = run(std::string("P\n0000000000\n") + c.card + "\nEND\n");
    EXPECT_EQ(x.r.status, 2) << c.card;
    const std::string hint = std::string(" KEYWORDS ARE UPPER CASE FROM COLUMN 1: DID YOU MEAN ") + c.hint + "?\n";
    if (*c.hint != '\0') {
      EXPECT_TRUE(ends_with(x.body, " **  INPUT UNKNOWN\n" + hint + kEnd)) << c.card << "\n" << x.body;
    } else {
      EXPECT_EQ(x.body.find("DID YOU MEAN"), std::string::npos) << c.card << "\n" << x.body;
    }
  }
}

TEST(READ, CountsOfTheOptionCardAreCheckedWhereTheyAreUsed) {
  struct Case {
    const char* what;
    std::string deck;
    const char* says;  // "" when the problem runs
  };
  // A table of cases, one a refusal of the option card.
  const Case kCases[] = {
      {"NSTEPS 60 without steps runs", "P\n0000000000600\n", ""},
      {"NRXN 31 without REACTION runs", "P\n0000000000 031\n", ""},
      {"51 steps", "P\n001000000051\nSTEPS\n", "THE NUMBER OF STEPS NSTEPS (COLUMNS 11-12 OF THE OPTION CARD) IS 51, ABOVE THE LIMIT OF 50."},
      {"negative steps", "P\n0010000000-1\nSTEPS\n", "NSTEPS (COLUMNS 11-12 OF THE OPTION CARD) IS -1; IT CANNOT BE NEGATIVE."},
      {"51 temperatures", "P\n000300000051\nTEMP\n", "IOPT(4) = 3 TAKES ONE TEMPERATURE PER STEP; THE NUMBER OF STEPS NSTEPS (COLUMNS 11-12 OF THE OPTION CARD) IS 51, ABOVE THE LIMIT OF 50."},
      {"temperatures for no steps", "P\n0003000000 0\nTEMP\n", "NO TEMPERATURE WOULD BE READ."},
      {"31 reaction components", "P\n0000000000 031\nREACTION\n",
       "THE NUMBER OF REACTION COMPONENTS NRXN (COLUMNS 13-14 OF THE OPTION CARD) IS 31, ABOVE THE LIMIT OF 30."},
      {"negative reaction components", "P\n0000000000 0-1\nREACTION\n", "CANNOT BE NEGATIVE."},
      {"negative component number", "P\n0000000000 0 1\nREACTION\n  -4   1.000   2.000\n",
       "COMPONENT 1 (COLUMNS 1-4): THE COMPONENT NUMBER IS -4; IT CANNOT BE NEGATIVE."},
      {"temperature of a step out of range", "P\n0002000000 2\nTEMP\n      25.0     400.0\n",
       "TEMPERATURE 2 (COLUMNS 11-20) IS 400 C."},
      {"IOPT(7) of 3", "P\n0000003000\n", "IOPT(7) (COLUMN 7) IS 3; IT MUST BE 0 (KEEP NOTHING), 1 OR 2"},
  };
  for (const Case& c : kCases) {
    Deck x = run(c.deck + "END\n");
    if (*c.says == '\0') {
      EXPECT_EQ(x.r.status, 0) << c.what << "\n" << x.body;
      continue;
    }
    EXPECT_NE(x.r.status, 0) << c.what;
    EXPECT_NE(flat(x.body).find(c.says), std::string::npos) << c.what << "\n" << x.body;
  }
}

TEST(READ, TemperatureMessageNamesTheCardOfTheValue) {
  std::string deck = "P\n0003000000 9\nTEMP\n";
  deck += "      10.0      20.0      30.0      40.0      50.0      60.0      70.0      80.0\n";
  deck += "     380.0\nEND\n";
  Deck x = run(deck);
  EXPECT_NE(x.r.status, 0);
  EXPECT_NE(flat(x.body).find(" TEMP CARD, LINE 5 OF "), std::string::npos) << x.body;
  EXPECT_NE(x.body.find(" TEMPERATURE 9 (COLUMNS 1-10) IS 380 C.\n"), std::string::npos) << x.body;
}

TEST(READ, MalformedCardEndsTheRunAfterTheEcho) {
  const std::string deck = lines({"BAD PH", "0000000000", "SOLUTION 1", "A TITLE",
                                  " 0  0 0        8.2.2      4.00      25.0", "END"});
  Deck x = run(deck);
  EXPECT_NE(x.r.status, 0);
  // Everything before the bad card reached the report; the message names the
  // file, the line and the text.
  EXPECT_NE(x.body.find(" SOLUTION 1\n A TITLE"), std::string::npos) << x.body;
  EXPECT_NE(x.r.console.find("LINE 5"), std::string::npos) << x.r.console;
  EXPECT_NE(x.r.console.find("8.2.2"), std::string::npos) << x.r.console;
  EXPECT_TRUE(ends_with(x.r.console, kStop));
}

TEST(READ, EndOfFileInsideABlockIsAnError) {
  Deck x = run(lines({"CUT SHORT", "0000000000", "ELEMENTS", "MG        10       24.305"}));
  EXPECT_NE(x.r.status, 0);
  EXPECT_NE(x.r.console.find("END OF FILE"), std::string::npos) << x.r.console;
  EXPECT_TRUE(ends_with(x.r.console, kStop));
}

}  // namespace
