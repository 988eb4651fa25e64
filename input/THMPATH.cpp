// THMPATH: where the thermodynamic data file GELVARN.THM is read from.
// The current directory first; when it holds none, the copy installed with
// the program, then the copy in the source tree the program was built from.
// A test or fuzzer may name the file itself (st.io.thm_path).
#include <sys/stat.h>

#include <string>

#include "data/ROUTINES.h"
#include "format/FORMAT.h"

#ifndef GELVARN_THM_INSTALLED
#define GELVARN_THM_INSTALLED ""
#endif
#ifndef GELVARN_THM_SOURCE
#define GELVARN_THM_SOURCE ""
#endif

namespace {
bool is_file(const std::string& p) {
  struct stat sb;
  return !p.empty() && ::stat(p.c_str(), &sb) == 0 && S_ISREG(sb.st_mode);
}
}  // namespace

std::string THMPATH(State& st) {
  if (!st.io.thm_path.empty()) return st.io.thm_path;
  for (const std::string& p : {std::string("GELVARN.THM"), std::string(GELVARN_THM_INSTALLED),
                              std::string(GELVARN_THM_SOURCE)})
    if (is_file(p)) return p;
  return "GELVARN.THM";  // not found anywhere: the open names it in its message
}
