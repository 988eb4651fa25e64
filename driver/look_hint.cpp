// look_gap, look_hint: a deck that gives an element no mineral of the LOOK
// MIN list holds, while another shipped data file lists minerals of it.
//
// look_gap runs after SOLN has loaded a solution's totals: each element of
// the solution (4..30, a total above zero) that no entry of the LOOK MIN
// list in force holds, through its reaction's species and their master
// species, is marked in st.tally.no_look.  It costs a pass over at most 40
// reactions of 10 species of 6 components.
//
// look_hint runs once, at the normal end, before DONE!.  Only when an
// element was marked does it look at the other shipped data files (the
// *.THM of the share directory beside the program, and of the source tree
// for a program run from its build tree): it reads their ELEMENTS, SPECIES
// and LOOK MIN cards, and for each file whose LOOK MIN list holds a marked
// element, by name, writes one line on the console naming the file.  The
// file is what is actually there; one that cannot be read or does not
// parse gives no hint and never stops the run.  The report is not touched.
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/ROUTINES.h"
#include "format/format.h"

#ifndef GELVARN_THM_SOURCE
#define GELVARN_THM_SOURCE ""
#endif
#ifndef GELVARN_BUILD_DIR
#define GELVARN_BUILD_DIR ""
#endif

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

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.pop_back();
  const std::size_t a = s.find_first_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a);
}

// The integer in columns [from, from + w) of a card (1-based from); false
// when they hold something else.  Blank columns read as 0, as READ reads them.
bool field(const std::string& card, std::size_t from, std::size_t w, int& v) {
  std::string f = from - 1 < card.size() ? card.substr(from - 1, w) : std::string();
  f = trimmed(f);
  v = 0;
  if (f.empty()) return true;
  const auto r = std::from_chars(f.data(), f.data() + f.size(), v);
  return r.ec == std::errc() && r.ptr == f.data() + f.size();
}

// What look_hint needs of a data file: its element names, and for each LOOK
// MIN mineral the names of the elements its reaction holds.
struct Shipped {
  std::map<std::string, std::set<std::string>> minerals_of;  // element name -> its minerals
};

// Reads the cards of a data file as READ lays them out; false when a card
// does not parse.
bool read_shipped(const std::string& path, Shipped& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<std::string> cards;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    cards.push_back(line);
  }
  std::map<int, std::string> element;              // number -> name
  std::map<int, std::vector<int>> components;      // species -> master species
  std::vector<std::pair<std::string, std::vector<int>>> looks;
  std::size_t k = 0;
  auto key = [&](std::size_t i) { return cards[i].substr(0, std::min<std::size_t>(8, cards[i].size())); };
  while (k < cards.size()) {
    const std::string kw = trimmed(key(k++));
    if (kw == "END") break;
    if (kw == "ELEMENTS") {
      for (int n = 0; k < cards.size(); ++k) {
        if (!field(cards[k], 11, 2, n)) return false;
        if (n == 0) { ++k; break; }
        element[n] = trimmed(cards[k].substr(0, 8));
      }
    } else if (kw == "SPECIES") {
      for (int I = 0; k < cards.size();) {
        if (!field(cards[k++], 1, 3, I)) return false;
        if (I == 0) break;
        int NC = 0;
        if (k + 2 >= cards.size() || !field(cards[k], 11, 3, NC) || NC < 0 || NC > kMAXCSP) return false;
        std::vector<int> comp;
        for (int J = 0; J < NC; ++J) {
          int M = 0;
          if (!field(cards[k + 2], 1 + 10 * static_cast<std::size_t>(J), 3, M)) return false;
          comp.push_back(M);
        }
        components[I] = comp;
        k += 3;
      }
    } else if (kw == "LOOK MIN") {
      while (k < cards.size()) {
        const std::string nm = trimmed(cards[k].substr(0, std::min<std::size_t>(8, cards[k].size())));
        int NC = 0, IAN = 0;
        if (!field(cards[k], 11, 2, NC) || !field(cards[k], 51, 1, IAN)) return false;
        ++k;
        if (nm == "DELETE") {
          looks.clear();
          continue;
        }
        if (NC == 0) break;
        if (NC < 0 || NC > kMAXCMN) return false;
        std::vector<int> sp;
        for (int J = 0; J < NC; ++J) {
          int L = 0;
          const std::size_t card = k + static_cast<std::size_t>(J / 5);
          if (card >= cards.size() || !field(cards[card], 1 + 15 * static_cast<std::size_t>(J % 5), 4, L))
            return false;
          sp.push_back(L);
        }
        k += static_cast<std::size_t>((NC + 4) / 5) + (IAN == 1 ? 1 : 0);
        looks.emplace_back(nm, sp);
      }
    } else if (kw == "SUMS") {
      // Not needed: passed over to the next keyword.
      while (k < cards.size() && trimmed(key(k)) != "END" && trimmed(key(k)) != "LOOK MIN" &&
             trimmed(key(k)) != "ELEMENTS" && trimmed(key(k)) != "SPECIES")
        ++k;
    } else if (!kw.empty()) {
      return false;
    }
  }
  for (const auto& [name, sp] : looks) {
    std::set<int> held;
    for (int L : sp) {
      if (L >= 4 && L <= kMAXEL) held.insert(L);
      if (L > kMAXEL)
        for (int M : components[L])
          if (M >= 4 && M <= kMAXEL) held.insert(M);
    }
    for (int M : held)
      if (element.count(M)) out.minerals_of[element[M]].insert(name);
  }
  return true;
}

// True when dir lies inside the build tree the program was compiled in.
bool in_build_tree(const fs::path& dir) {
  const std::string build = GELVARN_BUILD_DIR;
  if (build.empty() || dir.empty()) return false;
  std::error_code ec;
  const fs::path b = fs::weakly_canonical(build, ec);
  if (ec) return false;
  const fs::path d = fs::weakly_canonical(dir, ec);
  if (ec) return false;
  auto bi = b.begin(), di = d.begin();
  for (; bi != b.end(); ++bi, ++di)
    if (di == d.end() || *bi != *di) return false;
  return true;
}

// The shipped data files, by name, other than the one read: the share
// directory's first, then the source tree's of a name not met yet.
std::vector<fs::path> other_shipped(const State& st) {
  std::error_code ec;
  fs::path exe = st.io.exe.empty() ? fs::read_symlink("/proc/self/exe", ec) : fs::path(st.io.exe);
  std::vector<fs::path> dirs;
  if (!ec && !exe.empty()) {
    const fs::path dir = fs::absolute(exe, ec).lexically_normal().parent_path();
    dirs.push_back((dir / ".." / "share" / "gelvarn").lexically_normal());
    const std::string src = GELVARN_THM_SOURCE;
    if (!src.empty() && in_build_tree(dir)) dirs.push_back(fs::path(src).parent_path());
  }
  const fs::path read = fs::weakly_canonical(st.io.thm_name, ec);
  std::vector<fs::path> files;
  std::set<std::string> names;
  for (const fs::path& d : dirs) {
    std::vector<fs::path> here;
    for (const auto& e : fs::directory_iterator(d, ec))
      if (e.path().extension() == ".THM" && e.is_regular_file(ec)) here.push_back(e.path());
    std::sort(here.begin(), here.end());
    for (const fs::path& p : here) {
      const std::string name = p.filename().string();
      if (names.count(name)) continue;
      names.insert(name);
      std::error_code e2;
      if (!read.empty() && fs::weakly_canonical(p, e2) == read) continue;
      files.push_back(p);
    }
  }
  return files;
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
      const std::string name = trimmed(std::string(st.ENAME[K].begin(), st.ENAME[K].end()));
      if (!name.empty()) gaps.push_back(name);
    }
  if (gaps.empty()) return;
  const std::string read = st.io.thm_given.empty() ? st.io.thm_name : st.io.thm_given;
  for (const fs::path& p : other_shipped(st)) {
    Shipped s;
    if (!read_shipped(p.string(), s)) continue;
    std::string none, listed;
    for (const std::string& e : gaps) {
      const auto m = s.minerals_of.find(e);
      if (m == s.minerals_of.end()) continue;
      none += (none.empty() ? "" : ", ") + e;
      listed += (listed.empty() ? "" : ", ") + std::to_string(m->second.size()) + " OF " + e;
    }
    if (none.empty()) continue;
    const std::string name = p.filename().string();
    console_text(st, "HINT: NO MINERAL OF THE LOOK MIN LIST HOLDS " + none + " (DATA FILE " + read +
                         "); " + name + " LISTS " + listed + " (--data " + name + ").");
  }
}

}  // namespace gelvarn
