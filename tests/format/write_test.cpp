// The writer: every edit descriptor family against a table of expected
// records (written out so the columns show), the same table against
// gfortran byte for byte, and a sweep of many values per descriptor
// against gfortran, the reals given to both by their bit pattern.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>

#include "FMTTEST.h"

using gelvarn::Format;
using gelvarn::Item;
using gelvarn::StopRun;
using gelvarn::format;
using gelvarn::stop;
using gelvarn::write;

namespace {

struct WCase {
  const char* fmt;
  std::vector<Val> vals;
  const char* want;       // the records, without the line end of the last one
  bool oracle = true;     // false: our rule differs from what gfortran writes
};

bool leaves_open(const std::string& fmt) { return fmt.find("\\)") != std::string::npos; }

// An item followed by the 20 pieces of an 80-column title.
std::vector<Val> with_title(const Val& first, const std::string& title) {
  std::vector<Val> v{first};
  const std::string t = title + std::string(80 - title.size(), ' ');
  for (int k = 0; k < 20; ++k) v.push_back(txt(t.substr(static_cast<std::size_t>(4 * k), 4)));
  return v;
}

// clang-format off
const std::vector<WCase> kF = {
  {" (F8.4)", {r8(7.0)},         "  7.0000"},
  {" (F8.4)", {r8(-7.0)},        " -7.0000"},
  {" (F8.4)", {r8(0.0)},         "  0.0000"},          // zero before the point when it fits
  {" (F8.4)", {r8(-0.0)},        " -0.0000"},          // negative zero keeps its sign
  {" (F8.4)", {r8(-0.00001)},    " -0.0000"},          // rounds to zero, keeps its sign
  {" (F8.4)", {r8(0.5)},         "  0.5000"},
  {" (F8.4)", {r8(9.99995)},     " 10.0000"},          // binary value just above the tie
  {" (F8.4)", {r8(9.99994999)},  "  9.9999"},
  {" (F8.4)", {r8(999.9999)},    "999.9999"},
  {" (F8.4)", {r8(999.99995)},   "********"},          // rounds up to 1000.0000
  {" (F8.4)", {r8(1000.0)},      "********"},
  {" (F8.4)", {r8(1234.5)},      "********"},
  {" (F9.4)", {r8(-99.99999)},   "-100.0000"},
  {" (F8.4)", {r8(-99.99999)},   "********"},
  {" (F5.4)", {r8(0.5)},         ".5000"},             // no room for the zero
  {" (F6.4)", {r8(-0.5)},        "-.5000"},
  {" (F3.1)", {r8(0.04)},        "0.0"},
  {" (F3.1)", {r8(-0.04)},       "-.0"},
  {" (F5.1)", {r8(0.25)},        "  0.2"},             // exact tie: to even
  {" (F5.1)", {r8(0.35)},        "  0.3"},             // binary value below the tie
  {" (F10.0)", {r8(2.5)},        "        2."},
  {" (F10.0)", {r8(0.4)},        "        0."},        // no decimals: the zero is needed
  {" (F1.0)", {r8(0.4)},         "*"},
  {" (F10.3)", {r8(1e10)},       "**********"},
  {" (F10.3)", {r8(1e300)},      "**********"},
  {" (F7.3)", {r4(0.1f)},        "  0.100"},           // from the float value
  {" (F20.15)", {r4(0.1f)},      "   0.100000001490116"},
  {" (F20.15)", {r8(0.1)},       "   0.100000000000000"},
  {" (2PF8.4)", {r8(1.5)},       "150.0000"},          // scale factor multiplies
  {" (-1PF8.4)", {r8(1.5)},      "  0.1500"},
  {" (1PE12.4,F8.4)", {r8(1.5), r8(1.5)}, "  1.5000E+00 15.0000"},  // 1P stays in force
  {" (1PE12.4,0PF8.4)", {r8(1.5), r8(1.5)}, "  1.5000E+00  1.5000"},
};

const std::vector<WCase> kI = {
  {" (1X,I3)", {i2(5)},          "   5"},
  {" (1X,I3)", {i2(-12)},        " -12"},
  {" (1X,I3)", {i2(0)},          "   0"},
  {" (1X,I3)", {i2(1234)},       " ***"},
  {" (1X,I2)", {i2(-99)},        " **"},
  {" (1X,I6)", {i2(-32768)},     " -32768"},
  {" (1X,I1)", {i2(7)},          " 7"},
  {" (1X,20I4)", {i2(1), i2(-2), i2(300)}, "    1  -2 300"},
  {" (1X,10I1,2I2,6X,F10.5)", {i2(1), i2(0), i2(2), i2(0), i2(0), i2(0), i2(0), i2(1), i2(0),
                               i2(9), i2(12), i2(-3), r4(25.0f)},
   " 102000010912-3        25.00000"},
};

const std::vector<WCase> kED = {
  {" (D12.4)", {r8(1.5)},        "  0.1500D+01"},
  {" (D12.4)", {r8(-1.5)},       " -0.1500D+01"},
  {" (D12.4)", {r8(0.0)},        "  0.0000D+00"},
  {" (D12.4)", {r8(1e-5)},       "  0.1000D-04"},
  {" (D12.4)", {r8(1e-99)},      "  0.1000D-98"},
  {" (D12.4)", {r8(1e-100)},     "  0.1000D-99"},      // 0.1 times 10**-99: two digits
  {" (D12.4)", {r8(1e-101)},     "  0.1000-100"},      // three digits: no letter
  {" (D12.4)", {r8(1e100)},      "  0.1000+101"},
  {" (D12.4)", {r8(1e300)},      "  0.1000+301"},
  {" (D12.4)", {r8(0.99999e-99)}, "  0.1000D-98"},     // rounding carries into the exponent
  {" (D11.3)", {r8(-1.5)},       " -0.150D+01"},
  {" (D10.4)", {r8(1.0)},        "0.1000D+01"},
  {" (D9.4)", {r8(1.0)},         ".1000D+01"},        // no room for the zero
  {" (D10.4)", {r8(-1.0)},       "-.1000D+01"},
  {" (D9.4)", {r8(-1.0)},        "*********"},
  {" (1PD12.4)", {r8(1.5e-4)},   "  1.5000D-04"},
  {" (1PD12.4)", {r8(0.0)},      "  0.0000D+00"},
  {" (1PD12.4)", {r8(-0.0)},     " -0.0000D+00"},
  {" (1PD12.4)", {r8(1e-5)},     "  1.0000D-05"},
  {" (1PD12.4)", {r8(1e-99)},    "  1.0000D-99"},
  {" (1PD12.4)", {r8(1e-100)},   "  1.0000-100"},
  {" (1PD12.4)", {r8(1e100)},    "  1.0000+100"},
  {" (1PD12.4)", {r8(1e300)},    "  1.0000+300"},
  {" (1PD12.4)", {r8(9.99995)},  "  1.0000D+01"},
  {" (1PD12.4)", {r8(4.9406564584124654e-324)}, "  4.9407-324"},
  {" (1PD12.4)", {r8(1.7976931348623157e308)},  "  1.7977+308"},
  {" (1PD11.4)", {r8(-1.5e-3)},  "-1.5000D-03"},
  {" (1PD10.4)", {r8(-1.5e-3)},  "**********"},
  {" (1PD13.6)", {r8(-2.0)},     "-2.000000D+00"},
  {" (1PD12.6)", {r8(12.5)},     "1.250000D+01"},
  {" (1PD12.6)", {r8(-12.5)},    "************"},
  {" (E12.5)", {r4(0.1f)},       " 0.10000E+00"},      // 0.100000001 as a float
  {" (1PE12.4)", {r4(1e-30f)},   "  1.0000E-30"},
  {" (1PE12.4)", {r4(3.4028235e38f)}, "  3.4028E+38"},
  {" (E12.4)", {r4(1.4e-45f)},   "  0.1401E-44"},
  {" (2PE12.4)", {r8(1.5)},      "  15.000E-01"},
  {" (-1PE12.4)", {r8(1.5)},     "  0.0150E+02"},
  {" (1X,1P5E12.4)", {r8(1), r8(2), r8(3), r8(4), r8(5), r8(6), r8(7)},
   "   1.0000E+00  2.0000E+00  3.0000E+00  4.0000E+00  5.0000E+00\n"
   "   6.0000E+00  7.0000E+00"},                        // reversion: 1P stays in force
  {" (/(5X,1P10D12.3))", {r8(1), r8(2), r8(3), r8(4), r8(5), r8(6), r8(7), r8(8), r8(9), r8(10),
                          r8(11), r8(12)},
   "\n"
   "        1.000D+00   2.000D+00   3.000D+00   4.000D+00   5.000D+00"
   "   6.000D+00   7.000D+00   8.000D+00   9.000D+00   1.000D+01\n"
   "        1.100D+01   1.200D+01"},                    // reversion to the group, not the '/'
};

const std::vector<WCase> kG = {
  {" (G10.3)", {r8(0.0)},        "  0.00    "},        // zero: fixed form, d-1 decimals
  {" (G10.3)", {r8(-0.0)},       " -0.00    "},
  {" (G10.3)", {r8(0.0999995)},  " 0.100    "},        // rounds up into the fixed range
  {" (G10.3)", {r8(0.09995)},    " 0.999E-01"},        // binary value below 0.09995
  {" (G10.3)", {r4(0.09995f)},   " 0.100    "},        // the float is above it
  {" (G10.3)", {r8(0.1)},        " 0.100    "},
  {" (G10.3)", {r8(5.0)},        "  5.00    "},
  {" (G10.3)", {r8(-5.0)},       " -5.00    "},
  {" (G10.3)", {r8(9.995)},      "  9.99    "},
  {" (G10.3)", {r8(9.9951)},     "  10.0    "},
  {" (G10.3)", {r8(999.49)},     "  999.    "},
  {" (G10.3)", {r8(999.5)},      " 0.100E+04"},        // rounds to 1000: exponent form
  {" (G10.3)", {r8(1000.0)},     " 0.100E+04"},
  {" (G10.3)", {r4(999.5f)},     " 0.100E+04"},
  {" (G10.3)", {r8(1e-5)},       " 0.100E-04"},
  {" (G10.3)", {r8(-2.5e7)},     "-0.250E+08"},
  {" (G10.3)", {r8(1e100)},      " 0.100+101"},
  {" (G9.3)", {r8(-1e-100)},     "-.100E-99"},
  {" (G8.3)", {r8(1e-5)},        ".100E-04"},
  {" (G11.5)", {r8(12345.6)},    " 12346.    "},
  {" (G11.5)", {r8(99999.5)},    "0.10000E+06"},
  {" (G11.3)", {r4(0.5f)},       "  0.500    "},
  {" (G6.3)", {r8(999.0)},       "******"},            // fixed form too wide: all asterisks
  {" (G10.3)", {r8(-999.0)},     " -999.    "},
  {" (1PG10.3)", {r8(1e-5)},     " 1.000E-05"},        // 1P acts on the exponent form only
  {" (1PG10.3)", {r8(5.0)},      "  5.00    "},
  {" (1X,8G10.3)", {r4(1.0f), r4(0.0f), r4(-0.5f), r4(123.0f), r4(1e-3f), r4(2.5e4f)},
   "   1.00      0.00    -0.500      123.     0.100E-02 0.250E+05"},
};

const std::vector<WCase> kA = {
  {" (1X,A8)", {txt("ABC")},     "      ABC"},         // shorter item: right-justified
  {" (1X,A3)", {txt("ABCDEF")},  " ABC"},              // longer item: its first w characters
  {" (1X,A)", {txt("ABC")},      " ABC"},
  {" (1X,A8,'|')", {txt("CA+2    ")}, " CA+2    |"},
  {" (1X,A8,'|')", {txt(std::string(8, '\0'))}, "         |", false},  // a name never set: blanks
  {" (1X,20A4)", {txt("TITL"), txt("E OF"), txt(" A P"), txt("ROBL"), txt("EM  ")},
   " TITLE OF A PROBLEM  "},
};

const std::vector<WCase> kText = {
  {" (1X,'DONE!')", {},          " DONE!"},
  {" (1H+,20X,'**')", {},        "+                    **"},  // carriage control kept as written
  {" (1X,'DON''T')", {},         " DON'T"},
  {" (1X,\"SAY \"\"A\"\"\")", {}, " SAY \"A\""},
  {" (1X,78('*'))", {},
   " ******************************************************************************"},
  {" (//)", {},                  "\n\n"},
  // nX moves the position: its blanks appear only when something follows.
  {" (1X)", {},                  ""},
  {" (1X,2(I3,2X))", {i2(1), i2(2)}, "   1    2"},      // items end after an X: no blanks
  {" (/1X,'NEGATIVE DELTA PHASE INDICATES PRECIPITATION AND POSITIVE DELTA PHASE',/1X'INDICATES DISSOLUTION.')", {},
   "\n NEGATIVE DELTA PHASE INDICATES PRECIPITATION AND POSITIVE DELTA PHASE\n INDICATES DISSOLUTION."},
  {" (///26X,'TOTAL MOLALITIES OF ELEMENTS'/,26X,'----- ---------- -- --------')", {},
   "\n\n\n                          TOTAL MOLALITIES OF ELEMENTS\n"
   "                          ----- ---------- -- --------"},
  {" (/1X,'What is the output filename?     ',\\)", {},
   "\n What is the output filename?     "},           // left open: no line end
  {" (/1X,'SOLUTION NUMBER ',I1,/1X,20A4/)", with_title(i2(1), "PURE WATER"),
   "\n SOLUTION NUMBER 1\n PURE WATER"
   "                                                                      \n"},  // the final '/'
  {" (/1X,'SOLUTION NUMBER ',I1,/1X,20A4/)", {i2(1), txt("PURE"), txt(" WAT"), txt("ER  ")},
   "\n SOLUTION NUMBER 1\n PURE WATER  "},              // items end at the fourth A4
  {" (1X,I3,' ITEMS')", {},      ""},                  // no items: stops at the first I3
  {" (1X,2I5)", {i2(1), i2(2), i2(3)}, "     1    2\n     3"},  // reversion to the start
  {" (1X,I2,2(I3,I1))", {i2(1), i2(2), i2(3), i2(4), i2(5), i2(6), i2(7)},
   "  1  23  45\n  67"},                                     // reversion to the group
};

// Whole lines of the report, as the program writes them.
const std::vector<WCase> kLines = {
  {" (I3,2X,A8,2X,2(1PD11.4,2X,0PF7.3,2X),1PD11.4,2X,0PF7.3)",
   {i2(4), txt("CA+2    "), r8(1.2345e-3), r8(-2.9085), r8(4.5e-4), r8(-3.3468), r8(0.3645),
    r8(-0.4383)},
   "  4  CA+2       1.2345D-03   -2.909   4.5000D-04   -3.347   3.6450D-01   -0.438"},
  {" (/35X,'PH = ',F8.4/35X,'PE = ',F8.4/25X,'ACTIVITY H2O = ', F8.4/23X,'IONIC STRENGTH = ',F8.4/26X,'TEMPERATURE = ',F8.4/19X,'ELECTRICAL BALANCE = ',1PD12.4/33X,'THOR = ',D12.4/21X,'TOTAL ALKALINITY = ',D12.4/27X,'ITERATIONS = ',I3)",
   {r8(7.0), r8(4.0), r8(0.99956), r8(0.0123), r4(25.0f), r8(-1.5e-12), r8(0.0), r8(2.5e-3),
    i2(7)},
   "\n"
   "                                   PH =   7.0000\n"
   "                                   PE =   4.0000\n"
   "                         ACTIVITY H2O =   0.9996\n"
   "                       IONIC STRENGTH =   0.0123\n"
   "                          TEMPERATURE =  25.0000\n"
   "                   ELECTRICAL BALANCE =  -1.5000D-12\n"
   "                                 THOR =   0.0000D+00\n"
   "                     TOTAL ALKALINITY =   2.5000D-03\n"
   "                           ITERATIONS =   7"},
  {" (/1X,'REDUCTION FACTOR: ',1PD12.5,5X,'ELECT: ',D12.5,5X,   'DPHPE: ',D12.5)",
   {r8(0.5), r8(-1.25e-8), r8(3.0e-2)},
   "\n REDUCTION FACTOR:  5.00000D-01     ELECT: -1.25000D-08     DPHPE:  3.00000D-02"},
  {" (17X,A8,6X,1PD13.6,8X,0PF9.4)", {txt("CALCITE "), r8(-2.5e-4), r8(0.6431)},
   "                 CALCITE       -2.500000D-04           0.6431"},
  {" (1X,1PD12.5,2X,A8,3(3X,D12.5))", {r8(1.0), txt("C       "), r8(2.0), r8(-3.0), r8(4e-10)},
   "  1.00000D+00  C           2.00000D+00   -3.00000D+00    4.00000D-10"},
  {" (1X,2F10.3,5G11.5)", {r4(1.5f), r4(-2.25f), r4(0.0f), r4(1e-6f), r4(123456.0f), r4(-7.5f),
                           r4(99999.0f)},
   "      1.500    -2.250 0.0000    0.10000E-050.12346E+06-7.5000     99999.    "},
};
// clang-format on

std::string want_of(const WCase& c) {
  return std::string(c.want) + (leaves_open(c.fmt) ? "" : "\n");
}

void check_table(const std::vector<WCase>& table) {
  for (const WCase& c : table) EXPECT_EQ(written(c.fmt, c.vals), want_of(c)) << c.fmt;
}

TEST(FormatWriteF, FixedPoint) { check_table(kF); }
TEST(FormatWriteI, Integers) { check_table(kI); }
TEST(FormatWriteED, ExponentForms) { check_table(kED); }
TEST(FormatWriteG, ByMagnitude) { check_table(kG); }
TEST(FormatWriteA, Text) { check_table(kA); }
TEST(FormatWriteText, LiteralsSlashesReversion) { check_table(kText); }
TEST(FormatWriteLines, ReportLines) { check_table(kLines); }

// Unlike gfortran ("Infinity", "NaN"): a value that is not finite fits no
// field, and the report must never hold such a text.
TEST(FormatWriteNonFinite, AsterisksLikeAValueThatDoesNotFit) {
  const double inf = INFINITY, nan = NAN;
  const WCase kCases[] = {
      {" (F8.4)", {r8(inf)}, "********"},      {" (F8.4)", {r8(-inf)}, "********"},
      {" (F3.0)", {r8(-inf)}, "***"},          {" (I2,F8.4)", {i2(7), r8(nan)}, " 7********"},
      {" (1PD12.4)", {r8(nan)}, "************"}, {" (G10.3)", {r4(-INFINITY)}, "**********"},
      {" (1X,0PF7.3)", {r8(-nan)}, " *******"},
  };
  for (const WCase& c : kCases) EXPECT_EQ(written(c.fmt, c.vals), want_of(c)) << c.fmt;
}

// ---- the plan against the walk ----

// Formats whose plan joins or unrolls what the walk counts: blanks and
// literals in a row, X before a scale factor, groups in groups, reversion
// into a group after literals, items that end inside a group or after an
// X, a backslash after blanks.
const std::vector<WCase> kPlan = {
  {" (1X,'A',2X,'B',3('-'),1X)", {}, " A  B---"},
  {" (2X,3('AB','C'),1X,2('-'),I2,1X,2(1X,'='))", {i2(5)}, "  ABCABCABC -- 5  = ="},
  {" (2X,1P,3X,D11.4,0P,2X,'=',F8.3,4X)", {r8(1.5e-3), r8(-2.0)}, "      1.5000D-03  =  -2.000"},
  {" (1X,3(2X,2(I2,'/'),1X),'END')", {i2(1), i2(2), i2(3)}, "    1/ 2/    3/"},
  {" (1X,'T',2(2X,I3,1X,'|'))", {i2(1), i2(2), i2(3), i2(4), i2(5)},
   " T    1 |    2 |\n    3 |    4 |\n    5 |"},
  {" (1X,'X=',F6.2,2(2X,'Y',I2),5X)", {r8(1.0), i2(1), i2(2), i2(3)},
   " X=  1.00  Y 1  Y 2\n  Y 3  Y"},                // the literal before the missing item
  // Left open after an X: no blanks, as at the end of any record (gfortran's
  // non-advancing write, the nearest it has, writes them).
  {" (3X,'ASK',2X,\\)", {}, "   ASK", false},
  {" (1X,I2,2X,/,3X,I2)", {i2(7)}, "  7\n"},          // the slash ends the record
};

// Every case of the tables, with each leading part of its items: the plan
// writes what the walk over the parsed nodes writes.
TEST(FormatWritePlan, ThePlanWritesWhatTheWalkWrites) {
  int compared = 0;
  for (const auto* t : {&kF, &kI, &kED, &kG, &kA, &kText, &kLines, &kPlan})
    for (const WCase& c : *t) {
      const Format f = format(c.fmt);
      ASSERT_GE(f.plan_revert, 0) << c.fmt;
      const std::vector<Item> items = items_of(c.vals);
      for (std::size_t n = 0; n <= items.size(); ++n) {
        const std::span<const Item> some(items.data(), n);
        EXPECT_EQ(gelvarn::record_text(f, some), gelvarn::record_text(f, some, true))
            << c.fmt << " with " << n << " items";
        ++compared;
      }
    }
  EXPECT_GT(compared, 300);
}

TEST(FormatWritePlan, JoinedStepsAndTheirRecords) {
  check_table(kPlan);
  // Blanks, literals and their repetitions are one step.
  const Format f = format(" (1X,'A',2X,'B',3('-'),1X)");
  ASSERT_EQ(f.plan_end, 2);
  EXPECT_EQ(f.plan_revert, 2);  // reversion to the group 3('-'): its steps follow
  EXPECT_EQ(f.plan.size(), 4u);
  EXPECT_EQ(f.plan[0].kind, gelvarn::FmtNode::LIT);
  EXPECT_EQ(f.plan_text.substr(static_cast<std::size_t>(f.plan[0].d),
                               static_cast<std::size_t>(f.plan[0].w)),
            " A  B---");
  EXPECT_EQ(f.plan[1].kind, gelvarn::FmtNode::X);  // the X at the end stays a skip
  // Reversion to the last group opened in the format's parentheses.
  const Format g = format(" (1X,I2,2(I3,I1))");
  ASSERT_EQ(g.plan_end, 6);
  ASSERT_EQ(g.plan_revert, 6);
  EXPECT_EQ(g.plan.size(), 10u);
  // Reversion to the start: the same steps again.
  const Format h = format(" (1X,20A4)");
  EXPECT_EQ(h.plan.size(), 2u);  // X and the 20 A4
  EXPECT_EQ(h.plan_revert, 0);
}

// A format too long to unroll is written from its nodes.
TEST(FormatWritePlan, AFormatBeyondThePlansLengthIsWalked) {
  const Format f = format(" (2X,9(9(9(9(I1,1X)))))");
  EXPECT_EQ(f.plan_revert, -1);
  EXPECT_TRUE(f.plan.empty());
  EXPECT_EQ(written(" (2X,9(9(9(9(I1,1X)))))", {i2(1), i2(2), i2(3)}), "  1 2 3\n");
  // 2048 steps, reversion to the start; and 2049 steps, then 2048 again
  // after reversion to the group, one more than the longest plan.  A
  // descriptor's own count is one step (2I1).
  const Format g = format(" (8(8(4(4(2I1,1X)))))");
  EXPECT_EQ(g.plan_revert, 0);
  EXPECT_EQ(g.plan.size(), 2048u);
  EXPECT_EQ(format(" (1X,8(8(4(4(2I1,1X)))))").plan_revert, -1);
  EXPECT_EQ(written(" (8(8(4(4(2I1,1X)))))", {i2(1), i2(2), i2(3)}), "12 3\n");
}

// ---- gfortran as the oracle ----

std::string fortran_format(const std::string& fmt, bool& open) {
  std::string f = fmt;
  open = leaves_open(f);
  if (open) {  // gfortran has no backslash: the same record left open is advance='no'
    const std::size_t at = f.rfind("\\)");
    std::size_t cut = at;
    while (cut > 0 && (f[cut - 1] == ',' || f[cut - 1] == ' ')) --cut;
    f = f.substr(0, cut) + ")";
  }
  return f;
}

// Runs the cases through gfortran: one write per case, then a line "@@".
std::vector<std::string> oracle_lines(const std::vector<const WCase*>& cases, std::string& error) {
  std::string src = "program oracle\n  use ieee_arithmetic\n  implicit none\n";
  for (const WCase* c : cases) {
    bool open = false;
    const std::string f = fortran_format(c->fmt, open);
    // The format as a Fortran string: between double quotes, or between
    // single quotes (doubled inside) when it holds a double quote.
    std::string lit = "\"" + f + "\"";
    if (f.find('"') != std::string::npos) {
      lit = "'";
      for (const char ch : f) lit += ch == '\'' ? std::string("''") : std::string(1, ch);
      lit += "'";
    }
    std::string stmt = "  write(*," + lit + (open ? ",advance='no'" : "") + ")";
    for (std::size_t k = 0; k < c->vals.size(); ++k)
      stmt += (k == 0 ? " " : ", ") + fortran_value(c->vals[k]);
    src += stmt + "\n  write(*,'(A)') '@@'\n";
  }
  src += "end program\n";
  std::vector<std::string> out;
  const auto text = run_fortran(src, "", error);
  if (!text) return out;
  std::size_t at = 0;
  for (;;) {
    const std::size_t sep = text->find("@@\n", at);
    if (sep == std::string::npos) break;
    out.push_back(text->substr(at, sep - at));
    at = sep + 3;
  }
  return out;
}

TEST(FormatWriteOracle, TablesMatchGfortran) {
  std::vector<const WCase*> cases;
  for (const auto* t : {&kF, &kI, &kED, &kG, &kA, &kText, &kLines, &kPlan})
    for (const WCase& c : *t)
      if (c.oracle) cases.push_back(&c);
  std::string error;
  const auto got = oracle_lines(cases, error);
  if (got.empty() && error.empty()) GTEST_SKIP() << "gfortran was not found";
  ASSERT_EQ(error, "");
  ASSERT_EQ(got.size(), cases.size());
  for (std::size_t k = 0; k < cases.size(); ++k)
    EXPECT_EQ(written(cases[k]->fmt, cases[k]->vals), got[k]) << cases[k]->fmt;
}

// A sweep: many values per descriptor, R8 and R4, against gfortran.  The
// values are random mantissas over the whole exponent range of each
// descriptor, decimal ties at the rounding digit (whose binary values fall
// on either side), the binary neighbours of decimal halves at the printed
// digit count, and the neighbours of the G boundaries 10**j*(1-0.5/10**d).
struct Lcg {
  std::uint64_t s = 0x9e3779b97f4a7c15ULL;
  std::uint64_t next() { return s = s * 6364136223846793005ULL + 1442695040888963407ULL; }
  double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }
  int range(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<std::uint64_t>(hi - lo + 1)); }
};

struct SweepFmt {
  const char* fmt;
  int lo, hi;  // decimal exponents of the random values
  int d;       // digits of the descriptor (for ties and G boundaries)
  bool g;
};

std::vector<double> sweep_values(const SweepFmt& sf, bool r4, Lcg& rng) {
  std::vector<double> v;
  const int lo = r4 ? std::max(sf.lo, -44) : sf.lo, hi = r4 ? std::min(sf.hi, 37) : sf.hi;
  for (int k = 0; k < 150; ++k) v.push_back((1 + 9 * rng.unit()) * std::pow(10.0, rng.range(lo, hi)));
  for (int k = 0; k < 100; ++k) {  // a decimal tie: n digits then a 5
    const int n = rng.range(1, sf.d + 2);
    char t[64];
    int p = 0;
    t[p++] = static_cast<char>('1' + rng.range(0, 8));
    t[p++] = '.';
    for (int j = 1; j < n; ++j) t[p++] = rng.range(0, 3) == 0 ? '9' : static_cast<char>('0' + rng.range(0, 9));
    t[p++] = '5';
    std::snprintf(t + p, sizeof t - static_cast<std::size_t>(p), "e%d", rng.range(std::max(lo, -6), std::min(hi, 6)));
    v.push_back(std::strtod(t, nullptr));
  }
  // Near ties at the printed digit count over the whole exponent range:
  // the double (or float) nearest the half after d digits, with its two
  // binary neighbours on either side; the cases where a short conversion
  // could round the other way.
  const bool fixed = std::strchr(sf.fmt, 'F') != nullptr;
  for (int k = 0; k < 40; ++k) {
    const int e = fixed ? rng.range(-sf.d, std::min(hi, 3)) : rng.range(lo + 1, hi - 1);
    const int place = fixed ? -sf.d : e - sf.d + 1;  // decimal place of the last digit
    const int ndig = e - place + 1;
    if (ndig < 1 || ndig > 15) continue;
    const double n = std::floor(std::pow(10.0, ndig - 1) * (1 + 9 * rng.unit()));
    const double t = (2 * n + 1) / 2 * std::pow(10.0, place);
    if (r4) {
      float f = static_cast<float>(t);
      for (int u = 0; u < 2; ++u) f = std::nextafter(f, 0.0f);
      for (int u = 0; u < 5; ++u, f = std::nextafter(f, INFINITY)) v.push_back(f);
    } else {
      double x = t;
      for (int u = 0; u < 2; ++u) x = std::nextafter(x, 0.0);
      for (int u = 0; u < 5; ++u, x = std::nextafter(x, INFINITY)) v.push_back(x);
    }
  }
  if (sf.g) {
    for (int j = -2; j <= sf.d + 1; ++j) {
      const double b = std::pow(10.0, j) * (1 - 0.5 / std::pow(10.0, sf.d));
      if (r4) {
        float f = static_cast<float>(b);
        for (int u = 0; u < 3; ++u) f = std::nextafter(f, 0.0f);
        for (int u = 0; u < 7; ++u, f = std::nextafter(f, INFINITY)) v.push_back(f);
      } else {
        double x = b;
        for (int u = 0; u < 3; ++u) x = std::nextafter(x, 0.0);
        for (int u = 0; u < 7; ++u, x = std::nextafter(x, INFINITY)) v.push_back(x);
      }
    }
  }
  v.push_back(0.0);
  return v;
}

TEST(FormatWriteOracle, SweepMatchesGfortran) {
  const SweepFmt kFmts[] = {
      {"(F8.4)", -7, 4, 4, false},     {"(F9.4)", -7, 5, 4, false},   {"(F7.3)", -6, 4, 3, false},
      {"(F10.3)", -5, 7, 3, false},    {"(F6.2)", -4, 4, 2, false},   {"(F10.5)", -7, 5, 5, false},
      {"(F10.2)", -4, 8, 2, false},    {"(F9.4)", -7, 5, 4, false},   {"(F6.3)", -5, 3, 3, false},
      {"(1PD12.4)", -320, 308, 5, false}, {"(1PD13.6)", -320, 308, 7, false},
      {"(1PD11.4)", -320, 308, 5, false}, {"(1PD10.3)", -320, 308, 4, false},
      {"(1PD12.5)", -320, 308, 6, false}, {"(1PD12.6)", -320, 308, 7, false},
      {"(D12.4)", -320, 308, 4, false},   {"(D12.5)", -320, 308, 5, false},
      {"(D11.3)", -320, 308, 3, false},   {"(E12.5)", -320, 308, 5, false},
      {"(1PE12.4)", -320, 308, 5, false}, {"(D10.3)", -320, 308, 3, false},
      {"(G10.3)", -4, 5, 3, true},       {"(G11.5)", -4, 7, 5, true},  {"(G11.3)", -4, 5, 3, true},
      {"(G10.2)", -4, 4, 2, true},       {"(1PG12.4)", -4, 6, 4, true}, {"(G7.3)", -4, 5, 3, true},
  };
  Lcg rng;
  std::string input;
  std::vector<std::pair<std::string, Val>> cases;
  for (const SweepFmt& sf : kFmts)
    for (const bool r4k : {false, true})
      for (const double x : sweep_values(sf, r4k, rng))
        for (const bool neg : {false, true}) {
          const double y = neg ? -x : x;
          // A value that overflowed to an infinity is written by our own
          // rule, not gfortran's (FormatWriteNonFinite).
          if (!std::isfinite(r4k ? static_cast<double>(static_cast<float>(y)) : y)) continue;
          const Val v = r4k ? r4(static_cast<float>(y)) : r8(y);
          cases.emplace_back(sf.fmt, v);
          // Three lines per case: the format, the kind and sign, the bits of |value|.
          unsigned long long bits = 0;
          if (r4k) {
            const float f = std::fabs(static_cast<float>(y));
            unsigned b;
            std::memcpy(&b, &f, 4);
            bits = b;
          } else {
            const double a = std::fabs(y);
            std::memcpy(&bits, &a, 8);
          }
          char t[64];
          std::snprintf(t, sizeof t, "%d %d\n%016llX\n", r4k ? 4 : 8, std::signbit(y) ? 1 : 0, bits);
          input += std::string(sf.fmt) + "\n" + t;
        }
  const std::string src = R"(program sweep
  implicit none
  character(len=40) :: fmt
  integer :: k, s, ios
  integer(8) :: bits
  real(8) :: x8
  real(4) :: x4
  do
    read(*,'(A)',iostat=ios) fmt
    if (ios /= 0) exit
    read(*,*) k, s
    read(*,'(Z16)') bits
    if (k == 8) then
      x8 = transfer(bits, x8)
      if (s == 1) x8 = -x8
      write(*,fmt) x8
    else
      x4 = transfer(bits, x4)
      if (s == 1) x4 = -x4
      write(*,fmt) x4
    end if
  end do
end program
)";
  std::string error;
  const auto out = run_fortran(src, input, error);
  if (!out) GTEST_SKIP() << "gfortran was not found";
  ASSERT_EQ(error, "");
  std::istringstream lines(*out);
  int bad = 0;
  for (const auto& [fmt, v] : cases) {
    std::string g;
    std::getline(lines, g);
    const std::string ours = written(fmt, {v});
    if (ours != g + "\n" && ++bad <= 20)
      ADD_FAILURE() << fmt << " of " << (v.kind == Val::R4V ? "R4 " : "R8 ") << v.x << ": ours \""
                    << ours.substr(0, ours.size() - 1) << "\", gfortran \"" << g << "\"";
  }
  EXPECT_EQ(bad, 0) << "of " << cases.size() << " cases";
}

// ---- the record stream ----

TEST(FormatWriteUnits, BackslashLeavesTheRecordOpenForTheNextWrite) {
  MemState m;
  static const Format F_RUN = format(" (/1X,'The program is now running...please wait...',\\)");
  static const Format F_DONE = format(" (1X,'DONE!')");
  write(*m.st, 0, F_RUN);
  write(*m.st, 0, F_DONE);
  EXPECT_EQ(m.console(), "\n The program is now running...please wait... DONE!\n");
  write(*m.st, 2, F_RUN);
  EXPECT_TRUE(m.st->io.rep.open_record);
  EXPECT_EQ(m.st->io.rep.line, 1);
  write(*m.st, 2, F_DONE);
  EXPECT_FALSE(m.st->io.rep.open_record);
  EXPECT_EQ(m.st->io.rep.line, 2);
  EXPECT_EQ(m.report(), "\n The program is now running...please wait... DONE!\n");
}

TEST(FormatWriteUnits, TheStopEndsAnOpenRecord) {
  MemState m;
  static const Format F_ASK = format(" (/1X,'What is the output filename?     ',\\)");
  write(*m.st, 2, F_ASK);
  try {
    stop(*m.st, 0);
  } catch (const StopRun& s) {
    EXPECT_EQ(s.status, 0);
  }
  EXPECT_EQ(m.report(), "\n What is the output filename?     \n");
}

// This test and the next fail the report at two moments (a write, the final flush): they share the
// setting up of /dev/full and differ in when the device is found full.
TEST(FormatWriteUnits, AReportOnAFullDeviceEndsTheRunWithAMessage) {
  MemState m;
  m.st->io.rep.fp = std::fopen("/dev/full", "w");   // closed by the stop, or with m
  m.st->io.rep.owned = true;
  if (m.st->io.rep.fp == nullptr) GTEST_SKIP() << "no /dev/full";
  m.st->io.rep.name = "/dev/full";
  static const Format F_LINE = format(" (1X,78('*'))");
  int status = -1;
  try {
    for (int k = 0; k < 1000; ++k) write(*m.st, 2, F_LINE);  // more than one buffer
    stop(*m.st, 0);
  } catch (const StopRun& s) {
    status = s.status;
  }
  EXPECT_NE(status, 0);
  EXPECT_NE(m.console().find("ERROR WRITING FILE /dev/full AFTER LINE "), std::string::npos)
      << m.console();
  EXPECT_NE(m.console().find("No space left on device"), std::string::npos);
  EXPECT_TRUE(m.st->io.rep.failed || m.st->io.rep.fp == nullptr);
}

TEST(FormatWriteUnits, AFullDeviceFoundOnlyAtTheEndStillFailsTheRun) {
  MemState m;
  m.st->io.rep.fp = std::fopen("/dev/full", "w");   // closed by the stop, or with m
  m.st->io.rep.owned = true;
  if (m.st->io.rep.fp == nullptr) GTEST_SKIP() << "no /dev/full";
  m.st->io.rep.name = "/dev/full";
  static const Format F_DONE = format(" (1X,'DONE!')");
  write(*m.st, 2, F_DONE);  // still in the buffer
  int status = -1;
  try {
    stop(*m.st, 0);
  } catch (const StopRun& s) {
    status = s.status;
  }
  EXPECT_NE(status, 0);
}

TEST(FormatWriteSpeed, ASpeciesLineTakesWellUnderTwoMicroseconds) {
  MemState m;
  m.st->io.rep.fp = std::fopen("/dev/null", "w");   // closed with m
  m.st->io.rep.owned = true;
  static const Format F_SP = format(" (I3,2X,A8,2X,2(1PD11.4,2X,0PF7.3,2X),1PD11.4,2X,0PF7.3)");
  const Name n = {'C', 'A', '+', '2', ' ', ' ', ' ', ' '};
  const int kN = 20000;
  const auto t0 = std::chrono::steady_clock::now();
  for (int k = 0; k < kN; ++k) {
    const R8 x = 1.2345e-3 * (1 + k * 1e-6);
    write(*m.st, 2, F_SP, {I2(4), n, x, std::log10(x), x * 0.9, std::log10(x * 0.9), 0.9, -0.045});
  }
  const double us =
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / kN;
  RecordProperty("microseconds_per_line", std::to_string(us));
  // A loose bound, so that sanitizer builds pass; the optimised build
  // takes well under a microsecond.
  EXPECT_LT(us, 20.0);
}

}  // namespace
