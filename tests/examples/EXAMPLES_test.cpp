// The worked examples of examples/: each deck is run in the test process as
// a user runs it, from a scratch directory that holds no data file, so that
// the program finds the shipped GELVARN.THM by itself; the decks of metal-
// bearing waters read the mine-water data file by its own name, which the
// report's heading then shows: in the dialog named by GELVARN_THM and copied
// beside the deck, on the command line named with --data and found among the
// shipped data files.  Its report must
// equal the report kept beside the deck byte for byte, and every solution
// and every step (both passes of a neutrality adjustment included) must be a
// true equilibrium by the independent check of tests/common/EQCHECK.
// docs/EXAMPLES.md says what each example shows.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/EQCHECK.h"
#include "common/CAPTURE.h"
#include "common/RUNDECK.h"
#include "common/SCRATCH.h"
#include "data/ROUTINES.h"
#include "format/format.h"

#include <gtest/gtest.h>

using gelvarn::run_args;
using gelvarn::thm_path;

namespace {

struct Example {
  const char* name;   // examples/NAME.inp and examples/NAME.out
  int calculations;   // equilibrium calculations the run makes
  int beyond = 0;     // solutions whose ionic strength lies beyond the range of
                      // the activity equations of some species (a warning each)
  const char* data = nullptr;  // a shipped data file other than GELVARN.THM, by its name
  const char* hint = "";       // the console's hint before DONE!: the elements of the deck
                               // that the other shipped data file has LOOK MIN minerals of
};

// The mine-water data file lists no mineral of Na or Cl; GELVARN.THM lists halite and
// mirabilite, and halite and sylvite.
const char* const kMineHint =
    " HINT: NO MINERAL OF THE LOOK MIN LIST HOLDS Na, Cl (DATA FILE GELVARN-MINE.THM); "
    "GELVARN.THM LISTS 2 OF Na, 2 OF Cl (--data GELVARN.THM).\n";

// One row per example; the count of calculations makes sure that the check
// below has really seen every solution and step.
const Example kExamples[] = {
    {"seawater", 1, 1},  // speciation of standard seawater (I = 0.68)
    {"river", 1},      // mean river water in mg/L with alkalinity
    {"balance", 3},    // pH of a rain water; Na of a spring water (two passes)
    {"mixing", 10, 2},  // seawater and river water, 2 solutions and 8 mixtures
                        // (seawater and the mixture above I = 0.5)
    {"titration", 16}, // 0.1 molal HCl, the ground water, 14 volumes of acid
    {"calcite", 13},   // calcite into a soil water in 12 equal steps
    {"dolomite", 2},   // the soil water at calcite, dolomite and soil CO2
    {"boundary", 2},   // CO2 stripped to calcite saturation
    {"heating", 9},    // a hard water heated in 8 steps at calcite equilibrium
    {"ironredox", 11}, // O2 into a ferrous water, ferrihydrite precipitating
    {"minewater", 1, 0, "GELVARN-MINE.THM", kMineHint},  // acid mine drainage at pH 3
    {"zincwater", 1, 0, "GELVARN-MINE.THM", kMineHint},  // Zn carbonate complexes, smithsonite
    {"redox", 2},      // redox states as measured, against one total of each distributed by pe
};

// Named in the test log by its deck.
void PrintTo(const Example& ex, std::ostream* os) { *os << ex.name; }

// What the check after each calculation found, named by problem and step.
struct Seen {
  int calculations = 0;
  std::vector<std::string> failures;
};

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

void check_calculation(State& st, void* ctx) {
  auto* seen = static_cast<Seen*>(ctx);
  ++seen->calculations;
  const std::string where =
      "problem \"" + trimmed(std::string(st.TITLE.begin(), st.TITLE.end())) + "\", " +
      (st.ISTEP == 0 ? "solution " + std::to_string(st.ISOL) + " (neutrality " +
                           std::to_string(st.NEUT) + ")"
                     : "step " + std::to_string(st.ISTEP));
  for (const std::string& f : eq_check(st)) seen->failures.push_back(where + ": " + f);
}

struct ExampleResult {
  int status = -1;
  std::string console, report, data_file, data_text;
};

// The user's run: the two names typed at the console, in the directory of
// the deck, with no data file there and no data file named by the caller.
ExampleResult run_example(State& st, const std::string& name, const std::string& deck,
                          const std::string& data_name, const std::string& data) {
  ExampleResult r;
  Scratch dir("gelvarn-example");
  if (dir.dir.empty()) return r;
  dir.put(name + ".inp", deck);
  if (!data_name.empty()) {
    dir.put(data_name, data);
    st.io.thm_env = data_name;  // GELVARN_THM=GELVARN-MINE.THM
  }
  dir.enter();
  st.io.thm_path.clear();
  r.data_file = thm_path(st);
  r.data_text = slurp(r.data_file);
  const RunResult run = run_console(st, name + ".inp\n" + name + ".out\n");
  r.status = run.status;
  r.console = run.console;
  r.report = slurp(name + ".out");
  return r;
}

// The first line where two reports differ, for a readable failure.
std::string first_difference(const std::string& got, const std::string& want) {
  std::istringstream g(got), w(want);
  std::string gl, wl;
  for (int n = 1;; ++n) {
    const bool gm = static_cast<bool>(std::getline(g, gl));
    const bool wm = static_cast<bool>(std::getline(w, wl));
    if (!gm && !wm) return "the reports differ only in their line ends";
    if (!gm || !wm || gl != wl)
      return "line " + std::to_string(n) + "\n  got:  " + (gm ? gl : "(end of report)") +
             "\n  kept: " + (wm ? wl : "(end of report)");
  }
}

class ExampleRun : public ::testing::TestWithParam<Example> {};

TEST_P(ExampleRun, ReportAsKeptAndEveryCalculationInEquilibrium) {
  const Example& ex = GetParam();
  const std::string base = std::string(GELVARN_SOURCE_DIR) + "/examples/" + ex.name;
  const std::string deck = slurp(base + ".inp");
  const std::string kept = slurp(base + ".out");
  ASSERT_FALSE(deck.empty()) << base << ".inp";
  ASSERT_FALSE(kept.empty()) << base << ".out";

  auto st = std::make_unique<State>();
  Seen seen;
  st->after_model = check_calculation;
  st->after_model_ctx = &seen;
  const std::string data =
      ex.data ? slurp(std::string(GELVARN_SOURCE_DIR) + "/" + ex.data) : std::string();
  if (ex.data) {
    ASSERT_FALSE(data.empty()) << ex.data;
  }
  const ExampleResult r = run_example(*st, ex.name, deck, ex.data ? ex.data : "", data);

  // The program found a data file by itself: the shipped one, or the one
  // the user put in the directory.
  ASSERT_FALSE(r.data_file.empty());
  EXPECT_EQ(r.data_text, ex.data ? data : slurp(shipped_thm_path()))
      << "data file used: " << r.data_file;
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_NE(r.console.find(" DONE!"), std::string::npos) << r.console;

  EXPECT_TRUE(r.report == kept) << ex.name << ".out: " << first_difference(r.report, kept);
  // A kept report is one without messages of trouble, save the warnings
  // that a solution's ionic strength lies beyond the range of activity
  // equations (each up to the blank line after it).  The console summary
  // counts them.
  std::string rest = r.report;
  int beyond = 0;
  for (std::size_t at; (at = rest.find(" ***** WARNING:  IONIC STRENGTH ")) != std::string::npos; ++beyond)
    rest.erase(at, rest.find("\n\n", at) - at);
  EXPECT_EQ(beyond, ex.beyond) << ex.name;
  // The shipped data file and the decks raise no other warning.
  if (ex.beyond == 0) {
    const std::string end = *ex.hint ? std::string("please wait...\n") + ex.hint + " DONE!\n"
                                     : std::string("please wait... DONE!\n");
    EXPECT_NE(r.console.find(end), std::string::npos) << r.console;
  }
  if (ex.beyond > 0) {
    std::string counted = std::to_string(ex.beyond);
    counted += ex.beyond == 1 ? " WARNING; " : " WARNINGS; ";
    EXPECT_NE(r.console.find(counted), std::string::npos) << r.console;
  }
  for (const char* bad : {"ERROR", "WARNING", "INPUT UNKNOWN", "TERMINA", "TROUBLE", "IMPOSSIBLE"})
    EXPECT_EQ(rest.find(bad), std::string::npos) << ex.name << ".out holds " << bad;

  EXPECT_EQ(seen.calculations, ex.calculations);
  EXPECT_TRUE(seen.failures.empty()) << join(seen.failures);
}

// The same deck from the command line, gelvarn NAME.inp NAME.out, gives the
// dialog's report byte for byte, with nothing on standard output.
TEST_P(ExampleRun, CommandLineGivesTheSameReport) {
  const Example& ex = GetParam();
  const std::string base = std::string(GELVARN_SOURCE_DIR) + "/examples/" + ex.name;
  const std::string kept = slurp(base + ".out");
  ASSERT_FALSE(kept.empty()) << base << ".out";
  Scratch dir("gelvarn-example");
  ASSERT_FALSE(dir.dir.empty());
  dir.put(std::string(ex.name) + ".inp", slurp(base + ".inp"));
  dir.enter();
  MemStream out, err;
  const std::string inp = std::string(ex.name) + ".inp", rep = std::string(ex.name) + ".out";
  // gelvarn --data GELVARN-MINE.THM NAME.inp NAME.out: the file is not in the directory.
  std::vector<const char*> argv = {"gelvarn", inp.c_str(), rep.c_str()};
  if (ex.data) argv.insert(argv.begin() + 1, {"--data", ex.data});
  auto st = std::make_unique<State>();
  const int status = run_args(*st, static_cast<int>(argv.size()), argv.data(), out.fp(), err.fp());
  const std::string report = slurp(rep), o = out.text(), e = err.text();
  EXPECT_EQ(status, 0) << e;
  EXPECT_EQ(o, "");
  // Standard error holds DONE!, after the summary line when the run warned.
  if (ex.beyond == 0) {
    EXPECT_EQ(e, std::string(ex.hint) + " DONE!\n");
  } else {
    std::string counted = " ";
    counted += std::to_string(ex.beyond);
    counted += ex.beyond > 1 ? " WARNINGS; SEE REPORT LINES " : " WARNING; SEE REPORT LINE ";
    EXPECT_TRUE(e.starts_with(counted)) << e;
    EXPECT_TRUE(e.ends_with("\n DONE!\n")) << e;
  }
  EXPECT_TRUE(report == kept) << ex.name << ".out: " << first_difference(report, kept);
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleRun, ::testing::ValuesIn(kExamples),
                         [](const ::testing::TestParamInfo<Example>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
