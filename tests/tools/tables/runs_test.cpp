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

#include "common/KIT.h"
#include "common/RUNDECK.h"
#include "common/SCRATCH.h"
#include "format/format.h"
#include "tools/split/deck.h"
#include "tools/tables/layout.h"
#include "tools/common/mineral_names.h"
#include "tools/tables/report.h"
#include "tools/tables/tables.h"

using gelvarn::Format;
using gelvarn::fatal;
using gelvarn::format;

namespace fs = std::filesystem;

namespace {

std::string run(const std::string& deck) {
  auto st = std::make_unique<State>();
  return run_deck(*st, "", deck).report;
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
TEST(Runs, ACalculationTheRescueConvergedIsReadWithItsIterations) {
  // Kit water c 4 (pH 11.3 at 87 C, a step to mineral equilibrium): the
  // designed iteration stops at 200 for the solution and for the step, the
  // rescue converges both, and the report says so under ITERATIONS.
  const KitData kit = kit_data(slurp(shipped_thm_path()));
  const std::string report = run(kit_deck(kit, 'c', 4));
  const int said = count_lines(report, [](const std::string& l) {
    return l.find("ITERATIONS OF THE RESCUE = ") != std::string::npos;
  });
  ASSERT_EQ(said, 2) << report;
  const gvt::ReadResult r = gvt::read_report("c000004", report);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.report.status, "complete");
  ASSERT_EQ(r.report.problems.size(), 1u);
  const auto& calcs = r.report.problems[0].calcs;
  ASSERT_EQ(calcs.size(), 2u);
  for (const gvt::Calc& c : calcs) {
    EXPECT_EQ(c.status, "computed") << c.kind;
    EXPECT_EQ(c.desc.iterations.text, "200") << c.kind;
    ASSERT_TRUE(c.desc.rescue_iterations.present) << c.kind;
    EXPECT_GT(std::atoi(c.desc.rescue_iterations.text.c_str()), 0) << c.kind;
    EXPECT_FALSE(c.species.empty()) << c.kind;
  }
  // A calculation converged as designed has no count of the rescue.
  const gvt::ReadResult plain = gvt::read_report("a000000", run(kit_deck(kit, 'a', 0)));
  ASSERT_TRUE(plain.ok) << plain.error;
  EXPECT_FALSE(plain.report.problems[0].calcs[0].desc.rescue_iterations.present);
}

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
  // Cut at any line end, in memory or as it streams from a file, the
  // report is not complete; its last problem is incomplete unless it
  // failed (the failure line read) or was cut inside a message (a stop).
  {
    const Scratch scratch("gelvarn-cut");
    ASSERT_FALSE(scratch.dir.empty());
    const std::vector<std::string> lines = gvt::split_lines(run.report, nullptr);
    std::string part;
    for (std::size_t n = 0; n < lines.size(); ++n) {
      part += lines[n] + "\n";
      const bool whole = n + 1 == lines.size();
      const gvt::ReadResult cut = gvt::read_report("cut.rep", part);
      ASSERT_TRUE(cut.ok) << "cut after line " << n + 1 << ": " << cut.error;
      EXPECT_EQ(cut.report.status == "complete", whole) << "cut after line " << n + 1;
      if (!whole && cut.report.status != "stopped") {
        EXPECT_EQ(cut.report.status, "incomplete") << "cut after line " << n + 1;
        EXPECT_EQ(cut.error_line, static_cast<int>(n) + 1);
        if (!cut.report.problems.empty() && cut.report.problems.back().status != "failed") {
          EXPECT_EQ(cut.report.problems.back().status, "incomplete") << "cut after line " << n + 1;
        }
      }
      put_file(scratch.dir + "/cut.rep", part);
      std::FILE* f = std::fopen((scratch.dir + "/cut.rep").c_str(), "rb");
      ASSERT_NE(f, nullptr);
      const gvt::ReadResult streamed = gvt::read_report_file("cut.rep", f, gvt::Sink{});
      std::fclose(f);
      EXPECT_EQ(streamed.report.status, cut.report.status) << "cut after line " << n + 1;
      EXPECT_EQ(streamed.error, cut.error) << "cut after line " << n + 1;
    }
  }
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

// Every way a problem fails while the run keeps going, each problem
// followed by a water that is computed: the reading goes on past the
// failure line; the failed problem and its calculation under way are
// "failed", with the report's own stop messages.  Cut after any of its
// lines, the report is still read (never a misfit).  Without keep going
// the same problem ends the run, which is read as stopped there.
TEST(Runs, EveryFailureOfARunThatKeepsGoingIsPassedOver) {
  const std::string river =
      "RIVER\n 9 15 2          7.5      8.45      15.0       1.0\n"
      "   4       15.0   5        4.1   6        6.3   7        2.3  13       13.1\n"
      "  14        7.8  15       58.4  16       11.2  17      0.226\n";
  const auto water = [](const char* pe) {
    return std::string(" 2  0 0          7.0      ") + pe + "      25.0       1.0\n   6      0.001  14      0.001\n";
  };
  const std::string calcite = "Calcite    2          6.0     -8.48    -2.297     0                0.0\n"
                              "   4        1.0  15        1.0\n";
  const std::string after = "A SOFT WATER AFTER IT\n0000000000 0 0\nSOLUTION 1\nW\n" + water(" 4.0") + "END\n";
  struct Case {
    const char* what;
    std::string deck;
    bool stop_in_step;                   // a stop raised inside the calculation of step 1
    const char* calc;                    // the kind of the calculation under way, "" none
    std::vector<const char*> messages;   // the start of each stop message
    const char* lacked;
  };
  const Case kCases[] = {
      {"a set-up that cannot be computed", "REFUSED\n0100000000 0 0\nSOLUTION 1\n" + river + "END\n",
       false, "solution", {"IT IS THEORETICALLY IMPOSSIBLE TO FIX"}, ""},
      {"an iteration that does not converge, with its partial report and reason",
       "FAR OUTSIDE WATER\n0000000000 0 0\nSOLUTION 1\nW\n" + water("25.0") + "END\n", false, "solution",
       {"CALCULATIONS TERMINATED AT 200 ITERATIONS", "THE CALCULATION DID NOT CONVERGE IN 200 ITERATIONS"},
       ""},
      {"a problem that was to keep its result lacks cards",
       "LACKS TEMP\n0031001000 1 1\nSOLUTION 1\n" + river + "STEPS\n       0.1\nREACTION\n   4   1.000   2.000\nEND\n",
       false, "", {"TERMINAL ERROR:  INPUT LACKED TEMP"}, "TEMP"},
      {"two minerals of one reaction, against the phase rule",
       "TWINS\n0050000000 0 0\nSOLUTION 1\n" + river + "MINERALS\n" + calcite + "Twin" + calcite.substr(4) +
           "           0\nEND\n",
       false, "step", {"THE PHASE RULE HAS BEEN VIOLATED!"}, ""},
      {"a stop inside the calculation of a step without minerals",
       "MIXED\n0010000000 1 0\nSOLUTION 1\nW\n" + water(" 4.0") + "SOLUTION 2\nW\n" + water(" 4.0") +
           "STEPS\n       0.5\nEND\n",
       true, "step", {"A STOP INSIDE THE STEP"}, ""},
  };
  for (const Case& c : kCases) {
    for (const bool keep_going : {true, false}) {
      auto st = std::make_unique<State>();
      st->io.keep_going = keep_going;
      if (c.stop_in_step)
        st->after_model = [](State& s, void*) {
          static const Format F_STOP = format(" (/1X,'A STOP INSIDE THE STEP')");
          if (s.tally.problems == 1 && s.ISTEP == 1) fatal(s, F_STOP);
        };
      const RunResult run = run_deck(*st, "", c.deck + after);
      ASSERT_EQ(run.status, keep_going ? 3 : 1) << c.what << "\n" << run.console;
      const gvt::ReadResult r = gvt::read_report("keep.rep", run.report);
      ASSERT_TRUE(r.ok) << c.what << ": " << r.error;
      EXPECT_EQ(r.report.status, keep_going ? "complete" : "stopped") << c.what;
      ASSERT_EQ(r.report.problems.size(), keep_going ? 2u : 1u) << c.what;
      const gvt::Problem& failed = r.report.problems[0];
      const char* status = keep_going ? "failed" : "stopped";
      EXPECT_EQ(failed.status, status) << c.what;
      EXPECT_EQ(failed.lacked, c.lacked) << c.what;
      if (*c.calc == '\0') {
        EXPECT_TRUE(failed.calcs.empty()) << c.what;
      } else {
        ASSERT_FALSE(failed.calcs.empty()) << c.what;
        EXPECT_EQ(failed.calcs.back().kind, c.calc) << c.what;
        EXPECT_EQ(failed.calcs.back().status, status) << c.what;
        for (std::size_t k = 0; k + 1 < failed.calcs.size(); ++k)
          EXPECT_EQ(failed.calcs[k].status, "computed") << c.what << ": calculation " << k + 1;
      }
      std::vector<std::string> stops;
      for (const gvt::Message& m : r.report.messages)
        if (m.kind == "stop") stops.push_back(std::to_string(m.problem) + " " + m.text);
      ASSERT_EQ(stops.size(), c.messages.size()) << c.what;
      for (std::size_t k = 0; k < stops.size(); ++k)
        EXPECT_EQ(stops[k].rfind(std::string("1 ") + c.messages[k], 0), 0u) << c.what << ": " << stops[k];
      if (!keep_going) {
        // The run's message is the last stop message.
        EXPECT_EQ(r.report.message.rfind(c.messages.back(), 0), 0u) << c.what << ": " << r.report.message;
        continue;
      }
      EXPECT_EQ(r.report.message, "") << c.what;
      const gvt::Problem& next = r.report.problems[1];
      EXPECT_EQ(next.status, "computed") << c.what;
      ASSERT_EQ(next.calcs.size(), 1u) << c.what;
      EXPECT_EQ(next.calcs[0].status, "computed") << c.what;
      EXPECT_TRUE(next.calcs[0].desc.present) << c.what;
      // Every cut of the report at a line end.
      const std::vector<std::string> lines = gvt::split_lines(run.report, nullptr);
      std::string part;
      for (std::size_t n = 0; n < lines.size(); ++n) {
        part += lines[n] + "\n";
        const gvt::ReadResult cut = gvt::read_report("cut.rep", part);
        ASSERT_TRUE(cut.ok) << c.what << ": cut after line " << n + 1 << ": " << cut.error;
        ASSERT_LE(cut.report.problems.size(), 2u) << c.what;
        EXPECT_EQ(cut.report.status == "complete", n + 1 == lines.size())
            << c.what << ": cut after line " << n + 1;
      }
    }
  }
}

// The warnings that end a LOOK MIN block of a problem are its messages.
TEST(Runs, TheWarningsOfALookMinBlockAreMessagesOfItsProblem) {
  const std::string water =
      "SOLUTION 1\nW\n 2  0 0          7.0       4.0      25.0       1.0\n   6      0.001  14      0.001\n";
  struct Case {
    const char* what;
    const char* entry;  // a LOOK MIN mineral of one species
    std::string text;   // the start of its warning
  };
  // The mineral the deck adds follows those of the shipped data file.
  char number[8];
  std::snprintf(number, sizeof number, "%4d", gvt::kMINERAL_NAMES[0].n + 1);
  const Case kCases[] = {
      {"a reaction that does not balance its charge", "   4      1.000",
       "***** WARNING:  LOOK MINERAL NUMBER" + std::string(number) +
           "  ODD      REACTION DOES NOT CHARGE\nBALANCE!"},
      {"a species without a reaction", " 249      1.000",
       "***** WARNING:  LOOK MIN MINERAL" + std::string(number) + "  ODD      NAMES SPECIES 249,\nWHICH HAS NO REACTION"},
  };
  for (const Case& c : kCases) {
    const std::string deck = "LOOK\n0000000000 0 0\nLOOK MIN\nODD        1                   2.00      0.00     0\n" +
                             std::string(c.entry) + "\n           0\n" + water + "END\n";
    const std::string report = run(deck);
    const gvt::ReadResult r = gvt::read_report("look.rep", report);
    ASSERT_TRUE(r.ok) << c.what << ": " << r.error;
    EXPECT_EQ(r.report.status, "complete") << c.what;
    ASSERT_EQ(r.report.messages.size(), 1u) << c.what;
    const gvt::Message& m = r.report.messages[0];
    EXPECT_EQ(m.kind, "warning") << c.what;
    EXPECT_EQ(m.problem, 1) << c.what;
    EXPECT_EQ(m.text.rfind(c.text, 0), 0u) << c.what << ": " << m.text;
  }
}

// The option card is read before anything of its problem is written: its
// warning stands before the title echo (or the data-file listing of option
// 1) and is a message of that problem, in the whole report and in the
// report of the part of the run that begins with it, which joins.
TEST(Runs, AWarningOfTheOptionCardIsOfTheProblemItPrecedes) {
  const std::string water =
      "SOLUTION 1\nW\n 2  0 0          7.0       4.0      25.0       1.0\n   6      0.001  14      0.001\nEND\n";
  for (const char* options : {"0000000000", "1000000000"}) {
    // VOL1 "5" without its point reads as 0.00005.
    const std::string deck = "FIRST\n0000000000 0 0\n" + water + "SECOND\n" + options + " 0 0         5\n" + water;
    const std::string whole = run(deck);
    const gvt::ReadResult r = gvt::read_report("whole.rep", whole);
    ASSERT_TRUE(r.ok) << options << ": " << r.error;
    ASSERT_EQ(r.report.problems.size(), 2u) << options;
    ASSERT_EQ(r.report.messages.size(), 1u) << options;
    const gvt::Message& m = r.report.messages[0];
    EXPECT_EQ(m.kind, "warning");
    EXPECT_EQ(m.text.rfind("***** WARNING:  NO DECIMAL POINT IN FILE", 0), 0u) << m.text;
    EXPECT_EQ(m.problem, 2) << options;
    EXPECT_LT(m.line, r.report.problems[1].line) << options;
    EXPECT_EQ(r.report.problems[1].listing, options[0] == '1');
    // Each problem run alone: the second report begins, after the head the
    // two share, with that warning.
    const gvt::Deck d = gvt::read_deck(deck);
    std::vector<gvt::Cut> cuts;
    std::string why;
    ASSERT_TRUE(gvt::plan_cuts(d, 1, false, &cuts, &why)) << why;
    ASSERT_EQ(cuts.size(), 2u);
    std::vector<std::string> texts;
    for (const gvt::Cut& c : cuts) texts.push_back(run(gvt::deck_text(d, c)));
    const std::vector<std::string> second = gvt::split_lines(texts[1], nullptr);
    const int start = gvt::first_problem_line(second);
    ASSERT_GT(start, 0) << options;
    EXPECT_EQ(second[static_cast<std::size_t>(start)], "") << options;
    EXPECT_EQ(second[static_cast<std::size_t>(start) + 1].rfind(" ***** WARNING:  NO DECIMAL POINT", 0), 0u)
        << options;
    std::string joined;
    std::vector<std::string> notes;
    ASSERT_TRUE(gvt::join_reports({"first.rep", "second.rep"}, texts, true, &joined, &why, &notes))
        << options << ": " << why;
    const gvt::ReadResult j = gvt::read_report("joined.rep", joined);
    ASSERT_TRUE(j.ok) << j.error;
    ASSERT_EQ(j.report.messages.size(), 1u) << options;
    EXPECT_EQ(j.report.messages[0].problem, 2) << options;
    EXPECT_EQ(j.report.messages[0].line, m.line) << options;
  }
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
      const Scratch scratch("gelvarn-join");
      ASSERT_FALSE(scratch.dir.empty());
      const std::string& dir = scratch.dir;
      // The reports, and the manifest that gelvarn-split writes beside the decks.
      std::vector<std::string> files;
      std::string manifest = "deck,input,report,first_problem,last_problem,first_line,last_line\r\n";
      for (std::size_t k = 0; k < texts.size(); ++k) {
        std::string p = std::to_string(k);
        p.insert(p.begin(), 'p');
        files.push_back(dir + "/" + p + ".out");
        put_file(files.back(), texts[k]);
        manifest += std::to_string(k + 1) + "," + p + ".inp," + p + ".out," +
                    std::to_string(cuts[k].first) + "," + std::to_string(cuts[k].last) + ",1,1\r\n";
      }
      put_file(dir + "/manifest.csv", manifest);
      for (const bool check : {true, false}) {
        std::vector<std::string> file_notes;
        EXPECT_EQ(gvt::join_report_files(files, dir + "/joined.rep", check, &why, &file_notes), 0)
            << why;
        EXPECT_EQ(slurp(dir + "/joined.rep"), joined) << name << (check ? "" : " --no-check");
        if (check) {
          EXPECT_EQ(file_notes.size(), notes.size()) << name;
        }
      }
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
