// Text stays text in a spreadsheet: a cell that would be read as a formula
// is written with a single quote in front, numbers stay numbers, and the
// text comes back by dropping that quote.  First the one function every
// CSV writer uses, then hostile sample ids through the programs as a user
// runs them (gelvarn-deck, gelvarn, gelvarn-tables, gelvarn-split --list),
// every CSV file they write checked cell by cell, and the JSON document
// holding the ids as given.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "common/SCRATCH.h"
#include "tools/csv.h"
#include "tools/tables/tables.h"

namespace fs = std::filesystem;

namespace {

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// What a reader does to get the text back: a cell that begins with a
// single quote loses it.
std::string unescaped(const std::string& cell) {
  return !cell.empty() && cell[0] == '\'' ? cell.substr(1) : cell;
}

struct Cell {
  const char* text;
  const char* want;
};
const Cell kCells[] = {
    {"=cmd|' /C calc'!A0", "\"'=cmd|' /C calc'!A0\""},
    {"+SUM(1)", "\"'+SUM(1)\""},
    {"-x", "\"'-x\""},
    {"@x", "\"'@x\""},
    {"\tx", "\"'\tx\""},
    {"\rx", "\"'\rx\""},
    {"'x", "\"''x\""},                       // the escape's own quote: doubled, so it reads back
    {"=1+2\"q\"", "\"'=1+2\"\"q\"\"\""},     // quotes inside are doubled as ever
    {"-a,b", "\"'-a,b\""},
    {"-", "\"'-\""},
    {"+", "\"'+\""},
    {"-1e", "\"'-1e\""},
    {"-1.5.2", "\"'-1.5.2\""},
    {"--5", "\"'--5\""},
    {"- 1", "\"'- 1\""},
    {"-inf", "\"'-inf\""},
    {"-.", "\"'-.\""},
    {"-1.5", "-1.5"},                        // numbers stay numbers
    {"+3", "+3"},
    {"1e-5", "1e-5"},
    {"-8.5332E-06", "-8.5332E-06"},
    {"-.5", "-.5"},
    {"+3.", "+3."},
    {"-1.0000E-100", "-1.0000E-100"},
    {"BH-01", "BH-01"},                      // a formula character later on is no formula
    {"x=1", "x=1"},
    {"", ""},
    {"SEAWATER, 25 C", "\"SEAWATER, 25 C\""},
};

TEST(Csv, AFormulaIsWrittenAsTextAndANumberAsItStands) {
  for (const Cell& c : kCells) {
    const std::string field = gvt::csv_field(c.text);
    EXPECT_EQ(field, c.want) << "[" << c.text << "]";
    // Read back as a CSV reader reads it and unescaped: the text as given.
    const auto rows = parse_csv(field + "\r\n");
    ASSERT_EQ(rows.size(), 1u) << c.text;
    ASSERT_EQ(rows[0].size(), 1u) << c.text;
    EXPECT_EQ(unescaped(rows[0][0]), c.text);
  }
}

TEST(Csv, ATableRowAndTheSummaryEscapeEveryCellOfTheirs) {
  // A message row: its text and the problem's title (the sample id).
  gvt::Message m;
  m.line = 7;
  m.problem = 2;
  m.kind = "warning";
  m.text = "-- cut";
  m.problem_title = "@id   ";
  EXPECT_EQ(gvt::csv_message_row(m), "7,2,warning,\"'-- cut\",\"'@id\"\r\n");
  // The summary's held line, its mineral cells included, finished.
  gvt::Summary s;
  s.minerals = {"Calcite", "Gypsum"};
  gvt::SummaryRow r;
  r.cells = {"1", "=A1", "solution", "1", "computed"};
  r.cells.resize(gvt::summary_columns().size());
  r.si = {"-0.25", "-x"};
  const std::string row = gvt::summary_finish(gvt::summary_hold(r, s, false), s, false);
  const auto cells = parse_csv(row);
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_EQ(cells[0][1], "'=A1");
  EXPECT_EQ(cells[0][gvt::summary_columns().size()], "-0.25");
  EXPECT_EQ(cells[0][gvt::summary_columns().size() + 1], "'-x");
  EXPECT_EQ(row.rfind("1,\"'=A1\",solution,1,computed,", 0), 0u) << row;
}

// ---- The programs, as a user runs them ----

const std::vector<std::string> kIds = {
    "=cmd|' /C calc'!A0", "+SUM(1)", "-x",    "@x",  "=HYPERLINK(\"http://x\";\"y\")",
    "'quoted",            "-1.5",    "+3",    "1e-5", "plain, comma",
    "-2+3",               "BH-01"};

// The first rows of the worked example, the ids replaced.
std::string hostile_table() {
  const auto rows = parse_csv(slurp(std::string(GELVARN_SOURCE_DIR) + "/examples/wells.csv"));
  std::string t;
  auto put = [&](const std::vector<std::string>& r) {
    for (std::size_t k = 0; k < r.size(); ++k) {
      if (k) t += ',';
      // Quoted as a spreadsheet writes a cell with a comma or a quote.
      if (r[k].find_first_of(",\"") == std::string::npos) {
        t += r[k];
      } else {
        t += '"';
        for (char ch : r[k]) t += ch == '"' ? std::string("\"\"") : std::string(1, ch);
        t += '"';
      }
    }
    t += "\r\n";
  };
  put(rows[0]);
  for (std::size_t k = 0; k < kIds.size(); ++k) {
    std::vector<std::string> r = rows[k + 1];
    r[0] = kIds[k];
    put(r);
  }
  return t;
}

int sh(const std::string& command) {
  const int s = std::system(command.c_str());
  return WIFEXITED(s) ? WEXITSTATUS(s) : -1;
}

std::string q(const std::string& s) { return "'" + s + "'"; }

// The text of a CSV file with CRLF line ends (gelvarn-split --list ends its
// lines with LF alone).
std::string crlf(const std::string& file) {
  const std::string t = slurp(file);
  if (t.find("\r\n") != std::string::npos) return t;
  std::string out;
  for (char c : t) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// Every cell of a CSV file that begins as a formula would is a number.
void no_formula(const std::string& file) {
  const auto rows = parse_csv(crlf(file));
  ASSERT_FALSE(rows.empty()) << file;
  for (std::size_t j = 0; j < rows.size(); ++j)
    for (std::size_t k = 0; k < rows[j].size(); ++k) {
      const std::string& c = rows[j][k];
      if (c.empty()) continue;
      const bool formula = c[0] == '=' || c[0] == '@' || c[0] == '\t' || c[0] == '\r' ||
                           ((c[0] == '+' || c[0] == '-') && !gvt::csv_number(c));
      EXPECT_FALSE(formula) << file << ": record " << j + 1 << ", field " << k + 1 << ": [" << c
                            << "]";
    }
}

// The column `name` of a CSV file, unescaped, one cell a row.
std::vector<std::string> column(const std::string& file, const std::string& name) {
  std::vector<std::string> v;
  for (const auto& r : csv_rows(crlf(file))) {
    const auto at = r.find(name);
    EXPECT_NE(at, r.end()) << file << ": no column " << name;
    if (at != r.end()) v.push_back(unescaped(at->second));
  }
  return v;
}

TEST(Csv, HostileIdsStayTextThroughTheWholeChain) {
  Scratch s("gelvarn-csv");
  ASSERT_FALSE(s.dir.empty());
  s.put("h.csv", hostile_table());
  const std::string bin = GELVARN_BINARY_DIR;
  const std::string thm = std::string(GELVARN_SOURCE_DIR) + "/GELVARN.THM";
  const std::string quiet = " 2>" + q(s.path("err.txt"));
  ASSERT_EQ(sh(q(bin + "/tools/gelvarn-deck") + " --data " + q(thm) + " " + q(s.path("h.csv")) +
               " -o " + q(s.path("h.inp")) + quiet),
            0)
      << slurp(s.path("err.txt"));
  // A title typed in the deck by hand may begin with a tab (gelvarn-deck trims the cells of
  // the table): the last problem's title, BH-01, becomes one.
  std::string deck = slurp(s.path("h.inp"));
  const std::size_t at = deck.rfind("\nBH-01\n");
  ASSERT_NE(at, std::string::npos);
  deck.insert(at + 1, "\t");
  s.put("h.inp", deck);
  std::vector<std::string> titles = kIds;
  titles.back() = "\tBH-01";
  ASSERT_EQ(sh(q(bin + "/gelvarn") + " -d " + q(thm) + " " + q(s.path("h.inp")) + " " +
               q(s.path("h.out")) + " >/dev/null" + quiet),
            0)
      << slurp(s.path("err.txt"));
  ASSERT_EQ(sh(q(bin + "/tools/gelvarn-tables") + " --data " + q(thm) + " " + q(s.path("h.out")) +
               " " + q(s.path("t")) + quiet),
            0)
      << slurp(s.path("err.txt"));
  ASSERT_EQ(sh(q(bin + "/tools/gelvarn-split") + " --list " + q(s.path("h.inp")) + " > " +
               q(s.path("list.csv")) + quiet),
            0)
      << slurp(s.path("err.txt"));

  // Every CSV file of the chain: the manifest, each table, the split's list.
  std::vector<std::string> files = {s.path("h.manifest.csv"), s.path("list.csv")};
  for (const auto& e : fs::directory_iterator(s.path("t")))
    if (e.path().extension() == ".csv") files.push_back(e.path().string());
  EXPECT_EQ(files.size(), 2u + gvt::csv_names().size() + 1u);  // summary.csv with the tables
  for (const std::string& f : files) no_formula(f);

  // The ids read back, unescaped, are the ids given, in every table keyed by them.
  EXPECT_EQ(column(s.path("h.manifest.csv"), "sample_id"), kIds);
  EXPECT_EQ(column(s.path("list.csv"), "title"), titles);
  EXPECT_EQ(column(s.path("t/summary.csv"), "sample_id"), titles);
  EXPECT_EQ(column(s.path("t/problems.csv"), "problem_title"), titles);
  EXPECT_EQ(column(s.path("t/problems.csv"), "sample_id"), titles);
  EXPECT_EQ(column(s.path("t/description.csv"), "sample_id"), titles);
  EXPECT_NE(slurp(s.path("t/summary.csv")).find("\r\n12,\"'\tBH-01\",solution,"),
            std::string::npos);
  // The numbers of a table are still numbers: -1.5 and +3 are ids a
  // spreadsheet reads as numbers, as it would read them from the sheet.
  const std::string summary = slurp(s.path("t/summary.csv"));
  EXPECT_NE(summary.find("\r\n7,-1.5,solution,"), std::string::npos);
  EXPECT_NE(summary.find("\r\n1,\"'=cmd|' /C calc'!A0\",solution,"), std::string::npos);

#ifdef GELVARN_JSON
  // JSON is no spreadsheet: the ids as given.
  ASSERT_EQ(sh(q(bin + "/tools/gelvarn-tables") + " --json --data " + q(thm) + " " +
               q(s.path("h.out")) + " " + q(s.path("j")) + quiet),
            0)
      << slurp(s.path("err.txt"));
  const auto doc = nlohmann::json::parse(slurp(s.path("j/tables.json")));
  std::vector<std::string> problems, summaries;
  for (const auto& p : doc["problems"]) problems.push_back(p["sample_id"]);
  for (const auto& r : doc["summary"]) summaries.push_back(r["sample_id"]);
  EXPECT_EQ(problems, titles);
  EXPECT_EQ(summaries, titles);
#endif
}

}  // namespace
