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
#include <sstream>
#include <string>
#include <vector>

#include "common/RUNDECK.h"
#include "tools/csv.h"
#include "tools/sheets/analyses.h"
#include "tools/tables/report.h"
#include "tools/tables/summary.h"
#include "tools/tables/tables.h"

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
       "lab_en_mgl.csv: columns not recognised, left out: B \"Sampling date\", C \"Lab no.\"\n"
       "lab_en_mgl.csv: column K \"Fe (mg/L)\": 2 empty cells, rows 2, 4; left out of those "
       "samples\n"
       "lab_en_mgl.csv: column P \"Nitrate as N (mg/L)\": 1 empty cell, row 4; left out of that "
       "sample\n",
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
       "lab_de_ugl.csv: columns not recognised, left out: B \"Probenahmedatum\"\n"
       "lab_de_ugl.csv: columns J \"Eisen [mg/l]\", K \"Mangan [mg/l]\", L \"Aluminium [mg/l]\", "
       "S \"Kupfer [µg/l]\", V \"Nickel [µg/l]\", W \"Arsen [µg/l]\": 1 empty cell each, row 3; "
       "left out of that sample\n"
       "lab_de_ugl.csv: column P \"Hydrogencarbonat [mg/l]\": 1 empty cell, row 2; left out of "
       "that sample\n",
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
      {"lab_mmol.tsv", "GELVARN.THM", false, "pH",
       "lab_mmol.tsv: columns E \"Ca (mmol/L)\", F \"Mg (mmol/L)\", G \"Na (mmol/L)\", "
       "H \"K (mmol/L)\", K \"SO4 (mmol/L)\", L \"NO3 (mmol/L)\": 2 empty cells each, rows 3-4; "
       "left out of those samples\n"
       "lab_mmol.tsv: column I \"Cl (mmol/L)\": 1 empty cell, row 4; left out of that sample\n"
       "lab_mmol.tsv: column J \"DIC (mmol/L)\": 1 empty cell, row 3; left out of that sample\n",
       {{"RAIN", "balance", 1, 1},
        {"HCL-0.1", "titration", 1, 2},
        {"SOIL", "calcite", 1, 1},
        {"SOIL", "dolomite", 1, 1}}},
      // Units in a row under the header, Ca and Mg in meq/L; no sodium: it
      // comes from the balance, adjusted on Na (Cl had the balance been
      // positive), as the NEUTRAL card of the example asks.
      {"lab_units_row.csv", "GELVARN.THM", false, "Na,Cl", "",
       {{"Sierra Nevada springs", "balance", 2, 1}}},
      // TSV in mmol/L with the redox forms as measured (SO4, S2-, NO3, NH4,
      // Fe2+, Fe3+, Mn2+: states), and the same water with the totals of N,
      // Fe and Mn (columns naming the element: totals) in the next row, its
      // sulfur as sulfate as the other sheets give it.
      {"lab_redox_mmol.tsv", "GELVARN.THM", false, "",
       "lab_redox_mmol.tsv: columns M \"S2- (mmol/L)\", N \"NO3 (mmol/L)\", O \"NH4 (mmol/L)\", "
       "P \"Fe2+ (mmol/L)\", Q \"Fe3+ (mmol/L)\", R \"Mn2+ (mmol/L)\": 1 empty cell each, row 3; "
       "left out of that sample\n"
       "lab_redox_mmol.tsv: column S \"S (mmol/L)\": no value in any row; left out\n"
       "lab_redox_mmol.tsv: columns T \"N (mmol/L)\", U \"Fe (mmol/L)\", V \"Mn (mmol/L)\": "
       "1 empty cell each, row 2; left out of that sample\n",
       {{"SUBOXIC-STATES", "redox", 1, 1}, {"SUBOXIC-TOTALS", "redox", 2, 1}}},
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
  EXPECT_EQ(examples.size(), 13u);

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
  EXPECT_EQ(compared, 17);
  EXPECT_GE(indices, 150);
}

}  // namespace

namespace {

// A species of the data file: charge, and the element of each redox state
// that one mole of it holds, as the program reads its reaction: the
// electrons of a reaction belong to the element (its owner) for which
// they make a state that species of that element alone have; of two, the
// one whose master species has the higher charge.
struct SpeciesState {
  std::map<std::pair<int, int>, double> holds;  // (element, valence) -> atoms
};

std::map<int, SpeciesState> species_states(const std::string& thm) {
  struct Sp {
    double z = 0, v = 0;
    std::vector<std::pair<int, double>> comps;
  };
  std::map<int, Sp> sp;
  std::istringstream in(thm);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!inside) {
      inside = line.compare(0, 8, "SPECIES ") == 0 || line == "SPECIES";
      continue;
    }
    const int n = std::stoi(line.substr(0, 3));
    if (n == 0) {
      inside = false;
      continue;
    }
    std::getline(in, line);
    Sp& s = sp[n];
    const int ncomp = std::stoi(line.substr(10, 3));
    s.z = std::stod(line.substr(15, 10));
    s.v = std::stod(line.substr(25, 10));
    s.comps.clear();
    if (ncomp == 0) continue;
    std::getline(in, line);  // log K and enthalpy
    while (static_cast<int>(s.comps.size()) < ncomp && std::getline(in, line))
      for (std::size_t k = 0; k + 10 <= line.size() && static_cast<int>(s.comps.size()) < ncomp;
           k += 10)
        s.comps.emplace_back(std::stoi(line.substr(k, 3)), std::stod(line.substr(k + 3, 7)));
  }
  // The states of each element from the species of that element alone.
  std::map<int, std::set<int>> states;
  for (const auto& [n, s] : sp) {
    if (n >= 4 && n <= 30) states[n].insert(static_cast<int>(std::lround(s.v)));
    int owner = 0;
    double c = 0, e = 0;
    for (const auto& [m, x] : s.comps) {
      if (m == 2) e += x;
      if (m < 4 || m > 30) continue;
      owner = owner == 0 || owner == m ? m : -1;
      c += x;
    }
    if (owner > 0 && e != 0) states[owner].insert(static_cast<int>(std::lround(sp[owner].v - e / c)));
  }
  std::map<int, SpeciesState> out;
  for (const auto& [n, s] : sp) {
    double e = 0;
    for (const auto& [m, x] : s.comps)
      if (m == 2) e += x;
    int owner = 0;
    for (const auto& [m, x] : s.comps) {
      if (m < 4 || m > 30 || e == 0) continue;
      const int v = static_cast<int>(std::lround(sp[m].v - e / x));
      if (states[m].count(v) == 0) continue;
      if (owner == 0 || sp[m].z > sp[owner].z) owner = m;
    }
    SpeciesState& o = out[n];
    for (const auto& [m, x] : s.comps) {
      if (m < 4 || m > 30) continue;
      const int vm = static_cast<int>(std::lround(sp[m].v));
      o.holds[{m, m == owner ? static_cast<int>(std::lround(vm - e / x)) : vm}] += x;
    }
  }
  return out;
}

}  // namespace

// A sheet of nitrate, nitrite, ammonium, Fe2+, Fe3+ and sulfide, with Eh
// and without, the whole way: each state's species in the report add up
// to the state's total within 1 %, and the charge-balance error of
// summary.csv is that of the sheet's ion balance by hand within 0.5 %.
TEST(LabSheets, MeasuredRedoxStatesAreHeldAsGiven) {
  const std::string thm = slurp(kSource + "/GELVARN.THM");
  std::vector<gvt::DataElement> els;
  std::string why;
  ASSERT_TRUE(gvt::read_elements(thm, &els, &why)) << why;
  gvt::DeckOptions o;
  o.table_name = "lab_redox.csv";
  const gvt::DeckResult d = gvt::make_deck(slurp(kData + "lab_redox.csv"), els, o);
  ASSERT_TRUE(d.ok) << joined(d.errors);
  auto st = std::make_unique<State>();
  const RunResult run = run_deck(*st, thm, d.deck);
  ASSERT_EQ(run.status, 0) << run.console;
  const gvt::ReadResult rr = gvt::read_report("lab_redox.out", run.report);
  ASSERT_TRUE(rr.ok) << rr.error_line << ": " << rr.error;
  ASSERT_EQ(rr.report.problems.size(), 3u);
  const std::map<int, SpeciesState> of = species_states(thm);
  const std::map<std::string, std::pair<int, int>> kStates = {
      {"N(V)", {17, 5}},   {"N(III)", {17, 3}}, {"N(-III)", {17, -3}}, {"Fe(II)", {8, 2}},
      {"Fe(III)", {8, 3}}, {"S(VI)", {16, 6}},  {"S(-II)", {16, -2}}};
  int checked = 0;
  for (const gvt::Problem& p : rr.report.problems) {
    const gvt::Calc& c = p.calcs.at(0);
    ASSERT_EQ(c.status, "computed") << p.title;
    std::map<std::pair<int, int>, double> sum;
    for (const gvt::SpeciesRow& s : c.species) {
      const int n = std::stoi(s.number.text);
      if (of.count(n) == 0 || !s.molality.present) continue;
      for (const auto& [state, atoms] : of.at(n).holds)
        sum[state] += atoms * std::stod(s.molality.text);
    }
    for (const gvt::TotalRow& t : c.totals) {
      const auto k = kStates.find(t.element);
      if (k == kStates.end()) continue;
      const double given = std::stod(t.molality.text);
      EXPECT_NEAR(sum[k->second] / given, 1, 0.01) << p.title << " " << t.element;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 6 + 3 + 5);  // the states each sample gives, zeros not written
  // The ion balance of the sheet by hand, meq/L: each form with the charge
  // of its ion (sulfide half HS- near pH 7, nitrite NO2-, ammonium NH4+),
  // alkalinity as CaCO3 over 50.043.
  struct Hand {
    const char* id;
    double ca, mg, na, k, cl, so4, alk, no3n, no2n, nh4n, fe2, fe3, s2, mn_ug;
  };
  const Hand kHand[] = {
      {"RED-1", 85, 14, 25, 3.2, 30, 40, 255, 0, 0.01, 0.9, 2.4, 0.05, 0.08, 300},
      {"OX-1", 60, 9, 18, 2.1, 22, 35, 135, 8.5, 0.02, 0, 0, 0, 0, 0},
      {"NOEH-1", 70, 11, 30, 4, 35, 50, 175, 6.0, 0.05, 0.3, 0.2, 0, 0, 50},
  };
  gvt::Charges charges;
  ASSERT_TRUE(gvt::read_charges(thm, &charges, &why)) << why;
  const auto rows = csv_rows(gvt::csv_tables(rr.report, charges).at("summary.csv"));
  ASSERT_EQ(rows.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    const Hand& h = kHand[k];
    const double cat = 2 * h.ca / 40.078 + 2 * h.mg / 24.305 + h.na / 22.990 + h.k / 39.098 +
                       h.nh4n / 14.007 + 2 * h.fe2 / 55.845 + 3 * h.fe3 / 55.845 +
                       2e-3 * h.mn_ug / 54.938;
    const double an = h.cl / 35.453 + 2 * h.so4 / 96.06 + h.alk / 50.043 + h.no3n / 14.007 +
                      h.no2n / 14.007 + 0.5 * h.s2 / 32.06;
    EXPECT_EQ(rows[k].at("sample_id"), h.id);
    EXPECT_NEAR(std::stod(rows[k].at("charge_balance_error_percent")),
                100 * (cat - an) / (cat + an), 0.5)
        << h.id;
  }
  EXPECT_EQ(rows[2].at("warning"), "pe 4 assumed for Mn");
}
