// The companion programs on reports that gelvarn writes: the decks of
// tests/tools/data and the examples are run in the test process, their
// reports read into tables, and each deck is split, run part by part and
// joined again.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>

#include "common/RUNDECK.h"
#include "tools/deck.h"
#include "tools/layout.h"
#include "tools/report.h"
#include "tools/tables.h"

namespace fs = std::filesystem;

namespace {

std::string run(const std::string& deck) {
  auto st = std::make_unique<State>();
  const RunResult r = run_deck(*st, "", deck);
  std::error_code ec;
  if (!r.dir.empty()) fs::remove_all(r.dir, ec);
  return r.report;
}

std::vector<std::string> decks() {
  std::vector<std::string> out = {std::string(GELVARN_TOOLS_TEST_DIR) + "/data/paths.inp"};
  const fs::path ex = fs::path(GELVARN_SOURCE_DIR) / "examples";
  if (fs::is_directory(ex))
    for (const auto& e : fs::directory_iterator(ex))
      if (e.path().extension() == ".inp") out.push_back(e.path().string());
  return out;
}

// Lines of the report that pass a test of their own (counted apart from the
// reader of the tools).
template <class Test>
int count_lines(const std::string& text, Test is) {
  int n = 0;
  for (const std::string& l : gvt::split_lines(text, nullptr))
    if (is(l)) ++n;
  return n;
}

bool digit(char c) { return c >= '0' && c <= '9'; }

TEST(Runs, TablesHoldEverySolutionStepAndDigitOfTheReport) {
  for (const std::string& deck : decks()) {
    const std::string report = run(slurp(deck));
    ASSERT_FALSE(report.empty()) << deck;
    const gvt::ReadResult r = gvt::read_report(deck, report);
    ASSERT_TRUE(r.ok) << deck << ":" << r.error;
    ASSERT_NE(r.report.status, "truncated") << deck << ": " << r.error;
    // Every heading of a solution or step is a calculation of the tables.
    int solutions = 0, steps = 0;
    std::size_t species = 0;
    for (const gvt::Problem& p : r.report.problems)
      for (const gvt::Calc& c : p.calcs) {
        (c.kind == "solution" ? solutions : steps)++;
        species += c.species.size();
      }
    EXPECT_EQ(solutions, count_lines(report, [](const std::string& l) {
                return l.size() == 18 && l.rfind(" SOLUTION NUMBER ", 0) == 0 && digit(l[17]);
              })) << deck;
    EXPECT_EQ(steps, count_lines(report, [](const std::string& l) {
                return l.size() == 15 && l.rfind(" STEP NUMBER", 0) == 0 && digit(l[14]);
              })) << deck;
    // A species row: its number in columns 1-3, the point of its molality
    // in column 18.
    EXPECT_EQ(static_cast<int>(species), count_lines(report, [](const std::string& l) {
                return l.size() > 17 && digit(l[2]) && l[3] == ' ' && l[4] == ' ' &&
                       l[17] == '.' && digit(l[16]);
              })) << deck;
    // Every number of the tables stands in its report line.
    const std::vector<std::string> lines = gvt::split_lines(report, nullptr);
    int checked = 0;
    for (const gvt::Problem& p : r.report.problems)
      for (const gvt::Calc& c : p.calcs) {
        auto in_line = [&](const gvt::Num& v, int line) {
          if (!v.present) return;
          std::string d = v.text;
          for (char& ch : d)
            if (ch == 'E') ch = 'D';
          const std::string& l = lines[static_cast<std::size_t>(line - 1)];
          // A three-digit exponent is written without its letter.
          std::string bare = d;
          if (bare.size() > 5 && bare[bare.size() - 5] == 'D') bare.erase(bare.size() - 5, 1);
          EXPECT_TRUE(l.find(d) != std::string::npos || l.find(bare) != std::string::npos)
              << deck << ":" << line << ": " << v.text << "\n" << l;
          ++checked;
        };
        for (const gvt::TotalRow& t : c.totals) {
          in_line(t.molality, t.line);
          in_line(t.log_molality, t.line);
        }
        for (const gvt::SpeciesRow& s : c.species)
          for (const gvt::Num* v : {&s.molality, &s.log_molality, &s.activity, &s.log_activity,
                                    &s.gamma, &s.log_gamma})
            in_line(*v, s.line);
        for (const gvt::LookRow& l : c.lookmin)
          for (const gvt::Num* v : {&l.log_iap, &l.log_kt, &l.log_iap_kt}) in_line(*v, l.line);
        for (const gvt::PhaseRow& ph : c.phases)
          for (const gvt::Num* v : {&ph.delta_phase, &ph.log_iap, &ph.log_kt, &ph.log_iap_kt})
            in_line(*v, ph.line);
        for (const gvt::SumRow& s : c.sums) in_line(s.molality, s.line);
        if (c.desc.present) {
          const gvt::Description& d = c.desc;
          int k = d.line + 2;  // the line of the pH, after the heading and a blank line
          ASSERT_NE(lines[static_cast<std::size_t>(k - 1)].find("PH ="), std::string::npos);
          for (const gvt::Num* v : {&d.ph, &d.pe, &d.activity_h2o, &d.ionic_strength,
                                    &d.temperature, &d.electrical_balance, &d.thor,
                                    &d.total_alkalinity, &d.iterations})
            in_line(*v, k++);
        }
      }
    EXPECT_GT(checked, 100) << deck;
    // The JSON document holds the same numbers.
    const nlohmann::json j = nlohmann::json::parse(gvt::json_document(r.report));
    ASSERT_EQ(j["problems"].size(), r.report.problems.size());
    for (std::size_t pi = 0; pi < r.report.problems.size(); ++pi) {
      const gvt::Problem& p = r.report.problems[pi];
      ASSERT_EQ(j["problems"][pi]["calculations"].size(), p.calcs.size());
      for (std::size_t ci = 0; ci < p.calcs.size(); ++ci) {
        const auto& jc = j["problems"][pi]["calculations"][ci];
        const gvt::Calc& c = p.calcs[ci];
        ASSERT_EQ(jc["species"].size(), c.species.size());
        for (std::size_t k = 0; k < c.species.size(); ++k)
          if (c.species[k].molality.present) {
            EXPECT_EQ(jc["species"][k]["molality_mol_per_kgw"].get<double>(),
                      std::strtod(c.species[k].molality.text.c_str(), nullptr));
          }
        if (c.desc.present && c.desc.ph.present) {
          EXPECT_EQ(jc["description"]["ph"].get<double>(),
                    std::strtod(c.desc.ph.text.c_str(), nullptr));
        }
      }
    }
  }
}

// A report with the warnings of the reader and of the description, and a
// run that kept going past two failed problems: every problem is read, the
// failed ones with status "failed" and their messages, the warnings as
// messages of their problems.
TEST(Runs, WarningsAndFailedProblemsOfARunThatKeepsGoing) {
  const std::string river =
      "RIVER\n 9 15 2          7.5      8.45      15.0       1.0\n"
      "   4       15.0   5        4.1   6        6.3   7        2.3  13       13.1\n"
      "  14        7.8  15       58.4  16       11.2  17      0.226\n";
  const std::string deck =
      "GOOD\n0000000000 0 0\nsolution 1\nSOLUTION 1\n" + river + "END\n" +
      "REFUSED\n0100000000 0 0\nSOLUTION 1\n" + river + "END\n" +
      "SLIPS OF A SOLUTION\n0000000000 0 0\nSOLUTION 2\nNACL\n"
      " 3  0 0          7.0       4.0      25.0\n   6      0.002   6      0.001  14        5\nEND\n" +
      "NEEDS THE FAILED SLOT\n0050000000 0 0         5\nMINERALS\n"
      "Calcite    2          6.0     -8.48    -2.297     0                0.0\n"
      "   4        1.0  15        1.0\n           0\nEND\n";
  auto st = std::make_unique<State>();
  st->io.keep_going = true;
  const RunResult run = run_deck(*st, "", deck);
  ASSERT_EQ(run.status, 3) << run.console;
  const gvt::ReadResult r = gvt::read_report("keep.rep", run.report);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.report.status, "complete");
  ASSERT_EQ(r.report.problems.size(), 4u);
  const char* want[] = {"computed", "failed", "computed", "failed"};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(r.report.problems[k].status, want[k]) << k + 1;
  // The hint and the unknown card of problem 1; the slips of problem 3
  // (implied point: 5 reads 0.005, element 6 twice); VOL1 of problem 4
  // without its point, whose warning stands before the problem's title.
  std::vector<std::string> texts;
  for (const gvt::Message& m : r.report.messages)
    texts.push_back(std::to_string(m.problem) + " " + m.kind + " " + m.text.substr(0, 40));  // its start
  const std::vector<std::string> expect = {
      "1 warning ** solution **  INPUT UNKNOWN",
      "1 warning KEYWORDS ARE UPPER CASE FROM COLUMN 1: D",
      "2 stop IT IS THEORETICALLY IMPOSSIBLE TO FIX TH",
      "3 warning ***** WARNING:  NO DECIMAL POINT IN FILE",
      "3 warning ***** WARNING:  SOLUTION 2 CARD, LINE 23",
      "4 warning ***** WARNING:  NO DECIMAL POINT IN FILE",  // VOL1, before the title
      "4 stop PROBLEM 4 NEEDS SOLUTION 1, WHICH PROBLE",
  };
  EXPECT_EQ(texts, expect);
}

// The report of each deck, cut at problem boundaries, run part by part and
// joined, is the report of the whole run, line for line.
TEST(Runs, SplitRunAndJoinGiveTheReportOfTheWholeRun) {
  for (const std::string& name : decks()) {
    const std::string deck = slurp(name);
    const std::string whole = run(deck);
    const gvt::Deck d = gvt::read_deck(deck);
    std::vector<gvt::Cut> cuts;
    std::string why;
    if (!gvt::plan_cuts(d, 1, false, &cuts, &why)) {
      ASSERT_TRUE(gvt::plan_cuts(d, 1, true, &cuts, &why)) << name << ": " << why;
    }
    std::vector<std::string> names, texts;
    for (const gvt::Cut& c : cuts) {
      names.push_back(name + " problems " + std::to_string(c.first) + "-" + std::to_string(c.last));
      texts.push_back(run(gvt::deck_text(d, c)));
    }
    std::string joined;
    std::vector<std::string> notes;
    ASSERT_TRUE(gvt::join_reports(names, texts, true, &joined, &why, &notes)) << why;
    // The same join from the report files as they stream, with and without the check.
    {
      std::string dir = (fs::temp_directory_path() / "gelvarn-join-XXXXXX").string();
      ASSERT_NE(::mkdtemp(dir.data()), nullptr);
      std::vector<std::string> files;
      for (std::size_t k = 0; k < texts.size(); ++k) {
        files.push_back(dir + "/p" + std::to_string(k) + ".out");
        std::FILE* f = std::fopen(files.back().c_str(), "wb");
        std::fwrite(texts[k].data(), 1, texts[k].size(), f);
        std::fclose(f);
      }
      for (const bool check : {true, false}) {
        std::vector<std::string> file_notes;
        EXPECT_EQ(gvt::join_report_files(files, dir + "/joined.rep", check, &why, &file_notes), 0)
            << why;
        EXPECT_EQ(slurp(dir + "/joined.rep"), joined) << name << (check ? "" : " --no-check");
        if (check) {
          EXPECT_EQ(file_notes.size(), notes.size()) << name;
        }
      }
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
    const std::vector<std::string> a = gvt::split_lines(whole, nullptr);
    const std::vector<std::string> b = gvt::split_lines(joined, nullptr);
    for (std::size_t k = 0; k < std::min(a.size(), b.size()); ++k)
      ASSERT_EQ(a[k], b[k]) << name << ": line " << k + 1;
    EXPECT_EQ(a.size(), b.size()) << name;
    if (name.find("/data/paths.inp") != std::string::npos) {
      EXPECT_EQ(cuts.size(), d.problems.size()) << name;  // no problem depends on another
    }
  }
}

}  // namespace
