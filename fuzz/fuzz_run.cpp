// Fuzzes a whole run.  The input holds a data file and an input deck,
// separated by a line "@@@@"; an input without that line is a deck alone,
// run on the shipped data file (so that most mutations fall on the deck).  Each run starts from a fresh state in a fresh scratch
// directory, with the report and the unit 20 listing written there and the
// console in memory; the directory is removed afterwards.
// Whatever it reads, a run must end through the stop routine, in bounded
// time, and keep these rules (a broken rule aborts, which the fuzzer
// reports as a crash):
//   - the console ends with the stop line; status 0 only after DONE!;
//   - the report holds no NUL byte and ends with a complete line;
//   - no equilibrium calculation leaves a value that is not finite in the
//     quantities the report prints (checked after each one);
//   - no "NaN" or "Inf" (Infinity) in the report unless the input itself holds
//     that text (a title or a name echoed as read).
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "data/ROUTINES.h"
#include "format/format.h"
#include "fuzz/FUZZ.h"

using gelvarn::run;

using gelvarn::name_text;
using gelvarn::stop;

namespace {

[[noreturn]] void broken(const char* rule, const std::string& text) {
  std::fprintf(stderr, "fuzz_run: %s\n%.4000s\n", rule, text.c_str());
  std::abort();
}

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool finite(R8 x) { return std::isfinite(x); }

// After each equilibrium calculation: the quantities of the report.
void after_model(State& st, void*) {
  const R8 scalars[] = {st.MU, st.ELECT, st.THOR, st.ALK, st.LA[3], st.TOT[1], st.TOT[2]};
  for (const R8 x : scalars)
    if (!finite(x)) broken("a calculation ended with a value that is not finite", "");
  for (int I = 1; I <= st.NSPEC && I <= kMAXSP; ++I) {
    if (st.IN[I] == 0) continue;
    if (!finite(st.LA[I]) || !finite(st.LM[I]) || !finite(st.LG[I]) || !finite(st.M[I]))
      broken("a species ended with a value that is not finite", name_text(st.SNAME[I]));
  }
  for (int K = 4; K <= kMAXEL; ++K)
    if (!finite(st.TOT[K])) broken("an element total that is not finite", std::to_string(K));
}

}  // namespace

int fuzz_run(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  std::string dir = (fs::temp_directory_path() / "gelvarn-fuzz-XXXXXX").string();
  if (::mkdtemp(dir.data()) == nullptr) std::abort();
  const std::string all(reinterpret_cast<const char*>(data), size);
  std::string thm, deck;
  const std::size_t sep = all.find("@@@@\n");
  if (sep == std::string::npos) {
    static const std::string shipped = slurp(GELVARN_FUZZ_THM);
    thm = shipped;
    deck = all;
  } else {
    thm = all.substr(0, sep);
    deck = all.substr(sep + 5);
  }
  const std::string thm_path = dir + "/GELVARN.THM", in = dir + "/deck.inp";
  const std::string rep = dir + "/deck.rep";
  std::ofstream(thm_path, std::ios::binary | std::ios::trunc) << thm;
  std::ofstream(in, std::ios::binary | std::ios::trunc) << deck;
  std::string answers = in + "\n" + rep + "\n" + dir + "/deck.lst\n";

  auto st = std::make_unique<State>();
  st->io.thm_path = thm_path;
  st->after_model = after_model;
  char* con = nullptr;
  std::size_t conlen = 0;
  std::FILE* con_in = fmemopen(answers.data(), answers.size(), "r");
  std::FILE* con_out = open_memstream(&con, &conlen);
  st->io.con_in = con_in;
  st->io.con_out = con_out;
  const int status = run(*st);
  std::fclose(con_in);
  std::fclose(con_out);
  const std::string console(con, conlen);
  std::free(con);
  const std::string report = slurp(rep);
  std::error_code ec;
  fs::remove_all(dir, ec);

  const std::string stop = "Stop - Program terminated.\n";
  if (console.size() < stop.size() || console.compare(console.size() - stop.size(), stop.size(), stop) != 0)
    broken("the console does not end with the stop line", console);
  if (status == 0 && console.find("DONE!") == std::string::npos)
    broken("status 0 without DONE!", console);
  if (report.find('\0') != std::string::npos) broken("a NUL byte in the report", report);
  if (!report.empty() && report.back() != '\n') broken("the report ends in the middle of a line", report);
  // The scratch directory's random name, which messages show, may hold
  // the same letters: it is taken out before the report is searched.
  std::string text = report;
  for (std::size_t at; (at = text.find(dir)) != std::string::npos;) text.erase(at, dir.size());
  for (const char* bad : {"NaN", "Inf"})
    if (text.find(bad) != std::string::npos && (thm + deck).find(bad) == std::string::npos)
      broken("a value that is not a number in the report", report);
  return 0;
}
