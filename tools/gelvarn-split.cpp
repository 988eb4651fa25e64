// gelvarn-split: independent decks of a gelvarn input file, and the report
// of the whole run from the reports of the decks.
//
//   gelvarn-split [-n N | --parts K] [--keep-together] DECK DIR
//       cuts DECK at problem boundaries into DIR/p00001.inp, ... (N problems
//       per deck, default 1; or K decks of equal size) and writes
//       DIR/manifest.csv.  A cut that would separate a problem from an
//       earlier one it depends on is refused, naming both problems.
//   gelvarn-split --list DECK
//       the problems of DECK and what each takes over from earlier ones.
//   gelvarn-split --join [-o OUT] [--no-check] REPORT...
//       the report of the whole run from the reports of the decks, in order.
//
// Exit status: 0 done; 2 refused (a dependency, or reports that do not
// join); 1 usage or file errors.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/deck.h"
#include "tools/tables.h"

namespace {

int usage() {
  std::cerr
      << "usage: gelvarn-split [-n N | --parts K] [--keep-together] DECK DIR\n"
         "       gelvarn-split --list DECK\n"
         "       gelvarn-split --join [-o OUT] [--no-check] REPORT...\n"
         "  Cuts a gelvarn input file into decks of whole problems (DIR/p00001.inp, ...,\n"
         "  and DIR/manifest.csv), refusing where a later problem depends on an earlier\n"
         "  one; joins the reports of the decks into the report of the whole run.\n";
  return 1;
}

bool slurp(const std::string& name, std::string* text) {
  std::ifstream in(name, std::ios::binary);
  if (!in) {
    std::cerr << "gelvarn-split: cannot read " << name << ": " << std::strerror(errno) << "\n";
    return false;
  }
  std::stringstream b;
  b << in.rdbuf();
  *text = b.str();
  return true;
}

// The stream is tested once, after close: a failed open, write or final flush each leaves the fail
// state set, so one test covers them all.
bool spill(const std::filesystem::path& p, const std::string& text) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f << text;
  f.close();
  if (!f) {
    std::cerr << "gelvarn-split: cannot write " << p.string() << "\n";
    return false;
  }
  return true;
}

// Returns 0 for anything that is not a whole number from 1 to 100000000, so 0 can serve as the
// error value: "3x" leaves end on the x, and "0" is below the range. A number too large for long
// comes back as the largest long, which is above the limit as well.
int to_count(const std::string& s) {
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (end == s.c_str() || *end != '\0' || v < 1 || v > 100000000) return 0;
  return static_cast<int>(v);
}

int list(const std::string& name) {
  std::string text;
  if (!slurp(name, &text)) return 1;
  const gvt::Deck d = gvt::read_deck(text);
  std::cout << "problem,title,first_line,last_line,options,depends_on,what\n";
  for (const gvt::DeckProblem& p : d.problems) {
    std::string opts;
    // The options are numbered from 1, so index 0 is not used; the ten values are run together
    // into one string.
    for (int k = 1; k <= 10; ++k) opts += std::to_string(p.iopt[k]);
    bool any = false;
    for (const gvt::Dependency& dp : d.deps) {
      // A problem gets one row for each earlier problem it depends on. With none, the row after
      // this loop leaves the last two columns empty, so each problem appears at least once. Line
      // numbers are held from 0 and printed from 1.
      if (dp.later != p.number) continue;
      any = true;
      std::cout << p.number << "," << gvt::csv_field(p.title) << "," << p.first_line + 1 << ","
                << p.last_line + 1 << "," << opts << "," << dp.earlier << ","
                << gvt::csv_field(dp.what) << "\n";
    }
    if (!any)
      std::cout << p.number << "," << gvt::csv_field(p.title) << "," << p.first_line + 1 << ","
                << p.last_line + 1 << "," << opts << ",,\n";
  }
  // Notes go to standard error, so the standard output holds only the CSV.
  for (const std::string& n : d.notes) std::cerr << "gelvarn-split: note: " << n << "\n";
  return 0;
}

// The reports are held in memory together and joined in the order given. OUT is opened only after
// the join has succeeded, so a refused join leaves an existing OUT as it was.
int join(const std::vector<std::string>& names, const std::string& out_name, bool check) {
  if (names.empty()) return usage();
  std::vector<std::string> texts(names.size());
  for (std::size_t k = 0; k < names.size(); ++k)
    if (!slurp(names[k], &texts[k])) return 1;
  std::string out, why;
  std::vector<std::string> notes;
  if (!gvt::join_reports(names, texts, check, &out, &why, &notes)) {
    std::cerr << "gelvarn-split: " << why << "\n";
    return 2;
  }
  for (const std::string& n : notes) std::cerr << "gelvarn-split: note: " << n << "\n";
  if (out_name.empty() || out_name == "-") {
    std::cout << out;
    std::cout.flush();
    // Tested after the flush, so a write that failed only when the buffer was emptied still gives
    // status 1.
    return std::cout ? 0 : 1;
  }
  return spill(out_name, out) ? 0 : 1;
}

int split(const std::string& name, const std::string& dir, int per_deck, int parts,
          bool keep_together) {
  std::string text;
  if (!slurp(name, &text)) return 1;
  const gvt::Deck d = gvt::read_deck(text);
  for (const std::string& n : d.notes) std::cerr << "gelvarn-split: note: " << n << "\n";
  const int np = static_cast<int>(d.problems.size());
  // --parts takes precedence over -n. The division rounds up: 10 problems in 3 parts give (10 + 2)
  // / 3 = 4 per deck, where plain division would give 3 and leave one problem over.
  if (parts > 0) per_deck = (np + parts - 1) / parts;
  std::vector<gvt::Cut> cuts;
  std::string why;
  // The cuts are planned before the directory is made, so a refusal leaves nothing on disk.
  if (!gvt::plan_cuts(d, per_deck, keep_together, &cuts, &why)) {
    std::cerr << "gelvarn-split: " << name << ": " << why << "\n";
    return 2;
  }
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::cerr << "gelvarn-split: cannot make the directory " << dir << ": " << ec.message()
              << "\n";
    return 1;
  }
  // Short names: gelvarn takes file names of up to 14 characters.
  int width = 5;
  // Five digits serve up to 99999 decks. With 100000 the loop runs once and the width is 6, so the
  // names keep one length and sort in deck order.
  for (std::size_t n = cuts.size(); n >= 100000; n /= 10) ++width;
  std::string manifest = "deck,input,report,first_problem,last_problem,first_line,last_line\r\n";
  for (std::size_t k = 0; k < cuts.size(); ++k) {
    std::string num = std::to_string(k + 1);
    // Pads with zeros on the left: deck 12 has two digits and gets three zeros, "00012". The min
    // keeps the unsigned subtraction from wrapping below zero.
    num.insert(0, static_cast<std::size_t>(width) - std::min<std::size_t>(num.size(), width), '0');
    const std::string in = "p" + num + ".inp", rep = "p" + num + ".out";
    if (!spill(std::filesystem::path(dir) / in, gvt::deck_text(d, cuts[k]))) return 1;
    // Problems in a cut are numbered from 1 and d.problems is indexed from 0, hence the - 1.
    const gvt::DeckProblem& a = d.problems[static_cast<std::size_t>(cuts[k].first - 1)];
    const int last_line = cuts[k].last == np
                              ? static_cast<int>(d.lines.size())
                              : d.problems[static_cast<std::size_t>(cuts[k].last)].first_line;
    manifest += std::to_string(k + 1) + "," + in + "," + rep + "," +
                std::to_string(cuts[k].first) + "," + std::to_string(cuts[k].last) + "," +
                std::to_string(a.first_line + 1) + "," + std::to_string(last_line) + "\r\n";
  }
  // Written last, once every deck it lists has been written.
  if (!spill(std::filesystem::path(dir) / "manifest.csv", manifest)) return 1;
  std::cerr << "gelvarn-split: " << np << " problem(s) of " << name << " in " << cuts.size()
            << " deck(s) in " << dir << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  int per_deck = 1, parts = 0;
  bool keep = false, do_join = false, do_list = false, check = true;
  std::string out;
  for (int k = 1; k < argc; ++k) {
    const std::string a = argv[k];
    // A missing value prints its message and returns an empty string, which to_count turns into 0
    // and -o refuses, so each caller ends in usage.
    auto value = [&](const char* what) -> std::string {
      if (k + 1 >= argc) {
        std::cerr << "gelvarn-split: " << a << " needs " << what << "\n";
        return "";
      }
      return argv[++k];
    };
    if (a == "-n") {
      per_deck = to_count(value("a number of problems"));
      if (per_deck == 0) return usage();
    } else if (a == "--parts") {
      parts = to_count(value("a number of decks"));
      if (parts == 0) return usage();
    } else if (a == "--keep-together") {
      keep = true;
    } else if (a == "--join") {
      do_join = true;
    } else if (a == "--list") {
      do_list = true;
    } else if (a == "--no-check") {
      check = false;
    } else if (a == "-o") {
      out = value("a file name");
      if (out.empty()) return usage();
    } else if (a == "-h" || a == "--help") {
      // The status 1 that usage returns is ignored here, because asking for help is not an error.
      usage();
      return 0;
    } else if (a.size() > 1 && a[0] == '-') {
      std::cerr << "gelvarn-split: unknown option " << a << "\n";
      return usage();
    } else {
      args.push_back(a);
    }
  }
  // --join is looked at before --list, so it wins when both are given; without either, the two
  // names left are the deck and the directory.
  if (do_join) return join(args, out, check);
  if (do_list) return args.size() == 1 ? list(args[0]) : usage();
  if (args.size() != 2) return usage();
  return split(args[0], args[1], per_deck, parts, keep);
}
