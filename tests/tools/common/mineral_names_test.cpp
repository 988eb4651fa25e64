// The names table of the shipped data files (tools/common/mineral_names.h) against
// the files themselves, and the names the summary gives the minerals of a
// run: full names for a shipped file, the card's names for any other.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <nlohmann/json.hpp>

#include "data/ROUTINES.h"
#include "tools/common/mineral_names.h"
#include "tools/tables/summary.h"

namespace {

// The names of the LOOK MIN cards of a data file, in order, read by the
// columns of the cards: the name in 1-8, the number of components in 11-12,
// then one line per five components and one of analytical constants when
// column 51 holds 1; a card of no component ends the block.
std::vector<std::string> look_min_names(const std::string& path) {
  std::ifstream f(path);
  std::vector<std::string> lines;
  for (std::string l; std::getline(f, l);) lines.push_back(l);
  std::vector<std::string> names;
  std::size_t i = 0;
  while (i < lines.size() && lines[i].rfind("LOOK MIN", 0) != 0) ++i;
  for (++i; i < lines.size();) {
    const std::string& c = lines[i];
    const int nc = c.size() > 10 ? std::atoi(c.substr(10, 2).c_str()) : 0;
    if (nc == 0) break;
    std::string name = c.substr(0, 8);
    name.erase(name.find_last_not_of(' ') + 1);
    names.push_back(name);
    const bool analytic = c.size() > 50 && c[50] == '1';
    i += 1 + static_cast<std::size_t>((nc + 4) / 5) + (analytic ? 1 : 0);
  }
  return names;
}

TEST(MineralNames, TheTableIsThatOfTheShippedFiles) {
  ASSERT_EQ(std::size(gvt::kMINERAL_NAMES), 2u);
  for (const gvt::NamedDataFile& f : gvt::kMINERAL_NAMES) {
    SCOPED_TRACE(f.file);
    const std::string path = std::string(GELVARN_SOURCE_DIR) + "/" + f.file;
    std::string hex;
    ASSERT_TRUE(gelvarn::sha256_file(path, hex));
    EXPECT_EQ(hex, f.sha256) << "regenerate the names table with thermo/gen.py";
    const std::vector<std::string> cards = look_min_names(path);
    ASSERT_EQ(cards.size(), static_cast<std::size_t>(f.n));
    std::set<std::string> full;
    for (int k = 0; k < f.n; ++k) {
      EXPECT_EQ(cards[static_cast<std::size_t>(k)], f.names[k].card);
      EXPECT_FALSE(std::string(f.names[k].full).empty());
      EXPECT_TRUE(full.insert(f.names[k].full).second) << "two minerals named " << f.names[k].full;
    }
  }
}

TEST(MineralNames, FullNamesOnlyForTheMineralsOfAShippedFile) {
  const std::string natural = gvt::kMINERAL_NAMES[0].sha256;
  const std::string mine = gvt::kMINERAL_NAMES[1].sha256;
  const std::string other(64, 'a');
  // (SHA-256 of the run's data file, card name, name in the tables)
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {natural, "Aragonit", "Aragonite"}, {natural, "Rhodochr", "Rhodochrosite"},
      {natural, "Calcite", "Calcite"},    {natural, "CO2(g)", "CO2(g)"},
      {natural, "Smithson", "Smithson"},  // a mineral of the other file only
      {mine, "Smithson", "Smithsonite"},  {mine, "Rhodochr", "Rhodochrosite"},
      {other, "Aragonit", "Aragonit"},    // a user's own data file
      {"", "Aragonit", "Aragonit"},       // a data file not found
  };
  for (const auto& [sha, card, shown] : cases)
    EXPECT_EQ(gvt::mineral_name(sha, card), shown) << card << " " << sha;
}

// The summary's columns named at its end, once the data file is known, in
// CSV as in JSON: a shipped file gives full names, another the card's.
TEST(MineralNames, TheSummaryColumnsCarryTheFullNames) {
  gvt::Problem p;
  p.number = 1;
  p.title = "W1";
  gvt::Calc c;
  c.kind = "solution";
  c.number = 1;
  c.status = "computed";
  c.desc.present = true;
  c.desc.ph = gvt::Num{"7.0000", true};
  for (const char* m : {"Calcite", "Aragonit", "Chalcedy"}) {
    gvt::LookRow l;
    l.phase = m;
    l.log_iap_kt = gvt::Num{"0.2500", true};
    c.lookmin.push_back(l);
  }
  c.lookmin[2].log_iap_kt = gvt::Num{"", false};
  p.calcs = {c};
  const std::string natural = gvt::kMINERAL_NAMES[0].sha256;
  for (const std::string& sha : {natural, std::string(64, 'b')}) {
    SCOPED_TRACE(sha);
    const bool shipped = sha == natural;
    gvt::Summary csv, json;
    const std::string held_csv = gvt::summary_hold(gvt::summary_rows(csv, p)[0], csv, false);
    const std::string held_json = gvt::summary_hold(gvt::summary_rows(json, p)[0], json, true);
    csv.data = json.data = {"GELVARN.THM", "GELVARN.THM", sha};
    const std::string head = gvt::summary_head(csv);
    const std::string want = shipped ? ",si_Calcite,si_Aragonite,si_Chalcedony,"
                                     : ",si_Calcite,si_Aragonit,si_Chalcedy,";
    EXPECT_NE(head.find(want), std::string::npos) << head;
    EXPECT_NE(gvt::summary_finish(held_csv, csv, false).find(",0.2500,0.2500,,"),
              std::string::npos);
    const nlohmann::json j = nlohmann::json::parse(gvt::summary_finish(held_json, json, true));
    EXPECT_EQ(j[shipped ? "si_Aragonite" : "si_Aragonit"].get<double>(), 0.25);
    EXPECT_TRUE(j[shipped ? "si_Chalcedony" : "si_Chalcedy"].is_null());
    EXPECT_FALSE(j.contains(shipped ? "si_Aragonit" : "si_Aragonite"));
    EXPECT_EQ(j["data_sha256"], sha);
  }
}

}  // namespace
