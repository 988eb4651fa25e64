// Bad input, end to end: whole runs of decks (and data files, console
// dialogs and report paths) that hold one fault each.  Every row gives the
// exit status, a fragment that the message must hold (file, line, columns
// and text where they apply) and a fragment of the report written before
// the fault, which the report must still hold.  No report may hold a NUL
// byte, a value written as NaN or Infinity, or end in the middle of a line.
// A few rows are not faults: lines longer than 80 columns, CR LF line ends,
// NUL bytes in a title, an empty input file, and waters at extreme pH, pe
// and concentration, which must converge or stop at the iteration limit.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/RUNDECK.h"
#include "common/SCRATCH.h"
#include "data/ROUTINES.h"

namespace fs = std::filesystem;

namespace {

// A card with each text placed from its 1-based column, blanks between.
struct At {
  int col;
  std::string text;
};
std::string card(std::initializer_list<At> fields) {
  std::string s;
  for (const At& f : fields) {
    const std::size_t at = static_cast<std::size_t>(f.col - 1);
    if (s.size() < at) s.resize(at, ' ');
    s.replace(at, f.text.size(), f.text);
  }
  return s;
}
std::string lines(std::initializer_list<std::string> ls) {
  std::string s;
  for (const std::string& l : ls) s += l + "\n";
  return s;
}

// Elements of the shipped data file: 4 Ca, 6 Na, 14 Cl, 15 C.
const std::string kTitle = "BAD INPUT: A SMALL CALCIUM SODIUM CHLORIDE WATER";
const std::string kOption = "0000000000 0 0";
const std::string kSolTitle = "A SMALL WATER, MOLAL";
// NC, IALKS, IUNITS, pH, pe, temperature (molal units, density 0 -> 1).
std::string sol_card(const std::string& nc, const std::string& ph, const std::string& pe,
                     const std::string& tc, const std::string& units = " 0") {
  return card({{1, nc}, {3, "  0"}, {6, units}, {11, ph}, {21, pe}, {31, tc}});
}
const std::string kSolCard = sol_card(" 3", "       7.0", "       4.0", "      25.0");
// Pairs of element number (I4) and concentration (D11.3).
const std::string kPairs = "   4  1.000E-03   6  2.000E-03  14  4.000E-03";
// The deck with line n (1-based) replaced by `with`.
std::string base_with(int n, const std::string& with) {
  std::vector<std::string> v = {kTitle, kOption, "SOLUTION 1", kSolTitle, kSolCard, kPairs, "END"};
  v[static_cast<std::size_t>(n - 1)] = with;
  std::string s;
  for (const std::string& l : v) s += l + "\n";
  return s;
}
const std::string kBase = base_with(1, kTitle);

// Echo lines of the base deck, as the report holds them.
const std::string kEchoOption = " 0000000000 0 0         0.00000\n";
const std::string kEchoSol = " SOLUTION 1\n A SMALL WATER, MOLAL";
const std::string kThmHead = "THERMODYNAMIC DATA READ FROM THE FILE NAMED GELVARN.THM.\n";

// A small data file: H+, the electron, water and two elements, each master
// species with its identity reaction; the electron has valence 0 and
// charge -1.  No complexes: the waters of the rows below need none.
const std::string kSmallThm = lines({
    "ELEMENTS",
    "Na         4       22.990",
    "Cl         5       35.453",
    "           0",
    "SPECIES",
    "  1",
    "H+          100     1.000     0.000     9.000     0.000     0.000     0.000",
    "     0.000     0.000",
    "  1  1.000",
    "  2",
    "e-          100    -1.000     0.000     0.000     0.000     0.000     0.000",
    "     0.000     0.000",
    "  2  1.000",
    "  3",
    "H2O         100     0.000     0.000     0.000     0.000     0.000     0.000",
    "     0.000     0.000",
    "  3  1.000",
    "  4",
    "Na+         100     1.000     1.000     4.000     0.000     0.000     0.000",
    "     0.000     0.000",
    "  4  1.000",
    "  5",
    "Cl-         100    -1.000    -1.000     3.000     0.000     0.000     0.000",
    "     0.000     0.000",
    "  5  1.000",
    "  0",
    "END",
});

// How a row departs from the ordinary dialog and files.
enum class Setup {
  kNone,          // the deck and data file of the row, report in a scratch directory
  kThmMissing,    // the data file does not exist
  kThmDirectory,  // the data file is a directory
  kThmUnreadable, // the data file has no read permission (skipped when that cannot hold)
  kReportNoDir,   // the report is named in a directory that does not exist
  kReportIsDir,   // the report is named as a directory
  kReportFull,    // the report is /dev/full: every write fails
  kConsoleEmpty,  // the console input ends before the input file name
  kConsoleOne,    // the console input ends after the input file name
  kConsoleNoList, // the console input ends before the name of the unit 20 listing
};

struct Row {
  const char* what;
  std::string deck;
  std::string thm = "";        // "" the shipped data file
  int status = 1;
  std::string message = "";    // in the console or the report
  std::string kept = "";       // in the report: written before the fault
  Setup setup = Setup::kNone;
};

// A run of a row whose dialog or files run_deck cannot give.
RunResult run_special(const Row& r) {
  RunResult o;
  Scratch s("gelvarn-bad");
  if (s.dir.empty()) return o;
  const std::string& dir = s.dir;
  const std::string in = dir + "/deck.inp";
  std::string rep = dir + "/deck.rep";
  std::string thm = dir + "/GELVARN.THM";
  put_file(in, r.deck);
  put_file(thm, r.thm.empty() ? slurp(shipped_thm_path()) : r.thm);
  switch (r.setup) {
    case Setup::kThmMissing: fs::remove(thm); break;
    case Setup::kThmDirectory: fs::remove(thm); fs::create_directory(thm); break;
    case Setup::kThmUnreadable: ::chmod(thm.c_str(), 0); break;
    case Setup::kReportNoDir: rep = dir + "/no/such/dir/deck.rep"; break;
    case Setup::kReportIsDir: rep = dir; break;
    case Setup::kReportFull: rep = "/dev/full"; break;
    default: break;
  }
  std::string answers = in + "\n" + rep + "\n";
  if (r.setup == Setup::kConsoleEmpty) answers = "";
  if (r.setup == Setup::kConsoleOne) answers = in + "\n";
  auto st = std::make_unique<State>();
  st->io.thm_path = thm;
  o = run_console(*st, answers);
  if (rep != "/dev/full") o.report = slurp(rep);
  ::chmod(thm.c_str(), 0644);  // so that the scratch directory can be removed
  return o;
}

RunResult run_row(const Row& r) {
  if (r.setup != Setup::kNone && r.setup != Setup::kConsoleNoList) return run_special(r);
  auto st = std::make_unique<State>();
  return run_deck(*st, r.thm, r.deck, r.setup == Setup::kConsoleNoList ? "" : "listing.lst\n");
}

// Text with each run of blanks and line ends made one blank: long
// messages are broken into lines at blanks.
std::string flat(const std::string& s) {
  std::string f;
  for (const char c : s) {
    const bool gap = c == ' ' || c == '\n';
    if (gap && !f.empty() && f.back() == ' ') continue;
    f += gap ? ' ' : c;
  }
  return f;
}

// The rules every run keeps, fault or not.
void check_sound(const Row& r, const RunResult& o) {
  EXPECT_EQ(o.report.find('\0'), std::string::npos) << r.what << ": a NUL byte in the report";
  // (A message may quote such a text from the input.)
  for (const char* bad : {"NaN", "Inf"}) {
    if (r.deck.find(bad) == std::string::npos) {
      EXPECT_EQ(o.report.find(bad), std::string::npos) << r.what << ": " << bad;
    }
  }
  if (!o.report.empty()) {
    EXPECT_EQ(o.report.back(), '\n') << r.what << ": a cut line";
  }
  const std::string stop = "Stop - Program terminated.\n";
  ASSERT_GE(o.console.size(), stop.size()) << r.what;
  EXPECT_EQ(o.console.substr(o.console.size() - stop.size()), stop) << r.what;
}

void check_rows(const std::vector<Row>& rows) {
  for (const Row& r : rows) {
    if (r.setup == Setup::kThmUnreadable && ::geteuid() == 0) continue;  // root reads anything
    const RunResult o = run_row(r);
    check_sound(r, o);
    EXPECT_EQ(o.status, r.status) << r.what << "\n" << o.console << o.report;
    if (!r.message.empty()) {
      const std::string m = flat(r.message);
      EXPECT_TRUE(flat(o.console).find(m) != std::string::npos ||
                  flat(o.report).find(m) != std::string::npos)
          << r.what << ": no \"" << r.message << "\"\n" << o.console << o.report;
    }
    if (!r.kept.empty()) {
      EXPECT_NE(o.report.find(r.kept), std::string::npos)
          << r.what << ": lost \"" << r.kept << "\"\n" << o.report;
    }
    if (r.status == 0) {
      EXPECT_NE(o.console.find("DONE!"), std::string::npos) << r.what;
    }
  }
}

// ---------------------------------------------------------------------------
// Malformed cards: the message names the file, the line, the columns and
// the text of the field.

TEST(BadInput, MalformedFields) {
  const std::vector<Row> rows = {
      {"a letter O for a zero in the pH",
       base_with(5, sol_card(" 3", "       7.O", "       4.0", "      25.0")), "", 1,
       "deck.inp, LINE 5, COLUMNS 11-20: \"7.O\" IS NOT A NUMBER", kEchoSol},
      {"a comma for a decimal point in a concentration",
       base_with(6, "   4  1,000E-03   6  2.000E-03  14  4.000E-03"), "", 1,
       "deck.inp, LINE 6, COLUMNS 5-15: \"1,000E-03\" IS NOT A NUMBER",
       "  3  0 0     7.00      4.00      25.0      1.00    \n"},
      {"a letter in an element number",
       base_with(6, "   A  1.000E-03   6  2.000E-03  14  4.000E-03"), "", 1,
       "LINE 6, COLUMNS 1-4: \"A\" IS NOT AN INTEGER", kEchoSol},
      {"stray punctuation in the option card", base_with(2, "00000*0000 0 0"), "", 1,
       "deck.inp, LINE 2, COLUMN 6: \"*\" IS NOT AN INTEGER", kThmHead},
      {"1E400 in an 8-byte concentration",
       base_with(6, "   4     1E4006  2.000E-03  14  4.000E-03"), "", 1,
       "COLUMNS 5-15: \"1E4006\" IS TOO LARGE FOR AN 8-BYTE REAL", kEchoSol},
      {"1E400 in the pH", base_with(5, sol_card(" 3", "     1E400", "       4.0", "      25.0")),
       "", 1, "LINE 5, COLUMNS 11-20: \"1E400\" IS TOO LARGE FOR AN 8-BYTE REAL", kEchoSol},
      {"1E40 in a 4-byte temperature",
       base_with(5, sol_card(" 3", "       7.0", "       4.0", "      1E40")), "", 1,
       "LINE 5, COLUMNS 31-40: \"1E40\" IS TOO LARGE FOR A 4-BYTE REAL", kEchoSol},
      {"NaN as the pe", base_with(5, sol_card(" 3", "       7.0", "       NaN", "      25.0")), "",
       1, "LINE 5, COLUMNS 21-30: \"NaN\" IS NOT A NUMBER", kEchoSol},
      {"Infinity as the temperature",
       base_with(5, sol_card(" 3", "       7.0", "       4.0", "  Infinity")), "", 1,
       "LINE 5, COLUMNS 31-40: \"Infinity\" IS NOT A NUMBER", kEchoSol},
      {"a tab in a numeric field",
       base_with(5, sol_card(" 3", "      \t7.0", "       4.0", "      25.0")), "", 1,
       "LINE 5, COLUMNS 11-20: \"\\t7.0\" IS NOT A NUMBER: IT HOLDS A TAB, WHICH IS NOT A BLANK",
       kEchoSol},
      {"binary bytes in a numeric field",
       base_with(5, sol_card(" 3", "    \x01\xff" "7.0", "       4.0", "      25.0")), "", 1,
       "LINE 5, COLUMNS 11-20: \"\\x01\\xff7.0\" IS NOT A NUMBER: IT HOLDS A CONTROL CHARACTER",
       kEchoSol},
      {"NUL bytes in a numeric field",
       base_with(5, sol_card(" 3", std::string("     \0\0" "7.0", 10), "       4.0", "      25.0")),
       "", 1, "LINE 5, COLUMNS 11-20: \"\\x00\\x007.0\" IS NOT A NUMBER", kEchoSol},
      {"a NUL byte as the solution number",
       base_with(3, std::string("SOLUTION \0", 10)), "", 1,
       "THE SOLUTION NUMBER IN COLUMN 10 IS \\x00; IT MUST BE 1 OR 2.", kEchoOption},
  };
  check_rows(rows);
}

// ---------------------------------------------------------------------------
// Files that end early, or cannot be opened or written.

TEST(BadInput, FilesThatEndOrFail) {
  const std::vector<Row> rows = {
      {"an input file that ends after the solution title",
       lines({kTitle, kOption, "SOLUTION 1", kSolTitle}), "", 1,
       "UNEXPECTED END OF FILE", kEchoSol},
      {"an input file that ends inside the concentrations",
       lines({kTitle, kOption, "SOLUTION 1", kSolTitle,
              sol_card(" 6", "       7.0", "       4.0", "      25.0"), kPairs}),
       "", 1, "deck.inp AFTER LINE 6 WHILE READING WITH FORMAT \" ((5(I4,D11.3)))\"", kEchoSol},
      {"an input file that ends inside a MINERALS block",
       lines({kTitle, "0050000000 0 0", "MINERALS", card({{1, "Calcite"}, {11, " 2"}})}), "", 1,
       "UNEXPECTED END OF FILE", " MINERALS\n"},
      {"an input file with only a title", lines({kTitle}), "", 1,
       "deck.inp AFTER LINE 1 WHILE READING WITH FORMAT \" (10I1,2I2,6X,F10.5)\"", kThmHead},
      {"an input file that ends with no END card", lines({kTitle, kOption}), "", 1,
       "UNEXPECTED END OF FILE", kEchoOption},
      {"the small data file whole (the rows below cut it short)",
       lines({kTitle, kOption, "SOLUTION 1", kSolTitle,
              sol_card(" 2", "       7.0", "       4.0", "      25.0"), "   4  1.000E-03   5  1.000E-03",
              "END"}),
       kSmallThm, 0, "DONE!", "DISTRIBUTION OF SPECIES"},
      {"a data file that ends inside its ELEMENTS block", kBase,
       lines({"ELEMENTS", "Na         4       22.990"}), 1, "GELVARN.THM AFTER LINE 2",
       " ELEMENTS\n"},
      {"a data file that ends inside a SPECIES entry", kBase,
       kSmallThm.substr(0, kSmallThm.find("  4\nNa+")) + "  4\n", 1,
       "GELVARN.THM AFTER LINE 18", " SPECIES\n"},
      {"a data file without its END card", kBase, kSmallThm.substr(0, kSmallThm.rfind("END")), 1,
       "UNEXPECTED END OF FILE", " SPECIES\n"},
      {"a missing data file", kBase, "", 1, "CANNOT OPEN THE DATA FILE", "GELVARN - A COMPUTER",
       Setup::kThmMissing},
      {"a data file that is a directory", kBase, "", 1, "CANNOT OPEN THE DATA FILE",
       "GELVARN - A COMPUTER", Setup::kThmDirectory},
      {"an unreadable data file", kBase, "", 1, "CANNOT OPEN THE DATA FILE", "GELVARN - A COMPUTER",
       Setup::kThmUnreadable},
      {"a report in a directory that does not exist", kBase, "", 1,
       "CANNOT OPEN THE REPORT FILE", "", Setup::kReportNoDir},
      {"a report named as a directory", kBase, "", 1, "CANNOT OPEN THE REPORT FILE", "",
       Setup::kReportIsDir},
      {"a full disk", kBase, "", 1,
       "THE REPORT FILE /dev/full COULD NOT BE WRITTEN IN FULL: No space left on device", "",
       Setup::kReportFull},
      {"a full disk under a long report (the data file listed)", base_with(2, "1000000000 0 0"), "",
       1, "ERROR WRITING FILE /dev/full AFTER LINE", "", Setup::kReportFull},
      {"console input that ends before the input file name", kBase, "", 1,
       "THE CONSOLE INPUT ENDED BEFORE THE INPUT FILE NAME WAS GIVEN.", "", Setup::kConsoleEmpty},
      {"console input that ends before the report file name", kBase, "", 1,
       "THE CONSOLE INPUT ENDED BEFORE THE OUTPUT FILE NAME WAS GIVEN.", "", Setup::kConsoleOne},
      // Not a fault: the listing goes beside the report, named after it.
      {"console input that ends before the name of the solver listing", base_with(2, "0000000010 0 0"),
       "", 0, "NO NAME FOR UNIT 20 CAME FROM THE CONSOLE; THE LISTING GOES TO ",
       "TOTAL MOLALITIES OF ELEMENTS", Setup::kConsoleNoList},
  };
  check_rows(rows);
}

// ---------------------------------------------------------------------------
// Cards that are not faults.

TEST(BadInput, LongLinesCrLfAndNulTitlesRunNormally) {
  auto st = std::make_unique<State>();
  const RunResult base = run_deck(*st, "", kBase);
  ASSERT_EQ(base.status, 0) << base.report;

  // Columns past 80 are never read: the same report.
  const std::string junk = std::string(20, ' ') + "COLUMNS PAST 80 *** 1,2,3 \x01";
  std::string longer;
  for (const std::string& l : {kTitle, kOption, std::string("SOLUTION 1"), kSolTitle, kSolCard,
                               kPairs, std::string("END")})
    longer += l + std::string(80 - l.size(), ' ') + junk + "\n";
  st = std::make_unique<State>();
  const RunResult lng = run_deck(*st, "", longer);
  EXPECT_EQ(lng.status, 0) << lng.report;
  EXPECT_EQ(lng.report, base.report);

  // CR LF line ends read as LF line ends: the same report.
  std::string crlf;
  for (const char c : kBase) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  st = std::make_unique<State>();
  const RunResult cr = run_deck(*st, "", crlf);
  EXPECT_EQ(cr.status, 0);
  EXPECT_EQ(cr.report, base.report);

  // NUL bytes in the titles are echoed as blanks.
  std::string nul = base_with(1, std::string("A TITLE\0WITH\0NULS", 17));
  nul.replace(nul.find(kSolTitle), kSolTitle.size(), std::string("\0\0\0\0", 4));
  st = std::make_unique<State>();
  const RunResult nu = run_deck(*st, "", nul);
  EXPECT_EQ(nu.status, 0) << nu.report;
  EXPECT_NE(nu.report.find("\n A TITLE WITH NULS   "), std::string::npos);
  EXPECT_NE(nu.report.find(" SOLUTION 1\n" + std::string(81, ' ') + "\n"), std::string::npos);

  // The empty input file is the normal end.
  st = std::make_unique<State>();
  const RunResult empty = run_deck(*st, "", "");
  EXPECT_EQ(empty.status, 0);
  EXPECT_NE(empty.console.find("DONE!\nStop - Program terminated.\n"), std::string::npos);
  for (const RunResult* r : {&base, &lng, &cr, &nu, &empty})
    EXPECT_EQ(r->report.find('\0'), std::string::npos);
}

// ---------------------------------------------------------------------------
// Every limit of the reader exceeded by one: the card, the value and the
// limit are named, after the echo of the card.

std::string deck_of(const std::string& option, std::initializer_list<std::string> body) {
  std::string s = kTitle + "\n" + option + "\n";
  for (const std::string& l : body) s += l + "\n";
  return s;
}

// n mineral cards of one component each (Ca+2), then the end card.
std::string one_component_cards(int n) {
  std::string s;
  for (int I = 1; I <= n; ++I)
    s += card({{1, "MIN" + std::to_string(I)}, {11, " 1"}, {26, "    -8.480"}}) + "\n   4      1.000\n";
  return s + card({{1, "END"}, {11, " 0"}}) + "\n";
}

// A list of n I4 fields, 20 to a card.
std::string i4_list(int n, int value) {
  std::string s;
  for (int K = 1; K <= n; ++K) {
    char b[8];
    std::snprintf(b, sizeof b, "%4d", value);
    s += b;
    if (K % 20 == 0 || K == n) s += "\n";
  }
  return s;
}

TEST(BadInput, EveryLimitExceededByOne) {
  const std::string sol = "SOLUTION 1\n" + kSolTitle + "\n" + kSolCard + "\n" + kPairs;
  std::string pairs31;
  for (int K = 1; K <= 31; ++K) {
    pairs31 += "   4  1.000E-03";
    if (K % 5 == 0 || K == 31) pairs31 += "\n";
  }
  // A table of bad decks, one a refusal.
  const std::vector<Row> rows = {
      {"solution number 3", deck_of(kOption, {"SOLUTION 3"}), "", 1,
       "SOLUTION KEYWORD CARD, LINE 3 OF", kEchoOption},
      {"solution number 0", deck_of(kOption, {"SOLUTION 0"}), "", 1,
       "THE SOLUTION NUMBER IN COLUMN 10 IS \"0\"; IT MUST BE 1 OR 2.", kEchoOption},
      {"element 31 on a SOLUTION card",
       deck_of(kOption, {"SOLUTION 1", kSolTitle, sol_card(" 1", "       7.0", "       4.0",
                                                          "      25.0"),
                         "  31  1.000E-03"}),
       "", 1, "THE ELEMENT NUMBER OF CONCENTRATION 1 (COLUMNS 1-4) IS 31; IT MUST BE 1 TO 30.",
       "  31  1.000D-03\n"},
      {"31 concentrations",
       deck_of(kOption, {"SOLUTION 1", kSolTitle,
                         sol_card("31", "       7.0", "       4.0", "      25.0") + "\n" + pairs31}),
       "", 1, "THE NUMBER OF CONCENTRATIONS (COLUMNS 1-2) IS 31, ABOVE THE LIMIT OF 30.",
       "\n 31  0 0"},
      {"NEUTRAL element 31", deck_of(kOption, {"NEUTRAL", "   31    6"}), "", 1,
       "THE ELEMENT FOR A NEGATIVE BALANCE (COLUMNS 1-5) IS 31; IT MUST BE 1 TO 30.",
       " NEUTRAL\n    31    6\n"},
      {"NEUTRAL element 0", deck_of(kOption, {"NEUTRAL", "    6    0"}), "", 1,
       "THE ELEMENT FOR A POSITIVE BALANCE (COLUMNS 6-10) IS 0; IT MUST BE 1 TO 30.", " NEUTRAL\n"},
      {"a second neutrality pass without NEUTRAL numbers",
       deck_of("0300000000 0 0", {sol, "END"}), "", 1,
       "IOPT(2) = 3 ASKS FOR A SECOND PASS", " 0300000000 0 0"},
      {"NEUTRAL numbers of the electron and water",
       deck_of("0200000000 0 0", {"NEUTRAL", "    2    3", sol, "END"}), "", 1,
       "BUT THE NEUTRAL NUMBERS ARE 2 AND 3", "     2    3\n"},
      {"reaction component -1",
       deck_of("0030000000 1 1", {"REACTION", "  -1   1.000   0.000"}), "", 1,
       "COMPONENT 1 (COLUMNS 1-4): THE COMPONENT NUMBER IS -1; IT CANNOT BE NEGATIVE.",
       "  -1   1.000   0.000\n"},
      {"31 reaction components", deck_of("0030000000 131", {"REACTION"}), "", 1,
       "\n 31, ABOVE THE LIMIT OF 30.\n", " REACTION\n"},
      {"51 steps", deck_of("0010000000510", {"STEPS"}), "", 1,
       "THE NUMBER OF STEPS NSTEPS (COLUMNS 11-12 OF THE OPTION CARD) IS 51, ABOVE THE", " STEPS\n"},
      {"51 steps without STEPS cards",
       deck_of("0050000000510", {sol, "MINERALS", "Calcite    2          6.0    -8.480",
                                 "   4      1.000  15      1.000", card({{1, "END"}, {11, " 0"}}),
                                 "END"}),
       "", 1, "NUMBER OF STEPS     51 IS ABOVE THE LIMIT OF 50.", "DISTRIBUTION OF SPECIES"},
      {"51 temperatures", deck_of("0003000000510", {"TEMP"}), "", 1,
       "(COLUMNS 11-12 OF THE OPTION CARD) IS 51, ABOVE THE LIMIT OF 50.",
       " TEMP\n"},
      {"temperatures by step without steps", deck_of("0003000000 0 0", {"TEMP"}), "", 1,
       "NSTEPS ON THE OPTION CARD IS 0: NO TEMPERATURE WOULD BE READ.", " TEMP\n"},
      {"IOPT(7) of 3", deck_of("0000003000 0 0", {"END"}), "", 1,
       "IOPT(7) (COLUMN 7) IS 3; IT MUST BE 0 (KEEP NOTHING), 1 OR 2", " 0000003000 0 0"},
      {"21 minerals", deck_of("0050000000 0 0", {"MINERALS", one_component_cards(21)}), "", 1,
       "MINERAL MIN21 IS MINERAL 21 OF THE BLOCK, ABOVE THE LIMIT OF 20 MINERALS.", " MIN20  "},
      {"11 components in a mineral",
       deck_of("0050000000 0 0", {"MINERALS", card({{1, "BIG"}, {11, "11"}})}), "", 1,
       "MINERAL BIG: THE NUMBER OF REACTION COMPONENTS (COLUMNS 11-12) IS 11, ABOVE THE LIMIT OF 10.",
       " BIG       11"},
      {"mineral species 251",
       deck_of("0050000000 0 0", {"MINERALS", card({{1, "Calcite"}, {11, " 2"}}),
                                  "   4      1.000 251      1.000"}),
       "", 1, "COMPONENT 2 (COLUMNS 16-19): THE SPECIES NUMBER IS 251; IT MUST BE 1 TO 250.",
       " 251   1.00    \n"},
      {"a mineral of 6 replaced species",
       deck_of("0050000000 0 0",
               {"MINERALS", card({{1, "SIXCPLX"}, {11, " 6"}}),
                "  36      1.000  37      1.000  38      1.000  39      1.000  40      1.000",
                "  41      1.000", card({{1, "END"}, {11, " 0"}})}),
       "", 1, "NEEDS MORE THAN 5 REPLACED (NON-MASTER) SPECIES (THE LIMIT IS 5).", "  41   1.00    \n"},
      {"a mineral of 11 master species",
       deck_of("0050000000 0 0",
               {"MINERALS", card({{1, "ELEVEN"}, {11, " 8"}}),
                "  45      1.000  46      1.000  42      1.000  41      1.000  39      1.000",
                "   5      1.000   6      1.000   7      1.000", card({{1, "END"}, {11, " 0"}})}),
       "", 1, "NEEDS MORE THAN 10 MASTER SPECIES (THE LIMIT IS 10).", "   7   1.00    \n"},
      {"11 components in a LOOK MIN mineral",
       deck_of(kOption, {"LOOK MIN", card({{1, "BIG"}, {11, "11"}})}), "", 1,
       "MINERAL BIG: THE NUMBER OF REACTION COMPONENTS (COLUMNS 11-12) IS 11, ABOVE THE LIMIT OF 10.",
       " LOOK MIN\n"},
      {"LOOK MIN species 251",
       deck_of(kOption, {"LOOK MIN", card({{1, "Calcite"}, {11, " 1"}}), " 251      1.000"}), "", 1,
       "THE SPECIES NUMBER IS 251; IT MUST BE 1 TO 250.", " 251   1.00    \n"},
      {"7 components in a species reaction",
       deck_of(kOption, {"SPECIES", " 41", card({{1, "BIG"}, {11, "  7"}})}), "", 1,
       "SPECIES BIG: THE NUMBER OF COMPONENTS (COLUMNS 11-13) IS 7, ABOVE THE LIMIT OF 6.",
       " SPECIES\n\n  41\n"},
      {"species 251",
       deck_of(kOption, {"SPECIES", "251", card({{1, "BIG"}, {11, "  1"}})}), "", 1,
       " 251  BIG          SPECIES  INDEX NUMBER IS OUT OF RANGE.", " SPECIES\n\n 251\n"},
      {"element 31", deck_of(kOption, {"ELEMENTS", card({{1, "Xx"}, {11, "31"}, {16, "     1.000"}})}),
       "", 1, "  31  Xx           ELEMENTS INDEX NUMBER IS OUT OF RANGE.", " ELEMENTS\n Xx        31"},
      {"an eleventh sum (the data file has eight)",
       deck_of(kOption, {"SUMS", "ONE        1", "   4", "TWO        1", "   4", "THREE      1", "   4"}),
       "", 1, "SUM THREE WOULD BE SUM 11, ABOVE THE LIMIT OF 10 SUMS.", " TWO        1\n    4\n"},
      {"51 species in a sum", deck_of(kOption, {"SUMS", "BIG       51", i4_list(51, 4)}), "", 1,
       "SUM BIG: THE NUMBER OF SPECIES (COLUMNS 11-12) IS 51, ABOVE THE LIMIT OF 50.",
       " BIG       51\n"},
      {"sum species 251", deck_of(kOption, {"SUMS", "BIG        2", "   4 251"}), "", 1,
       "SUM BIG: ENTRY 2 (COLUMNS 5-8), THE SPECIES NUMBER IS 251; IT MUST BE 1 TO 250.",
       "    4 251\n"},
  };
  check_rows(rows);
}

// ---------------------------------------------------------------------------
// Temperatures outside the range of the water formulas.

TEST(BadInput, TemperaturesOutsideTheValidRange) {
  const std::string sol = "SOLUTION 1\n" + kSolTitle + "\n" + kSolCard + "\n" + kPairs;
  const std::vector<Row> rows = {
      {"a solution at 374.2 C",
       base_with(5, sol_card(" 3", "       7.0", "       4.0", "     374.2")), "", 1,
       "THE TEMPERATURE (COLUMNS 31-40) IS 374.2 C.", kEchoSol},
      {"a solution at -200 C",
       base_with(5, sol_card(" 3", "       7.0", "       4.0", "    -200.0")), "", 1,
       "THE TEMPERATURE (COLUMNS 31-40) IS -200 C.", kEchoSol},
      {"a step temperature of 500 C",
       deck_of("0041000000 1 0", {sol, "TEMP", "     500.0", "STEPS", "       1.0", "END"}), "", 1,
       "TEMPERATURE 1 (COLUMNS 1-10) IS 500 C.", " TEMP\n"},
  };
  check_rows(rows);
}

// ---------------------------------------------------------------------------
// Step amounts whose totals cannot be computed: refused at their card, by
// line, columns and field, before any total is formed from them (READ), or
// as the mixture's totals are formed (STEPP, where they depend on the
// solutions).  No message shows a number that is not one.

TEST(BadInput, StepAmountsWhoseTotalsCannotBeComputed) {
  const std::string kSol2 = lines({"SOLUTION 2", "A SECOND WATER, MOLAL",
                                   sol_card(" 2", "       7.0", "       4.0", "      25.0"),
                                   "   6  1.000E-03  14  1.000E-03"});
  const auto deck = [&](const std::string& option, const std::string& blocks) {
    return lines({kTitle, option, "SOLUTION 1", kSolTitle, kSolCard, kPairs}) + kSol2 + blocks + "END\n";
  };
  const std::vector<Row> rows = {
      {"a mixing fraction of 1e38", deck("0010000000 1 0", "STEPS\n   1.0E+38\n"), "", 1,
       "deck.inp:\n STEP 1 (COLUMNS 1-10): THE MIXING FRACTION OF SOLUTION 1 IS 1E+38; FROM 2**24",
       " STEPS CARD, LINE 12 OF "},
      {"the second of two mixing fractions, -2**24", deck("0010000000 2 0", "STEPS\n       0.5-16777216.\n"),
       "", 1, "STEP 2 (COLUMNS 11-20): THE MIXING FRACTION OF SOLUTION 1 IS -1.677722E+07", " STEPS\n"},
      // Solution 2 with 0.1 mol/kg of chloride: a fraction of 1e7 makes its
      // total -9.6e5 mol/kg, while those of Ca and Na (1e4) stay within.
      {"a mixing fraction of 1e7: a total of -9.6e5 mol/kg",
       lines({kTitle, "0010000000 1 0", "SOLUTION 1", kSolTitle, kSolCard, kPairs, "SOLUTION 2",
              "A SALTIER WATER, MOLAL", sol_card(" 2", "       7.0", "       4.0", "      25.0"),
              "   6  1.000E-03  14  1.000E-01", "STEPS", "   1.0E+07", "END"}),
       "", 1,
       "deck.inp:\n STEP 1 (COLUMNS 1-10): THE MIXING FRACTION OF SOLUTION 1 IS 1E+07: THE TOTAL OF Cl "
       "IN THE MIXTURE WOULD BE -9.600E+05 MOL/KG, BEYOND THE 1E+05 THAT THE SPECIES OF A WATER CAN HOLD.",
       " STEPS CARD, LINE 12 OF "},
      // Below the bound the step is computed, and ends with a reason.
      {"a mixing fraction of 1e6: totals of 1e3 mol/kg", deck("0010000000 1 0", "STEPS\n   1.0E+06\n"), "",
       1, "Cl- AT 10**3.5 MOLAL: FAR MORE THAN A WATER CAN HOLD IN SOLUTION;", "STEP NUMBER  1"},
      {"a titration whose mixture's volume overflows",
       deck("0020000000 1 0         3.0E+38", "STEPS\n   3.0E+38\n"), "", 1,
       "STEP 1 (COLUMNS 1-10): THE VOLUME OF SOLUTION 2 IS 3E+38; WITH THE 3E+38 VOLUME UNITS OF "
       "SOLUTION 1 (VOL1, COLUMNS 21-30 OF THE OPTION CARD) THE VOLUME OF THE MIXTURE LIES BEYOND "
       "THE LARGEST 4-BYTE REAL.",
       " STEPS\n"},
      {"a reaction coefficient times its valence beyond a 4-byte real",
       deck("0030000000 1 1", "REACTION\n   4 3.0E+38     2.0\nSTEPS\n   0.001\n"), "", 1,
       "deck.inp:\n COMPONENT 1 (COLUMNS 1-4): ITS COEFFICIENT 3E+38 (COLUMNS 5-12) TIMES ITS VALENCE 2 "
       "(COLUMNS 13-20) BRINGS THE THOR OF ONE MOLE OF REACTION BEYOND THE LARGEST 4-BYTE REAL.",
       " REACTION CARD, LINE 12 OF "},
      {"1e6 moles of reaction of calcium",
       deck("0030000000 1 1", "REACTION\n   4     1.0     2.0\nSTEPS\n   1.0E+06\n"), "", 1,
       "deck.inp:\n STEP 1 (COLUMNS 1-10): 1000000 MOLES OF REACTION TIMES THE COEFFICIENT 1 OF "
       "COMPONENT 1 (REACTION CARD, LINE 12, COLUMNS 5-12) ADD 1.000E+06 MOLES OF Ca PER KG OF WATER, "
       "BEYOND THE 1E+05 THAT THE SPECIES OF A WATER CAN HOLD.",
       " STEPS CARD, LINE 14 OF "},
      {"equal increments up to 1e30 equivalents of charge",
       deck("0040000000 5 1", "REACTION\n   0  1.0E10     0.0\nSTEPS\n   1.0E+20\n"), "", 1,
       "STEP 1 (COLUMNS 1-10): 1E+20 MOLES OF REACTION (THE LAST OF THE EQUAL INCREMENTS) TIMES THE "
       "COEFFICIENT 1E+10 OF COMPONENT 1 (REACTION CARD, LINE 12, COLUMNS 5-12) ADD 1.000E+30 "
       "EQUIVALENTS OF CHARGE",
       " STEPS CARD, LINE 14 OF "},
      // Within the bound, 1e3 moles of reaction are computed, and end with
      // a reason that names numbers.
      {"1e3 moles of reaction of calcium",
       deck("0030000000 1 1", "REACTION\n   4     1.0     2.0\nSTEPS\n    1000.0\n"), "", 1,
       "THE CHARGE BALANCE WOULD NEED A PH ABOVE 14 (PH 17.15 IN THE CLOSEST STATE FOUND)", "STEP NUMBER  1"},
  };
  check_rows(rows);
}

// ---------------------------------------------------------------------------
// Extreme waters: each converges, or stops with the iteration-limit message
// and its partial report, or is refused because a species of its state lies
// above 10 molal, where no water is, whichever method converged it; none
// writes a value that is not a number.

TEST(BadInput, ExtremeWatersConvergeOrStopAtTheIterationLimit) {
  const std::string kLimit = "CALCULATIONS TERMINATED AT 200 ITERATIONS";
  const std::string kDesc = "----DESCRIPTION OF SOLUTION----";
  const auto water = [](const std::string& ph, const std::string& pe, const std::string& pairs,
                        const std::string& nc = " 3") {
    return lines({kTitle, kOption, "SOLUTION 1", kSolTitle,
                  sol_card(nc, ph, pe, "      25.0"), pairs, "END"});
  };
  const std::vector<Row> rows = {
      // The designed iteration converges these; their states are refused.
      {"pH -2", water("      -2.0", "       4.0", kPairs), "", 1,
       "THE CALCULATION CONVERGED TO A STATE THAT NO WATER CAN HOLD:\n"
       "H+ AT 10**2.2 MOLAL: FAR MORE THAN A WATER CAN HOLD IN SOLUTION;",
       kEchoSol},
      {"pH 16", water("      16.0", "       4.0", kPairs), "", 1,
       "THE CALCULATION CONVERGED TO A STATE THAT NO WATER CAN HOLD:\nOH- AT 10**", kEchoSol},
      // Far outside the stability field of water: O2 or H2 at an activity of
      // 10**41 runs the molality sum past the limit of the activity of water.
      {"pe 25", water("       7.0", "      25.0", kPairs), "", 1, kLimit, kEchoSol},
      {"pe -25", water("       7.0", "     -25.0", kPairs), "", 1, kLimit, kEchoSol},
      {"1e-12 molal", water("       7.0", "       4.0",
                            "   4  1.000E-12   6  2.000E-12  14  4.000E-12"), "", 0, kDesc, kEchoSol},
      // Species of an element below 10**-25 molal are left out of the final
      // sums, so a total of 10**-30 is never matched.
      {"1e-30 molal", water("       7.0", "       4.0",
                            "   4  1.000E-30   6  2.000E-30  14  4.000E-30"), "", 1, kLimit, kEchoSol},
      {"20 molal", water("       7.0", "       4.0", "   6  2.000E+01  14  2.000E+01", " 2"), "", 1,
       "THE CALCULATION CONVERGED TO A STATE THAT NO WATER CAN HOLD:", kEchoSol},
      {"8 molal", water("       7.0", "       4.0", "   6  8.000E+00  14  8.000E+00", " 2"), "",
       0, kDesc, kEchoSol},
      {"20 molal beside 1e-30 molal",
       water("       7.0", "       4.0", "   4  1.000E-30   6  2.000E+01  14  2.000E+01"), "", 1,
       kLimit, kEchoSol},
  };
  check_rows(rows);
}

}  // namespace
