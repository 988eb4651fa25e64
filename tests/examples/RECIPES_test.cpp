// The recipes of docs/INPUT.md: each deck printed there is run as it
// stands, on the shipped data file, and its report must hold the numbers the
// text quotes.  A recipe changed in the document without its text, or a
// change of the program that alters what a recipe shows, fails here.
#include <memory>
#include <string>
#include <vector>

#include "common/RUNDECK.h"
#include "data/ROUTINES.h"

#include <gtest/gtest.h>

namespace {

// The fenced blocks of the "## Recipes" section, in order.
std::vector<std::string> recipe_decks() {
  const std::string doc = slurp(std::string(GELVARN_SOURCE_DIR) + "/docs/INPUT.md");
  const std::size_t from = doc.find("\n## Recipes\n");
  const std::size_t to = doc.find("\n## ", from + 1);
  std::vector<std::string> decks;
  if (from == std::string::npos) return decks;
  const std::string sec = doc.substr(from, to == std::string::npos ? std::string::npos : to - from);
  for (std::size_t p = 0; (p = sec.find("\n```\n", p)) != std::string::npos;) {
    const std::size_t end = sec.find("\n```", p + 5);
    if (end == std::string::npos) break;
    decks.push_back(sec.substr(p + 5, end + 1 - (p + 5)));
    p = end + 4;
  }
  return decks;
}

struct Recipe {
  const char* what;
  std::vector<std::string> report_holds;  // as quoted in the text, columns and all
};

TEST(Recipes, EachDeckOfTheDocumentRunsAndShowsWhatItsTextSays) {
  const Recipe recipes[] = {
      {"temperature only",
       {"                            20.00 = NEW TEMPERATURE (C).",
        "                            60.00 = NEW TEMPERATURE (C).",
        "                                   PH =   7.2000",
        "                                   PH =   7.0053"}},
      {"CO2 at a fixed partial pressure",
       {"CO2(g)    -2.297859D-04", "               CO2(g)        -3.6239      -1.3408      -2.2831",
        "               CO2(g)        -4.7408      -1.3408      -3.4000",
        "                                   PH =   8.1090"}},
      {"balanced on chloride",
       {"            MOLES OF Cl       ADDED =   0.1058D-03",
        "                   ELECTRICAL BALANCE =  -2.0401D-11"}},
  };
  const std::vector<std::string> decks = recipe_decks();
  ASSERT_EQ(decks.size(), std::size(recipes));
  for (std::size_t k = 0; k < decks.size(); ++k) {
    auto st = std::make_unique<State>();
    const RunResult r = run_deck(*st, "", decks[k]);
    EXPECT_EQ(r.status, 0) << recipes[k].what << "\n" << r.console;
    for (const char* bad : {"ERROR", "WARNING", "INPUT UNKNOWN", "LACKED"})
      EXPECT_EQ(r.report.find(bad), std::string::npos) << recipes[k].what << " says " << bad;
    for (const std::string& line : recipes[k].report_holds)
      EXPECT_NE(r.report.find(line), std::string::npos) << recipes[k].what << ": " << line;
  }
}

}  // namespace
