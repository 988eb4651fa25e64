// look_gap, look_hint: a deck that gives an element no mineral of the LOOK
// MIN list holds, while another shipped data file lists minerals of it.
//
// look_gap runs after SOLN has loaded a solution's totals: each element of
// the solution (4..30, a total above zero) that no entry of the LOOK MIN
// list in force holds, through its reaction's species and their master
// species, is marked in st.tally.no_look.  It costs a pass over at most 40
// reactions of 10 species of 6 components.
//
// look_hint runs once, at the normal end, before DONE!.  For each shipped
// data file other than the one read (by name) whose LOOK MIN list holds a
// marked element, by name, it writes one line on the console naming the
// file.  What the shipped files list comes from driver/shipped.h, which
// thermo/gen.py writes with the files themselves: a run reads no second
// data file to give the hint.  The report is not touched.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "data/ROUTINES.h"
#include "driver/shipped.h"
#include "format/format.h"

namespace gelvarn {

namespace fs = std::filesystem;

namespace {

// The elements (4..30) that the reaction of species L holds.
void elements_of(const State& st, int L, std::array<bool, kMAXEL + 1>& held) {
  if (L >= 4 && L <= kMAXEL) {
    held[static_cast<std::size_t>(L)] = true;
    return;
  }
  if (L <= kMAXEL || L > kMAXSP) return;
  for (int J = 1; J <= st.NCOMP[L] && J <= kMAXCSP; ++J) {
    const int M = st.LSP(L, J);
    if (M >= 4 && M <= kMAXEL) held[static_cast<std::size_t>(M)] = true;
  }
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.remove_suffix(1);
  const std::size_t a = s.find_first_not_of(' ');
  return a == std::string_view::npos ? std::string_view() : s.substr(a);
}

}  // namespace

void look_gap(State& st) {
  std::array<bool, kMAXEL + 1> held{};
  for (int I = 1; I <= st.NLOOK; ++I)
    for (int J = 1; J <= st.NSPLK[I] && J <= kMAXCMN; ++J) elements_of(st, st.LSPLK(I, J), held);
  for (int K = 4; K <= kMAXEL; ++K)
    if (st.TOT[K] > 0.0 && !held[static_cast<std::size_t>(K)]) st.tally.no_look[K] = 1;
}

void look_hint(State& st) {
  std::vector<std::string> gaps;
  for (int K = 4; K <= kMAXEL; ++K)
    if (st.tally.no_look[K] != 0) {
      const std::string name(trimmed(std::string_view(st.ENAME[K].data(), st.ENAME[K].size())));
      if (!name.empty()) gaps.push_back(name);
    }
  if (gaps.empty()) return;
  const std::string read = st.io.thm_given.empty() ? st.io.thm_name : st.io.thm_given;
  const std::string read_name = fs::path(st.io.thm_name).filename().string();
  for (const ShippedFile& f : kSHIPPED) {
    if (read_name == f.file) continue;
    std::string none, listed;
    for (const std::string& e : gaps)
      for (int J = 0; J < f.n; ++J) {
        if (e != f.elements[J].name) continue;
        none += (none.empty() ? "" : ", ") + e;
        listed += (listed.empty() ? "" : ", ") + std::to_string(f.elements[J].minerals) + " OF " + e;
      }
    if (none.empty()) continue;
    console_text(st, "HINT: NO MINERAL OF THE LOOK MIN LIST HOLDS " + none + " (DATA FILE " + read +
                         "); " + std::string(f.file) + " LISTS " + listed + " (--data " + f.file + ").");
  }
}

}  // namespace gelvarn
