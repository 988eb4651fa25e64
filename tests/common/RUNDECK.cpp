#include "common/RUNDECK.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/ROUTINES.h"

namespace fs = std::filesystem;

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
  std::string typed = answers;
  std::FILE* con_in = ::fmemopen(typed.data(), typed.size(), "r");
  char* con_buf = nullptr;
  std::size_t con_len = 0;
  std::FILE* con_out = ::open_memstream(&con_buf, &con_len);
  st.io.con_in = con_in;
  st.io.con_out = con_out;
  r.status = RUN(st);
  std::fclose(con_in);
  std::fclose(con_out);
  r.console.assign(con_buf, con_len);
  std::free(con_buf);
  st.io.con_in = nullptr;
  st.io.con_out = nullptr;
  return r;
}

RunResult run_deck(State& st, const std::string& thm, const std::string& deck,
                   const std::string& console_extra) {
  RunResult r;
  std::string tmpl = (fs::temp_directory_path() / "gelvarn-XXXXXX").string();
  if (::mkdtemp(tmpl.data()) == nullptr) return r;
  r.dir = tmpl;
  const std::string in = r.dir + "/deck.inp", out = r.dir + "/deck.rep";
  { std::ofstream(in, std::ios::binary) << deck; }
  if (thm.empty()) {
    st.io.thm_path = shipped_thm_path();
  } else {
    st.io.thm_path = r.dir + "/GELVARN.THM";
    std::ofstream(st.io.thm_path, std::ios::binary) << thm;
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
  std::error_code ec;
  fs::remove_all(r.dir, ec);  // the scratch directory goes; its files are in r
  return r;
}
