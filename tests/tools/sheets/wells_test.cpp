// Decks of gelvarn-deck run through gelvarn in the test process: the
// worked example examples/wells.csv computes without a message, its
// numbers are those of the table, and one water given in every unit (and
// written in every deck unit) gives gelvarn the same molalities.  The way
// back: every sample's row of summary.csv holds the digits of its report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>

#include "common/RUNDECK.h"
#include "data/ROUTINES.h"
#include "tools/csv.h"
#include "tools/sheets/analyses.h"
#include "tools/sheets/columns.h"
#include "tools/tables/report.h"
#include "tools/tables/summary.h"
#include "tools/tables/tables.h"

namespace fs = std::filesystem;

namespace {

std::vector<gvt::DataElement> shipped() {
  std::vector<gvt::DataElement> e;
  std::string why;
  EXPECT_TRUE(gvt::read_elements(slurp(shipped_thm_path()), &e, &why)) << why;
  return e;
}

float gfw(const std::vector<gvt::DataElement>& els, const std::string& name) {
  for (const gvt::DataElement& e : els)
    if (e.name == name) return e.gfw;
  ADD_FAILURE() << "no element " << name;
  return 1;
}

// A deck run in the test process on the shipped data file (run_deck
// removes its working directory); st keeps the state it ended with.
RunResult run_text(State& st, const std::string& deck) { return run_deck(st, "", deck); }

gvt::Report run(const std::string& deck) {
  auto st = std::make_unique<State>();
  const RunResult r = run_text(*st, deck);
  EXPECT_EQ(r.status, 0) << r.console;
  const gvt::ReadResult rr = gvt::read_report("deck.rep", r.report);
  EXPECT_TRUE(rr.ok) << rr.error_line << ": " << rr.error;
  return rr.report;
}

// The deck gelvarn-deck makes of the worked example, examples/wells.csv,
// with the default options.
gvt::DeckResult worked_example(const std::vector<gvt::DataElement>& els) {
  gvt::DeckOptions o;
  o.table_name = "wells.csv";
  return gvt::make_deck(slurp(std::string(GELVARN_SOURCE_DIR) + "/examples/wells.csv"), els, o);
}

double value(const gvt::Num& n) { return n.present ? std::stod(n.text) : NAN; }

std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& x : v) s += x + "\n";
  return s;
}

TEST(Wells, TheWorkedExampleComputesWithoutAMessage) {
  const std::vector<gvt::DataElement> els = shipped();
  const gvt::DeckResult d = worked_example(els);
  ASSERT_TRUE(d.ok) << joined(d.errors);
  EXPECT_EQ(d.problems, 20);
  // What the table holds that is no part of the deck, said once each.
  EXPECT_EQ(joined(d.warnings),
            "wells.csv: columns not recognised, left out: B \"Date\", C \"Lab code\"\n"
            "wells.csv: rows 19, 21: no pe or Eh: pe 4 taken (--pe)\n"
            "wells.csv: rows 19, 21: Fe, Mn given as totals without pe or Eh: their split "
            "between redox states rests on the assumed pe 4 (--pe)\n");
  const gvt::Report rep = run(d.deck);
  EXPECT_EQ(rep.status, "complete") << rep.message;
  EXPECT_TRUE(rep.messages.empty()) << rep.messages.front().text;
  ASSERT_EQ(rep.problems.size(), 20u);
  // The titles are the sample ids of the manifest, in its order.
  std::vector<std::string> ids;
  std::istringstream m(d.manifest);
  std::string line;
  std::getline(m, line);
  EXPECT_EQ(line, "problem,sample_id,source_row,warning\r");
  while (std::getline(m, line)) {
    const std::size_t a = line.find(','), b = line.find(',', a + 1);
    ids.push_back(line.substr(a + 1, b - a - 1));
  }
  ASSERT_EQ(ids.size(), 20u);
  for (std::size_t k = 0; k < 20; ++k) {
    const gvt::Problem& p = rep.problems[k];
    std::string title = p.title;
    while (!title.empty() && title.back() == ' ') title.pop_back();
    EXPECT_EQ(title, ids[k]);
    ASSERT_EQ(p.calcs.size(), 1u) << ids[k];
    EXPECT_EQ(p.calcs[0].status, "computed") << ids[k];
  }
  // BH-01 (row 2) by hand: pH 7.21, 11.8 C, Eh 410 mV; Ca 96 mg/L at
  // density 1 is 96 / 40.078 mmol/L, divided by the water fraction W of
  // the salts of the sample (1 - 1e-6 times their mg/L in the data file's
  // weights) for its molality.
  const gvt::Calc& c = rep.problems[0].calcs[0];
  EXPECT_NEAR(value(c.desc.ph), 7.21, 1e-9);
  EXPECT_NEAR(value(c.desc.temperature), 11.8, 1e-9);
  EXPECT_NEAR(value(c.desc.pe), 0.410 * 96485.33212 / (8.314462618 * 284.95 * std::log(10.0)),
              1e-4);
  const double salts =
      96                                                          // Ca
      + 0.782 / 2 * gfw(els, "Mg")                                // Mg, 0.782 meq/L
      + 21.8                                                      // Na
      + 0.0307 * gfw(els, "K")                                    // K, 0.0307 mmol/L
      + 0.003                                                     // Mn, 3 ug/L
      + 18                                                        // Cl
      + 22                                                        // SO4
      + 265 / (gvt::formula_weight("CaCO3") / 2) * gfw(els, "C")  // alkalinity as HCO3
      + 4.1                                                       // NO3-N
      + 11                                                        // SiO2
      + 0.12;                                                     // F
  const double W = 1 - 1e-6 * salts;
  std::map<std::string, double> total;
  for (const gvt::TotalRow& t : c.totals) total[t.element] = value(t.molality);
  EXPECT_NEAR(total["Ca"] / (96 / 40.078 / W / 1000), 1, 2e-6);
  EXPECT_NEAR(total["Mg"] / (0.782 / 2 / W / 1000), 1, 2e-6);
  EXPECT_NEAR(total["TOT ALK"] / (265 / 50.043 / W / 1000), 1, 2e-5);
  EXPECT_NEAR(total["N"] / (4.1 / 14.007 / W / 1000), 1, 2e-6);
  EXPECT_EQ(total.count("Fe"), 0u);  // "nd"
  // BH-07 (row 8): NO3-N below detection, zero: no nitrogen.
  bool nitrogen = false;
  for (const gvt::TotalRow& t : rep.problems[6].calcs[0].totals)
    nitrogen = nitrogen || t.element == "N";
  EXPECT_FALSE(nitrogen);
}

// One water in mmol/L, and the same water in every other unit and with
// every deck unit: gelvarn computes the same solution from each.
TEST(Wells, OneWaterInEveryUnitGivesTheSameSolution) {
  const std::vector<gvt::DataElement> els = shipped();
  const double rho = 1.0123;
  struct El {
    const char* name;    // data file
    const char* column;  // header name
    double mmol;         // mmol/L (meq/L for the alkalinity)
    int charge;
  };
  const El kWater[] = {{"Ca", "Ca", 3.0, 2}, {"Mg", "Mg", 1.2, 2},   {"Na", "Na", 10.9, 1},
                       {"K", "K", 0.2, 1},   {"Cl", "Cl", 11.3, 1},  {"S", "SO4", 1.6, 2},
                       {"C", "Alk", 4.5, 1}, {"Si", "SiO2", 0.33, 0}};
  // The salts in mg per kg of solution as gelvarn sums them, and W.
  double ppm = 0;
  for (const El& e : kWater) ppm += e.mmol * gfw(els, e.name) / rho;
  const double W = 1 - 1e-6 * ppm;
  auto fmt = [](double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.12g", v);
    return std::string(b);
  };
  // Each table: a unit for each element (its header) and the value in it.
  auto table = [&](auto unit_of) {
    std::string h = "Sample,pH,T (C),pe,Density", r = "W," + fmt(7.4) + ",18,4," + fmt(rho);
    for (const El& e : kWater) {
      const auto [header, v] = unit_of(e);
      h += "," + header;
      r += "," + fmt(v);
    }
    return h + "\n" + r + "\n";
  };
  auto mmol_l = [&](const El& e) {
    return std::pair<std::string, double>(
        std::string(e.column) + (e.name == std::string("C") ? " (meq/L)" : " (mmol/L)"), e.mmol);
  };
  auto mg_l = [&](const El& e) {
    if (e.name == std::string("C"))
      return std::pair<std::string, double>("Alk (mg/L as HCO3)", e.mmol * gfw(els, "C"));
    return std::pair<std::string, double>(std::string(e.column) + " (mg/L)",
                                          e.mmol * gfw(els, e.name));
  };
  auto meq_l = [&](const El& e) {
    if (e.charge == 0)
      return std::pair<std::string, double>(std::string(e.column) + " (umol/L)", e.mmol * 1000);
    return std::pair<std::string, double>(std::string(e.column) + " (meq/L)", e.mmol * e.charge);
  };
  auto mg_kg = [&](const El& e) {
    auto [h, v] = mg_l(e);
    return std::pair<std::string, double>(
        h.substr(0, h.find('(')) + "(mg/kg" + (e.name == std::string("C") ? " as HCO3)" : ")"),
        v / rho);
  };
  auto mol_kg = [&](const El& e) {
    return std::pair<std::string, double>(
        std::string(e.column) + (e.name == std::string("C") ? " (meq/kg)" : " (mol/kg)"),
        e.mmol / rho / W / (e.name == std::string("C") ? 1 : 1000));
  };
  auto mixed = [&](const El& e) {
    const std::string n = e.name;
    if (n == "Ca") return mg_l(e);
    if (n == "Mg" || n == "S") return meq_l(e);
    if (n == "Na") return mol_kg(e);
    if (n == "K") return std::pair<std::string, double>("K (ug/L)", e.mmol * gfw(els, "K") * 1000);
    if (n == "Cl") return mg_kg(e);
    if (n == "C")
      return std::pair<std::string, double>("Alkalinity (mg/L as CaCO3)",
                                            e.mmol * gvt::formula_weight("CaCO3") / 2);
    return std::pair<std::string, double>("SiO2 (umol/L)", e.mmol * 1000);
  };
  struct Case {
    const char* name;
    std::string table;
    const char* deck_units;
  };
  const std::vector<Case> kCases = {
      {"mmol/L", table(mmol_l), "mmol/L"},
      {"mg/L", table(mg_l), "mmol/L"},
      {"mg/L, deck mg/L", table(mg_l), "mg/L"},
      {"mg/L, deck ppm", table(mg_l), "ppm"},
      {"mg/L, deck mol/kgw", table(mg_l), "mol/kgw"},
      {"meq/L", table(meq_l), "mmol/L"},
      {"mg/kg", table(mg_kg), "mmol/L"},
      {"mol/kg", table(mol_kg), "mmol/L"},
      {"mol/kg, deck mol/kgw", table(mol_kg), "mol/kgw"},
      {"mixed", table(mixed), "mmol/L"},
      {"mixed, deck ppm", table(mixed), "ppm"},
  };
  gvt::Calc ref;
  for (const Case& k : kCases) {
    gvt::DeckOptions o;
    o.table_name = "water.csv";
    o.deck_units = k.deck_units;
    const gvt::DeckResult d = gvt::make_deck(k.table, els, o);
    ASSERT_TRUE(d.ok) << k.name << "\n" << k.table << joined(d.errors);
    EXPECT_TRUE(d.warnings.empty()) << k.name << "\n" << joined(d.warnings);
    const gvt::Report rep = run(d.deck);
    ASSERT_EQ(rep.problems.size(), 1u) << k.name;
    ASSERT_EQ(rep.problems[0].calcs.size(), 1u) << k.name;
    const gvt::Calc& c = rep.problems[0].calcs[0];
    if (&k == &kCases.front()) {
      ref = c;
      // mmol/L by hand: Ca 3.0 mmol/L is 3.0 / (rho W) mmol/kg of water.
      ASSERT_FALSE(c.totals.empty());
      EXPECT_EQ(c.totals[0].element, "Ca");
      EXPECT_NEAR(value(c.totals[0].molality) / (3.0e-3 / rho / W), 1, 1e-6);
      continue;
    }
    ASSERT_EQ(c.totals.size(), ref.totals.size()) << k.name;
    for (std::size_t j = 0; j < c.totals.size(); ++j) {
      EXPECT_EQ(c.totals[j].element, ref.totals[j].element) << k.name;
      EXPECT_NEAR(value(c.totals[j].molality) / value(ref.totals[j].molality), 1, 6e-6)
          << k.name << " " << c.totals[j].element;
    }
    EXPECT_EQ(c.desc.ionic_strength.text, ref.desc.ionic_strength.text) << k.name;
    ASSERT_EQ(c.lookmin.size(), ref.lookmin.size()) << k.name;
    for (std::size_t j = 0; j < c.lookmin.size(); ++j)
      EXPECT_NEAR(value(c.lookmin[j].log_iap_kt), value(ref.lookmin[j].log_iap_kt), 1.5e-4)
          << k.name << " " << c.lookmin[j].phase;
  }
}

// The charges of the shipped data file's species.
gvt::Charges shipped_charges() {
  gvt::Charges c;
  std::string why;
  EXPECT_TRUE(gvt::read_charges(slurp(shipped_thm_path()), &c, &why)) << why;
  return c;
}

// What the report shows of one problem, read from its lines apart from the
// reader of the tools: the problem runs from its title echo (the title,
// then the option card) to the next one; in it the values after "PH =",
// "PE =" and "TEMPERATURE =" of each description, and the last number of
// each line under a LOOK MIN heading, by mineral.
struct Shown {
  std::vector<std::string> ph, pe, temperature;
  std::vector<std::map<std::string, std::string>> si;  // one per LOOK MIN list
  std::vector<std::vector<std::string>> order;         // its minerals in order
};

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> w;
  for (std::string t; in >> t;) w.push_back(t);
  return w;
}

std::map<std::string, Shown> shown_by_title(const std::string& report,
                                            const std::vector<std::string>& titles) {
  std::vector<std::string> lines = gvt::split_lines(report, nullptr);
  for (std::string& l : lines)
    while (!l.empty() && l.back() == ' ') l.pop_back();
  std::map<std::string, Shown> out;
  // The echo of an option card: a blank, then its ten option digits.
  auto option_card = [](const std::string& l) {
    if (l.size() < 11 || l[0] != ' ') return false;
    for (std::size_t c = 1; c <= 10; ++c)
      if (l[c] < '0' || l[c] > '9') return false;
    return true;
  };
  Shown* at = nullptr;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string& l = lines[k];
    if (k + 1 < lines.size() && option_card(lines[k + 1]) && l.size() > 1 &&
        std::find(titles.begin(), titles.end(), l.substr(1)) != titles.end()) {
      at = &out[l.substr(1)];
      continue;
    }
    if (at == nullptr) continue;
    const std::vector<std::string> w = words(l);
    if (w.size() == 3 && w[1] == "=" && w[0] == "PH") at->ph.push_back(w[2]);
    if (w.size() == 3 && w[1] == "=" && w[0] == "PE") at->pe.push_back(w[2]);
    if (w.size() == 3 && w[1] == "=" && w[0] == "TEMPERATURE") at->temperature.push_back(w[2]);
    if (l.find("---- LOOK MIN IAP ----") != std::string::npos) {
      at->si.emplace_back();
      at->order.emplace_back();
      std::size_t j = k + 1;
      while (j < lines.size() && lines[j].find("LOG IAP/KT") == std::string::npos) ++j;
      for (++j; j < lines.size(); ++j) {
        const std::vector<std::string> m = words(lines[j]);
        if (m.empty() && at->order.back().empty()) continue;
        if (m.size() != 4) break;
        at->si.back()[m[0]] = m[3];
        at->order.back().push_back(m[0]);
      }
    }
  }
  return out;
}

// The worked example the whole way: CSV -> deck -> gelvarn -> summary.csv.
// Each sample's row carries its sample id and the very digits its report
// shows (pH, pe, temperature, the saturation index of every LOOK MIN
// mineral, log P(CO2) from CO2(g)), read from the report text apart; the
// charge-balance error agrees with the ion balance of the table by hand
// and with the molalities and charges gelvarn computed with.
TEST(Wells, EverySampleComesBackInTheSummary) {
  const std::vector<gvt::DataElement> els = shipped();
  const gvt::DeckResult d = worked_example(els);
  ASSERT_TRUE(d.ok) << joined(d.errors);
  std::vector<std::string> ids;
  for (const auto& m : csv_rows(d.manifest)) ids.push_back(m.at("sample_id"));
  ASSERT_EQ(ids.size(), 20u);
  auto st = std::make_unique<State>();
  const RunResult run = run_text(*st, d.deck);
  ASSERT_EQ(run.status, 0) << run.console;
  const gvt::ReadResult rr = gvt::read_report("wells.out", run.report);
  ASSERT_TRUE(rr.ok) << rr.error;
  const auto tables = gvt::csv_tables(rr.report, shipped_charges());
  const auto rows = csv_rows(tables.at("summary.csv"));
  ASSERT_EQ(rows.size(), 20u);
  const std::map<std::string, Shown> shown = shown_by_title(run.report, ids);
  ASSERT_EQ(shown.size(), 20u);
  int si_checked = 0;
  for (std::size_t k = 0; k < 20; ++k) {
    const auto& row = rows[k];
    const std::string& id = ids[k];
    EXPECT_EQ(row.at("problem"), std::to_string(k + 1));
    EXPECT_EQ(row.at("sample_id"), id);
    EXPECT_EQ(row.at("kind"), "solution");
    EXPECT_EQ(row.at("status"), "computed") << id;
    const Shown& s = shown.at(id);
    ASSERT_EQ(s.ph.size(), 1u) << id;
    ASSERT_EQ(s.si.size(), 1u) << id;
    EXPECT_EQ(row.at("ph"), s.ph[0]) << id;
    EXPECT_EQ(row.at("pe"), s.pe[0]) << id;
    EXPECT_EQ(row.at("temperature_c"), s.temperature[0]) << id;
    EXPECT_EQ(row.at("log10_pco2_atm"), s.si[0].at("CO2(g)")) << id;
    for (const auto& [mineral, si] : s.si[0]) {
      EXPECT_EQ(row.at("si_" + mineral), si) << id << " " << mineral;
      ++si_checked;
    }
    // A mineral of another sample's list is an empty cell here.
    for (const auto& [column, cell] : row) {
      if (column.rfind("si_", 0) == 0 && s.si[0].count(column.substr(3)) == 0) {
        EXPECT_EQ(cell, "") << id << " " << column;
      }
    }
  }
  EXPECT_GE(si_checked, 20 * 20);
  // The mineral columns: every list in the order of the samples, each
  // mineral where it is first met (BH-01 has no iron; BH-02 brings the
  // iron minerals).
  std::vector<std::string> first_met;
  for (const std::string& id : ids)
    for (const std::string& m : shown.at(id).order[0])
      if (std::find(first_met.begin(), first_met.end(), "si_" + m) == first_met.end())
        first_met.push_back("si_" + m);
  const std::vector<std::string> header = parse_csv(tables.at("summary.csv"))[0];
  EXPECT_EQ(header[12], "warning");
  EXPECT_EQ(std::vector<std::string>(header.begin() + 13, header.end() - 3), first_met);
  EXPECT_EQ(std::vector<std::string>(header.end() - 3, header.end()),
            (std::vector<std::string>{"data_file", "data_found", "data_sha256"}));
  EXPECT_EQ(rows[0].at("si_Siderite"), "");
  EXPECT_NE(rows[1].at("si_Siderite"), "");

  // BH-01 by hand, the ion balance of the table in meq/L: cations Ca
  // 2 x 96/40.078, Mg 0.782, Na 21.8/22.98977, K 0.0307, Mn 2 x 0.003/54.938
  // = 6.55172; anions Cl 18/35.453, SO4 2 x 22/96.06, alkalinity 265/50.043,
  // NO3-N 4.1/14.007, F 0.12/18.998 = 6.56023; 100 x -0.00852 / 13.11195 =
  // -0.0650 %.  The species of the report differ from the ions of the table
  // by the ion pairs, which take equivalents from both sums, and by H+,
  // OH- and the carbonate that is not HCO3-: here by less than 0.005.
  const double cat = 2 * 96 / 40.078 + 0.782 + 21.8 / 22.98977 + 0.0307 + 2 * 0.003 / 54.938;
  const double an = 18 / 35.453 + 2 * 22 / 96.06 + 265 / 50.043 + 4.1 / 14.007 + 0.12 / 18.998;
  EXPECT_NEAR(100 * (cat - an) / (cat + an), -0.0650, 1e-4);
  EXPECT_NEAR(std::stod(rows[0].at("charge_balance_error_percent")),
              100 * (cat - an) / (cat + an), 0.005);
  // PW-4, the last problem, with the molalities and charges gelvarn holds
  // at the end of the run; the summary's five digits of each molality move
  // it by at most 0.005.
  double cations = 0, anions = 0;
  for (int I = 1; I <= st->NSPEC; ++I) {
    if (st->IN[I] == 0 || I == 2) continue;
    const double eq = st->Z[I] * st->M[I];
    (eq > 0 ? cations : anions) += std::abs(eq);
  }
  const double program = 100 * (cations - anions) / (cations + anions);
  EXPECT_NEAR(std::stod(rows[19].at("charge_balance_error_percent")), program, 0.0055);
  EXPECT_GT(std::abs(program), 0.02);  // a balance the check can tell from zero
  // Every other table ends with the sample id.
  for (const char* t : {"problems.csv", "description.csv", "lookmin.csv", "species.csv"}) {
    const auto tr = csv_rows(tables.at(t));
    ASSERT_FALSE(tr.empty()) << t;
    EXPECT_EQ(tr.back().at("sample_id"), "PW-4") << t;
    EXPECT_EQ(parse_csv(tables.at(t))[0].back(), "sample_id") << t;
  }
  // The JSON document holds the same rows.
  const nlohmann::json j = nlohmann::json::parse(gvt::json_document(rr.report, shipped_charges()));
  ASSERT_EQ(j["summary"].size(), 20u);
  for (std::size_t k = 0; k < 20; ++k) {
    EXPECT_EQ(j["summary"][k]["sample_id"], ids[k]);
    EXPECT_EQ(j["summary"][k]["ph"].get<double>(), std::stod(rows[k].at("ph")));
    EXPECT_EQ(j["summary"][k]["si_Calcite"].get<double>(), std::stod(rows[k].at("si_Calcite")));
  }
  EXPECT_TRUE(j["summary"][0]["si_Siderite"].is_null());
}

// The rows of summary.csv and the line of lookmin.csv that docs/TOOLS.md
// quotes from the worked example are those the tools write today.
TEST(Wells, TheTablesTheToolsDocumentQuotesAreThoseWritten) {
  const gvt::DeckResult d = worked_example(shipped());
  ASSERT_TRUE(d.ok) << joined(d.errors);
  auto st = std::make_unique<State>();
  const RunResult run = run_text(*st, d.deck);
  ASSERT_EQ(run.status, 0) << run.console;
  gvt::ReadResult rr = gvt::read_report("wells.out", run.report);
  ASSERT_TRUE(rr.ok) << rr.error;
  // As gelvarn-tables finds the shipped data file: its SHA-256 names the
  // minerals in full.
  rr.report.data_found = shipped_thm_path();
  ASSERT_TRUE(gelvarn::sha256_file(shipped_thm_path(), rr.report.data_sha256));
  const auto tables = gvt::csv_tables(rr.report, shipped_charges());
  const std::string doc = slurp(std::string(GELVARN_SOURCE_DIR) + "/docs/TOOLS.md");
  const std::string mark = "without those three columns,\nas written:\n\n```\n";
  const std::size_t at = doc.find(mark);
  ASSERT_NE(at, std::string::npos) << "docs/TOOLS.md no longer quotes the summary";
  const std::size_t from = at + mark.size(), to = doc.find("```", from);
  const std::string quoted = doc.substr(from, to - from);
  // Each quoted line is its line of summary.csv without the three columns
  // of the data file, whose path differs from machine to machine.
  const auto written = parse_csv(tables.at("summary.csv"));
  std::istringstream in(quoted);
  std::string line;
  std::size_t k = 0;
  for (; std::getline(in, line); ++k) {
    ASSERT_LT(k, written.size());
    std::vector<std::string> cells = written[k];
    cells.resize(cells.size() - 3);
    std::string text;
    for (std::size_t c = 0; c < cells.size(); ++c) text += (c ? "," : "") + cells[c];
    EXPECT_EQ(line, text) << "line " << k + 1 << " of the quoted summary.csv";
  }
  EXPECT_EQ(k, 4u);
  const std::string look = "1,BH-01,solution,1,Calcite,";
  const std::size_t q = doc.find("(`tables/lookmin.csv`: `" + look);
  ASSERT_NE(q, std::string::npos);
  const std::size_t q0 = q + std::string("(`tables/lookmin.csv`: `").size();
  const std::string cited = doc.substr(q0, doc.find('`', q0) - q0);
  EXPECT_NE(tables.at("lookmin.csv").find(cited + "\r\n"), std::string::npos) << cited;
}

// The pH of the summary is that of the final solution: for a sample
// balanced on pH the computed one, and for the step that brings it to a
// CO2 pressure the pH of that step, with log P(CO2) the one imposed.
TEST(Wells, ThePhOfTheSummaryIsThatOfTheFinalSolution) {
  const std::vector<gvt::DataElement> els = shipped();
  gvt::DeckOptions o;
  o.table_name = "dic.csv";
  o.charge_balance = "pH";
  o.cards = "MINERALS\n"
            "CO2(g)     1          4.0    -1.468    -4.776     1               -3.4\n"
            "  35        1.0\n"
            " 7.073736047 -0.01674814 -3182.33694 1.42562E-05 520757.6863\n"
            "           0\n";
  o.cards_name = "co2.cards";
  const gvt::DeckResult d = gvt::make_deck(
      "Sample,pH,pe,Temp (C),Ca (mmol/L),Mg (mmol/L),Na (mmol/L),Cl (mmol/L),SO4 (mmol/L),"
      "DIC (mmol/L)\n"
      "W-1,7.3,4,15,2.0,0.5,1.0,1.2,0.4,4.6\n"
      "W-2,6.9,4,10,1.1,0.3,2.0,2.4,0.2,3.0\n",
      els, o);
  ASSERT_TRUE(d.ok) << joined(d.errors);
  auto st = std::make_unique<State>();
  const RunResult run = run_text(*st, d.deck);
  ASSERT_EQ(run.status, 0) << run.console;
  const gvt::ReadResult rr = gvt::read_report("dic.out", run.report);
  ASSERT_TRUE(rr.ok) << rr.error;
  const auto rows = csv_rows(gvt::csv_tables(rr.report, shipped_charges()).at("summary.csv"));
  ASSERT_EQ(rows.size(), 4u);
  const std::map<std::string, Shown> shown = shown_by_title(run.report, {"W-1", "W-2"});
  const char* kInputPh[] = {"7.3000", "6.9000"};
  for (std::size_t k = 0; k < 2; ++k) {
    const auto& solution = rows[2 * k];
    const auto& step = rows[2 * k + 1];
    const Shown& s = shown.at(solution.at("sample_id"));
    ASSERT_EQ(s.ph.size(), 2u);
    EXPECT_EQ(solution.at("kind"), "solution");
    EXPECT_EQ(solution.at("ph"), s.ph[0]);
    EXPECT_NE(solution.at("ph"), kInputPh[k]);  // balanced: not the pH of the table
    EXPECT_LE(std::abs(std::stod(solution.at("charge_balance_error_percent"))), 0.005);
    EXPECT_EQ(step.at("kind"), "step");
    EXPECT_EQ(step.at("status"), "computed");
    EXPECT_EQ(step.at("ph"), s.ph[1]);
    EXPECT_NE(step.at("ph"), solution.at("ph"));
    EXPECT_EQ(step.at("log10_pco2_atm"), "-3.4000");
    EXPECT_EQ(step.at("si_Calcite"), s.si[1].at("Calcite"));
  }
}

}  // namespace
