// Reading reports into tables: hand-laid fragments of every section (the
// fixtures in data/ follow the format texts column by column), reports cut
// short, hand-edited lines, and the CSV and JSON written from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>

#include "common/RUNDECK.h"
#include "tools/csv.h"
#include "tools/tables/layout.h"
#include "tools/tables/report.h"
#include "tools/tables/tables.h"

namespace {

// A report of tests/tools/data, whole.
std::string fixture(const std::string& name) {
  return slurp(std::string(GELVARN_TOOLS_TEST_DIR) + "/data/" + name);
}

std::vector<std::string> lines_of(const std::string& text) {
  return gvt::split_lines(text, nullptr);
}

std::string join_lines(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& l : v) s += l + "\n";
  return s;
}

// The last two lines of the report of a run that reached the end of its
// input file.
const std::string kEndLine = "\n END OF THE INPUT FILE: THE RUN IS COMPLETE.\n";

// The report without its end line, as a run that stops writes it.
std::string without_end(const std::string& text) {
  EXPECT_GE(text.size(), kEndLine.size());
  EXPECT_EQ(text.substr(text.size() - kEndLine.size()), kEndLine);
  return text.substr(0, text.size() - kEndLine.size());
}

// The report with line n (from 1) replaced.
std::string edited(const std::string& text, int n, const std::string& line) {
  std::vector<std::string> v = lines_of(text);
  v[static_cast<std::size_t>(n - 1)] = line;
  return join_lines(v);
}

// Line number (from 1) of the first line that holds s.
int line_with(const std::string& text, const std::string& s) {
  const std::vector<std::string> v = lines_of(text);
  for (std::size_t k = 0; k < v.size(); ++k)
    if (v[k].find(s) != std::string::npos) return static_cast<int>(k) + 1;
  return 0;
}

TEST(Report, SpeciationOfOneWater) {
  const gvt::ReadResult r = gvt::read_report("seawater.rep", fixture("seawater.rep"));
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.report.status, "complete");
  ASSERT_EQ(r.report.problems.size(), 1u);
  const gvt::Problem& p = r.report.problems[0];
  EXPECT_EQ(p.title, "SEAWATER, CARBONATE BY ALKALINITY");
  EXPECT_EQ(p.options, "0000000000");
  ASSERT_EQ(p.calcs.size(), 1u);
  const gvt::Calc& c = p.calcs[0];
  EXPECT_EQ(c.kind, "solution");
  EXPECT_EQ(c.number, 1);
  EXPECT_EQ(c.solution_title, "SEAWATER");
  EXPECT_EQ(c.status, "computed");
  // The element given as alkalinity keeps the label the report gives it.
  ASSERT_EQ(c.totals.size(), 3u);
  EXPECT_EQ(c.totals[1].element, "TOT ALK");
  EXPECT_EQ(c.totals[1].molality.text, "2.406000E-03");
  EXPECT_EQ(c.totals[1].log_molality.text, "-2.6187");
  EXPECT_EQ(c.totals[0].stage, "input");
  const gvt::Description& d = c.desc;
  EXPECT_EQ(d.ph.text, "8.2200");
  EXPECT_EQ(d.activity_h2o.text, "0.9811");
  EXPECT_EQ(d.electrical_balance.text, "1.2345E-05");
  EXPECT_EQ(d.iterations.text, "12");
  EXPECT_EQ(d.total_carbon.text, "2.1334E-03");
  EXPECT_FALSE(d.neutral_added.present);
  ASSERT_EQ(c.species.size(), 10u);
  EXPECT_EQ(c.species[9].species, "CAHCO3+");
  EXPECT_EQ(c.species[9].number.text, "34");
  EXPECT_EQ(c.species[9].log_gamma.text, "-0.159");
  ASSERT_EQ(c.sums.size(), 2u);
  EXPECT_EQ(c.sums[0].sum, "TOTAL CO");
  ASSERT_EQ(c.lookmin.size(), 2u);
  EXPECT_EQ(c.lookmin[1].phase, "ARAGONIT");
  EXPECT_EQ(c.lookmin[1].log_iap_kt.text, "0.6777");
  // The warning of the data file and the unknown keyword of the problem.
  ASSERT_EQ(r.report.messages.size(), 2u);
  EXPECT_EQ(r.report.messages[0].problem, 0);
  EXPECT_EQ(r.report.messages[0].text,
            "***** WARNING:  LOOK MINERAL NUMBER   3  GYPSUM   REACTION DOES NOT CHARGE\n"
            "BALANCE!");
  EXPECT_EQ(r.report.messages[1].problem, 1);
}

// The warning of a state beyond the stability field of water stands after
// the totals of its calculation, before its description (here after each
// pass of the neutrality option and in a step): a report of the program
// itself is read whole, each warning a message of its problem.
TEST(Report, AWarningBeyondTheFieldOfWaterIsAMessage) {
  const std::string sol =
      " 3  0 0       7.0     14.15      25.0       1.0\n"
      "   4  1.000E-03   6  2.000E-03  14  4.000E-03\n";
  const std::string deck =
      "BEYOND THE FIELD OF WATER, BALANCED ON CHLORIDE, THEN EQUILIBRATED\n0250000000 0 0\n"
      "SOLUTION 1\nA SMALL WATER, MOLAL\n" + sol + "NEUTRAL\n   14   14\nMINERALS\n           0\nEND\n";
  auto st = std::make_unique<State>();
  const RunResult run = run_deck(*st, "", deck);
  ASSERT_EQ(run.status, 0) << run.console << run.report;
  ASSERT_NE(run.report.find("(FIRST PASS, BEFORE THE NEUTRALITY ADJUSTMENT):"), std::string::npos);
  const gvt::ReadResult r = gvt::read_report("beyond.rep", run.report);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.report.status, "complete");
  ASSERT_EQ(r.report.problems.size(), 1u);
  ASSERT_EQ(r.report.problems[0].calcs.size(), 2u);
  std::vector<std::string> gas;
  for (const gvt::Message& m : r.report.messages)
    if (m.kind == "warning" && m.text.find("DISSOLVED O2 AT A FUGACITY OF 10**1.") != std::string::npos) {
      EXPECT_EQ(m.problem, 1);
      gas.push_back(m.text.substr(0, m.text.find(':', 16)));
    }
  EXPECT_EQ(gas, (std::vector<std::string>{
                     "***** WARNING:  SOLUTION 1 (FIRST PASS, BEFORE THE NEUTRALITY ADJUSTMENT)",
                     "***** WARNING:  SOLUTION 1", "***** WARNING:  STEP 1"}));
}

TEST(Report, ReactionToAPhaseBoundary) {
  const gvt::ReadResult r = gvt::read_report("path.rep", fixture("path.rep"));
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.report.problems.size(), 2u);
  const gvt::Problem& p = r.report.problems[0];
  ASSERT_EQ(p.calcs.size(), 2u);
  const gvt::Calc& s = p.calcs[1];
  EXPECT_EQ(s.kind, "step");
  EXPECT_EQ(s.number, 1);
  EXPECT_EQ(s.step.temperature.text, "25.00");
  EXPECT_EQ(s.step.boundary_reaction.text, "1.234567E-03");
  EXPECT_EQ(s.step.boundary_mineral, "CALCITE");
  ASSERT_EQ(s.phases.size(), 2u);
  EXPECT_TRUE(s.phases[0].boundary_mark);
  EXPECT_FALSE(s.phases[1].boundary_mark);
  EXPECT_EQ(s.phases[1].delta_phase.text, "-3.200000E-04");
  ASSERT_EQ(s.reaction.size(), 1u);
  EXPECT_EQ(s.reaction[0].component, "C");
  EXPECT_EQ(s.reaction[0].valence.text, "4.000");
  // Totals before and after the step.
  ASSERT_EQ(s.totals.size(), 3u);
  EXPECT_EQ(s.totals[0].stage, "start");
  EXPECT_EQ(s.totals[2].stage, "final");
  EXPECT_EQ(s.desc.pe.text, "4.0000");
  // The second problem lacked its STEPS cards and was skipped.
  EXPECT_EQ(r.report.problems[1].status, "skipped");
  EXPECT_EQ(r.report.problems[1].lacked, "STEPS");
  EXPECT_EQ(r.report.status, "complete");
}

TEST(Report, ANegativeAmountToThePhaseBoundaryTakesAColumnMore) {
  // The reaction is taken out of the water to reach the boundary: the
  // program writes the amount with one more column, for its sign.
  const std::string text = fixture("path.rep");
  const int n = line_with(text, " 1.234567D-03 MOLES OF REACTION");
  ASSERT_GT(n, 0);
  const gvt::ReadResult r = gvt::read_report(
      "negative", edited(text, n, " -8.208216D-04 MOLES OF REACTION HAVE BEEN ADDED TO THE SOLUTION TO REACH THE"));
  ASSERT_TRUE(r.ok) << r.error;
  const gvt::Calc& s = r.report.problems[0].calcs[1];
  EXPECT_EQ(s.step.boundary_reaction.text, "-8.208216E-04");
  EXPECT_EQ(s.step.boundary_mineral, "CALCITE");
  EXPECT_EQ(r.report.status, "complete");
}

TEST(Report, LackingCardsStopTheRunOnlyWhenTheProblemStoresItsSolution) {
  const std::string text = fixture("path.rep");
  const int n = line_with(text, " 0030000000 2 1");
  ASSERT_GT(n, 0);
  // The run stops there: no end line.
  const gvt::ReadResult r =
      gvt::read_report("stores", without_end(edited(text, n, " 0030001000 2 1         0.00000")));
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.report.status, "stopped");
  EXPECT_EQ(r.report.problems[1].status, "stopped");
  EXPECT_EQ(r.report.message, "TERMINAL ERROR:  INPUT LACKED STEPS    CARDS!");
}

TEST(Report, StopAtTwoHundredIterationsKeepsThePartialReport) {
  const gvt::ReadResult r = gvt::read_report("stop200.rep", fixture("stop200.rep"));
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.report.status, "stopped");
  EXPECT_EQ(r.report.message, "CALCULATIONS TERMINATED AT 200 ITERATIONS");
  const gvt::Calc& c = r.report.problems[0].calcs[0];
  EXPECT_EQ(c.status, "stopped");
  ASSERT_EQ(c.totals.size(), 2u);
  EXPECT_EQ(c.totals[1].stage, "at_stop");
  EXPECT_EQ(c.desc.iterations.text, "201");
  EXPECT_EQ(c.species.size(), 4u);
}

TEST(Report, ListingOfTheDataFileAndABlankTitle) {
  const gvt::ReadResult r = gvt::read_report("listing.rep", fixture("listing.rep"));
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.report.problems.size(), 2u);
  EXPECT_TRUE(r.report.problems[0].listing);
  EXPECT_EQ(r.report.problems[0].title, "LIST THE DATA FILE");
  EXPECT_EQ(r.report.problems[0].status, "no calculation");
  EXPECT_EQ(r.report.problems[1].title, "");
  EXPECT_EQ(r.report.problems[1].vol1.text, "1.50000");
  // A faulty reaction of the problem's cards stops the run at its END.
  EXPECT_EQ(r.report.status, "stopped");
  EXPECT_EQ(r.report.problems[1].status, "stopped");
}

// A report cut at any line keeps what came before it: it is read, says it
// is cut short or that the run stopped, and never holds a row it lacks.
TEST(Report, CutAnywhereIsReadUpToTheCut) {
  for (const char* name : {"seawater.rep", "path.rep", "stop200.rep"}) {
    const std::vector<std::string> all = lines_of(fixture(name));
    const gvt::ReadResult whole = gvt::read_report(name, join_lines(all));
    std::size_t rows_whole = 0;
    for (const gvt::Problem& p : whole.report.problems)
      for (const gvt::Calc& c : p.calcs) rows_whole += c.species.size();
    for (std::size_t n = 1; n < all.size(); ++n) {
      const std::vector<std::string> part(all.begin(), all.begin() + static_cast<long>(n));
      const gvt::ReadResult r = gvt::read_report(name, join_lines(part));
      ASSERT_TRUE(r.ok) << name << " cut after line " << n << ": " << r.error;
      std::size_t rows = 0;
      for (const gvt::Problem& p : r.report.problems)
        for (const gvt::Calc& c : p.calcs) {
          rows += c.species.size();
          for (const gvt::SpeciesRow& s : c.species)
            EXPECT_LE(s.line, static_cast<int>(n)) << name;
        }
      EXPECT_LE(rows, rows_whole);
      EXPECT_NE(r.report.status, "") << name << " cut after line " << n;
      // Only the whole report of a run that reached its end is complete.
      EXPECT_NE(r.report.status, "complete") << name << " cut after line " << n;
    }
  }
}

TEST(Report, CutShortInsideASection) {
  const std::string text = fixture("seawater.rep");
  // A table of cases, one a place where the report is cut.
  struct Case {
    const char* last_line_holds;  // the report ends after the line holding this
    const char* status;
  };
  const Case cases[] = {
      {"SOLUTION NUMBER 1", "incomplete"},
      {"ELEMENT          MOLALITY", "incomplete"},
      {"PE =", "incomplete"},
      {"DISTRIBUTION OF SPECIES", "incomplete"},
      {"SUMS OF SPECIES", "incomplete"},
      {"LOOK MIN IAP", "incomplete"},
      // After the totals, without a message: a stop would have written one.
      {"5.657000D-01", "incomplete"},
      // After the last row of the saturation indices, without the end line.
      {"ARAGONIT      -7.6583", "incomplete"},
  };
  const std::vector<std::string> all = lines_of(text);
  for (const Case& c : cases) {
    const int n = line_with(text, c.last_line_holds);
    ASSERT_GT(n, 0) << c.last_line_holds;
    const std::vector<std::string> part(all.begin(), all.begin() + n);
    const gvt::ReadResult r = gvt::read_report("cut", join_lines(part));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.report.status, c.status) << c.last_line_holds;
    EXPECT_NE(r.error.find("the report has no end line"), std::string::npos) << r.error;
    EXPECT_EQ(r.error_line, n) << c.last_line_holds;
    // The one problem is incomplete, and so is its calculation.
    ASSERT_EQ(r.report.problems.size(), 1u) << c.last_line_holds;
    EXPECT_EQ(r.report.problems[0].status, "incomplete") << c.last_line_holds;
    if (!r.report.problems[0].calcs.empty()) {
      EXPECT_EQ(r.report.problems[0].calcs.back().status, "incomplete") << c.last_line_holds;
    }
  }
  // A last line without its line end was cut inside the line.
  const gvt::ReadResult r = gvt::read_report("cut", text.substr(0, text.size() - 20));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.report.status, "incomplete");
  EXPECT_NE(r.error.find("no line end"), std::string::npos) << r.error;
}

TEST(Report, AHandEditedLineIsAnErrorNamingIt) {
  const std::string text = fixture("path.rep");
  struct Case {
    const char* holds;          // the line to edit holds this
    std::string (*edit)(std::string);
  };
  const Case cases[] = {
      // a digit replaced by a letter in a species row
      {"  4  CA+2       3.9811D-04",
       [](std::string s) { s[30] = 'x'; return s; }},
      // a value moved one column to the left
      {"PH =   7.9512", [](std::string s) { return s.erase(36, 1); }},
      // a word of a heading changed
      {"----PHASE BOUNDARIES----", [](std::string s) { s[35] = 'b'; return s; }},
      // a line of the totals replaced by free text
      {"                 CA             4.500000D-04",
       [](std::string) { return std::string("  THIS LINE WAS TYPED IN"); }},
      // a mineral of the phase boundaries removed (its line left blank)
      {"GYPSUM    -3.200000D-04", [](std::string) { return std::string(); }},
  };
  for (const Case& c : cases) {
    const int n = line_with(text, c.holds);
    ASSERT_GT(n, 0) << c.holds;
    const std::string line = lines_of(text)[static_cast<std::size_t>(n - 1)];
    const gvt::ReadResult r = gvt::read_report("edited", edited(text, n, c.edit(line)));
    EXPECT_FALSE(r.ok) << c.holds;
    // The error names the edited line, or the line where the layout broke.
    EXPECT_GE(r.error_line, n - 1) << c.holds << ": " << r.error;
    EXPECT_LE(r.error_line, n + 2) << c.holds << ": " << r.error;  // blank lines are passed over
    EXPECT_NE(r.error.find("line " + std::to_string(r.error_line)), std::string::npos) << r.error;
  }
}

TEST(Report, AStopMessageOfTheProgramsOwnWordingEndsTheRun) {
  std::vector<std::string> v = lines_of(fixture("seawater.rep"));
  const int n = line_with(join_lines(v), "----DESCRIPTION OF SOLUTION----");
  v.resize(static_cast<std::size_t>(n - 3));
  v.push_back("");
  v.push_back(" THE NEWTON SYSTEM HOLDS A VALUE THAT IS NOT A FINITE NUMBER AT ITERATION 7");
  v.push_back(" CALCULATION TERMINATED!");
  const gvt::ReadResult r = gvt::read_report("fail", join_lines(v));
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.report.status, "stopped");
  EXPECT_EQ(r.report.message,
            "THE NEWTON SYSTEM HOLDS A VALUE THAT IS NOT A FINITE NUMBER AT ITERATION 7\n"
            "CALCULATION TERMINATED!");
  EXPECT_EQ(r.report.problems[0].calcs[0].status, "stopped");
  // The same lines in the middle of the report do not fit.
  std::vector<std::string> w = lines_of(fixture("path.rep"));
  w.insert(w.begin() + 60, " THE NEWTON SYSTEM HOLDS A VALUE THAT IS NOT A FINITE NUMBER");
  EXPECT_FALSE(gvt::read_report("inserted", join_lines(w)).ok);
}

// ---- Tables ----

TEST(Tables, CsvFieldsAreQuotedAsRfc4180Says) {
  EXPECT_EQ(gvt::csv_field("CALCITE"), "CALCITE");
  EXPECT_EQ(gvt::csv_field("SEAWATER, 25 C"), "\"SEAWATER, 25 C\"");
  EXPECT_EQ(gvt::csv_field("A \"B\""), "\"A \"\"B\"\"\"");
  EXPECT_EQ(gvt::csv_field("TWO\nLINES"), "\"TWO\nLINES\"");
}

// Every number of every table is the number its report line shows: the
// same digits at the same place (with E for the report's D exponent).
TEST(Tables, EveryNumberIsTheOneItsLineShows) {
  for (const char* name : {"seawater.rep", "path.rep", "stop200.rep"}) {
    const std::string text = fixture(name);
    const std::vector<std::string> lines = lines_of(text);
    const gvt::ReadResult r = gvt::read_report(name, text);
    ASSERT_TRUE(r.ok);
    int checked = 0;
    for (const auto& [file, csv] : gvt::csv_tables(r.report)) {
      const auto rows = parse_csv(csv);
      ASSERT_FALSE(rows.empty()) << file;
      const auto& head = rows[0];
      std::size_t at_line = head.size();
      for (std::size_t k = 0; k < head.size(); ++k)
        if (head[k] == "report_line") at_line = k;
      if (file == "run.csv" || file == "problems.csv" || file == "messages.csv" ||
          file == "description.csv" || file == "steps.csv")
        continue;  // their line is that of a heading, not of the values
      if (file == "summary.csv") continue;  // its values come from many lines (summary_test)
      ASSERT_LT(at_line, head.size()) << file;
      for (std::size_t j = 1; j < rows.size(); ++j) {
        ASSERT_EQ(rows[j].size(), head.size()) << file;
        const std::string& line = lines[std::stoul(rows[j][at_line]) - 1];
        for (std::size_t k = 4; k < at_line; ++k) {
          std::string v = rows[j][k];
          char* end = nullptr;
          std::strtod(v.c_str(), &end);
          const bool number = !v.empty() && *end == '\0';
          if (!number || head[k] == "component_order" || head[k] == "boundary_mark") continue;
          for (char& ch : v)
            if (ch == 'E') ch = 'D';
          EXPECT_NE(line.find(v), std::string::npos) << file << " " << head[k] << " " << v
                                                     << "\n" << line;
          ++checked;
        }
      }
    }
    EXPECT_GT(checked, 20) << name;
  }
}

TEST(Tables, JsonHoldsTheSameContentAsTheCsv) {
  const gvt::ReadResult r = gvt::read_report("path.rep", fixture("path.rep"));
  ASSERT_TRUE(r.ok);
  const nlohmann::json j = nlohmann::json::parse(gvt::json_document(r.report));
  const auto species = parse_csv(gvt::csv_tables(r.report).at("species.csv"));
  std::size_t row = 1;
  for (const auto& p : j["problems"])
    for (const auto& c : p["calculations"])
      for (const auto& s : c["species"]) {
        ASSERT_LT(row, species.size());
        const auto& csv = species[row++];
        EXPECT_EQ(p["problem"].get<int>(), std::stoi(csv[0]));
        EXPECT_EQ(c["kind"].get<std::string>(), csv[2]);
        EXPECT_EQ(s["species"].get<std::string>(), csv[5]);
        EXPECT_EQ(s["molality_mol_per_kgw"].get<double>(), std::stod(csv[6]));
        EXPECT_EQ(s["log10_activity_coefficient"].get<double>(), std::stod(csv[11]));
      }
  EXPECT_EQ(row, species.size());
  const auto& step = j["problems"][0]["calculations"][1];
  EXPECT_EQ(step["step"]["boundary_mineral"], "CALCITE");
  EXPECT_EQ(step["step"]["boundary_reaction_mol"].get<double>(), 1.234567e-3);
  EXPECT_EQ(step["description"]["iterations"], 17);
  EXPECT_EQ(j["problems"][1]["status"], "skipped");
}

TEST(Tables, ValuesThatDidNotFitAreEmptyCellsAndNull) {
  const std::string text = fixture("seawater.rep");
  const int n = line_with(text, "IONIC STRENGTH =");
  const gvt::ReadResult r = gvt::read_report(
      "stars", edited(text, n, "                       IONIC STRENGTH = ********"));
  ASSERT_TRUE(r.ok) << r.error;
  const auto desc = parse_csv(gvt::csv_tables(r.report).at("description.csv"));
  EXPECT_EQ(desc[0][9], "ionic_strength_mol_per_kgw");
  EXPECT_EQ(desc[1][9], "");
  const nlohmann::json j = nlohmann::json::parse(gvt::json_document(r.report));
  EXPECT_TRUE(j["problems"][0]["calculations"][0]["description"]["ionic_strength_mol_per_kgw"]
                  .is_null());
}

TEST(Tables, RunTableSaysHowTheRunEnded) {
  const gvt::ReadResult r = gvt::read_report("stop200.rep", fixture("stop200.rep"));
  const auto run = parse_csv(gvt::csv_tables(r.report).at("run.csv"));
  ASSERT_EQ(run.size(), 2u);
  EXPECT_EQ(run[0], (std::vector<std::string>{"report", "report_lines", "problems",
                                              "calculations", "status", "stop_line",
                                              "message", "data_file", "data_found",
                                              "data_sha256"}));
  EXPECT_EQ(run[1][4], "stopped");
  EXPECT_EQ(run[1][6], "CALCULATIONS TERMINATED AT 200 ITERATIONS");
}

// keep.rep with the message lines of a failure taken out, as a report
// without them stands (a stop that writes its message on the solver
// listing only, a partial report without its reason): the failed problem
// is still read, its stop messages what the report holds, the failure line
// itself where it holds none.
TEST(Report, AFailureWithoutItsMessageIsReadFromTheFailureLine) {
  const std::string text = fixture("keep.rep");
  struct Case {
    const char* first;                 // the first line of the message taken out
    int problem;                       // the problem that failed
    std::vector<std::string> stops;    // the start of each of its stop messages
  };
  const Case kCases[] = {
      {"THE PHASE RULE HAS BEEN VIOLATED!", 6, {"***** PROBLEM 6 FAILED; THE RUN KEEPS GOING"}},
      {"THE CALCULATION DID NOT CONVERGE IN 200 ITERATIONS", 5, {"CALCULATIONS TERMINATED AT 200 ITERATIONS"}},
  };
  for (const Case& c : kCases) {
    std::vector<std::string> lines = lines_of(text);
    const int from = line_with(text, c.first);
    ASSERT_GT(from, 0) << c.first;
    auto end = lines.begin() + from;
    while (end != lines.end() && !end->empty() && end->rfind(" ***** PROBLEM", 0) != 0) ++end;
    lines.erase(lines.begin() + from - 1, end);
    const gvt::ReadResult r = gvt::read_report("edited.rep", join_lines(lines));
    ASSERT_TRUE(r.ok) << c.first << ": " << r.error;
    EXPECT_EQ(r.report.status, "complete");
    ASSERT_EQ(r.report.problems.size(), 7u);
    EXPECT_EQ(r.report.problems[static_cast<std::size_t>(c.problem - 1)].status, "failed");
    EXPECT_EQ(r.report.problems[6].status, "computed");
    std::vector<std::string> stops;
    for (const gvt::Message& m : r.report.messages)
      if (m.kind == "stop" && m.problem == c.problem) stops.push_back(m.text);
    ASSERT_EQ(stops.size(), c.stops.size()) << c.first;
    for (std::size_t k = 0; k < stops.size(); ++k)
      EXPECT_EQ(stops[k].rfind(c.stops[k], 0), 0u) << c.first << ": " << stops[k];
  }
}

}  // namespace

namespace {

// The tables of a report read from a file as it streams, put together as
// gelvarn-tables writes them: every CSV table, and the JSON document.
struct Streamed {
  gvt::ReadResult res;
  std::map<std::string, std::string> csv;
  std::string json;
  std::size_t most_calcs = 0;  // calculations of the largest problem handed over
};

Streamed stream(const std::string& name, const std::string& text) {
  Streamed s;
  std::FILE* f = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), f);
  std::rewind(f);
  std::vector<std::string> tables(gvt::csv_names().size());
  for (std::size_t t = 0; t < tables.size(); ++t) tables[t] = gvt::csv_head(static_cast<int>(t));
  std::string jprob, jmsg;
  int problems = 0, calcs = 0;
  // The summary: each row held as its problem is read, finished at the end.
  gvt::Summary csv_summary, json_summary;
  std::vector<std::string> csv_held, json_held;
  gvt::Sink sink;
  sink.problem = [&](const gvt::Problem& p) {
    gvt::csv_problem_rows(p, [&](int t, const std::string& row) {
      tables[static_cast<std::size_t>(t)] += row;
    });
    for (const gvt::SummaryRow& row : gvt::summary_rows(csv_summary, p))
      csv_held.push_back(gvt::summary_hold(row, csv_summary, false));
    for (const gvt::SummaryRow& row : gvt::summary_rows(json_summary, p))
      json_held.push_back(gvt::summary_hold(row, json_summary, true));
    if (problems++) jprob += ',';
    jprob += gvt::json_problem(p);
    calcs += static_cast<int>(p.calcs.size());
    s.most_calcs = std::max(s.most_calcs, p.calcs.size());
  };
  sink.message = [&](const gvt::Message& m) {
    tables[gvt::kMessages] += gvt::csv_message_row(m);
    if (!jmsg.empty()) jmsg += ',';
    jmsg += gvt::json_message(m);
  };
  s.res = gvt::read_report_file(name, f, sink);
  std::fclose(f);
  // The data file's columns are known once the report is read, as in gelvarn-tables.
  csv_summary.data = json_summary.data = {s.res.report.data_file, "", ""};
  tables[gvt::kRun] += gvt::csv_run_row(s.res.report, problems, calcs);
  for (std::size_t t = 0; t < tables.size(); ++t) s.csv[gvt::csv_names()[t]] = tables[t];
  std::string& summary = s.csv["summary.csv"];
  summary = gvt::summary_head(csv_summary);
  for (const std::string& h : csv_held) summary += gvt::summary_finish(h, csv_summary, false);
  std::string jsum;
  for (const std::string& h : json_held) {
    if (!jsum.empty()) jsum += ',';
    jsum += gvt::summary_finish(h, json_summary, true);
  }
  s.json = gvt::json_head(s.res.report, problems, calcs) + ",\"problems\":[" + jprob +
           "],\"messages\":[" + jmsg + "],\"summary\":[" + jsum + "]}\n";
  return s;
}

TEST(Tables, AReportReadAsItStreamsGivesTheTablesOfTheWholeReport) {
  // keep.rep: a run that kept going past four failed problems (a refused
  // set-up, a refused slot, 200 iterations, a phase-rule stop), with the
  // warnings of its cards.
  for (const char* name : {"seawater.rep", "path.rep", "stop200.rep", "listing.rep", "keep.rep"}) {
    const std::string text = fixture(name);
    const std::vector<std::string> lines = lines_of(text);
    // The whole report, then cut at every tenth line and inside its last line.
    std::vector<std::string> texts = {text};
    for (std::size_t n = 1; n < lines.size(); n += 10)
      texts.push_back(join_lines(std::vector<std::string>(lines.begin(), lines.begin() + n)));
    texts.push_back(text.substr(0, text.size() - 5));
    for (const std::string& t : texts) {
      const gvt::ReadResult whole = gvt::read_report(name, t);
      const Streamed s = stream(name, t);
      ASSERT_EQ(s.res.ok, whole.ok) << name;
      EXPECT_EQ(s.res.error, whole.error) << name;
      EXPECT_EQ(s.res.error_line, whole.error_line) << name;
      if (!whole.ok) continue;
      EXPECT_EQ(s.csv, gvt::csv_tables(whole.report)) << name << " cut to " << t.size();
      EXPECT_EQ(s.json, gvt::json_document(whole.report)) << name << " cut to " << t.size();
      // Nothing but the summary stays behind in the streamed report.
      EXPECT_TRUE(s.res.report.problems.empty());
      EXPECT_TRUE(s.res.report.messages.empty());
    }
  }
  // A hand-edited line is the same error, naming the line and showing it.
  const std::string text = fixture("path.rep");
  std::string line80 = lines_of(text)[79];
  line80[25] = 'x';
  const std::string bad = edited(text, 80, line80);
  const Streamed s = stream("path.rep", bad);
  EXPECT_FALSE(s.res.ok);
  EXPECT_EQ(s.res.error, gvt::read_report("path.rep", bad).error);
}

TEST(Tables, AStreamedReportHoldsOneProblemAtATime) {
  // Many problems: the sink gets each once it is read, never all at once.
  const std::string text = without_end(fixture("seawater.rep"));
  const std::vector<std::string> lines = lines_of(text);
  const int start = gvt::first_problem_line(lines);
  ASSERT_GT(start, 0);
  std::string many = text;
  const std::string one_problem =
      join_lines(std::vector<std::string>(lines.begin() + start, lines.end()));
  for (int k = 0; k < 200; ++k) many += one_problem;
  many += kEndLine;
  const Streamed s = stream("many.rep", many);
  ASSERT_TRUE(s.res.ok) << s.res.error;
  EXPECT_EQ(s.res.report.status, "complete");
  EXPECT_EQ(s.most_calcs, 1u);
  EXPECT_NE(s.csv.at("run.csv").find(",201,201,complete,"), std::string::npos) << s.csv.at("run.csv");
}

}  // namespace

namespace {

// A solution given by its redox states: the echo of its pairs shows each
// element field as read, and the totals list each state under its element.
TEST(Report, TheRedoxStatesOfASolutionAreRowsOfTheTotals) {
  const std::string deck =
      "IRON AS ITS STATES\n"
      "0000000000 0 0\n"
      "SOLUTION 1\n"
      "FE(II) AND FE(III) APART, CHLORIDE\n"
      " 4  0 1          6.5       2.0      25.0       1.0\n"
      "   4        1.0 8+2        0.2 8+3       0.05  14        2.5\n"
      "END\n";
  auto st = std::make_unique<State>();
  const RunResult run = run_deck(*st, slurp(shipped_thm_path()), deck);
  ASSERT_EQ(run.status, 0) << run.console;
  const gvt::ReadResult rr = gvt::read_report("iron.out", run.report);
  ASSERT_TRUE(rr.ok) << rr.error_line << ": " << rr.error;
  ASSERT_EQ(rr.report.problems.size(), 1u);
  const gvt::Calc& c = rr.report.problems[0].calcs.at(0);
  EXPECT_EQ(c.status, "computed");
  std::vector<std::string> names;
  std::map<std::string, double> m;
  for (const gvt::TotalRow& t : c.totals) {
    names.push_back(t.element);
    m[t.element] = std::stod(t.molality.text);
    EXPECT_TRUE(t.log_molality.present) << t.element;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Ca", "Fe", "Fe(III)", "Fe(II)", "Cl"}));
  EXPECT_NEAR(m["Fe"], m["Fe(II)"] + m["Fe(III)"], 2e-6 * m["Fe"]);
  EXPECT_NEAR(m["Fe(II)"] / m["Fe(III)"], 4.0, 1e-5);
  // The tables hold them as the report prints them.
  const std::string totals = gvt::csv_tables(rr.report).at("totals.csv");
  EXPECT_NE(totals.find(",input,Fe(III),"), std::string::npos) << totals;
}

}  // namespace
