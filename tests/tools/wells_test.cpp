// Decks of gelvarn-deck run through gelvarn in the test process: the
// worked example examples/wells.csv computes without a message, its
// numbers are those of the table, and one water given in every unit (and
// written in every deck unit) gives gelvarn the same molalities.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>

#include "common/RUNDECK.h"
#include "tools/analyses.h"
#include "tools/columns.h"
#include "tools/report.h"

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

gvt::Report run(const std::string& deck) {
  auto st = std::make_unique<State>();
  const RunResult r = run_deck(*st, "", deck);
  std::error_code ec;
  if (!r.dir.empty()) fs::remove_all(r.dir, ec);
  EXPECT_EQ(r.status, 0) << r.console;
  const gvt::ReadResult rr = gvt::read_report("deck.rep", r.report);
  EXPECT_TRUE(rr.ok) << rr.error_line << ": " << rr.error;
  return rr.report;
}

double value(const gvt::Num& n) { return n.present ? std::stod(n.text) : NAN; }

std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& x : v) s += x + "\n";
  return s;
}

TEST(Wells, TheWorkedExampleComputesWithoutAMessage) {
  const std::vector<gvt::DataElement> els = shipped();
  gvt::DeckOptions o;
  o.table_name = "wells.csv";
  const gvt::DeckResult d =
      gvt::make_deck(slurp(std::string(GELVARN_SOURCE_DIR) + "/examples/wells.csv"), els, o);
  ASSERT_TRUE(d.ok) << joined(d.errors);
  EXPECT_EQ(d.problems, 20);
  // What the table holds that is no part of the deck, said once each.
  EXPECT_EQ(joined(d.warnings),
            "wells.csv: columns not recognised, left out: B \"Date\", C \"Lab code\"\n"
            "wells.csv: rows 19, 21: no pe or Eh: pe 4 taken (--pe)\n");
  const gvt::Report rep = run(d.deck);
  EXPECT_EQ(rep.status, "complete") << rep.message;
  EXPECT_TRUE(rep.messages.empty()) << rep.messages.front().text;
  ASSERT_EQ(rep.problems.size(), 20u);
  // The titles are the sample ids of the manifest, in its order.
  std::vector<std::string> ids;
  std::istringstream m(d.manifest);
  std::string line;
  std::getline(m, line);
  EXPECT_EQ(line, "problem,sample_id,source_row\r");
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

}  // namespace
