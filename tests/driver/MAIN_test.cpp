// The run as a user starts it: the console dialog, the banner, the file
// names, the refusals that protect the user's files, and the exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "common/RUNDECK.h"
#include "common/SCRATCH.h"
#include "data/ROUTINES.h"

namespace fs = std::filesystem;

namespace {

// Compared byte for byte with the start of both the console output and the report, so a changed
// blank or line end in either one fails the tests.
const char kBanner[] =
    "\n\n\n\n"
    " ******************************************************************************\n"
    "\n"
    "           GELVARN - A COMPUTER PROGRAM FOR GEOCHEMICAL CALCULATIONS\n"
    "\n"
    "     SPECIATION OF NATURAL WATERS, SATURATION STATE OF MINERALS AND\n"
    "\n"
    "          REACTION PATHS BY MIXING, TITRATION AND MASS TRANSFER\n"
    "\n"
    " ******************************************************************************\n";

// A scratch directory with a one-card data file; the console gets `answers`.
struct Dialog : Scratch {
  std::string console;
  int status = -1;
  explicit Dialog(const std::string& deck) : Scratch("gelvarn-main") {
    // A data file holding only its END card is enough here, because the decks of these tests
    // define no solution.
    put("GELVARN.THM", "END\n");
    put("deck.inp", deck);
  }
  // Each call starts from a fresh State, so nothing carries over between runs. An empty `thm`
  // selects the scratch data file; the outcome is left in `status` and `console` for the checks.
  void run(const std::string& answers, const std::string& thm = "") {
    auto st = std::make_unique<State>();
    st->io.thm_path = thm.empty() ? path("GELVARN.THM") : thm;
    const RunResult r = run_console(*st, answers);
    status = r.status;
    console = r.console;
  }
};

// A title card, a card of ten zero options and END: the run has a problem to read but no water to
// calculate.
const char kDeck[] = "FIRST PROBLEM\n0000000000\nEND\n";

TEST(Main, ConsoleShowsBannerPromptsNoticeDoneAndStop) {
  Dialog d(kDeck);
  d.run(d.path("deck.inp") + "\n" + d.path("deck.rep") + "\n");
  EXPECT_EQ(d.status, 0);
  // The whole console text is compared, not searched, so one extra message or line end fails here.
  EXPECT_EQ(d.console, std::string(kBanner) +
                           "\n\n\n\n What is the input filename?     "
                           "\n What is the output filename?     "
                           "\n The program is now running...please wait... DONE!\n"
                           "Stop - Program terminated.\n");
  const std::string rep = slurp(d.path("deck.rep"));
  // `sizeof` counts the terminating NUL of the array, hence the - 1. A report shorter than the
  // banner stops the test here.
  ASSERT_GE(rep.size(), sizeof kBanner - 1);
  EXPECT_EQ(rep.substr(0, sizeof kBanner - 1), kBanner);
  EXPECT_NE(rep.find("\n FIRST PROBLEM"), std::string::npos);
}

TEST(Main, EmptyInputFileIsTheNormalEnd) {
  // The deck exists but has zero bytes, so input ends before any title card; that has to give
  // status 0 and the same closing lines as a finished deck.
  Dialog d("");
  d.run(d.path("deck.inp") + "\n" + d.path("deck.rep") + "\n");
  EXPECT_EQ(d.status, 0);
  EXPECT_NE(d.console.find("DONE!\nStop - Program terminated.\n"), std::string::npos);
}

TEST(Main, NamesAreWholeLinesWithTrailingBlanksTrimmed) {
  Dialog d(kDeck);
  // Longer than 14 characters, with trailing blanks and a CR LF line end.
  const std::string report = d.path("a-long-report-name.rep");
  // The blanks stand before the CR, so both must go for the input to be found and for the report
  // to appear under exactly the name in `report`.
  d.run(d.path("deck.inp") + "   \r\n" + report + "  \r\n");
  EXPECT_EQ(d.status, 0) << d.console;
  EXPECT_TRUE(fs::exists(report));
}

// In `answers` each @ stands for the scratch directory and a slash; `says` is a piece of text the
// console must contain.
struct Refusal { const char* what; const char* answers; const char* says; };

// A table of cases, one a refusal.
TEST(Main, BadFileNamesStopWithAMessageAndNonZeroStatus) {
  const Refusal cases[] = {
      {"console ends before the input name", "", "ENDED BEFORE"},
      {"console ends before the report name", "@deck.inp\n", "ENDED BEFORE"},
      {"input file missing", "@missing.inp\n@deck.rep\n", "missing.inp"},
      {"report in a directory that does not exist", "@deck.inp\n@no/such/dir.rep\n", "dir.rep"},
      {"report is a directory", "@deck.inp\n@.\n", "."},
  };
  for (const Refusal& c : cases) {
    Dialog d(kDeck);
    std::string answers = c.answers;
    // Every pass searches from the start and replaces one @, so "@deck.inp\n@." becomes the deck's
    // path and then the directory itself. The loop ends because the inserted path holds no @.
    for (std::size_t p; (p = answers.find('@')) != std::string::npos;) answers.replace(p, 1, d.dir + "/");
    d.run(answers);
    EXPECT_NE(d.status, 0) << c.what;
    EXPECT_NE(d.console.find(c.says), std::string::npos) << c.what << "\n" << d.console;
    EXPECT_NE(d.console.find("Stop - Program terminated.\n"), std::string::npos) << c.what;
  }
}

TEST(Main, ReportThatIsTheInputOrTheDataFileIsRefusedBeforeItIsOpened) {
  for (const char* victim : {"deck.inp", "GELVARN.THM"}) {
    Dialog d(kDeck);
    // Taken before the run, so that a victim emptied or overwritten on opening shows up as a
    // difference afterwards.
    const std::string before = slurp(d.path(victim));
    d.run(d.path("deck.inp") + "\n" + d.path(victim) + "\n");
    EXPECT_NE(d.status, 0) << victim;
    EXPECT_EQ(slurp(d.path(victim)), before) << victim << " was written over";
    EXPECT_NE(d.console.find("WOULD DESTROY IT"), std::string::npos) << d.console;
  }
}

TEST(Main, ReportOnAFullDiskIsAFailure) {
  Dialog d(kDeck);
  // On Linux /dev/full opens normally and fails each write for lack of space, so the error appears
  // only once report text is written out.
  d.run(d.path("deck.inp") + "\n/dev/full\n");
  EXPECT_NE(d.status, 0);
  EXPECT_NE(d.console.find("Stop - Program terminated.\n"), std::string::npos);
}

TEST(Main, MissingDataFileIsNamed) {
  Dialog d(kDeck);
  // The second argument points the run at a name that was never created, although the scratch
  // GELVARN.THM still exists.
  d.run(d.path("deck.inp") + "\n" + d.path("deck.rep") + "\n", d.path("NOSUCH.THM"));
  EXPECT_NE(d.status, 0);
  EXPECT_NE(d.console.find("NOSUCH.THM"), std::string::npos) << d.console;
  // The banner reached the report before the stop.
  EXPECT_EQ(slurp(d.path("deck.rep")).substr(0, sizeof kBanner - 1), kBanner);
}

}  // namespace
