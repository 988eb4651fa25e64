// The summary table: the charges of the species from the data file, the
// charge-balance error of a small water by hand, and the mineral columns of
// a run put together from rows held as the report streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "common/RUNDECK.h"
#include "tools/csv.h"
#include "tools/tables/report.h"
#include "tools/tables/summary.h"
#include "tools/tables/tables.h"

namespace {

gvt::Charges shipped_charges() {
  gvt::Charges c;
  std::string why;
  EXPECT_TRUE(gvt::read_charges(slurp(std::string(GELVARN_SOURCE_DIR) + "/GELVARN.THM"), &c,
                                &why))
      << why;
  return c;
}

TEST(Summary, TheChargesOfTheSpeciesAreThoseOfTheDataFile) {
  const gvt::Charges c = shipped_charges();
  ASSERT_EQ(c.size(), 251u);
  int known = 0, signed_names = 0;
  for (std::size_t k = 1; k < c.size(); ++k) {
    if (!c[k].known) continue;
    ++known;
    // Where the name carries its sign, the name and the card agree.
    const std::string& n = c[k].name;
    if (n.back() == '+' || n.back() == '-' || (n.back() >= '0' && n.back() <= '9' &&
                                               n.find_last_of("+-") != std::string::npos)) {
      double z = 0;
      bool other = false;
      ASSERT_TRUE(gvt::charge_of({}, static_cast<int>(k), n, &z, &other)) << n;
      EXPECT_EQ(z, c[k].z) << k << " " << n;
      ++signed_names;
    }
  }
  EXPECT_EQ(known, 210);  // docs/DATA.md: H+, the electron, water and 207 more
  EXPECT_GT(signed_names, 100);
  // Names of eight columns whose sign the columns cut off, and others.
  struct Case {
    int number;
    const char* name;
    double z;
  };
  const Case kCases[] = {{2, "e-", -1},          {4, "Ca+2", 2},        {46, "CaH3SiO4", 1},
                         {89, "Fe(SO4)2", -1},   {95, "FeH3SiO4", 2},   {115, "Al(SO4)2", -1},
                         {212, "FeH2AsO4", 2},   {3, "H2O", 0},         {48, "Mg4OH4+4", 4}};
  for (const Case& k : kCases) {
    EXPECT_EQ(c[static_cast<std::size_t>(k.number)].name, k.name) << k.number;
    EXPECT_EQ(c[static_cast<std::size_t>(k.number)].z, k.z) << k.name;
  }
  // Without the data file a name of eight columns without a sign tells
  // nothing; a shorter one is neutral, and repeated signs count.
  double z = 0;
  bool other = false;
  EXPECT_FALSE(gvt::charge_of({}, 46, "CaH3SiO4", &z, &other));
  EXPECT_TRUE(gvt::charge_of({}, 35, "CO2", &z, &other) && z == 0);
  EXPECT_TRUE(gvt::charge_of({}, 240, "Fe++", &z, &other) && z == 2);
  // A data file whose species 4 is another: the report's name is read.
  EXPECT_TRUE(gvt::charge_of(c, 4, "CA+2", &z, &other) && z == 2 && other);

  // The cards as gelvarn reads them: a reaction of seven components takes
  // two cards, a charge without its decimal point has three implied
  // decimals, the cards of other blocks are passed over, a later block gives
// a species again.
  const std::string thm =
      "SPECIES\n"
      " 40\n"
      "Big+2       701     2.000\n"
      "     0.000     0.000\n"
      "  4  1.000  5  1.000  6  1.000  7  1.000  8  1.000  9  1.000\n"
      " 10  1.000\n"
      " 41\n"
      "Odd          00     -1000\n"
      "  0\n"
      "LOOK MIN\n"
      "Calcite    2                 -8.480    -2.297     0\n"
      "   4      1.000  15      1.000\n"
      "           0\n"
      "SPECIES\n"
      " 40\n"
      "Big+3       000     3.000\n"
      "  0\n";
  gvt::Charges t;
  std::string why;
  ASSERT_TRUE(gvt::read_charges(thm, &t, &why)) << why;
  EXPECT_EQ(t[40].name, "Big+3");
  EXPECT_EQ(t[40].z, 3);
  EXPECT_EQ(t[41].z, -1);
  EXPECT_FALSE(t[42].known);
  EXPECT_FALSE(gvt::read_charges("SPECIES\n 40\nBad         x00     1.000\n", &t, &why));
  EXPECT_EQ(why, "line 3: the first card of species 40 is one gelvarn cannot read");
  EXPECT_FALSE(gvt::read_charges("ELEMENTS\n", &t, &why));
  EXPECT_EQ(why, "no SPECIES block");
}

// charge_balance.rep: a water of Ca 2, Na 1, Cl 4.4 and Si 1 mmol/L at pH
// 9.8 and pe 4 (25 C), given by gelvarn with the shipped data file; its
// input gives species 46 again with the data file's cards.  The electron
// (1.0E-04 mol/kgw at pe 4) is no ion, and CaH3SiO4 is CaH3SiO4+.
TEST(Summary, TheChargeBalanceErrorOfASmallWaterByHand) {
  const gvt::ReadResult r = gvt::read_report("charge_balance.rep",
                                             slurp(std::string(GELVARN_TOOLS_TEST_DIR) +
                                                       "/data/charge_balance.rep"));
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.report.problems.size(), 1u);
  // Its distribution of species, the charged ones with their charge.
  struct Ion {
    const char* species;
    double z, molality;
  };
  const Ion kIons[] = {{"H+", 1, 1.7148e-10},      {"Ca+2", 2, 1.9948e-03},
                       {"Na+", 1, 1.0003e-03},     {"Cl-", -1, 4.4014e-03},
                       {"OH-", -1, 6.9082e-05},    {"CaOH+", 1, 1.3779e-06},
                       {"CaH3SiO4", 1, 4.4853e-06}, {"H3SiO4-", -1, 5.0217e-04},
                       {"H2SiO4-2", -2, 2.8084e-07}};
  const std::vector<std::string> kNotIons = {"e-", "H2O", "H4SiO4", "NaOH"};
  const gvt::Calc& c = r.report.problems[0].calcs.at(0);
  ASSERT_EQ(c.species.size(), std::size(kIons) + kNotIons.size());
  for (const gvt::SpeciesRow& s : c.species) {
    bool listed = std::find(kNotIons.begin(), kNotIons.end(), s.species) != kNotIons.end();
    for (const Ion& i : kIons) listed = listed || s.species == i.species;
    EXPECT_TRUE(listed) << s.species;
  }
  double cations = 0, anions = 0;
  for (const Ion& i : kIons) (i.z > 0 ? cations : anions) += std::abs(i.z) * i.molality;
  // 4.99576E-03 and 4.97321E-03 eq/kgw: 100 x 2.2550E-05 / 9.96898E-03.
  const double hand = 100 * (cations - anions) / (cations + anions);
  EXPECT_NEAR(hand, 0.2262, 1e-4);

  struct Case {
    const char* name;
    gvt::Charges charges;
    bool species_cards;  // the SPECIES cards of the problem kept
    const char* want;
  };
  const Case kCases[] = {
      {"the shipped data file", shipped_charges(), true, "0.226"},
      {"no data file: the problem's SPECIES card", {}, true, "0.226"},
      {"no data file, no SPECIES card", {}, false, ""},
  };
  for (const Case& k : kCases) {
    gvt::Report rep = r.report;
    if (!k.species_cards) rep.problems[0].species_cards.clear();
    const auto rows = csv_rows(gvt::csv_tables(rep, k.charges).at("summary.csv"));
    ASSERT_EQ(rows.size(), 1u) << k.name;
    const auto& row = rows[0];
    EXPECT_EQ(row.at("charge_balance_error_percent"), k.want) << k.name;
    EXPECT_EQ(row.at("sample_id"), "CBE-1, CA NA CL AND SILICA WITH AN EXCESS OF CATIONS");
    EXPECT_EQ(row.at("ph"), "9.8000");
    EXPECT_EQ(row.at("electrical_balance_eq_per_kgw"), "2.2473E-05");
    EXPECT_EQ(row.at("log10_pco2_atm"), "");  // no carbon, no CO2(g)
    EXPECT_EQ(row.at("si_Quartz"), "0.4326");
  }
  gvt::Summary s;
  gvt::Report rep = r.report;
  rep.problems[0].species_cards.clear();
  gvt::summary_rows(s, rep.problems[0]);
  EXPECT_EQ(s.warning,
            "problem 1 (CBE-1, CA NA CL AND SILICA WITH AN EXCESS OF CATIONS), solution 1: the "
            "charge of species 46 (CaH3SiO4) is not known: it is not in the data file: its "
            "charge_balance_error_percent is left empty (and so is that of any row like it)");
  // The JSON document holds the same row.
  const nlohmann::json j = nlohmann::json::parse(gvt::json_document(r.report, shipped_charges()));
  ASSERT_EQ(j["summary"].size(), 1u);
  EXPECT_EQ(j["summary"][0]["charge_balance_error_percent"].get<double>(), 0.226);
  EXPECT_EQ(j["summary"][0]["si_Quartz"].get<double>(), 0.4326);
  EXPECT_TRUE(j["summary"][0]["log10_pco2_atm"].is_null());
  EXPECT_EQ(j["problems"][0]["sample_id"], "CBE-1, CA NA CL AND SILICA WITH AN EXCESS OF CATIONS");
}

// Three problems with other LOOK MIN lists: the columns are every mineral
// in the order first met, a row held before a mineral was met gets an empty
// cell (null) for it, and a calculation that failed has only its status.
TEST(Summary, TheMineralColumnsAreThoseOfTheWholeRun) {
  auto look = [](const char* phase, const char* si) {
    gvt::LookRow l;
    l.phase = phase;
    l.log_iap_kt = gvt::Num{si, true};
    return l;
  };
  auto calc = [](const char* kind, int number, const char* status,
                 std::vector<gvt::LookRow> minerals) {
    gvt::Calc c;
    c.kind = kind;
    c.number = number;
    c.status = status;
    c.desc.present = true;
    c.desc.ph = gvt::Num{"7.0000", true};
    c.lookmin = std::move(minerals);
    return c;
  };
  std::vector<gvt::Problem> run(3);
  run[0].number = 1;
  run[0].title = "W, 1";
  run[0].calcs = {calc("solution", 1, "computed", {look("Calcite", "0.1000"),
                                                   look("CO2(g)", "-2.5000")})};
  run[1].number = 2;
  run[1].title = "W2";
  run[1].calcs = {calc("solution", 1, "computed", {look("Gypsum", "-1.2000"),
                                                   look("Calcite", "-0.3000")}),
                  calc("step", 1, "failed", {look("Halite", "-5.0000")})};
  // What gelvarn-deck assumed for a sample, in its solution's title.
  run[1].calcs[0].solution_title = "t.csv row 3 WARNING: pe 4 assumed for Fe, N      ";
  run[2].number = 3;
  run[2].title = "W3";
  run[2].calcs = {calc("solution", 1, "computed", {look("Halite", "-7.0000")})};
  gvt::Summary csv, json;
  std::vector<std::string> csv_held, json_held;
  for (const gvt::Problem& p : run) {
    for (const gvt::SummaryRow& r : gvt::summary_rows(csv, p))
      csv_held.push_back(gvt::summary_hold(r, csv, false));
    for (const gvt::SummaryRow& r : gvt::summary_rows(json, p))
      json_held.push_back(gvt::summary_hold(r, json, true));
  }
  // The data file's columns close every row, after the minerals; a file not found has no hash.
  csv.data = json.data = {"GELVARN-MINE.THM", "", ""};
  std::string table = gvt::summary_head(csv);
  for (const std::string& h : csv_held) table += gvt::summary_finish(h, csv, false);
  EXPECT_EQ(table,
            "problem,sample_id,kind,number,status,ph,pe,temperature_c,ionic_strength_mol_per_kgw,"
            "electrical_balance_eq_per_kgw,charge_balance_error_percent,log10_pco2_atm,warning,"
            "si_Calcite,si_CO2(g),si_Gypsum,si_Halite,data_file,data_found,data_sha256\r\n"
            "1,\"W, 1\",solution,1,computed,7.0000,,,,,,-2.5000,,0.1000,-2.5000,,,GELVARN-MINE.THM,,\r\n"
            "2,W2,solution,1,computed,7.0000,,,,,,,\"pe 4 assumed for Fe, N\",-0.3000,,-1.2000,,"
            "GELVARN-MINE.THM,,\r\n"
            "2,W2,step,1,failed,,,,,,,,,,,,,GELVARN-MINE.THM,,\r\n"
            "3,W3,solution,1,computed,7.0000,,,,,,,,,,,-7.0000,GELVARN-MINE.THM,,\r\n");
  std::string doc = "[";
  for (const std::string& h : json_held) {
    if (doc.size() > 1) doc += ',';
    doc += gvt::summary_finish(h, json, true);
  }
  const nlohmann::json j = nlohmann::json::parse(doc + "]");
  ASSERT_EQ(j.size(), 4u);
  EXPECT_EQ(j[0]["sample_id"], "W, 1");
  EXPECT_EQ(j[0]["si_CO2(g)"].get<double>(), -2.5);
  EXPECT_TRUE(j[0]["si_Halite"].is_null());
  EXPECT_TRUE(j[2]["ph"].is_null());
  EXPECT_EQ(j[2]["status"], "failed");
  EXPECT_EQ(j[3]["si_Halite"].get<double>(), -7.0);
  EXPECT_TRUE(j[0]["warning"].is_null());
  EXPECT_EQ(j[1]["warning"], "pe 4 assumed for Fe, N");
  EXPECT_EQ(j[1]["data_file"], "GELVARN-MINE.THM");
  EXPECT_TRUE(j[1]["data_sha256"].is_null());
  for (const auto& row : j) EXPECT_EQ(row.size(), 20u);
  EXPECT_EQ(gvt::summary_finish("not held", csv, false), "");
}

}  // namespace
