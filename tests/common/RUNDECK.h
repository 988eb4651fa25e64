// Whole runs inside the test process: a data file and an input deck are
// written to a fresh scratch directory, the console is a memory stream fed
// with the two file names (and any further answers), and the run goes
// through run on the caller's state.  The report, the listing of unit 20
// and the console output come back as text.
#pragma once

#include <string>
#include <vector>

#include "data/STATE.h"

struct RunResult {
  int status = -1;       // exit status of the run
  std::string console;   // everything written to the console
  std::string report;    // the report file as written
  std::string listing;   // the unit 20 listing file ("" when never written)
  std::string dir;       // the scratch directory of the run (removed afterwards)
};

// The shipped data file of the source tree.
std::string shipped_thm_path();
// Text of a file ("" when it cannot be read).
std::string slurp(const std::string& path);

// Runs the program on the caller's state with the console fed `answers`
// (the lines typed); fills status and console of the result.
RunResult run_console(State& st, const std::string& answers);

// Runs one deck in a scratch directory made its current directory.  thm is
// the text of the data file, put there as GELVARN.THM and named so; when it
// is the empty string the program finds the shipped data file by itself.
// Either way the report's heading names GELVARN.THM.  console_extra is typed after the
// two file names (for example the name of the unit 20 listing file).
RunResult run_deck(State& st, const std::string& thm, const std::string& deck,
                   const std::string& console_extra = "listing.lst\n");

// Line n (1-based) of a report or a console text, without its line end
// ("" past the end).
std::string line_of(const std::string& text, long n);
// The report lines that the console summary names ("SEE REPORT LINES a, b").
std::vector<long> named_lines(const std::string& console);
