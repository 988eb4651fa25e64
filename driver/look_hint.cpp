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
#include <cstdio>
#include <string_view>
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

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.remove_suffix(1);
  const std::size_t a = s.find_first_not_of(' ');
  return a == std::string_view::npos ? std::string_view() : s.substr(a);
}

// The integer in columns [from, from + w) of a card (1-based from); false
// when they hold something else.  Blank columns read as 0, as READ reads them.
bool field(std::string_view card, std::size_t from, std::size_t w, int& v) {
  const std::string_view f = trimmed(from - 1 < card.size() ? card.substr(from - 1, w) : std::string_view());
  v = 0;
  if (f.empty()) return true;
  const auto r = std::from_chars(f.data(), f.data() + f.size(), v);
  return r.ec == std::errc() && r.ptr == f.data() + f.size();
}

// What look_hint needs of a data file: for each element (by number) its
// name and the number of LOOK MIN minerals whose reaction holds it.  Fixed
// arrays, so that reading a file allocates little.
struct Shipped {
  std::array<std::string, kMAXEL + 1> name{};   // ELEMENTS: the element of each number
  std::array<int, kMAXEL + 1> minerals{};       // LOOK MIN minerals that hold it
};

// Reads the cards of a data file as READ lays them out; false when a card
// does not parse.
bool read_shipped(const std::string& path, Shipped& out) {
  // The file in one read, its cards as views into it.
  std::string text;
  {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
  }
  std::vector<std::string_view> cards;
  cards.reserve(1200);
  for (std::size_t a = 0; a < text.size();) {
    std::size_t e = text.find('\n', a);
    if (e == std::string::npos) e = text.size();
    std::size_t n = e - a;
    if (n > 0 && text[a + n - 1] == '\r') --n;
    cards.emplace_back(text.data() + a, n);
    a = e + 1;
  }
  // The master species (4..30) of each species' reaction, and the LOOK MIN list as it stands.
  std::array<std::array<I2, kMAXCSP>, kMAXSP + 1> comp{};
  std::array<std::array<I2, kMAXCMN>, kMAXLK + 1> look{};
  std::array<int, kMAXLK + 1> nlook{};
  int NL = 0;
  auto key = [&](std::size_t i) { return trimmed(cards[i].substr(0, 8)); };
  std::size_t k = 0;
  while (k < cards.size()) {
    const std::string_view kw = key(k++);
    if (kw == "END") break;
    if (kw == "ELEMENTS") {
      for (int n = 0; k < cards.size(); ++k) {
        if (!field(cards[k], 11, 2, n)) return false;
        if (n == 0) { ++k; break; }
        if (n >= 1 && n <= kMAXEL) out.name[static_cast<std::size_t>(n)] = std::string(trimmed(cards[k].substr(0, 8)));
      }
    } else if (kw == "SPECIES") {
      for (int I = 0; k < cards.size();) {
        if (!field(cards[k++], 1, 3, I)) return false;
        if (I == 0) break;
        int NC = 0;
        if (I < 1 || I > kMAXSP || k + 2 >= cards.size() || !field(cards[k], 11, 3, NC) || NC < 0 ||
            NC > kMAXCSP)
          return false;
        auto& c = comp[static_cast<std::size_t>(I)];
        c.fill(0);
        for (int J = 0; J < NC; ++J) {
          int M = 0;
          if (!field(cards[k + 2], 1 + 10 * static_cast<std::size_t>(J), 3, M)) return false;
          c[static_cast<std::size_t>(J)] = static_cast<I2>(M);
        }
        k += 3;
      }
    } else if (kw == "LOOK MIN") {
      while (k < cards.size()) {
        const std::string_view nm = trimmed(cards[k].substr(0, 8));
        int NC = 0, IAN = 0;
        if (!field(cards[k], 11, 2, NC) || !field(cards[k], 51, 1, IAN)) return false;
        ++k;
        if (nm == "DELETE") {
          NL = 0;
          continue;
        }
        if (NC == 0) break;
        if (NC < 0 || NC > kMAXCMN || NL == kMAXLK) return false;
        ++NL;
        auto& l = look[static_cast<std::size_t>(NL)];
        nlook[static_cast<std::size_t>(NL)] = NC;
        for (int J = 0; J < NC; ++J) {
          int L = 0;
          const std::size_t card = k + static_cast<std::size_t>(J / 5);
          if (card >= cards.size() || !field(cards[card], 1 + 15 * static_cast<std::size_t>(J % 5), 4, L))
            return false;
          l[static_cast<std::size_t>(J)] = static_cast<I2>(L);
        }
        k += static_cast<std::size_t>((NC + 4) / 5) + (IAN == 1 ? 1 : 0);
      }
    } else if (kw == "SUMS") {
      // Not needed: passed over to the next keyword.
      while (k < cards.size() && key(k) != "END" && key(k) != "LOOK MIN" && key(k) != "ELEMENTS" &&
             key(k) != "SPECIES")
        ++k;
    } else if (!kw.empty()) {
      return false;
    }
  }
  for (int I = 1; I <= NL; ++I) {
    std::array<bool, kMAXEL + 1> held{};
    for (int J = 0; J < nlook[static_cast<std::size_t>(I)]; ++J) {
      const int L = look[static_cast<std::size_t>(I)][static_cast<std::size_t>(J)];
      if (L >= 4 && L <= kMAXEL) held[static_cast<std::size_t>(L)] = true;
      if (L > kMAXEL && L <= kMAXSP)
        for (I2 M : comp[static_cast<std::size_t>(L)])
          if (M >= 4 && M <= kMAXEL) held[static_cast<std::size_t>(M)] = true;
    }
    for (int M = 4; M <= kMAXEL; ++M)
      if (held[static_cast<std::size_t>(M)]) ++out.minerals[static_cast<std::size_t>(M)];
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
      const std::string name(trimmed(std::string_view(st.ENAME[K].data(), st.ENAME[K].size())));
      if (!name.empty()) gaps.push_back(name);
    }
  if (gaps.empty()) return;
  const std::string read = st.io.thm_given.empty() ? st.io.thm_name : st.io.thm_given;
  for (const fs::path& p : other_shipped(st)) {
    Shipped s;
    if (!read_shipped(p.string(), s)) continue;
    std::string none, listed;
    for (const std::string& e : gaps) {
      int n = 0;
      for (int M = 4; M <= kMAXEL; ++M)
        if (s.name[static_cast<std::size_t>(M)] == e) n = s.minerals[static_cast<std::size_t>(M)];
      if (n == 0) continue;
      none += (none.empty() ? "" : ", ") + e;
      listed += (listed.empty() ? "" : ", ") + std::to_string(n) + " OF " + e;
    }
    if (none.empty()) continue;
    const std::string name = p.filename().string();
    console_text(st, "HINT: NO MINERAL OF THE LOOK MIN LIST HOLDS " + none + " (DATA FILE " + read +
                         "); " + name + " LISTS " + listed + " (--data " + name + ").");
  }
}

}  // namespace gelvarn
