#include "common/RUNDECK.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "common/CAPTURE.h"
#include "common/SCRATCH.h"
#include "data/ROUTINES.h"

using gelvarn::run;

std::string shipped_thm_path() { return std::string(GELVARN_SOURCE_DIR_STR) + "/GELVARN.THM"; }

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return "";
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

RunResult run_console(State& st, const std::string& answers) {
  RunResult r;
  // fmemopen takes a writable buffer that must outlive the stream, hence the copy.
  std::string typed = answers;
  std::FILE* con_in = ::fmemopen(typed.data(), typed.size(), "r");
  MemStream con_out;
  st.io.con_in = con_in;
  st.io.con_out = con_out.fp();
  r.status = run(st);
  std::fclose(con_in);
  r.console = con_out.text();
  // Both streams end with this call, so the caller's state must not keep pointing at them.
  st.io.con_in = nullptr;
  st.io.con_out = nullptr;
  return r;
}

RunResult run_deck(State& st, const std::string& thm, const std::string& deck,
                   const std::string& console_extra) {
  RunResult r;
  Scratch scratch;   // removed at the end; its files are in r
  if (scratch.dir.empty()) return r;
  r.dir = scratch.dir;
  const std::string in = r.dir + "/deck.inp", out = r.dir + "/deck.rep";
  put_file(in, deck);
  // The run is made in the scratch directory, as a user makes it: the shipped data file found by
  // the program itself (the directory holds none), or the user's own beside the deck and named as
  // the user there names it.  Either way the report's heading says GELVARN.THM.
  scratch.enter();
  if (thm.empty()) {
    st.io.thm_path.clear();
  } else {
    put_file(r.dir + "/GELVARN.THM", thm);
    st.io.thm_path = "GELVARN.THM";
  }
  // The listing file of unit 20 is named relative to the scratch directory.
  std::string answers = in + "\n" + out + "\n";
  std::istringstream extra(console_extra);
  for (std::string line; std::getline(extra, line);)
    answers += (line.empty() || line[0] == '/' ? line : r.dir + "/" + line) + "\n";
  const RunResult c = run_console(st, answers);
  r.status = c.status;
  r.console = c.console;
  r.report = slurp(out);
  r.listing = slurp(r.dir + "/listing.lst");
  return r;
}

std::string line_of(const std::string& text, long n) {
  std::size_t a = 0;
  for (long k = 1; k < n; ++k) {
    a = text.find('\n', a);
    if (a == std::string::npos) return "";
    ++a;
  }
  return text.substr(a, text.find('\n', a) - a);
}

std::vector<long> named_lines(const std::string& console) {
  std::vector<long> v;
  std::size_t at = console.find("SEE REPORT LINE");
  if (at == std::string::npos) return v;
  at = console.find(' ', at + 15);
  const std::size_t end = console.find('\n', at);
  for (std::size_t k = at; k < end;) {
    while (k < end && (console[k] < '0' || console[k] > '9')) ++k;
    if (k >= end) break;
    long n = 0;
    while (k < end && console[k] >= '0' && console[k] <= '9') n = n * 10 + (console[k++] - '0');
    v.push_back(n);
  }
  return v;
}
