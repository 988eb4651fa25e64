// progress, progress_clear: the progress line of a run in argument mode
// whose standard error is a terminal.  Once the run has lasted
// st.io.prog_after seconds (about one), the line "problem 4 812 · WELL 4812"
// (the problem begun, then its title) is kept up to date on the terminal,
// at most ten times a second, each time over the last.  progress_clear
// takes it off again: before any message is written there, and at the end.
// Nothing of it reaches the report.  progress is called before each problem
// is computed, so it is also where a caller in the same process that set
// st.io.interrupted is asked whether the run is to end.
#include <chrono>
#include <string>

#include "data/ROUTINES.h"
#include "format/format.h"

namespace gelvarn {

namespace {

double seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// 4812 as "4 812": digits in groups of three.
std::string grouped(long n) {
  std::string d = std::to_string(n), g;
  for (std::size_t i = 0; i < d.size(); ++i) {
    if (i > 0 && (d.size() - i) % 3 == 0) g += ' ';
    g += d[i];
  }
  return g;
}

}  // namespace

void progress(State& st) {
  IO& io = st.io;
  if (io.interrupted != nullptr && io.interrupted(io.interrupted_arg))
    fail(st, "THE RUN WAS INTERRUPTED BY ITS CALLER; THE REPORT ENDS HERE.", 130);
  ++io.prog_problem;
  if (io.prog_fp == nullptr) return;
  const double now = seconds();
  if (io.prog_t0 == 0) io.prog_t0 = now;
  if (now - io.prog_t0 < io.prog_after) return;
  if (io.prog_shown && now - io.prog_last < 0.1) return;
  io.prog_last = now;
  // The title as typed, trailing blanks cut, control characters shown as
  // blanks so that the terminal line stays one line.
  std::string title(st.TITLE.begin(), st.TITLE.end());
  for (char& c : title)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  while (!title.empty() && title.back() == ' ') title.pop_back();
  if (title.size() > 60) title.resize(60);
  const std::string line = "\rproblem " + grouped(io.prog_problem) + " \u00b7 " + title + "\033[K";
  std::fputs(line.c_str(), io.prog_fp);
  std::fflush(io.prog_fp);
  io.prog_shown = true;
}

void progress_clear(State& st) {
  IO& io = st.io;
  if (!io.prog_shown || io.prog_fp == nullptr) return;
  io.prog_shown = false;
  std::fputs("\r\033[K", io.prog_fp);
  std::fflush(io.prog_fp);
}

}  // namespace gelvarn
