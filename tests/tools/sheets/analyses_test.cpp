// gelvarn-deck's tables of analyses: conversions checked by hand, the
// cards written, every error naming its row and column, and the options of
// the whole deck.
#include "tools/sheets/analyses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <sstream>

#include "common/RUNDECK.h"
#include "tools/sheets/sheet.h"

namespace {

// The elements of the shipped data file.
const std::vector<gvt::DataElement>& shipped() {
  static const std::vector<gvt::DataElement> els = [] {
    std::vector<gvt::DataElement> e;
    std::string why;
    if (!gvt::read_elements(slurp(std::string(GELVARN_SOURCE_DIR) + "/GELVARN.THM"), &e, &why))
      ADD_FAILURE() << why;
    return e;
  }();
  return els;
}

int number_of(const std::string& name) {
  for (const gvt::DataElement& e : shipped())
    if (e.name == name) return e.number;
  return 0;
}

// One SOLUTION 1 of a deck, read back by its card layout.
struct Sol {
  std::string title, options, keyword, solution_title;
  int count = 0, ialk = 0, units = 0;
  double ph = 0, pe = 0, t = 0, rho = 0;
  std::map<int, double> c;        // element number -> concentration (of a total)
  std::map<std::string, double> state;  // a redox state ("16+6") -> concentration
  std::map<int, double> any;      // element number -> its total, or the sum of its states
  std::vector<std::string> rest;  // the cards after the concentrations, END included
};

std::string cols(const std::string& s, std::size_t a, std::size_t b) {
  return a - 1 < s.size() ? s.substr(a - 1, b - a + 1) : std::string();
}

double real(const std::string& f) {
  return f.find_first_not_of(' ') == std::string::npos ? 0 : std::stod(f);
}

std::vector<Sol> solutions(const std::string& deck) {
  std::vector<std::string> l;
  std::istringstream in(deck);
  for (std::string s; std::getline(in, s);) l.push_back(s);
  std::vector<Sol> out;
  std::size_t k = 0;
  while (k + 4 < l.size()) {
    Sol s;
    s.title = l[k];
    s.options = l[k + 1];
    s.keyword = l[k + 2];
    s.solution_title = l[k + 3];
    const std::string& card = l[k + 4];
    s.count = std::stoi(cols(card, 1, 2));
    s.ialk = std::stoi(cols(card, 3, 5));
    s.units = std::stoi(cols(card, 6, 7));
    s.ph = real(cols(card, 11, 20));
    s.pe = real(cols(card, 21, 30));
    s.t = real(cols(card, 31, 40));
    s.rho = real(cols(card, 41, 50));
    k += 5;
    for (int j = 0; j < s.count; ++j) {
      const std::string& c = l[k + static_cast<std::size_t>(j / 5)];
      const std::size_t at = static_cast<std::size_t>(j % 5) * 15;
      const std::string field = c.substr(at, 4);
      const double x = std::stod(c.substr(at + 4, 11));
      if (field.find_first_of("+-") == std::string::npos)
        s.c[std::stoi(field)] = x;
      else
        s.state[field.substr(field.find_first_not_of(' '))] = x;
      s.any[std::stoi(field)] += x;
    }
    k += static_cast<std::size_t>((s.count + 4) / 5);
    while (k < l.size() && l[k] != "END") s.rest.push_back(l[k++]);
    ++k;
    out.push_back(s);
  }
  return out;
}

gvt::DeckResult make(const std::string& table, gvt::DeckOptions o = {}) {
  o.table_name = "t.csv";
  return gvt::make_deck(table, shipped(), o);
}

std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& x : v) s += x + "\n";
  return s;
}

// One constituent in one unit, by hand: the millimoles per litre written
// to the card for the element, or the meq/L of an alkalinity.
TEST(Analyses, ConversionsByHand) {
  struct Case {
    const char* header;
    const char* value;
    const char* element;
    double want;  // mmol/L (meq/L of alkalinity)
    double tol;
    bool alkalinity = false;
  };
  const Case kCases[] = {
      {"Ca (mg/L)", "48", "Ca", 1.1977, 5e-5},                       // 48 / 40.078
      {"Alkalinity (mg/L as CaCO3)", "250", "C", 5.00, 5e-3, true},  // 250 / (100.086 / 2)
      {"Alkalinity (mg/L as CaCO3)", "250", "C", 4.99570, 5e-6, true},
      {"NO3-N (mg/L)", "10", "N", 0.714, 5e-4},  // 10 / 14.007
      {"NO3-N (mg/L)", "10", "N", 0.713929, 5e-7},
      {"NO3 (mg/L)", "44.27", "N", 0.713986, 5e-7},         // 44.27 / 62.004
      {"SO4 (mg/L)", "120", "S", 1.249219, 5e-7},           // 120 / 96.06 (the data file's SO4)
      {"S (mg/L)", "40", "S", 1.247661, 5e-7},              // 40 / 32.06, sulfur itself
      {"SiO2 (mg/L)", "18", "Si", 0.299581, 5e-7},          // 18 / 60.084
      {"Si (mg/L)", "8.41", "Si", 0.299448, 5e-7},          // 8.41 / 28.085
      {"HCO3 (mg/L)", "305.1", "C", 5.000246, 5e-7, true},  // 305.1 / 61.017
      {"CO3 (mg/L)", "30", "C", 0.999867, 5e-7, true},      // 2 x 30 / 60.008
      {"Alk (meq/L)", "4.2", "C", 4.2, 1e-12, true},
      {"Ca (meq/L)", "2.5", "Ca", 1.25, 1e-12},
      {"Fe (µg/L)", "500", "Fe", 0.00895335, 5e-9},   // 0.5 / 55.845
      {"PO4-P (mg/L)", "0.5", "P", 0.0161426, 5e-8},  // 0.5 / 30.974
      {"PO4 (mg/L)", "1.53", "P", 0.01611035, 5e-9},  // 1.53 / 94.970
      {"Mg (mmol/L)", "2", "Mg", 2, 1e-12},
      {"Ca (mg/L as CaCO3)", "100", "Ca", 0.999141, 5e-7},  // 100 / 100.086
      {"NH4-N (mg/L)", "1.2", "N", 0.08567145, 5e-9},       // 1.2 / 14.007
      {"NH4 (mg/L)", "1.0", "N", 0.0554354, 5e-8},          // 1 / 18.039
      {"Cl (mg/L)", "35.453", "Cl", 1.0, 1e-7},             // the data file's 35.453
      {"Br (µmol/L)", "12.5", "Br", 0.0125, 1e-12},
  };
  for (const Case& k : kCases) {
    const std::string table = std::string("Sample,pH,") + k.header + "\nW1,7.0," + k.value + "\n";
    const gvt::DeckResult r = make(table);
    ASSERT_TRUE(r.ok) << k.header << "\n" << joined(r.errors);
    const std::vector<Sol> s = solutions(r.deck);
    ASSERT_EQ(s.size(), 1u) << r.deck;
    const int n = number_of(k.element);
    ASSERT_EQ(s[0].any.count(n), 1u) << k.header << "\n" << r.deck;
    EXPECT_NEAR(s[0].any.at(n), k.want, k.tol) << k.header;
    EXPECT_EQ(s[0].ialk, k.alkalinity ? n : 0) << k.header;
    EXPECT_EQ(s[0].units, 1) << k.header;  // mmol/L
  }
}

// pe = F Eh / (RT ln 10), with F and R of CODATA 2018.
TEST(Analyses, EhToPe) {
  EXPECT_NEAR(gvt::pe_of_eh(0.400, 25.0), 6.76, 0.005);
  EXPECT_NEAR(gvt::pe_of_eh(0.400, 25.0), 0.400 / 0.0591597, 1e-4);
  // At 10 C the factor is 0.0591597 x 283.15 / 298.15 V.
  EXPECT_NEAR(gvt::pe_of_eh(0.400, 10.0), 0.400 / (0.0591597 * 283.15 / 298.15), 1e-4);
  EXPECT_NEAR(gvt::pe_of_eh(-0.120, 25.0), -2.0284, 1e-4);
  const gvt::DeckResult r = make("Sample,pH,T (C),Eh (mV)\nW1,7.0,25,400\nW2,7.0,10,400\n");
  ASSERT_TRUE(r.ok) << joined(r.errors);
  const std::vector<Sol> s = solutions(r.deck);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_NEAR(s[0].pe, 6.7614, 1e-4);
  EXPECT_NEAR(s[1].pe, gvt::pe_of_eh(0.4, 10.0), 1e-6);
  EXPECT_EQ(s[1].t, 10.0);
}

// The cards: title, option card, SOLUTION card and the concentration
// cards, five to a card, in the columns gelvarn reads.
TEST(Analyses, TheCardsOfAProblem) {
  const gvt::DeckResult r = make(
      "Sample,pH,Temp (C),pe,Density,Ca (mmol/L),Mg (mmol/L),Na (mmol/L),K (mmol/L),Cl (mmol/L),"
      "SO4 (mmol/L),Alk (meq/L)\n"
      "Well 7,7.25,12.5,4.5,1.002,1.5,0.5,2,0.1,1.25,0.75,2.5\n");
  ASSERT_TRUE(r.ok) << joined(r.errors);
  const std::string want =
      "Well 7\n"
      "0000000000 0 0\n"
      "SOLUTION 1\n"
      "t.csv row 2\n"
      " 7 15 1         7.25       4.5      12.5     1.002\n"
      "   4        1.5   5        0.5   6        2.0   7        0.1  14       1.25\n"
      "  15        2.516+6       0.75\n"
      "END\n";
  EXPECT_EQ(r.deck, want);
  EXPECT_EQ(r.manifest, "problem,sample_id,source_row,warning\r\n1,Well 7,2,\r\n");
  EXPECT_EQ(r.problems, 1);
}

TEST(Analyses, CardNumbersKeepTheirDigitsInTheField) {
  struct Case {
    double v;
    int w;
    const char* want;
  };
  const Case kCases[] = {
      {7.0, 10, "       7.0"},
      {7.21, 10, "      7.21"},
      {6.761416230, 10, " 6.7614162"},
      {-2.02840123, 10, " -2.028401"},
      {1.197664581, 11, " 1.19766458"},
      {0.00626735, 11, " 0.00626735"},
      {1.2345678e-6, 11, " 1.23457E-6"},
      {1234.5678901, 11, " 1234.56789"},
      {7.13928749e-4, 11, " 7.13929E-4"},
      {3.5e-12, 11, " 3.5000E-12"},
  };
  for (const Case& k : kCases) EXPECT_EQ(gvt::card_number(k.v, k.w), k.want) << k.v;
}

// Every malformed cell is an error that names its row and column, and
// nothing is written.
TEST(Analyses, EveryErrorNamesItsRowAndColumn) {
  struct Case {
    const char* table;
    const char* want;
  };
  const Case kCases[] = {
      {"Sample,pH,Ca (mg/L)\nW1,7.0,4o.2\n",
       "t.csv: row 2, column C (\"Ca (mg/L)\"): \"4o.2\" is not a number"},
      {"Sample,pH,Ca (mg/L)\nW1,7.0,12 mg/L\n",
       "t.csv: row 2, column C (\"Ca (mg/L)\"): \"12 mg/L\" is not a number"},
      // Decimal commas after a point: one finding for the table.
      {"Sample;pH;Ca (mg/L)\nW1;7.0;1,5\n",
       "t.csv: 1 number is written with a decimal comma, the first \"1,5\" in row 2, column C "
       "(\"Ca (mg/L)\"), where the first number with a decimal mark, \"7.0\" in row 2, column B "
       "(\"pH\"), has a point: give --decimal-comma if the comma is the decimal mark (a point is "
       "then refused)"},
      {"Sample,pH,Ca (mg/L)\nW1,7.0,-3\n",
       "t.csv: row 2, column C (\"Ca (mg/L)\"): a negative concentration, -3"},
      {"Sample,pH,Ca (mg/L)\nW1,7.0,<\n",
       "t.csv: row 2, column C (\"Ca (mg/L)\"): \"<\" gives no detection limit"},
      {"Sample,pH,Ca (mg/L)\nW1,7.0,>100\n",
       "t.csv: row 2, column C (\"Ca (mg/L)\"): \">100\" is not a number"},
      {"Sample,pH,Ca (mg/L)\nW1,<2,5\n",
       "t.csv: row 2, column B (\"pH\"): a pH below a detection limit"},
      {"Sample,pH,Ca (mg/L)\nW1,,5\n", "t.csv: row 2, column B (\"pH\"): no pH"},
      {"Sample,pH,Ca (mg/L)\nW1,72,5\n",
       "t.csv: row 2, column B (\"pH\"): pH 72 is outside -2 to 16"},
      {"Sample,pH,Temp (C),Ca (mg/L)\nW1,7,hot,5\n",
       "t.csv: row 2, column C (\"Temp (C)\"): \"hot\" is not a number"},
      {"Sample,pH,Temp (C),Ca (mg/L)\nW1,7,400,5\n",
       "t.csv: row 2, column C (\"Temp (C)\"): 400 is not the temperature of liquid water"},
      {"Sample,pH,Density,Ca (mg/L)\nW1,7,1025,5\n",
       "t.csv: row 2, column C (\"Density\"): a density of 1025 is not that of a water (g/cm3)"},
      {"Sample,pH,Ca (mg/L)\n,7.0,5\n", "t.csv: row 2, column A (\"Sample\"): no sample id"},
      {"Sample,pH,Ca (mg/L)\nW1,7.0,5,3\n",
       "t.csv: row 2, column D: a value in a column without a header"},
      {"Sample,pH,Eh (mV)\nW1,7.0,4OO\n",
       "t.csv: row 2, column C (\"Eh (mV)\"): \"4OO\" is not a number"},
      {"Sample,pH,Ca (mg/L)\nW1,7.0,5\nW2,7.1,x\n",
       "t.csv: row 3, column C (\"Ca (mg/L)\"): \"x\" is not a number"},
      // Header errors name the header row.
      {"Sample,pH,Alkalinity (mg/L)\nW1,7.0,250\n",
       "t.csv: row 1, column C (\"Alkalinity (mg/L)\"): an alkalinity in mg/L needs its form"},
      {"Sample,pH,Fe (meq/L)\nW1,7.0,1\n",
       "t.csv: row 1, column C (\"Fe (meq/L)\"): meq/L of Fe: its ion has no single charge"},
      // Not a units row ("mg/Q" is no unit): a sample "unit" without a pH.
      {"Sample,pH,Ca\nunit,-,mg/Q\nW1,7.0,1\n", "t.csv: row 2, column B (\"pH\"): no pH"},
  };
  for (const Case& k : kCases) {
    const gvt::DeckResult r = make(k.table);
    EXPECT_FALSE(r.ok) << k.table;
    EXPECT_TRUE(r.deck.empty()) << k.table;
    const std::string all = joined(r.errors);
    EXPECT_NE(all.find(k.want), std::string::npos) << k.table << "\n" << all;
  }
}

// Each test makes a deck of its own table and checks what it counts and warns of: the tests share
// their steps.
TEST(Analyses, NothingIsWrittenWhenAnyRowIsInErrorUnlessBadRowsAreSkipped) {
  const std::string table = "Sample,pH,Ca (mg/L)\nW1,7.0,5\nW2,7.1,x\nW3,7.2,6\nW4,abc,6\n";
  const gvt::DeckResult r = make(table);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.errors.back(),
            "t.csv: nothing written: 2 rows in error (3, 5; --skip-bad-rows leaves them out)");
  gvt::DeckOptions o;
  o.skip_bad_rows = true;
  const gvt::DeckResult s = make(table, o);
  ASSERT_TRUE(s.ok) << joined(s.errors);
  EXPECT_EQ(s.problems, 2);
  EXPECT_EQ(s.manifest, "problem,sample_id,source_row,warning\r\n1,W1,2,\r\n2,W3,4,\r\n");
  const std::string w = joined(s.warnings);
  EXPECT_NE(w.find("t.csv: row 3, column C (\"Ca (mg/L)\"): \"x\" is not a number"),
            std::string::npos)
      << w;
  EXPECT_NE(w.find("t.csv: row 3 skipped"), std::string::npos) << w;
  EXPECT_NE(w.find("t.csv: row 5 skipped"), std::string::npos) << w;
}

TEST(Analyses, BelowDetectionAndNotMeasured) {
  const std::string table =
      "Sample,pH,NO3-N (mg/L),Ca (mg/L),Fe (mg/L)\nW1,7.0,<0.02,nd,n.a.\n"
      "W2,7.0,<0.02,-,\n";
  struct Case {
    gvt::BelowDetection policy;
    double want;  // mmol/L of N
  };
  for (const Case& k :
       {Case{gvt::BelowDetection::zero, 0}, Case{gvt::BelowDetection::half, 0.01 / 14.007},
        Case{gvt::BelowDetection::limit, 0.02 / 14.007}}) {
    gvt::DeckOptions o;
    o.below = k.policy;
    const gvt::DeckResult r = make(table, o);
    ASSERT_TRUE(r.ok) << joined(r.errors);
    for (const Sol& s : solutions(r.deck)) {
      EXPECT_EQ(s.c.count(number_of("Ca")) + s.c.count(number_of("Fe")), 0u) << r.deck;
      if (k.want == 0) {
        EXPECT_EQ(s.count, 0) << r.deck;  // zero is not written
      } else {
        ASSERT_EQ(s.state.count("17+5"), 1u) << r.deck;  // nitrate: N(V)
        EXPECT_NEAR(s.state.at("17+5") / k.want, 1, 5e-6);  // six digits at least
      }
    }
  }
}

// Columns the tool does not recognise are named once and left out; with
// --strict they are an error.
TEST(Analyses, UnrecognisedColumns) {
  const std::string table =
      "Sample,Date,pH,Lab code,Ca (mg/L),EC (uS/cm)\nW1,2024-01-02,7.0,L1,5,450\n"
      "W2,2024-01-03,7.1,L2,6,470\n";
  const gvt::DeckResult r = make(table);
  ASSERT_TRUE(r.ok) << joined(r.errors);
  int named = 0;
  for (const std::string& w : r.warnings)
    if (w ==
        "t.csv: columns not recognised, left out: B \"Date\", D \"Lab code\", F \"EC (uS/cm)\"")
      ++named;
  EXPECT_EQ(named, 1) << joined(r.warnings);
  gvt::DeckOptions o;
  o.strict = true;
  const gvt::DeckResult s = make(table, o);
  EXPECT_FALSE(s.ok);
  EXPECT_EQ(joined(s.errors),
            "t.csv: columns not recognised: B \"Date\", D \"Lab code\", F \"EC (uS/cm)\"\n");
}

// A header whose name is known but whose addition is not says why.
TEST(Analyses, WhyAKnownNameIsNotRecognised) {
  const gvt::DeckResult r = make("Sample,pH,Eh (mV vs Ag/AgCl),Ca (ICP)\nW1,7.0,200,5\n");
  ASSERT_TRUE(r.ok) << joined(r.errors);
  EXPECT_EQ(
      joined(r.warnings)
          .find("t.csv: columns not recognised, left out: C \"Eh (mV vs Ag/AgCl)\" (an Eh against "
                "\"ag/agcl\", not the standard hydrogen electrode (convert it to Eh vs SHE)), D "
                "\"Ca (ICP)\" (\"icp\" is not understood)\n"),
      0u)
      << joined(r.warnings);
}

TEST(Analyses, ColumnsWithoutUnitTakeTheDefaultWithAWarning) {
  gvt::DeckOptions o;
  const gvt::DeckResult r = make("Sample,pH,Ca\nW1,7.0,48\n", o);
  ASSERT_TRUE(r.ok);
  EXPECT_NE(joined(r.warnings).find("column C \"Ca\" gives no unit: taken as mg/L (--units)"),
            std::string::npos)
      << joined(r.warnings);
  EXPECT_NEAR(solutions(r.deck)[0].c.at(number_of("Ca")), 48 / 40.078, 1e-7);
  o.units = "mmol/L";
  const gvt::DeckResult m = make("Sample,pH,Ca\nW1,7.0,1.5\n", o);
  ASSERT_TRUE(m.ok);
  EXPECT_EQ(solutions(m.deck)[0].c.at(number_of("Ca")), 1.5);
  o.units = "furlongs";
  EXPECT_FALSE(make("Sample,pH,Ca\nW1,7.0,1.5\n", o).ok);
}

// Separators found from the table, or given; decimal commas; quoted
// headers; a units row under the header; rows before the header.
TEST(Analyses, TablesAsLaboratoriesExportThem) {
  struct Case {
    const char* name;
    std::string table;
    bool decimal_comma;
  };
  const Case kCases[] = {
      {"comma", "Sample,pH,Ca (mg/L),\"Alkalinity, total (mg/L as CaCO3)\"\r\nW1,7.5,48,250\r\n",
       false},
      {"semicolon", "Sample;pH;Ca (mg/L);Alkalinity, total (mg/L as CaCO3)\nW1;7,5;48;250\n", true},
      {"tab", "Sample\tpH\tCa (mg/L)\tAlkalinity, total (mg/L as CaCO3)\rW1\t7.5\t48\t250\r",
       false},
      {"units row", "Sample,pH,Ca,Alkalinity as CaCO3\nUnit,-,mg/L,mg/L\nW1,7.5,48,250\n", false},
      {"title rows",
       "Laboratory report 4711\n\nSample,pH,Ca [mg/L],Alk [mg/L CaCO3]\nW1,7.5,48,250\n", false},
      {"quoted cells",
       "\"Sample\",\"pH\",\"Ca (mg/L)\",\"Alk (mg/L as CaCO3)\"\n\"W1\",\"7.5\",\"48\",\"250\"\n",
       false},
      {"BOM", "\xEF\xBB\xBFSample,pH,Ca (mg/L),Alk (mg/L as CaCO3)\nW1,7.5,48,250\n", false},
  };
  for (const Case& k : kCases) {
    gvt::DeckOptions o;
    o.decimal_comma = k.decimal_comma;
    const gvt::DeckResult r = make(k.table, o);
    ASSERT_TRUE(r.ok) << k.name << "\n" << joined(r.errors);
    const std::vector<Sol> s = solutions(r.deck);
    ASSERT_EQ(s.size(), 1u) << k.name;
    EXPECT_EQ(s[0].title, "W1") << k.name;
    EXPECT_EQ(s[0].ph, 7.5) << k.name;
    EXPECT_NEAR(s[0].c.at(number_of("Ca")), 1.197664, 1e-6) << k.name;
    EXPECT_NEAR(s[0].c.at(number_of("C")), 4.995704, 1e-6) << k.name;
  }
  // A header found below rows of text is named.
  const gvt::DeckResult t = make(kCases[4].table);
  EXPECT_NE(joined(t.warnings).find("rows 1-2 before the header (row 3) left out"),
            std::string::npos)
      << joined(t.warnings);
  // With --decimal-comma a point is refused, one finding for the table.
  gvt::DeckOptions dc;
  dc.decimal_comma = true;
  const gvt::DeckResult p = make("Sample;pH;Ca (mg/L)\nW1;7.5;4.8\n", dc);
  EXPECT_EQ(joined(p.errors),
            "t.csv: 2 numbers are written with a decimal point, the first \"7.5\" in row 2, "
            "column B (\"pH\"), where --decimal-comma makes the comma the decimal mark (a point "
            "may be a thousands separator)\n"
            "t.csv: nothing written: 1 row in error (2; --skip-bad-rows leaves them out)\n");
  // No pH header: the message says what was looked for.
  const gvt::DeckResult n = make("Sample,Ca (mg/L)\nW1,48\n");
  EXPECT_EQ(joined(n.errors),
            "t.csv: no pH column: none of the first 20 rows has a header read as pH (pH, pH field, "
            "...) with comma, semicolon or tab between the cells\n");
}

TEST(Analyses, EncodingsOfTheFile) {
  // Windows-1252: the micro sign is 0xB5, the degree sign 0xB0.
  const std::string cp =
      "Sample;pH;Temp [\xB0"
      "C];Fe [\xB5g/L]\nBr\xFCnnen 3;7,1;9,5;250\n";
  gvt::DeckOptions o;
  o.decimal_comma = true;
  const gvt::DeckResult r = make(cp, o);
  ASSERT_TRUE(r.ok) << joined(r.errors);
  const std::vector<Sol> s = solutions(r.deck);
  EXPECT_EQ(s[0].title, "Br\xC3\xBCnnen 3");  // as UTF-8
  EXPECT_EQ(s[0].t, 9.5);
  EXPECT_NEAR(s[0].c.at(number_of("Fe")) / (0.25 / 55.845), 1, 1e-6);
  // UTF-16LE with its byte-order mark, as a spreadsheet's "Unicode text".
  const std::string text = "Sample\tpH\tCa (mg/L)\nW1\t7.0\t48\n";
  std::string u16 = "\xFF\xFE";
  for (char c : text) {
    u16 += c;
    u16 += '\0';
  }
  const gvt::DeckResult w = make(u16);
  ASSERT_TRUE(w.ok) << joined(w.errors);
  EXPECT_NEAR(solutions(w.deck)[0].c.at(number_of("Ca")), 1.197664, 1e-6);
  // Windows-1252 has no character 0x81.
  std::string utf8, found, why;
  EXPECT_FALSE(gvt::decode_text("Sample,pH\nA\x81,7\n", "", &utf8, &found, &why));
  EXPECT_EQ(why, "line 2: byte 0x81 is neither UTF-8 nor a character of Windows-1252");
  ASSERT_TRUE(
      gvt::decode_text("\xEF\xBB\xBF"
                       "a\xC2\xB5",
                       "", &utf8, &found, &why));
  EXPECT_EQ(found, "UTF-8 with byte-order mark");
  EXPECT_EQ(utf8, "a\xC2\xB5");
}

TEST(Analyses, RecordsOfCells) {
  std::vector<std::vector<std::string>> rows;
  std::string why;
  ASSERT_TRUE(gvt::split_records("a,\"b,c\",\"d\"\"e\"\r\n\"two\nlines\",x\n\n", ',', &rows, &why));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"a", "b,c", "d\"e"}));
  EXPECT_EQ(rows[1], (std::vector<std::string>{"two\nlines", "x"}));
  EXPECT_EQ(rows[2], (std::vector<std::string>{""}));
  EXPECT_FALSE(gvt::split_records("a,b\nc,\"d\ne\n", ',', &rows, &why));
  EXPECT_EQ(why, "row 2: a quote that is never closed");
  EXPECT_EQ(gvt::column_name(0), "A");
  EXPECT_EQ(gvt::column_name(25), "Z");
  EXPECT_EQ(gvt::column_name(26), "AA");
  EXPECT_EQ(gvt::column_name(701), "ZZ");
}

// Of two columns for one quantity, the field or dissolved one, else the
// first; alkalinity before HCO3 and CO3 before total carbon; nitrogen
// species are states of their own, and a total beside them is checked.
TEST(Analyses, WhichColumnGivesAQuantity) {
  const gvt::DeckResult r = make(
      "Sample,pH (lab),pH (field),Ca (mg/L),Ca (mmol/L),Alk (meq/L),HCO3 (mg/L),NO3-N (mg/L),"
      "NH4-N (mg/L),N (mg/L)\nW1,7.9,7.2,48,9,3.1,999,14.007,1.4007,99\n");
  ASSERT_TRUE(r.ok) << joined(r.errors);
  const Sol s = solutions(r.deck)[0];
  EXPECT_EQ(s.ph, 7.2);
  EXPECT_NEAR(s.c.at(number_of("Ca")), 48 / 40.078, 1e-7);
  EXPECT_NEAR(s.c.at(number_of("C")), 3.1, 1e-12);
  EXPECT_EQ(s.c.count(number_of("N")), 0u);
  EXPECT_NEAR(s.state.at("17+5"), 1.0, 1e-8);
  EXPECT_NEAR(s.state.at("17-3"), 0.1, 1e-8);
  const std::string w = joined(r.warnings);
  for (const char* want :
       {"column B \"pH (lab)\" left out: column C \"pH (field)\" gives the same",
        "column E \"Ca (mmol/L)\" left out: column D \"Ca (mg/L)\" gives the same",
        "column G \"HCO3 (mg/L)\" left out: column F \"Alk (meq/L)\" gives the carbon as "
        "alkalinity",
        "row 2: the N total differs from the sum of its redox states by more than 10 %: the "
        "states are used"})
    EXPECT_NE(w.find(want), std::string::npos) << want << "\n" << w;
  // HCO3 and CO3 add as alkalinity.
  const gvt::DeckResult c = make("Sample,pH,HCO3 (mmol/L),CO3 (mmol/L)\nW1,8.5,2,0.5\n");
  ASSERT_TRUE(c.ok);
  EXPECT_NEAR(solutions(c.deck)[0].c.at(number_of("C")), 3.0, 1e-12);
}

// Without a temperature, pe or Eh, the defaults, named in warnings.
TEST(Analyses, DefaultsOfMissingTemperatureAndPe) {
  const gvt::DeckResult r =
      make("Sample,pH,Temp (C),Eh (mV),Ca (mg/L)\nW1,7,,,5\nW2,7,10,n.a.,5\nW3,7,10,200,5\n");
  ASSERT_TRUE(r.ok) << joined(r.errors);
  const std::vector<Sol> s = solutions(r.deck);
  EXPECT_EQ(s[0].t, 25.0);
  EXPECT_EQ(s[0].pe, 4.0);
  EXPECT_EQ(s[1].pe, 4.0);
  EXPECT_NEAR(s[2].pe, gvt::pe_of_eh(0.2, 10), 1e-6);
  const std::string w = joined(r.warnings);
  EXPECT_NE(w.find("t.csv: row 2: no temperature: 25 C taken (--temperature)"), std::string::npos)
      << w;
  EXPECT_NE(w.find("t.csv: rows 2-3: no pe or Eh: pe 4 taken (--pe)"), std::string::npos) << w;
  gvt::DeckOptions o;
  o.pe = 8.5;
  o.temperature = 12;
  const gvt::DeckResult d = make("Sample,pH,Ca (mg/L)\nW1,7,5\n", o);
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(solutions(d.deck)[0].pe, 8.5);
  EXPECT_EQ(solutions(d.deck)[0].t, 12.0);
  EXPECT_NE(joined(d.warnings).find("no pe or Eh column: pe 8.5 taken (--pe)"), std::string::npos);
}

// Values that are possible but look like a unit slip are named.
TEST(Analyses, ValuesThatLookLikeAnotherUnit) {
  const gvt::DeckResult r = make("Sample,pH,T,Eh\nW1,7,285,0.41\nW2,7,12,-0.1\n");
  ASSERT_TRUE(r.ok) << joined(r.errors);
  const std::string w = joined(r.warnings);
  EXPECT_NE(w.find("t.csv: row 2: above 100 C, beyond the range"), std::string::npos) << w;
  EXPECT_NE(w.find("t.csv: column D \"Eh\" gives no unit and no value of 2 or more: taken as mV"),
            std::string::npos)
      << w;
  // Named units, or values in mV: no such warning.
  const gvt::DeckResult v = make("Sample,pH,T,Eh (V)\nW1,7,12,0.41\n");
  const gvt::DeckResult m = make("Sample,pH,T,Eh\nW1,7,12,410\n");
  ASSERT_TRUE(v.ok && m.ok);
  EXPECT_TRUE(v.warnings.empty()) << joined(v.warnings);
  EXPECT_TRUE(m.warnings.empty()) << joined(m.warnings);
}

// The deck unit: every unit of the SOLUTION card gives gelvarn back the
// molality of the table.  By hand, for 48 mg/L Ca and 85.1 mg/L Cl at
// density 1.0: S = 133.1 ppm, W = 1 - 133.1e-6, m(Ca) = 48 / 40.078 / W
// mmol/kg.
TEST(Analyses, DeckUnits) {
  const std::string table = "Sample,pH,Density,Ca (mg/L),Cl (mg/L)\nW1,7,1.0,48,85.1\n";
  const double W = 1 - 133.1e-6;
  struct Case {
    const char* unit;
    int code;
    double ca;
    double tol;  // relative: the digits of the card field
  };
  const Case kCases[] = {
      {"mmol/L", 1, 48 / 40.078, 1e-7},
      {"mg/L", 2, 48, 1e-7},
      {"ppm", 3, 48, 1e-7},
      {"mol/kgw", 0, 48 / 40.078 / W / 1000, 5e-6},
  };
  for (const Case& k : kCases) {
    gvt::DeckOptions o;
    o.deck_units = k.unit;
    const gvt::DeckResult r = make(table, o);
    ASSERT_TRUE(r.ok) << k.unit << joined(r.errors);
    const Sol s = solutions(r.deck)[0];
    EXPECT_EQ(s.units, k.code) << k.unit;
    EXPECT_NEAR(s.c.at(number_of("Ca")) / k.ca, 1, k.tol) << k.unit;
  }
  gvt::DeckOptions o;
  o.deck_units = "furlongs";
  EXPECT_FALSE(make(table, o).ok);
}

TEST(Analyses, ChargeBalanceAndExtraCards) {
  const std::string table = "Sample,pH,Ca (mg/L),Cl (mg/L)\nW1,7,48,60\n";
  gvt::DeckOptions o;
  o.charge_balance = "pH";
  gvt::DeckResult r = make(table, o);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(solutions(r.deck)[0].options, "0100000000 0 0");
  o.charge_balance = "Cl";
  r = make(table, o);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(solutions(r.deck)[0].options, "0200000000 0 0");
  EXPECT_EQ(solutions(r.deck)[0].rest, (std::vector<std::string>{"NEUTRAL", "   14   14"}));
  o.charge_balance = "Na,Cl";
  r = make(table, o);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(solutions(r.deck)[0].rest, (std::vector<std::string>{"NEUTRAL", "    6   14"}));
  o.charge_balance = "Unobtainium";
  r = make(table, o);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(joined(r.errors),
            "--charge-balance Unobtainium: the data file has no element Unobtainium\n");

  // Cards copied into every problem; a MINERALS block asks for equilibrium.
  gvt::DeckOptions c;
  c.cards_name = "extra.cards";
  c.cards =
      "LOOK MIN\nDELETE\nCalcite    2                 -8.480    -2.297\n"
      "   4      1.000  15      1.000\n           0\n\n\n";  // blank lines at the end: dropped
  r = make(table + "W2,7.5,40,50\n", c);
  ASSERT_TRUE(r.ok) << joined(r.errors);
  for (const Sol& s : solutions(r.deck)) {
    EXPECT_EQ(s.options, "0000000000 0 0");
    EXPECT_EQ(s.rest.size(), 5u);
    EXPECT_EQ(s.rest.front(), "LOOK MIN");
  }
  c.cards =
      "MINERALS\nCalcite    2        6.000    -8.480    -2.297\n"
      "   4      1.000  15      1.000\n           0\n";
  r = make(table, c);
  ASSERT_TRUE(r.ok) << joined(r.errors);
  EXPECT_EQ(solutions(r.deck)[0].options, "0050000000 0 0");
  // A table of cases, one a set of cards refused.
  struct Bad {
    const char* cards;
    const char* want;
  };
  const Bad kBad[] = {
      {"SOLUTION 1\nX\n 0  0 0         7.0\n", "extra.cards: a SOLUTION block"},
      {"LOOK MIN\nCalcite    2                 -8.480\n", "extra.cards: the input file ends where"},
      {"LOOK MIN\n           0\nEND\n", "extra.cards: line 3: an END card"},
      {"LOOKMIN\n", "extra.cards: line 1: \"LOOKMIN\" is not a keyword gelvarn reads there"},
      {"ELEMENTS\nZn        23     65.38\n           0\n", "extra.cards: an ELEMENTS block"},
      {"NEUTRAL\n    6    6\n", "extra.cards: a NEUTRAL block"},
      {"\nLOOK MIN\n           0\n", "extra.cards: line 1: a blank line is not a keyword"},
  };
  for (const Bad& b : kBad) {
    c.cards = b.cards;
    r = make(table, c);
    EXPECT_FALSE(r.ok) << b.cards;
    EXPECT_EQ(joined(r.errors).find(b.want), 0u) << b.cards << "\n" << joined(r.errors);
  }
}

// The element numbers and weights come from the data file: one that
// defines zinc takes a zinc column, with its own number.
TEST(Analyses, ElementsComeFromTheDataFile) {
  std::vector<gvt::DataElement> els;
  std::string why;
  ASSERT_TRUE(
      gvt::read_elements("ELEMENTS\nCa         4       40.078\nZn        23        65.38\n"
                         "Fulvate   24        500.0\n           0\nEND\n",
                         &els, &why))
      << why;
  ASSERT_EQ(els.size(), 3u);
  EXPECT_EQ(els[1].name, "Zn");
  EXPECT_EQ(els[1].number, 23);
  EXPECT_EQ(els[1].gfw, 65.38f);
  gvt::DeckOptions o;
  o.table_name = "t.csv";
  const gvt::DeckResult r =
      gvt::make_deck("Sample,pH,Ca (mg/L),Zn (µg/L),Fulvate (mg/L)\nW1,7,48,65.38,5\n", els, o);
  ASSERT_TRUE(r.ok) << joined(r.errors);
  const Sol s = solutions(r.deck)[0];
  EXPECT_NEAR(s.c.at(23), 0.001, 1e-9);
  EXPECT_NEAR(s.c.at(24), 0.01, 1e-12);  // by the data file's weight
  // The shipped data file has no mercury: the column is named and left out.
  const gvt::DeckResult n = make("Sample,pH,Hg (µg/L)\nW1,7,5\n");
  ASSERT_TRUE(n.ok);
  EXPECT_NE(
      joined(n.warnings)
          .find("columns left out, the data file has no element for them: C \"Hg (µg/L)\" (Hg)"),
      std::string::npos)
      << joined(n.warnings);
  EXPECT_FALSE(gvt::read_elements("SPECIES\n  0\nEND\n", &els, &why));
  EXPECT_EQ(why, "no ELEMENTS block");
  EXPECT_FALSE(gvt::read_elements("ELEMENTS\nCa         x       40.078\n", &els, &why));
  EXPECT_EQ(why, "line 2: an ELEMENTS card gelvarn cannot read");
  // The shipped file: the numbers the examples use.
  EXPECT_EQ(number_of("Ca"), 4);
  EXPECT_EQ(number_of("C"), 15);
  EXPECT_EQ(number_of("S"), 16);
  EXPECT_EQ(number_of("Zn"), 23);
}

// Each test makes a deck of its own table and checks what it counts and warns of: the tests share
// their steps.
TEST(Analyses, SampleIdsAsTitles) {
  const gvt::DeckResult r =
      make("Station,pH,Sample ID,Ca (mg/L)\nS1,7,\"A, 1\",5\nS2,7,\"A, 1\",6\n");
  ASSERT_TRUE(r.ok) << joined(r.errors);
  EXPECT_EQ(solutions(r.deck)[0].title, "A, 1");
  EXPECT_EQ(r.manifest,
            "problem,sample_id,source_row,warning\r\n1,\"A, 1\",2,\r\n2,\"A, 1\",3,\r\n");
  const std::string w = joined(r.warnings);
  EXPECT_NE(w.find("column A \"Station\" not used: the sample id is column C \"Sample ID\""),
            std::string::npos)
      << w;
  EXPECT_NE(w.find("rows 2-3 have the same sample id \"A, 1\""), std::string::npos) << w;
  // No id header: the first column, when it is no other quantity.
  const gvt::DeckResult f = make("Name of well,pH,Ca (mg/L)\nKeld,7,5\n");
  ASSERT_TRUE(f.ok);
  EXPECT_EQ(solutions(f.deck)[0].title, "Keld");
  const gvt::DeckResult g = make("pH,Ca (mg/L)\n7,5\n");
  ASSERT_TRUE(g.ok);
  EXPECT_EQ(solutions(g.deck)[0].title, "row 2");
  const std::string long_id(81, 'x');
  const gvt::DeckResult l = make("Sample,pH\n" + long_id + ",7\n");
  EXPECT_NE(joined(l.errors).find("a sample id of 81 bytes; a title card holds 80"),
            std::string::npos);
}

}  // namespace

namespace {

// Tables pieced together at random from headers, cells, separators, quotes
// and stray bytes: each gives a deck or errors, never a crash (the
// sanitizer build runs this too).
TEST(Analyses, TablesPiecedTogetherAtRandom) {
  const char* kPieces[] = {"Sample",
                           "pH",
                           "Ca (mg/L)",
                           "Alkalinity (mg/L as CaCO3)",
                           "Eh (mV)",
                           "T [\xB0"
                           "C]",
                           "SO4--",
                           "NO3-N",
                           "(",
                           ")",
                           "[",
                           "as",
                           "as CaCO3",
                           "Density",
                           "7.2",
                           "<0.01",
                           "<",
                           "nd",
                           "-",
                           "1e400",
                           "-0",
                           "1,5",
                           "\"",
                           "\"\"",
                           ",",
                           ";",
                           "\t",
                           "\n",
                           "\r",
                           "\r\n",
                           " ",
                           "\xC2\xB5",
                           "\xFF\xFE",
                           "\xEF\xBB\xBF",
                           "\x81",
                           "\xE2\x82",
                           "0",
                           "12345678901234567890",
                           "unit",
                           "mg/L",
                           "meq/L",
                           "mol/kg",
                           "Fe (meq/L)",
                           "x"};
  const std::size_t n = sizeof kPieces / sizeof kPieces[0];
  std::uint32_t seed = 12345;
  auto next = [&]() {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % 0x10000u;
  };
  int decks = 0;
  for (int k = 0; k < 400; ++k) {
    std::string t = k % 2 ? "Sample,pH,Ca (mg/L)\nW1,7.1,5\n" : "";
    const int len = static_cast<int>(next() % 60);
    for (int j = 0; j < len; ++j) t += kPieces[next() % n];
    gvt::DeckOptions o;
    o.decimal_comma = next() % 4 == 0;
    o.skip_bad_rows = next() % 3 == 0;
    const gvt::DeckResult r = make(t, o);
    EXPECT_TRUE(r.ok ? !r.deck.empty() && r.errors.empty() : !r.errors.empty()) << t;
    if (r.ok) ++decks;
  }
  EXPECT_GT(decks, 0);  // some of them are tables
}

}  // namespace

namespace {

// The cards of the redox sheet's problems, by hand (mmol/L: mg/L over the
// data file's weights, Fe 55.845, S 32.06 as S2- and 96.06 as SO4, N
// 14.007 as N; Mn µg/L over 54.938; alkalinity as CaCO3 over 50.043; pe of
// Eh -150 mV at 11.5 C = -0.150 F / (RT ln 10) = -2.6558).  Fe(III) stands
// before Fe(II), each state after its element's total, by valence down.
const char* kRedoxDeck =
    "RED-1\n"
    "0000000000 0 0\n"
    "SOLUTION 1\n"
    "lab_redox.csv row 2\n"
    "13 15 1         7.05 -2.655776      11.5       1.0\n"
    "   4 2.12086436   5 0.57601316   6 1.08742933   7 0.08184562 8+3 8.95335E-4\n"
    " 8+2 0.04297609   9 0.00546070  14 0.84619075  15 5.0956177716+6 0.41640642\n"
    "16-2 0.0024953217+3 7.13929E-417-3 0.06425359\n"
    "END\n"
    "OX-1\n"
    "0000000000 0 0\n"
    "SOLUTION 1\n"
    "lab_redox.csv row 3\n"
    " 9 15 1          7.6 7.4808512       9.8       1.0\n"
    "   4 1.49708073   5 0.37029417   6 0.78294912   7 0.05371119  14 0.62053989\n"
    "  15 2.6976800016+6 0.3643556217+5 0.6068394417+3 0.00142786\n"
    "END\n"
    "NOEH-1\n"
    "0000000000 0 0\n"
    "SOLUTION 1\n"
    "lab_redox.csv row 4 WARNING: pe 4 assumed for Mn\n"
    "12 15 1          7.2       4.0      12.0       1.0\n"
    "   4 1.74659418   5 0.45258177   6 1.30491519   7 0.10230702 8+2 0.00358134\n"
    "   9 9.10117E-4  14 0.98722254  15 3.4969925916+6 0.5205080317+5 0.42835725\n"
    "17+3 0.0035696417-3 0.02141786\n"
    "END\n";

}  // namespace

// A laboratory sheet of nitrate, nitrite, ammonium, Fe2+, Fe3+ and sulfide
// (tests/tools/data/lab_redox.csv): each form its own state, below
// detection and not measured as for any element; the row without Eh needs
// no pe for its measured forms, only for its manganese total.
TEST(Analyses, TheRedoxFormsOfASheetAreWrittenAsStates) {
  gvt::DeckOptions o;
  o.table_name = "lab_redox.csv";
  const gvt::DeckResult r = gvt::make_deck(
      slurp(std::string(GELVARN_TOOLS_TEST_DIR) + "/data/lab_redox.csv"), shipped(), o);
  ASSERT_TRUE(r.ok) << joined(r.errors);
  EXPECT_EQ(r.deck, kRedoxDeck);
  EXPECT_EQ(joined(r.warnings),
            "lab_redox.csv: row 4: no pe or Eh: pe 4 taken (--pe)\n"
            "lab_redox.csv: column R \"Mn (µg/L)\": 1 empty cell, row 3; left out of that "
            "sample\n"
            "lab_redox.csv: row 4: Mn given as a total without pe or Eh: its split between "
            "redox states rests on the assumed pe 4 (--pe)\n");
  EXPECT_EQ(r.manifest,
            "problem,sample_id,source_row,warning\r\n1,RED-1,2,\r\n2,OX-1,3,\r\n"
            "3,NOEH-1,4,pe 4 assumed for Mn\r\n");
}

// The data file's states, as the deck offers them: N +5 +3 -3, Fe +2 +3,
// S +6 -2, As +5 +3, Mn +2 +3, Cu +2 +1 in the shipped file; none for an
// element of one state.
TEST(Analyses, TheRedoxStatesOfTheDataFile) {
  const std::map<std::string, std::vector<int>> kWant = {
      {"N", {5, 3, -3}}, {"Fe", {2, 3}}, {"S", {6, -2}}, {"As", {5, 3}},
      {"Mn", {2, 3}},    {"Cu", {2, 1}}, {"Ca", {2}},    {"Cl", {-1}}};
  for (const gvt::DataElement& e : shipped()) {
    const auto w = kWant.find(e.name);
    if (w != kWant.end()) EXPECT_EQ(e.valences, w->second) << e.name;
    else EXPECT_LE(e.valences.size(), 1u) << e.name;
  }
  // A data file whose iron has no Fe(III) species: Fe2+ is its total, Fe3+
  // cannot be given.
  std::vector<gvt::DataElement> els;
  std::string why;
  ASSERT_TRUE(gvt::read_elements("ELEMENTS\nCa         4       40.078\nFe         8       55.845\n"
                                 "           0\nSPECIES\n  8\nFe+2        100     2.000     2.000"
                                 "\n     0.000     0.000\n  8  1.000\n  0\nEND\n",
                                 &els, &why))
      << why;
  gvt::DeckOptions o;
  o.table_name = "t.csv";
  const gvt::DeckResult r =
      gvt::make_deck("Sample,pH,Fe2+ (mmol/L),Fe3+ (mmol/L)\nW1,7,0.5,0.1\n", els, o);
  ASSERT_TRUE(r.ok) << joined(r.errors);
  EXPECT_EQ(solutions(r.deck)[0].c.at(8), 0.5);
  EXPECT_TRUE(solutions(r.deck)[0].state.empty());
  EXPECT_NE(joined(r.warnings).find("columns left out, the data file has no species of their "
                                    "redox state: D \"Fe3+ (mmol/L)\" (Fe(III))"),
            std::string::npos)
      << joined(r.warnings);
  o.strict = true;
  EXPECT_FALSE(gvt::make_deck("Sample,pH,Fe2+ (mmol/L),Fe3+ (mmol/L)\nW1,7,0.5,0.1\n", els, o).ok);
}

// Columns of one state are one quantity (the first, or the field one, is
// used); columns of different states are never the same.
TEST(Analyses, OneColumnForEachStateAndNoneForTwoStates) {
  const gvt::DeckResult r = make(
      "Sample,pH,Eh (mV),NO3 (mg/L),NO3-N (mg/L),Fe2+ (mmol/L),Fe(II) (mmol/L),Fe3+ (mmol/L),"
      "SO4 (mmol/L),S2- (mmol/L)\nW1,7,100,62.004,99,0.3,9,0.2,1.5,0.01\n");
  ASSERT_TRUE(r.ok) << joined(r.errors);
  const Sol s = solutions(r.deck)[0];
  EXPECT_NEAR(s.state.at("17+5"), 1.0, 5e-6);  // 62.004 mg/L as NO3, column D
  EXPECT_EQ(s.state.at("8+2"), 0.3);
  EXPECT_EQ(s.state.at("8+3"), 0.2);
  EXPECT_EQ(s.state.at("16+6"), 1.5);
  EXPECT_EQ(s.state.at("16-2"), 0.01);
  EXPECT_TRUE(s.c.empty());
  EXPECT_EQ(joined(r.warnings),
            "t.csv: column G \"Fe(II) (mmol/L)\" left out: column F \"Fe2+ (mmol/L)\" gives the "
            "same\n"
            "t.csv: column E \"NO3-N (mg/L)\" left out: column D \"NO3 (mg/L)\" gives the same\n"
            "t.csv: no temperature column: 25 C taken (--temperature)\n");
}

// A total beside its states: the states are used.  For iron (and Mn, As,
// Cu) the one state of the data file not given is the total less the
// states, when that is not negative; otherwise, and for N and S, the total
// is held against the states' sum, with a warning beyond 10 %.
TEST(Analyses, ATotalBesideItsStates) {
  struct Case {
    const char* table;  // after "Sample,pH,Eh (mV),"
    std::map<std::string, double> states;
    const char* warning;  // "" none
    const char* manifest;
  };
  const Case kCases[] = {
      {"Fe (mmol/L),Fe2+ (mmol/L)\nW1,7,100,1.0,0.7\n",
       {{"8+2", 0.7}, {"8+3", 0.3}},
       "row 2: Fe(III) taken as the Fe total less the states given",
       "Fe(III) = Fe total - states"},
      {"Fe (mmol/L),Fe3+ (mmol/L)\nW1,7,100,1.0,0.25\n",
       {{"8+2", 0.75}, {"8+3", 0.25}},
       "row 2: Fe(II) taken as the Fe total less the states given",
       "Fe(II) = Fe total - states"},
      {"Fe (mmol/L),Fe2+ (mmol/L),Fe3+ (mmol/L)\nW1,7,100,1.05,0.7,0.3\n",
       {{"8+2", 0.7}, {"8+3", 0.3}}, "", ""},
      {"Fe (mmol/L),Fe2+ (mmol/L),Fe3+ (mmol/L)\nW1,7,100,1.5,0.7,0.3\n",
       {{"8+2", 0.7}, {"8+3", 0.3}},
       "row 2: the Fe total differs from the sum of its redox states by more than 10 %: the "
       "states are used",
       "Fe total 50 % off its states"},
      {"Fe (mmol/L),Fe2+ (mmol/L)\nW1,7,100,0.5,0.7\n",  // Fe(II) above the total
       {{"8+2", 0.7}},
       "row 2: the Fe total differs from the sum of its redox states by more than 10 %: the "
       "states are used",
       "Fe total 29 % off its states"},
      {"S (mmol/L),SO4 (mmol/L)\nW1,7,100,1.3,1.0\n",  // sulfide is not S less sulfate
       {{"16+6", 1.0}},
       "row 2: the S total differs from the sum of its redox states by more than 10 %: the "
       "states are used",
       "S total 30 % off its states"},
      {"N (mmol/L),NO3-N (mmol/L),NH4-N (mmol/L)\nW1,7,100,1.05,0.9,0.1\n",
       {{"17+5", 0.9}, {"17-3", 0.1}}, "", ""},
      // A state not measured in a row: the total alone, as given.
      {"Fe (mmol/L),Fe2+ (mmol/L)\nW1,7,100,1.0,nd\n", {}, "", ""},
  };
  for (const Case& k : kCases) {
    const gvt::DeckResult r = make(std::string("Sample,pH,Eh (mV),") + k.table);
    ASSERT_TRUE(r.ok) << k.table << joined(r.errors);
    const Sol s = solutions(r.deck)[0];
    ASSERT_EQ(s.state.size(), k.states.size()) << k.table << r.deck;
    for (const auto& [f, v] : k.states) EXPECT_NEAR(s.state.at(f), v, 1e-9) << k.table << f;
    EXPECT_EQ(s.c.count(number_of(k.table[0] == 'F' ? "Fe" : k.table[0] == 'S' ? "S" : "N")),
              k.states.empty() ? 1u : 0u)
        << k.table << r.deck;
    const std::string w = joined(r.warnings);
    if (k.warning[0] != 0)
      EXPECT_NE(w.find(k.warning), std::string::npos) << k.table << w;
    else
      EXPECT_EQ(w, "t.csv: no temperature column: 25 C taken (--temperature)\n") << k.table;
    EXPECT_EQ(r.manifest, std::string("problem,sample_id,source_row,warning\r\n1,W1,2,") +
                              k.manifest + "\r\n")
        << k.table;
    EXPECT_EQ(s.solution_title, std::string("t.csv row 2") + (k.manifest[0] ? " WARNING: " : "") +
                           k.manifest)
        << k.table;
  }
}

// Without pe or Eh, an element given as a total that has more than one
// state in the data file is split by the assumed pe, and each place the
// sample's warnings go says so; its measured forms need no pe.
TEST(Analyses, TheAssumedPeIsNamedForEachElementItSplits) {
  struct Case {
    const char* table;
    const char* warning;   // the line of the elements split, "" none
    const char* manifest;  // the sample's warning cell
  };
  const Case kCases[] = {
      {"Sample,pH,Ca (mg/L),Fe (mg/L),N (mg/L),Cu (µg/L)\nW1,7,40,1,2,5\n",
       "t.csv: row 2: Fe, N, Cu given as totals without pe or Eh: their split between redox "
       "states rests on the assumed pe 4 (--pe)\n",
       "pe 4 assumed for Fe, N, Cu"},
      {"Sample,pH,Ca (mg/L),NO3-N (mg/L),NH4-N (mg/L),SO4 (mg/L)\nW1,7,40,2,0.5,30\n", "", ""},
      {"Sample,pH,Eh (mV),Ca (mg/L),Fe (mg/L)\nW1,7,,40,1\nW2,7,250,40,1\n",
       "t.csv: row 2: Fe given as a total without pe or Eh: its split between redox states rests "
       "on the assumed pe 4 (--pe)\n",
       "pe 4 assumed for Fe"},
      {"Sample,pH,Ca (mg/L),Fe (mg/L)\nW1,7,40,0\n", "", ""},  // no iron to split
  };
  for (const Case& k : kCases) {
    const gvt::DeckResult r = make(k.table);
    ASSERT_TRUE(r.ok) << k.table << joined(r.errors);
    const std::string w = joined(r.warnings);
    if (k.warning[0] != 0)
      EXPECT_NE(w.find(k.warning), std::string::npos) << k.table << w;
    else
      EXPECT_EQ(w.find("assumed"), std::string::npos) << k.table << w;
    std::istringstream m(r.manifest);
    std::string line;
    std::getline(m, line);
    std::getline(m, line);
    const std::string cell =
        k.manifest[0] == 0 ? "" : std::string(k.manifest).find(',') != std::string::npos
                                      ? "\"" + std::string(k.manifest) + "\""
                                      : k.manifest;
    EXPECT_EQ(line, "1,W1,2," + cell + "\r") << k.table;
  }
  gvt::DeckOptions o;
  o.pe = -2.5;
  EXPECT_NE(joined(make("Sample,pH,Fe (mg/L)\nW1,7,1\n", o).warnings)
                .find("rests on the assumed pe -2.5 (--pe)"),
            std::string::npos);
}

// The text of a stream, a piece (64 KiB of bytes) at a time, is the text of
// the whole: sequences of UTF-8 and UTF-16 cut by a piece's end, an
// encoding found only at the first byte beyond ASCII, and the failures,
// each naming its line.
TEST(Analyses, TheTextOfAStreamIsTheTextOfTheWhole) {
  const std::string pad(65535, 'a');  // the next sequence straddles the first piece's end
  std::string u16 = "\xFF\xFE";
  const std::string lines = pad + "\n";
  for (char c : lines) {
    u16 += c;
    u16 += '\0';
  }
  u16 += std::string("\x3D\xD8\x00\xDE", 4);  // U+1F600 as a surrogate pair
  // 32766 units after the byte-order mark: the pair straddles the piece's end.
  std::string u16cut = "\xFF\xFE";
  for (int k = 0; k < 32766; ++k) u16cut += std::string("b\0", 2);
  u16cut += std::string("\x3D\xD8\x00\xDE", 4);
  struct Case {
    const char* name;
    std::string bytes;
    bool ok;
    std::string text;  // ok: the UTF-8 text; else the reason
    const char* found;
  };
  const Case kCases[] = {
      {"UTF-8 cut by the piece", pad + "\xC2\xB5g\n", true, pad + "\xC2\xB5g\n", "UTF-8"},
      {"Windows-1252 after ASCII", std::string(100000, 'x') + "\n\xFC", true,
       std::string(100000, 'x') + "\n\xC3\xBC", "Windows-1252"},
      {"UTF-16LE", u16, true, lines + "\xF0\x9F\x98\x80", "UTF-16LE"},
      {"UTF-16LE pair cut by the piece", u16cut, true,
       std::string(32766, 'b') + "\xF0\x9F\x98\x80", "UTF-16LE"},
      {"NUL", std::string("Sample,pH\r\nW1,7\r\n\0x", 19), false,
       "line 3: a NUL byte: not a text table (a UTF-16 file without its byte-order mark?)", ""},
      {"not UTF-8 after UTF-8", "a\xC2\xB5\nb\nc\xFC\n", false,
       "line 3: bytes that are not UTF-8, in a file whose first bytes beyond ASCII were UTF-8 "
       "(--encoding windows-1252 reads every byte as Windows-1252)",
       ""},
      {"odd UTF-16", std::string("\xFE\xFF\x00" "a\x00", 5), false,
       "a UTF-16 file of an odd number of bytes", ""},
  };
  for (const Case& k : kCases) {
    std::string text, found, why;
    const bool ok = gvt::decode_text(k.bytes, "", &text, &found, &why);
    ASSERT_EQ(ok, k.ok) << k.name << ": " << why;
    if (!ok) {
      EXPECT_EQ(why, k.text) << k.name;
      continue;
    }
    EXPECT_EQ(found, k.found) << k.name;
    EXPECT_EQ(text, k.text) << k.name;
  }
}

// A record of kMaxRecord bytes is read; one byte more is no row of a table,
// and the reading stops there, naming the row.
TEST(Analyses, ARecordBeyondTheBoundIsRefused) {
  std::vector<std::vector<std::string>> rows;
  std::string why;
  const std::string at = "a,b\n" + std::string(gvt::kMaxRecord - 2, 'x') + ",y\r\nlast\n";
  ASSERT_TRUE(gvt::split_records(at, ',', &rows, &why)) << why;
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1][1], "y");
  const std::string over = "a,b\n" + std::string(gvt::kMaxRecord - 1, 'x') + ",y\nlast\n";
  EXPECT_FALSE(gvt::split_records(over, ',', &rows, &why));
  EXPECT_EQ(why, "row 2 is longer than 1048576 bytes");
  // Through the deck: the file and the row named, nothing made.
  const gvt::DeckResult r = make("Sample,pH,Ca (mg/L)\nW1,7,5\nW2,7," + std::string(2000000, '5') +
                                 "\nW3,7,5\n");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(joined(r.errors), "row 3 of t.csv is longer than 1048576 bytes; is it a table?\n");
  EXPECT_TRUE(r.deck.empty());
  // A quote never closed that runs beyond the bound says so.
  std::string open_quote = "Sample,pH,Ca (mg/L)\nW1,7,5\n\"W2,7,5\n";
  for (int k = 0; k < 200000; ++k) open_quote += "W3,7,5\n";
  EXPECT_EQ(joined(make(open_quote).errors),
            "row 3 of t.csv is longer than 1048576 bytes (a quote opened in row 3 never "
            "closed?); is it a table?\n");
  // A file of NUL bytes is refused at its first.
  EXPECT_EQ(joined(make(std::string(100000, '\0')).errors),
            "t.csv: line 1: a NUL byte: not a text table (a UTF-16 file without its byte-order "
            "mark?)\n");
}

// The findings of a sheet, each once for the table or the column, naming
// the file, the rows and the column.
TEST(Analyses, FindingsOfASheetAreNamedOnce) {
  struct Case {
    const char* name;
    std::string table;
    bool ok;
    const char* want;  // a line of the warnings (ok) or of the errors
  };
  const Case kCases[] = {
      {"volts under mV",
       "Sample,pH,T (C),Eh [mV],Ca (mg/L)\nW1,7,12,0.35,5\nW2,7,12,-0.12,5\nW3,7,12,,5\n", false,
       "t.csv: column D \"Eh [mV]\": every Eh is below 1.5 mV in size (the largest 0.35): volts "
       "under a header in mV? If they are volts, relabel the column \"Eh [V]\"; nothing written"},
      {"decimal commas found", "Probe;pH;T [°C];Ca [mg/l]\nA;7;12;48\nB;7,5;12,0;48,1\n", true,
       "t.csv: decimal commas taken: the cells are separated by \";\" and the first number with "
       "a decimal mark, \"7,5\" in row 3, column B (\"pH\"), has a comma (--decimal-comma says "
       "so)"},
      {"a point after decimal commas", "Probe;pH;Ca [mg/l]\nA;7,5;48,1\nB;7.5;48\nC;7.1;4.5\n",
       false,
       "t.csv: 3 numbers are written with a decimal point, the first \"7.5\" in row 3, column B "
       "(\"pH\"), where decimal commas were taken from \"7,5\" in row 2, column B (\"pH\") (a "
       "point may be a thousands separator)"},
      {"comment rows",
       "# LIMS export\nSample,pH,Ca (mg/L)\n  # mg/L throughout\nW1,7,5\n#W9,7,5\nW2,7,6\n", true,
       "t.csv: rows 1, 3, 5: comment rows (the first cell begins with \"#\") left out"},
      {"empty cells", "Sample,pH,Ca (mg/L),Mg (mg/L),K (mg/L)\nW1,7,5,,1\nW2,7,,,1\nW3,7,5,1,\n"
       "W4,7,,,2\n", true,
       "t.csv: column C \"Ca (mg/L)\": 2 empty cells, rows 3, 5; left out of those samples"},
      {"empty cells, one line for the same rows",
       "Sample,pH,Ca (mg/L),Mg (mg/L),K (mg/L)\nW1,7,5,,1\nW2,7,5,,1\nW3,7,5,1,1\n", true,
       "t.csv: column D \"Mg (mg/L)\": 2 empty cells, rows 2-3; left out of those samples"},
      {"a column without a value", "Sample,pH,Ca (mg/L),Mg (mg/L),K (mg/L)\nW1,7,5,,\nW2,7,5,,\n",
       true, "t.csv: columns D \"Mg (mg/L)\", E \"K (mg/L)\": no value in any row; left out"},
      {"decimal commas quoted in a comma table",
       "Sample,pH,Ca (mg/L),Mg (mg/L)\nW1,\"7,5\",\"4,8\",3\nW2,\"7,5\",\"4,8\",\"3,2\"\n", false,
       "t.csv: 5 numbers are written with a decimal comma, the first \"7,5\" in row 2, column B "
       "(\"pH\"): give --decimal-comma if the comma is the decimal mark (a point is then "
       "refused)"},
      {"control characters in ids", "Sample,pH,Ca (mg/L)\n\"W1\nbis\",7,5\nW\x07" "2,7,5\n", true,
       "t.csv: rows 2-3: sample ids holding a line end, tab or other control character: a blank "
       "is written for each"},
  };
  for (const Case& k : kCases) {
    const gvt::DeckResult r = make(k.table);
    ASSERT_EQ(r.ok, k.ok) << k.name << "\n" << joined(r.errors);
    const std::string all = joined(k.ok ? r.warnings : r.errors);
    EXPECT_NE(all.find(std::string(k.want) + "\n"), std::string::npos) << k.name << "\n" << all;
    // Said once.
    EXPECT_EQ(all.find(k.want), all.rfind(k.want)) << k.name;
    if (!k.ok) {
      EXPECT_TRUE(r.deck.empty()) << k.name;
    }
  }
  // Volts named as volts give the pe; a column of millivolts with a value
  // of 1.5 or more is millivolts.
  const gvt::DeckResult v = make("Sample,pH,T (C),Eh [V],Ca (mg/L)\nW1,7,12,0.35,5\n");
  ASSERT_TRUE(v.ok) << joined(v.errors);
  EXPECT_NEAR(solutions(v.deck)[0].pe, gvt::pe_of_eh(0.35, 12), 1e-4);
  const gvt::DeckResult m = make("Sample,pH,T (C),Eh [mV],Ca (mg/L)\nW1,7,12,0.35,5\nW2,7,12,350,5\n");
  ASSERT_TRUE(m.ok) << joined(m.errors);
  EXPECT_NEAR(solutions(m.deck)[1].pe, gvt::pe_of_eh(0.35, 12), 1e-4);
  // Decimal commas found give the deck of --decimal-comma.
  gvt::DeckOptions dc;
  dc.decimal_comma = true;
  const std::string german = "Probe;pH;T [°C];Eh [mV];Ca [mg/l]\nA;7,5;12,0;350,5;48,1\n";
  EXPECT_EQ(make(german).deck, make(german, dc).deck);
  ASSERT_FALSE(make(german).deck.empty());
  // Comment rows: the deck of the table without them, the rows of the file
  // in the manifest.
  const gvt::DeckResult c =
      make("# LIMS export\nSample,pH,Ca (mg/L)\n# mg/L\nW1,7,5\n#W9,7,5\nW2,7,6\n");
  EXPECT_EQ(c.manifest, "problem,sample_id,source_row,warning\r\n1,W1,4,\r\n2,W2,6,\r\n");
  EXPECT_EQ(solutions(c.deck).size(), 2u);
  // A control character reaches no card.
  const gvt::DeckResult t = make(kCases[8].table);
  ASSERT_TRUE(t.ok);
  for (const Sol& s : solutions(t.deck))
    for (char ch : s.title) EXPECT_GE(static_cast<unsigned char>(ch), 0x20) << s.title;
  EXPECT_EQ(solutions(t.deck)[0].title, "W1 bis");
  gvt::DeckOptions named;
  named.table_name = "a\nb.csv";
  const gvt::DeckResult n = gvt::make_deck("Sample,pH\nW1,7\n", shipped(), named);
  ASSERT_TRUE(n.ok);
  EXPECT_EQ(solutions(n.deck)[0].solution_title, "a b.csv row 2");
  EXPECT_NE(joined(n.warnings).find("the name of the table holds control characters"),
            std::string::npos);
}

// The messages of a long table stay short: a list of rows shows its first
// 20 runs and counts the rest, the errors of rows beyond 100 are counted,
// and a repeated id is still found among many.
TEST(Analyses, TheMessagesOfALongTableStayShort) {
  std::string table = "Sample,pH,Ca (mg/L)\n";
  for (int k = 0; k < 150; ++k) {
    table += 'W';
    table += std::to_string(k);
    table += k % 2 == 0 ? ",7,5\n" : ",7,\n";
  }
  table += "W3,7,5\n";  // row 152 repeats the id of row 5
  const gvt::DeckResult r = make(table);
  ASSERT_TRUE(r.ok) << joined(r.errors);
  const std::string w = joined(r.warnings);
  EXPECT_NE(w.find("t.csv: column C \"Ca (mg/L)\": 75 empty cells, rows 3, 5, 7, 9, 11, 13, 15, "
                   "17, 19, 21, 23, 25, 27, 29, 31, 33, 35, 37, 39, 41, ... (75 rows); left out of "
                   "those samples\n"),
            std::string::npos)
      << w;
  EXPECT_NE(w.find("t.csv: rows 5, 152 have the same sample id \"W3\"\n"), std::string::npos) << w;
  std::string bad = "Sample,pH,Ca (mg/L)\n";
  for (int k = 0; k < 150; ++k) {
    bad += 'W';
    bad += std::to_string(k);
    bad += ",7,x\n";
  }
  const gvt::DeckResult b = make(bad);
  ASSERT_FALSE(b.ok);
  ASSERT_EQ(b.errors.size(), 102u);
  EXPECT_EQ(b.errors[99], "t.csv: row 101, column C (\"Ca (mg/L)\"): \"x\" is not a number");
  EXPECT_EQ(b.errors[100], "t.csv: 50 more errors of rows, not shown");
  EXPECT_EQ(b.errors[101], "t.csv: nothing written: 150 rows in error (2-151; --skip-bad-rows "
                           "leaves them out)");
}
