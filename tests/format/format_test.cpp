// The parser: every format text of the program's cards and report lines
// parses, each writes with items of its descriptors as gfortran writes the
// same statement, and a malformed text stops the program with its text.
#include <gtest/gtest.h>

#include "FMTTEST.h"
#include "format/fmtwalk.h"

using gelvarn::FmtNode;
using gelvarn::FmtWalk;
using gelvarn::Format;
using gelvarn::format;

namespace {

// Every format text of the cards and the report, as the program quotes them.
const char* const kAllFormats[] = {
    " (1X,'DONE!')",
    "(A14)",
    " (////1X,78('*'),//11X,'GELVARN - A COMPUTER PROGRAM FOR GEOCHEMICAL CALCULATIONS')",
    " (////1X,'What is the input filename?     ',\\)",
    " (/1X,'What is the output filename?     ',\\)",
    " (/1X,'The program is now running...please wait...',\\)",
    "(20A4)",
    " (10I1,2I2,6X,F10.5)",
    " (//1X,20A4)",
    " (1X,10I1,2I2,6X,F10.5)",
    " (A8,1X,I1)",
    " (1X,'** ',A8,' **  INPUT UNKNOWN')",
    " (1X,'TEMP')",
    " (8F10.1)",
    " (1X,8G10.3)",
    " (1X,'MINERALS')",
    " (A8,2X,I2,3X,3F10.2,5X,I1,9X,F10.3)",
    " (1X,A8,2X,I2,3X,3G10.3,5X,I1,9X,F10.3)",
    " ((5(I4,F11.3)))",
    " ((1X,5(I4,G11.3)))",
    " (5E12.5)",
    " (1X,1P5E12.4)",
    " (1X,'SOLUTION ',I1)",
    " (1X,20A4)",
    " (I2,I3,I2,3X,4F10.0)",
    " (1X,I2,I3,I2,3X,4G10.3)",
    " ((5(I4,D11.3)))",
    " ((1X,5(I4,1PD11.3)))",
    " (1X,'REACTION')",
    " ((4(I4,2F8.3)))",
    " ((1X,4(I4,2F8.3)))",
    " (1X,'STEPS')",
    " (8F10.3)",
    " (1X,'NEUTRAL')",
    " (2I5)",
    " (1X,2I5)",
    " (//1X,78('*')/19X,'TERMINAL ERROR:  INPUT LACKED ',A8,' CARDS!'/1X,78('*'))",
    " (//12X,'THERMODYNAMIC DATA READ FROM THE FILE NAMED GELVARN.THM.')",
    " (A78)",
    " (1X,A78)",
    " (/////15X,'THERMODYNAMIC DATA SET USED IN THE PROGRAM GELVARN'//)",
    " (1X,'ELEMENTS')",
    " (1X,'SPECIES')",
    " (1X,'LOOK MIN')",
    " (1X,'SUMS')",
    " (A8,2X,I2,3X,F10.0)",
    " (1X,A8,2X,I2,3X,F10.0)",
    " (1X,I4,2X,A8,5X,A8,' INDEX NUMBER IS OUT OF RANGE.'//1X,'CALCULATION TERMINATED!')",
    " (I3)",
    " (/1X,I3)",
    " (A8,2X,I3,I1,I1,6F10.3)",
    " (1X,A8,2X,I3,I1,I1,6F10.3)",
    " (2F10.3,5E12.5)",
    " (1X,2F10.3,5G11.5)",
    " (6(I3,F7.3))",
    " (1X,6(I3,F7.3))",
    " (/14X,'**** LOOK MIN ARRAY ALREADY HAS 40 MINERALS. ****')",
    " (A8,2X,I2,13X,2F10.2,5X,I1)",
    " (1X,A8,2X,I2,13X,2G10.3,5X,I1)",
    " (A8,2X,I2)",
    " (1X,A8,2X,I2)",
    " (20I4)",
    " (1X,20I4)",
    " (/1X,'SPECIES NUMBER ',I3,' IS LARGE.  LM = ',D12.4)",
    " (/1X,'***** WARNING:  LOOK MINERAL NUMBER',I4,2X,A8,' REACTION DOES NOT CHARGE',/17X,'BALANCE!')",
    " (//1X,78('*')//' CALCULATIONS TERMINATED AT 200 ITERATIONS'//1X,78('*'))",
    " (/1X,I4,2X,A8,5X,'SPECIES HAS A MASTER SPECIES NUMBER OUT OF RANGE!')",
    " (/1X,'***** ERROR IN SPECIES NUMBER',I4,2X,A8,' REACTION DOES NOT CHARGE BALANCE!')",
    " (/1X,'***** ERROR IN MINERAL NUMBER',I4,2X,A8,' REACTION DOES NOT CHARGE BALANCE!')",
    " (/1X,'***** ERROR IN MINERAL NUMBER',I4,2X,A8,' REACTION DOES NOT BALANCE THE'/44X,'SPECIFIED VALENCE!')",
    " (/////1X,78('*')//1X,'TERMINAL ERROR:'/1X,'TOTAL SALT PPM GREATER THAN 1 MILLION!'/1X,'CHECK CONCENTRATION UNITS AND ELEMENT GRAM FORMULA WEIGHT INPUT',//1X,78('*'))",
    " (/(5X,1P10D12.3))",
    " (/1X,'DELTA VALUES')",
    " (5X,1P10D12.3)",
    " (1X)",
    " (/////1X,'THE PHASE RULE HAS BEEN VIOLATED!')",
    " (/1X,'REDUCTION FACTOR: ',1PD12.5,5X,'ELECT: ',D12.5,5X,   'DPHPE: ',D12.5)",
    " (10X,'PH = ',F8.4,5X,'DPH = ',F8.4)",
    " (10X,'PE = ',F8.4,5X,'DPE = ',F8.4,5X,'DTHOR = ',1PD12.5)",
    " (1X,1PD12.5,2X,A8,3(3X,D12.5),2X,A8,3(3X,D12.5))",
    " (1X,1PD12.5,2X,A8,3(3X,D12.5))",
    " (//1X,'CARBON WAS SPECIFIED AS ALKALINITY BUT WAS LESS THAN OR EQUAL TO 0.0.'/1X,'CALCULATIONS TERMINATED!')",
    " (//1X,'ALKALINITY SPECIES CAN NOT BE THE SAME AS THE NEUTRAL SPECIES.'/1X,'CALCULATIONS TERMINATED!')",
    "(//1X,78('*')/'THE PROGRAM HAD TROUBLE ADDING MINERALS SO THAT ALL THE NECESSARY ELEMENTS HAD'/'POSITIVE CONCENTRATIONS.'/ 'PLEASE ADJUST INITIAL CONCENTRATIONS TO SOME SMALL POSITIVE QUANTITY.'/1X,78('*'))",
    "(/////1X,78('*')//1X,'IT IS THEORETICALLY IMPOSSIBLE TO FIX THE ALKALINITY AND STILL FIND ELECTRICAL'/'NEUTRALITY BY ADJUSTING PH!'/1X,'IF ALKALINITY IS TO BE INPUT, IOPT(2) CAN NOT BE EQUAL TO 1.'//1X,78('*'))",
    " (/////1X,'STEP NUMBER',I3,/1X,14('-'))",
    " (//6X,F10.3,' = FRACTION OF SOLUTION 1.',5X,F10.3,' = FR   ACTION OF SOLUTION 2.'//)",
    " (//13X,F10.3,' VOLUME UNITS OF SOLUTION 2 HAVE BEEN ADDED.'//)",
    " (//17X,1PD10.3,' MOLES OF REACTION HAVE BEEN ADDED.'//)",
    " (//)",
    " (23X,F10.2,' = NEW TEMPERATURE (C).'//)",
    " (/1X,'SOLUTION NUMBER ',I1,/1X,20A4/)",
    " (///26X,'TOTAL MOLALITIES OF ELEMENTS'/,26X,'----- ---------- -- --------')",
    " (/17X,'ELEMENT',10X,'MOLALITY',9X,'LOG MOLALITY'/)",
    " (17X,A8,6X,1PD13.6,8X,0PF9.4)",
    " (17X,'PURE WATER')",
    " (//,24X,'----DESCRIPTION OF SOLUTION----')",
    " (/35X,'PH = ',F8.4/35X,'PE = ',F8.4/25X,'ACTIVITY H2O = ', F8.4/23X,'IONIC STRENGTH = ',F8.4/26X,'TEMPERATURE = ',F8.4/19X,'ELECTRICAL BALANCE = ',1PD12.4/33X,'THOR = ',D12.4/21X,'TOTAL ALKALINITY = ',D12.4/27X,'ITERATIONS = ',I3)",
    " (25X,'TOTAL CARBON = ',1PD12.4)",
    " (12X,'MOLES OF ',A8,' ADDED = ',D12.4)",
    " (///,28X,23('-')/28X,'DISTRIBUTION OF SPECIES'/28X,23('-')//1X,'I',3X,'SPECIES',5X,'MOLALITY',3X,'LOG MOL',4X,'ACTIVITY',3X,'LOG ACT',5X,'GAMMA',5X,'LOG GAM'/)",
    " (I3,2X,A8,2X,2(1PD11.4,2X,0PF7.3,2X),1PD11.4,2X,0PF7.3)",
    " (///32X,'SUMS OF SPECIES'/)",
    " (27X,A8,' = ',1PD13.6)",
    " (/28X,'----PHASE BOUNDARIES----'//9X,'PHASE',5X,'DELTA PHASE*',6X,'LOG IAP',6X,'LOG KT',7X,'LOG IAP/KT'/)",
    " (8X,A8,2X,1PD13.6,3(4X,0PF9.4))",
    " (1H+,20X,'**')",
    " (/1X,'NEGATIVE DELTA PHASE INDICATES PRECIPITATION AND POSITIVE DELTA PHASE',/1X'INDICATES DISSOLUTION.')",
    " (/1X,1PD12.6,' MOLES OF REACTION HAVE BEEN ADDED TO THE SOLUTION TO REACH THE'/1X,A8,' PHASE BOUNDARY.')",
    " (/34X,'REACTION IS:')",
    " (18X,F6.2,' MOLES OF ',A8,'  VALENCE =  ',F6.3)",
    " (///29X,'---- LOOK MIN IAP ----'//16X,'PHASE',8X,'LOG IAP',6X,'LOG KT',6X,'LOG IAP/KT'/)",
    " (15X,A8,3(4X,F9.4))",
};

// A text the parser rejects ends the whole program, as the death test below expects, so a bad
// entry here stops the run instead of failing one expectation. Each parsed Format also has to keep
// its text unchanged, leading blank included.
TEST(FormatParse, EveryFormatTextParses) {
  for (const char* t : kAllFormats) {
    const Format f = format(t);
    EXPECT_EQ(f.text, t);
    EXPECT_FALSE(f.nodes.empty()) << t;
  }
}

// Items for one pass through a format: the descriptors in order, groups
// repeated as their counts say.
std::vector<Val> items_for(const Format& f) {
  // The values are handed out in turn across the whole format, even positions as R8 and odd ones
  // as R4. As the table has eight entries, each value keeps its type on every round: 1e-100, at
  // position 7, is always narrowed to R4 and becomes zero.
  static const double kReals[] = {7.0, -0.0123, 2.5e-4, 1234.5678, 0.5, -3.75e10, 25.0, 1e-100};
  // Some of these are too wide for the narrow fields: 12 or -3 in an I1 field comes out as an
  // asterisk in Fortran, and written has to match that.
  static const int kInts[] = {7, -3, 12, 1, 250, 0};
  std::vector<Val> v;
  int nr = 0, ni = 0;
  // The walk repeats groups, while the repeat count of a single descriptor is left to the loop
  // over rep. The format ((4(I4,2F8.3))) gives an integer and two reals four times over, 12 values
  // in all.
  FmtWalk walk(f);
  while (const FmtNode* n = walk.next()) {
    // This test depends on the order of the kinds in FmtNode: data descriptors must stand at or
    // before A, and other nodes after it.
    if (n->kind > FmtNode::A) continue;  // not a data descriptor
    for (int r = 0; r < n->rep; ++r) {
      if (n->kind == FmtNode::I) {
        v.push_back(i2(kInts[ni++ % 6]));
      } else if (n->kind == FmtNode::A) {
        const std::string s = "CALCITE GYPSUM  HALITE  ";
        // The text has 24 characters and substr stops at its end: A4 takes CALC, A14 takes CALCITE
        // GYPSUM, and A78 gets just the 24, which leaves the rest of the field to be padded.
        v.push_back(txt(s.substr(0, static_cast<std::size_t>(n->w == 0 ? 8 : n->w))));
      } else {
        const double x = kReals[nr % 8];
        v.push_back(nr % 2 ? r4(static_cast<float>(x)) : r8(x));
        ++nr;
      }
    }
  }
  return v;
}

TEST(FormatParse, EveryFormatTextWritesAsGfortranWritesIt) {
  // One Fortran program holds a write statement for each format, so gfortran is started once. Its
  // output is later cut into pieces in the order of kAllFormats, the same order in which ours is
  // filled.
  std::string src = "program oracle\n  implicit none\n";
  std::vector<std::string> ours;
  for (const char* t : kAllFormats) {
    const Format f = format(t);
    const std::vector<Val> vals = items_for(f);
    std::string fmt = t;
    bool open = false;
    // A format ending in a backslash leaves its record open. The last three characters, comma,
    // backslash and parenthesis, are cut off and the parenthesis is put back, while the open flag
    // adds advance='no' to the statement.
    if (const std::size_t at = fmt.rfind(",\\)"); at != std::string::npos) {
      fmt = fmt.substr(0, at) + ")";  // gfortran: advance='no' for the backslash
      open = true;
    }
    // The format stands between double quotes in the Fortran source, so its apostrophes can stay
    // as they are; a format text with a double quote in it would end the string early.
    std::string stmt = "  write(*,\"" + fmt + "\"" + (open ? ",advance='no'" : "") + ")";
    for (std::size_t k = 0; k < vals.size(); ++k)
      stmt += (k == 0 ? " " : ", ") + fortran_value(vals[k]);
    // The marker follows each piece of output. After advance='no' it lands on the same line as the
    // text, so the search below looks for @@ and a line end without requiring a line end before
    // it.
    src += stmt + "\n  write(*,'(A)') '@@'\n";
    ours.push_back(written(t, vals));
  }
  src += "end program\n";
  std::string error;
  const auto out = run_fortran(src, "", error);
  // By now our side has written each format, so parsing and writing are exercised even where the
  // comparison is skipped.
  if (!out) GTEST_SKIP() << "gfortran was not found";
  ASSERT_EQ(error, "");
  std::size_t at = 0, k = 0;
  for (const char* t : kAllFormats) {
    // The current piece runs from at to sep, and moving at to sep + 3 skips the marker and its
    // line end. The line end that belongs to the text stays in want, so a missing or extra one
    // counts as a difference.
    const std::size_t sep = out->find("@@\n", at);
    ASSERT_NE(sep, std::string::npos);
    const std::string want = out->substr(at, sep - at);
    at = sep + 3;
    EXPECT_EQ(ours[k++], want) << t;
  }
}

TEST(FormatParseDeathTest, AMalformedTextStopsWithTheText) {
  const char* const kBad[] = {
      "I3",           // no parentheses
      " (I3",         // not closed
      " (I3))",       // text after the closing parenthesis
      " (Q3)",        // unknown descriptor
      " (F8)",        // no decimals
      " (F8.)",       // no digits after the point
      " (I)",         // no width
      " (I3 I4)",     // no comma between two descriptors (blanks do not separate)
      " (1X,'ABC)",   // literal not closed
      " (3H+)",       // H text past the end
      " (,I3)",       // comma first
      " (I3,)",       // comma last
      " (I3,,I4)",    // two commas
      " (0I3)",       // zero count
      " (A0)",        // zero width
      " (1X,())",     // empty group
      " (-1X)",       // sign before X
      " (X)",         // X without count
      " (1X,F8.4,P)", // P without scale factor
      " (((((((((I3)))))))))",  // nested too deeply
  };
  // EXPECT_DEATH runs format in a child process and passes when the child ends with a failure and
  // its error output holds the message. The process running the loop goes on to the next text.
  for (const char* t : kBad)
    EXPECT_DEATH(format(t), std::string("MALFORMED FORMAT TEXT")) << t;
}

TEST(FormatParse, NotationVariantsParseAsTheSameDescriptors) {
  // Blanks are insignificant outside literals; lower case descriptors; a
  // comma may be left out after kP and around slashes and literals.
  EXPECT_EQ(written(" ( 1X , F 8 . 4 )", {r8(7.0)}), written(" (1X,F8.4)", {r8(7.0)}));
  EXPECT_EQ(written(" (1x,f8.4,1pd12.4)", {r8(7.0), r8(7.0)}),
            written(" (1X,F8.4,1PD12.4)", {r8(7.0), r8(7.0)}));
  // 1X gives the blank, I3 right-justifies 5 in three columns, and the slash ends the first
  // record.
  EXPECT_EQ(written(" (1X'A'I3/'B')", {i2(5)}), " A  5\nB\n");
  // 2/ ends two records, the one with A and an empty one, before C starts the third.
  EXPECT_EQ(written(" (1X,'A',2/'C')", {}), " A\n\nC\n");
  // The scale factor stays in force past the comma, so 2.0 comes out the same with 1P,E10.3 as
  // with 1PE10.3.
  EXPECT_EQ(written(" (1X,'X',1P,E10.3)", {r8(2.0)}), written(" (1X,'X',1PE10.3)", {r8(2.0)}));
}

}  // namespace
