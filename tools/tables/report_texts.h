// The format texts of the report lines that read_report() reads.
//
// gelvarn keeps each format text at the call site that writes its line, so
// the reader holds copies: one entry a write statement, with the number of
// items it writes (which decides how many records it makes and where
// reversion starts).  Every entry is quoted exactly as it stands in the
// program; tests/tools/tables/report_texts_test.cpp reads the program's sources
// and fails on an entry it does not find there, so a change to a format
// text in the program shows up as a failing test, not as reports the
// tools no longer read.  The one entry that is not a copy is marked
// kNotACopy, and says why beside it.
//
// report.cpp asks for an entry by its name, lay("SPROW"), checked when it
// is compiled; each text is parsed into its layout once, on first use.
#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

namespace gvt {

inline constexpr bool kNotACopy = false;

struct ReportText {
  std::string_view name;  // what report.cpp calls it
  std::string_view fmt;   // the format text
  int items;              // number of items of the write statement
  bool copy = true;       // a copy of a text of the program
};

// By section of the report.
// One row a format text of the program, copied exactly; report_texts_test holds them against
// the program.
inline constexpr ReportText kReportTexts[] = {
    // Banner and the data file.
    {"BAN1",
     " (////1X,78('*'),//11X,'GELVARN - A COMPUTER PROGRAM FOR GEOCHEMICAL CALCULATIONS')", 0},
    // Not a copy: the line of asterisks that ends the banner, the last record
    // of the third banner statement in driver/MAIN.cpp,
    // " (/10X,'REACTION PATHS BY MIXING, TITRATION AND MASS TRANSFER',//1X,78('*'))".
    // The reader passes over the credit lines and stops at this record alone.
    {"STARS", " (1X,78('*'))", 0, kNotACopy},
    {"THMREAD", " (//12X,'THERMODYNAMIC DATA READ FROM THE FILE NAMED ',A,'.')", 1},
    {"LISTING", " (/////15X,'THERMODYNAMIC DATA SET USED IN THE PROGRAM GELVARN'//)", 0},

    // Problem echo.
    {"OPTION", " (1X,10I1,2I2,6X,F10.5)", 13},
    {"TITLE", " (1X,20A4)", 20},
    {"H_TEMP", " (1X,'TEMP')", 0},
    {"H_MINERALS", " (1X,'MINERALS')", 0},
    {"H_SOLUTION", " (1X,'SOLUTION ',I1)", 1},
    {"H_REACTION", " (1X,'REACTION')", 0},
    {"H_STEPS", " (1X,'STEPS')", 0},
    {"H_NEUTRAL", " (1X,'NEUTRAL')", 0},
    {"H_ELEMENTS", " (1X,'ELEMENTS')", 0},
    {"H_SPECIES", " (1X,'SPECIES')", 0},
    {"H_LOOKMIN", " (1X,'LOOK MIN')", 0},
    {"H_SUMS", " (1X,'SUMS')", 0},
    {"MINERAL", " (1X,A8,2X,I2,3X,3G10.3,5X,I1,9X,F10.3)", 7},
    {"SOLCARD", " (1X,I2,I3,I2,3X,4G10.3)", 7},
    {"NEUTCARD", " (1X,2I5)", 2},
    {"ELEMCARD", " (1X,A8,2X,I2,3X,F10.0)", 3},
    {"SPNUM", " (/1X,I3)", 1},
    {"SPCARD1", " (1X,A8,2X,I3,I1,I1,6F10.3)", 10},
    {"SPCARD2", " (1X,2F10.3,5G11.5)", 7},
    {"LKCARD", " (1X,A8,2X,I2,13X,2G10.3,5X,I1)", 5},
    {"ANALYTIC", " (1X,1P5E12.4)", 5},
    {"SUMCARD", " (1X,A8,2X,I2)", 2},

    // Messages written while cards are read.
    {"UNKNOWN", " (1X,'** ',A8,' **  INPUT UNKNOWN')", 1},
    {"INDEX",
     " (1X,I4,2X,A8,5X,A8,' INDEX NUMBER IS OUT OF RANGE.'//1X,'CALCULATION TERMINATED!')", 3},
    {"SPOUT", " (/1X,I4,2X,A8,5X,'SPECIES HAS A MASTER SPECIES NUMBER OUT OF RANGE!')", 2},
    {"SPCHG",
     " (/1X,'***** ERROR IN SPECIES NUMBER',I4,2X,A8,' REACTION DOES NOT CHARGE BALANCE!')", 2},
    {"MNCHG",
     " (/1X,'***** ERROR IN MINERAL NUMBER',I4,2X,A8,' REACTION DOES NOT CHARGE BALANCE!')", 2},
    {"MNVAL",
     " (/1X,'***** ERROR IN MINERAL NUMBER',I4,2X,A8,' REACTION DOES NOT BALANCE THE'/44X,'SPECIFIED VALENCE!')", 2},
    {"LKWARN",
     " (/1X,'***** WARNING:  LOOK MINERAL NUMBER',I4,2X,A8,' REACTION DOES NOT CHARGE',/17X,'BALANCE!')", 2},
    {"LKNOREAC",
     " (/1X,'***** WARNING:  LOOK MIN MINERAL',I4,2X,A8,' NAMES SPECIES',I4,','/17X,'WHICH HAS NO REACTION: THE MINERAL IS NEVER SHOWN.')", 3},
    {"LKFULL", " (/14X,'**** LOOK MIN ARRAY ALREADY HAS 40 MINERALS. ****')", 0},
    {"SALT",
     " (/////1X,78('*')//1X,'TERMINAL ERROR:'/1X,'TOTAL SALT PPM GREATER THAN 1 MILLION!'/1X,'CHECK CONCENTRATION UNITS AND ELEMENT GRAM FORMULA WEIGHT INPUT',//1X,78('*'))", 0},
    {"LACKED", " (//1X,78('*')/19X,'TERMINAL ERROR:  INPUT LACKED ',A8,' CARDS!'/1X,78('*'))", 1},

    // Stops of the problem set-up.
    {"PICK_A",
     " (//1X,'CARBON WAS SPECIFIED AS ALKALINITY BUT WAS LESS THAN OR EQUAL TO 0.0.'/1X,'CALCULATIONS TERMINATED!')", 0},
    {"PICK_B",
     " (//1X,'ALKALINITY SPECIES CAN NOT BE THE SAME AS THE NEUTRAL SPECIES.'/1X,'CALCULATIONS TERMINATED!')", 0},
    {"PICK_C",
     "(//1X,78('*')/'THE PROGRAM HAD TROUBLE ADDING MINERALS SO THAT ALL THE NECESSARY ELEMENTS HAD'/'POSITIVE CONCENTRATIONS.'/ 'PLEASE ADJUST INITIAL CONCENTRATIONS TO SOME SMALL POSITIVE QUANTITY.'/1X,78('*'))", 0},
    {"PICK_D",
     "(/////1X,78('*')//1X,'IT IS THEORETICALLY IMPOSSIBLE TO FIX THE ALKALINITY AND STILL FIND ELECTRICAL'/'NEUTRALITY BY ADJUSTING PH!'/1X,'IF ALKALINITY IS TO BE INPUT, IOPT(2) CAN NOT BE EQUAL TO 1.'//1X,78('*'))", 0},
    {"RESCUE", " (13X,'ITERATIONS OF THE RESCUE = ',I3)", 1},
    {"ITER200", " (//1X,78('*')//' CALCULATIONS TERMINATED AT 200 ITERATIONS'//1X,78('*'))", 0},

    // Solution heading, totals, description, species, sums.
    {"SOLHEAD", " (/1X,'SOLUTION NUMBER ',I1,/1X,20A4/)", 21},
    {"TOTHEAD1", " (///26X,'TOTAL MOLALITIES OF ELEMENTS'/,26X,'----- ---------- -- --------')", 0},
    {"TOTHEAD2", " (/17X,'ELEMENT',10X,'MOLALITY',9X,'LOG MOLALITY'/)", 0},
    // A total of 0 or less is written without its logarithm.
    {"TOTNOLOG", " (17X,A8,6X,1PD13.6)", 2},
    {"TOTROW", " (17X,A8,6X,1PD13.6,8X,0PF9.4)", 3},
    // An element given by its redox states: after its total, each state's.
    {"TOTSTATE", " (19X,A10,4X,1PD13.6,8X,0PF9.4)", 3},
    {"PURE", " (17X,'PURE WATER')", 0},
    {"DESCHEAD", " (//,24X,'----DESCRIPTION OF SOLUTION----')", 0},
    {"DESC",
     " (/35X,'PH = ',F8.4/35X,'PE = ',F8.4/25X,'ACTIVITY H2O = ', F8.4/23X,'IONIC STRENGTH = ',F8.4/26X,'TEMPERATURE = ',F8.4/19X,'ELECTRICAL BALANCE = ',1PD12.4/33X,'THOR = ',D12.4/21X,'TOTAL ALKALINITY = ',D12.4/27X,'ITERATIONS = ',I3)", 9},
    {"CARBON", " (25X,'TOTAL CARBON = ',1PD12.4)", 1},
    {"ADDED", " (12X,'MOLES OF ',A8,' ADDED = ',D12.4)", 2},
    // The pe of each redox couple of the states a solution gives apart.
    {"COUPLE", " (1X,A37,' = ',F8.4)", 2},
    {"SPHEAD",
     " (///,28X,23('-')/28X,'DISTRIBUTION OF SPECIES'/28X,23('-')//1X,'I',3X,'SPECIES',5X,'MOLALITY',3X,'LOG MOL',4X,'ACTIVITY',3X,'LOG ACT',5X,'GAMMA',5X,'LOG GAM'/)", 0},
    {"SPROW", " (I3,2X,A8,2X,2(1PD11.4,2X,0PF7.3,2X),1PD11.4,2X,0PF7.3)", 8},
    {"SUMHEAD", " (///32X,'SUMS OF SPECIES'/)", 0},
    {"SUMROW", " (27X,A8,' = ',1PD13.6)", 2},

    // Steps, phase boundaries, reaction, LOOK MIN.
    {"STEPHEAD", " (/////1X,'STEP NUMBER',I3,/1X,14('-'))", 1},
    {"MIX",
     " (//6X,F10.3,' = FRACTION OF SOLUTION 1.',5X,F10.3,' = FR   ACTION OF SOLUTION 2.'//)", 2},
    {"TITR", " (//13X,F10.3,' VOLUME UNITS OF SOLUTION 2 HAVE BEEN ADDED.'//)", 1},
    {"RXNADD", " (//17X,1PD10.3,' MOLES OF REACTION HAVE BEEN ADDED.'//)", 1},
    {"NEWTEMP", " (23X,F10.2,' = NEW TEMPERATURE (C).'//)", 1},
    {"RXNHEAD", " (/34X,'REACTION IS:')", 0},
    {"RXNROW", " (18X,F6.2,' MOLES OF ',A8,'  VALENCE =  ',F6.3)", 3},
    {"PHHEAD",
     " (/28X,'----PHASE BOUNDARIES----'//9X,'PHASE',5X,'DELTA PHASE*',6X,'LOG IAP',6X,'LOG KT',7X,'LOG IAP/KT'/)", 0},
    {"PHROW", " (8X,A8,2X,1PD13.6,3(4X,0PF9.4))", 5},
    {"OVERPRINT", " (1H+,20X,'**')", 0},
    {"PHFOOT",
     " (/1X,'NEGATIVE DELTA PHASE INDICATES PRECIPITATION AND POSITIVE DELTA PHASE',/1X'INDICATES DISSOLUTION.')", 0},
    {"BOUNDARY",
     " (/1X,1PD12.6,' MOLES OF REACTION HAVE BEEN ADDED TO THE SOLUTION TO REACH THE'/1X,A8,' PHASE BOUNDARY.')", 2},
    // A negative amount takes one more column, for its sign.
    {"BOUNDARYNEG",
     " (/1X,1PD13.6,' MOLES OF REACTION HAVE BEEN ADDED TO THE SOLUTION TO REACH THE'/1X,A8,' PHASE BOUNDARY.')", 2},
    {"LKHEAD",
     " (///29X,'---- LOOK MIN IAP ----'//16X,'PHASE',8X,'LOG IAP',6X,'LOG KT',6X,'LOG IAP/KT'/)", 0},
    {"LKROW", " (15X,A8,3(4X,F9.4))", 4},

    // The last line of a run that reached the end of its input file.
    {"ENDRUN", " (/1X,'END OF THE INPUT FILE: THE RUN IS COMPLETE.')", 0},

    // Traces of the iteration (option 8).
    {"LARGE", " (/1X,'SPECIES NUMBER ',I3,' IS LARGE.  LM = ',D12.4)", 2},
    {"PBUG1", " (/1X,'REDUCTION FACTOR: ',1PD12.5,5X,'ELECT: ',D12.5,5X,   'DPHPE: ',D12.5)", 3},
    {"PBUGPH", " (10X,'PH = ',F8.4,5X,'DPH = ',F8.4)", 2},
    {"PBUGPE", " (10X,'PE = ',F8.4,5X,'DPE = ',F8.4,5X,'DTHOR = ',1PD12.5)", 3},
    {"PBUGEL", " (1X,1PD12.5,2X,A8,3(3X,D12.5),2X,A8,3(3X,D12.5))", 9},
    {"PBUGPHASE", " (1X,1PD12.5,2X,A8,3(3X,D12.5))", 4},
};

// The place of an entry in kReportTexts, by its name; a name not there is
// not a constant, which makes its use a compile error.
consteval std::size_t report_text_index(std::string_view name) {
  for (std::size_t k = 0; k < std::size(kReportTexts); ++k)
    if (kReportTexts[k].name == name) return k;
  throw "no report text of that name";
}

// Every name once.
consteval bool report_text_names_unique() {
  for (std::size_t k = 0; k < std::size(kReportTexts); ++k)
    for (std::size_t j = 0; j < k; ++j)
      if (kReportTexts[j].name == kReportTexts[k].name) return false;
  return true;
}
static_assert(report_text_names_unique(), "two entries of kReportTexts have one name");

}  // namespace gvt
