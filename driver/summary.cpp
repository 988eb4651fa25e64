// summary, note_line, end_status, failed_problem: how the run ends.  The console shows, on
// the line before DONE!, what the run met that a user must not miss: the
// problems that failed (keep going) or were skipped, the cards that were
// not understood and the warnings, with the report lines where the first of
// them stand.  A clean run shows no such line.  The exit status of the
// normal end says the same: 0 everything computed, nothing skipped or
// ignored; 2 a problem skipped or a card not understood; 3 a failed problem
// passed over.  Warnings alone do not change it.
#include <string>

#include "data/ROUTINES.h"
#include "format/format.h"

namespace gelvarn {

using gelvarn::console_text;
using gelvarn::report_text;

namespace {

std::string count(int n, const char* one, const char* many, const char* rest) {
  return std::to_string(n) + " " + (n == 1 ? one : many) + rest;
}

}  // namespace

void note_line(State& st, long line) {
  Tally& t = st.tally;
  if (t.nlines < kTALLYLINES) t.lines[static_cast<std::size_t>(t.nlines)] = line;
  ++t.nlines;
}

void summary(State& st) {
  const Tally& t = st.tally;
  std::string s;
  const auto part = [&s](const std::string& p) { s += (s.empty() ? "" : ", ") + p; };
  if (t.problems == 0) part("THE INPUT FILE HELD NO PROBLEM");
  if (t.failed > 0) part(count(t.failed, "PROBLEM", "PROBLEMS", " FAILED AND PASSED OVER"));
  if (t.skipped > 0) part(count(t.skipped, "PROBLEM", "PROBLEMS", " SKIPPED (INPUT LACKED CARDS)"));
  if (t.unknown > 0) part(count(t.unknown, "CARD", "CARDS", " NOT UNDERSTOOD"));
  if (t.warnings > 0) part(count(t.warnings, "WARNING", "WARNINGS", ""));
  if (s.empty()) return;
  if (t.nlines > 0) {
    s += t.nlines == 1 ? "; SEE REPORT LINE " : "; SEE REPORT LINES ";
    const int n = t.nlines < kTALLYLINES ? t.nlines : kTALLYLINES;
    for (int i = 0; i < n; ++i)
      s += (i == 0 ? "" : ", ") + std::to_string(t.lines[static_cast<std::size_t>(i)]);
    if (t.nlines > kTALLYLINES) s += ", ...";
  }
  console_text(st, s);
}

// A problem that failed while the run keeps going: the solution slots it
// was to fill (those its SOLUTION cards gave and it did not compute, and
// the slot its steps were to leave their final solution in) are marked with
// its number, so that a later problem that reads one is refused; the report
// and the console say that the run goes on.
void failed_problem(State& st) {
  const int n = st.tally.problems;
  for (I2 N = 1; N <= 2; ++N) {
    const bool given = st.ISOLN[N] != 0 && st.SLOTOK[N] == 0;
    const bool kept = st.IOPT[3] != 0 && st.IOPT[7] == N;
    if (!given && !kept) continue;
    st.SLOTOK[N] = 0;
    st.slotfail[N] = n;
  }
  ++st.tally.failed;
  const std::string text = "***** PROBLEM " + std::to_string(n) +
                           " FAILED; THE RUN KEEPS GOING WITH THE NEXT PROBLEM.";
  note_line(st, st.io.rep.line + 2);
  report_text(st, "\n" + text);
  console_text(st, text);
}

int end_status(const State& st) {
  const Tally& t = st.tally;
  if (t.failed > 0) return 3;
  if (t.skipped > 0 || t.unknown > 0) return 2;
  return 0;
}

}  // namespace gelvarn
