// Every water of the examples the whole way back: its analysis as a
// laboratory exports it (tests/tools/data/lab_*: comma, semicolon and tab
// tables, English, German and French headers, mg/L, µg/L, mmol/L, meq/L,
// alkalinity as CaCO3 and as HCO3, Eh in mV, density, units in a row of
// their own) goes through gelvarn-deck, gelvarn and the tables reader, and
// the pH and every saturation index of its row of summary.csv are those of
// the report of the deck written by hand within 0.005: examples/*.inp run
// with their sulfur held as sulfate ("16+6"), as the tables' sulfate
// columns give it (read by the same reader).
//
// The tables hold the numbers of the hand decks converted by hand (see
// the note under each): masses with the data file's gram formula weights
// (Ca 40.078, SO4 96.06, SiO2 60.084, HCO3 61.017) or the atomic weights
// the tool holds (CaCO3 100.086, C 12.011), a molality as mmol/L through
// the mass fraction of water W = 1 / (1 + 1e-3 m GFW) of a single salt,
// pe as Eh = pe RT ln 10 / F to 0.01 mV.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/RUNDECK.h"
#include "csv.h"
#include "tools/analyses.h"
#include "tools/report.h"
#include "tools/summary.h"
#include "tools/tables.h"

namespace fs = std::filesystem;

namespace {

const std::string kSource = GELVARN_SOURCE_DIR;
const std::string kData = std::string(GELVARN_TOOLS_TEST_DIR) + "/data/";

std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& x : v) s += x + "\n";
  return s;
}

// The rows of summary.csv of a report, read with the charges of its data
// file.
std::vector<std::map<std::string, std::string>> summary_of(const std::string& name,
                                                           const std::string& report,
                                                           const std::string& thm) {
  gvt::Charges charges;
  std::string why;
  EXPECT_TRUE(gvt::read_charges(thm, &charges, &why)) << why;
  const gvt::ReadResult rr = gvt::read_report(name, report);
  EXPECT_TRUE(rr.ok) << name << " line " << rr.error_line << ": " << rr.error;
  return csv_rows(gvt::csv_tables(rr.report, charges).at("summary.csv"));
}

// A deck with the sulfur of its SOLUTION cards given as the S(VI) state:
// each element field "  16" of a concentration card as "16+6".  Sulfur is
// element 16 of both shipped data files.
std::string sulfate_held(const std::string& deck) {
  std::vector<std::string> l;
  for (std::size_t a = 0; a < deck.size();) {
    std::size_t b = deck.find('\n', a);
    if (b == std::string::npos) b = deck.size() - 1;
    l.push_back(deck.substr(a, b - a + 1));
    a = b + 1;
  }
  for (std::size_t k = 0; k + 2 < l.size(); ++k) {
    if (l[k].compare(0, 8, "SOLUTION") != 0) continue;
    const int count = std::stoi(l[k + 2].substr(0, 2));
    for (int j = 0; j < count; ++j) {
      std::string& card = l[k + 3 + static_cast<std::size_t>(j / 5)];
      const std::size_t at = static_cast<std::size_t>(j % 5) * 15;
      if (card.compare(at, 4, "  16") == 0) card.replace(at, 4, "16+6");
    }
  }
  std::string out;
  for (const std::string& x : l) out += x;
  return out;
}

// A water of an example: the sample id of the table, and the example's
// problem and solution number whose initial solution it is.
struct Water {
  const char* sample;
  const char* example;
  int problem;
  int solution;
};

struct Sheet {
  const char* file;
  const char* thm;         // data file of the example decks
  bool decimal_comma;
  const char* balance;     // --charge-balance, as the option cards of the examples ask
  const char* warnings;    // all gelvarn-deck says of the table
  std::vector<Water> waters;
};

const std::vector<Sheet>& sheets() {
  static const std::vector<Sheet> k = {
      // Comma CSV, English, units in brackets or after a blank, mg/L;
      // alkalinity as CaCO3: HCO3 mg/L x 50.043 / 61.017 (river 58.4 ->
      // 47.8967), NO3-N the deck's N.
      {"lab_en_mgl.csv", "GELVARN.THM", false, "",
       "lab_en_mgl.csv: columns not recognised, left out: B \"Sampling date\", C \"Lab no.\"\n",
       {{"RIVER", "river", 1, 1},
        {"RIVER", "mixing", 1, 2},
        {"HARD-GW", "heating", 1, 1},
        {"HARD-GW", "titration", 2, 1},
        {"AGGR-GW", "boundary", 1, 1},
        {"FERROUS-GW", "ironredox", 1, 1}}},
      // Semicolon CSV, Windows-1252, decimal commas, German names, µg/L
      // traces (Cu, Pb, Cd, Ni, As), Eh in mV for pe 10.8 at 20 C (628.21)
      // and pe 8.0 at 12 C (452.64); Hydrogencarbonat the alkalinity.
      {"lab_de_ugl.csv", "GELVARN-MINE.THM", true, "",
       "lab_de_ugl.csv: columns not recognised, left out: B \"Probenahmedatum\"\n",
       {{"Grubenwasser Stollen 3", "minewater", 1, 1}, {"GWM Zinkgrube 7", "zincwater", 1, 1}}},
      // Semicolon CSV, UTF-8 with a byte-order mark, decimal commas, French
      // names in the plural; the seawater's mg/kg given in mg/L (times its
      // density 1.0234, seven figures) with the density.
      {"lab_fr_mgl.csv", "GELVARN.THM", true, "",
       "lab_fr_mgl.csv: columns not recognised, left out: B \"Date de prélèvement\"\n",
       {{"Eau de mer standard S=35", "seawater", 1, 1},
        {"Eau de mer standard S=35", "mixing", 1, 1}}},
      // TSV in mmol/L, the pH from the charge balance.  The rain's mg/L over
      // the data file's weights (DIC the deck's C over 61.017); HCl 0.1
      // mol/kgw as 100 W = 99.6467225 mmol/L, the soil water's C 0.00055
      // mol/kgw as 0.55 W = 0.549981543 mmol/L.
      {"lab_mmol.tsv", "GELVARN.THM", false, "pH", "",
       {{"RAIN", "balance", 1, 1},
        {"HCL-0.1", "titration", 1, 2},
        {"SOIL", "calcite", 1, 1},
        {"SOIL", "dolomite", 1, 1}}},
      // Units in a row under the header, Ca and Mg in meq/L; no sodium: it
      // comes from the balance, adjusted on Na (Cl had the balance been
      // positive), as the NEUTRAL card of the example asks.
      {"lab_units_row.csv", "GELVARN.THM", false, "Na,Cl", "",
       {{"Sierra Nevada springs", "balance", 2, 1}}},
  };
  return k;
}

TEST(LabSheets, EveryExampleWaterComesBackWithTheSaturationOfItsHandDeck) {
  // Every initial solution of every example is one of the waters.
  std::set<std::pair<std::string, std::pair<int, int>>> covered;
  for (const Sheet& s : sheets())
    for (const Water& w : s.waters) covered.insert({w.example, {w.problem, w.solution}});
  std::map<std::string, std::vector<std::map<std::string, std::string>>> examples;
  for (const auto& entry : fs::directory_iterator(kSource + "/examples")) {
    if (entry.path().extension() != ".inp") continue;
    const std::string name = entry.path().stem().string();
    const std::string thm = name == "minewater" || name == "zincwater" ? "GELVARN-MINE.THM"
                                                                        : "GELVARN.THM";
    auto st = std::make_unique<State>();
    const std::string data = slurp(kSource + "/" + thm);
    const RunResult hand = run_deck(*st, data, sulfate_held(slurp(entry.path().string())));
    ASSERT_EQ(hand.status, 0) << name << "\n" << hand.console;
    examples[name] = summary_of(name + ".out", hand.report, data);
    int solutions = 0;
    for (const auto& row : examples[name]) {
      if (row.at("kind") != "solution") continue;
      ++solutions;
      EXPECT_EQ(covered.count({name, {std::stoi(row.at("problem")), std::stoi(row.at("number"))}}),
                1u)
          << name << " problem " << row.at("problem") << " solution " << row.at("number")
          << " is in no table";
    }
    EXPECT_GT(solutions, 0) << name;
  }
  EXPECT_EQ(examples.size(), 12u);

  int compared = 0, indices = 0;
  for (const Sheet& s : sheets()) {
    const std::string thm = slurp(kSource + "/" + s.thm);
    std::vector<gvt::DataElement> els;
    std::string why;
    ASSERT_TRUE(gvt::read_elements(thm, &els, &why)) << why;
    gvt::DeckOptions o;
    o.table_name = s.file;
    o.decimal_comma = s.decimal_comma;
    o.charge_balance = s.balance;
    const gvt::DeckResult d = gvt::make_deck(slurp(kData + s.file), els, o);
    ASSERT_TRUE(d.ok) << s.file << "\n" << joined(d.errors);
    EXPECT_EQ(joined(d.warnings), s.warnings) << s.file;
    auto st = std::make_unique<State>();
    const RunResult run = run_deck(*st, thm, d.deck);
    ASSERT_EQ(run.status, 0) << s.file << "\n" << run.console;
    std::map<std::string, std::map<std::string, std::string>> by_id;
    for (const auto& row : summary_of(s.file, run.report, thm)) {
      EXPECT_EQ(row.at("status"), "computed") << s.file << " " << row.at("sample_id");
      by_id[row.at("sample_id")] = row;
    }
    for (const Water& w : s.waters) {
      const std::string at = std::string(s.file) + " " + w.sample + " / " + w.example +
                             " problem " + std::to_string(w.problem) + " solution " +
                             std::to_string(w.solution);
      ASSERT_EQ(by_id.count(w.sample), 1u) << at;
      const auto& ours = by_id.at(w.sample);
      const std::map<std::string, std::string>* hand = nullptr;
      for (const auto& row : examples.at(w.example))
        if (row.at("kind") == "solution" && row.at("problem") == std::to_string(w.problem) &&
            row.at("number") == std::to_string(w.solution))
          hand = &row;
      ASSERT_NE(hand, nullptr) << at;
      EXPECT_NEAR(std::stod(ours.at("ph")), std::stod(hand->at("ph")), 0.005) << at;
      // The same minerals, each within 0.005.
      std::set<std::string> ours_si, hand_si;
      for (const auto& [col, cell] : ours)
        if (col.rfind("si_", 0) == 0 && !cell.empty()) ours_si.insert(col);
      for (const auto& [col, cell] : *hand)
        if (col.rfind("si_", 0) == 0 && !cell.empty()) hand_si.insert(col);
      EXPECT_EQ(ours_si, hand_si) << at;
      EXPECT_GE(hand_si.size(), 2u) << at;
      for (const std::string& col : hand_si) {
        if (ours_si.count(col) == 0) continue;
        EXPECT_NEAR(std::stod(ours.at(col)), std::stod(hand->at(col)), 0.005) << at << " " << col;
        ++indices;
      }
      ++compared;
    }
  }
  EXPECT_EQ(compared, 15);
  EXPECT_GE(indices, 150);
}

}  // namespace
