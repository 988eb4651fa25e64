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
//       the report of the whole run from the reports of the decks, in order,
//       line for line the report the whole run writes: failed problems
//       numbered as the whole run numbers them, one end line.  The check
//       (which --no-check leaves out) wants each report whole (its end
//       line) and, with DIR/manifest.csv beside them, the reports of every
//       deck in its order, each holding the problems of its deck.
//
// Exit status: 0 done; 1 usage, or a file that cannot be read or written,
// or an output that is one of the inputs; 2 refused (a dependency, or
// reports that do not join); 3 a report to join is cut short.  Every error
// is one line: the program, the file, what is wrong.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "tools/split/deck.h"
#include "tools/common/files.h"
#include "tools/common/options.h"
#include "tools/tables/tables.h"

namespace {

const gvt::Program kProgram = {
    "gelvarn-split",
    "[-n N | --parts K] [--keep-together] DECK DIR\n"
    "--list DECK\n"
    "--join [-o OUT] [--no-check] REPORT...",
    "Cuts a gelvarn input file into decks of whole problems (DIR/p00001.inp, ...,\n"
    "and DIR/manifest.csv), refusing where a later problem depends on an earlier\n"
    "one; lists the problems of a deck; joins the reports of the decks into the\n"
    "report of the whole run.  Every file is written under a hidden name and\n"
    "renamed when whole.\n",
    {
        {"-n", nullptr, "N", "N problems in each deck (default 1)"},
        {"--parts", nullptr, "K", "K decks of equal size"},
        {"--keep-together", nullptr, nullptr,
         "cut only where no dependency crosses, instead of refusing"},
        {"--list", nullptr, nullptr,
         "the problems of DECK and what each takes over from earlier ones, as CSV\n"
         "on the standard output"},
        {"--join", nullptr, nullptr, "join the REPORTs, in the order given"},
        {"-o", nullptr, "OUT", "the joined report (default: the standard output)"},
        {"--no-check", nullptr, nullptr, "join without reading the reports by their layout"},
    },
    "  0  done\n"
    "  1  usage, a bad count; a file that cannot be read or written; an output\n"
    "     that is an input\n"
    "  2  refused: a dependency, or reports that do not join\n"
    "  3  a report to join is cut short\n",
};

int error(const std::string& what, int status = 1) {
  return gvt::error_line("gelvarn-split", what, status);
}

// A count given on the command line: a whole number of at least 1; 0 when
// it is not one.
int to_count(const std::string& s) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || end == s.c_str() || *end != '\0' || errno != 0 || v < 1 || v > 100000000)
    return 0;
  return static_cast<int>(v);
}

// The input deck, opened to be read as it streams (and read again for the
// decks): a pipe is first copied to a temporary file.
std::FILE* open_deck(const std::string& name, std::string* why) {
  std::FILE* f = gvt::open_in(name, why);
  if (f == nullptr) return nullptr;
  struct stat sb;
  if (::fstat(::fileno(f), &sb) == 0 && S_ISREG(sb.st_mode)) return f;
  std::FILE* t = std::tmpfile();
  const bool ok = t != nullptr && gvt::copy_stream(f, t);
  const bool unread = std::ferror(f) != 0;
  std::fclose(f);
  if (!ok) {
    if (t) std::fclose(t);
    *why = (unread ? name + ": cannot read it: " : "a temporary file: cannot write it: ") +
           gvt::reason(errno);
    return nullptr;
  }
  std::rewind(t);
  return t;
}

// The deck read from its file; false with why.
bool read_deck(const std::string& name, std::FILE* f, gvt::Deck* d, std::string* why) {
  int err = 0;
  *d = gvt::read_deck_file(f, &err);
  if (err != 0) *why = name + ": cannot read it: " + gvt::reason(err);
  return err == 0;
}

int list(const std::string& name) {
  std::string why;
  std::FILE* f = open_deck(name, &why);
  if (f == nullptr) return error(why);
  gvt::Deck d;
  const bool ok = read_deck(name, f, &d, &why);
  std::fclose(f);
  if (!ok) return error(why);
  std::cout << "problem,title,first_line,last_line,options,depends_on,what\n";
  for (const gvt::DeckProblem& p : d.problems) {
    std::string opts;
    for (int k = 1; k <= 10; ++k) opts += std::to_string(p.iopt[k]);
    bool any = false;
    for (const gvt::Dependency& dp : d.deps) {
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
  for (const std::string& n : d.notes) std::cerr << "gelvarn-split: note: " << n << "\n";
  std::cout.flush();
  if (!std::cout || std::fflush(stdout) != 0 || std::ferror(stdout))
    return error("the standard output: cannot write it: " + gvt::reason(errno));
  return 0;
}

int join(const std::vector<std::string>& names, const std::string& out_name, bool check) {
  if (names.empty()) return gvt::usage_error(kProgram, "--join: no REPORT to join");
  std::vector<gvt::Input> inputs;
  for (const std::string& n : names) inputs.push_back({n, "report"});
  const std::string out_path = out_name.empty() ? "-" : out_name;
  if (std::string c = gvt::check_files(inputs, {{out_path, "joined report"}}); !c.empty())
    return error(c);
  // Each report must be a file (a FIFO would be read once, not twice).
  for (const std::string& n : names) {
    std::string why;
    std::FILE* f = gvt::open_in(n, &why, "report");
    if (f == nullptr) return error(why);
    std::fclose(f);
  }
  // The joined report is written under a hidden name and renamed when whole.
  gvt::Staged out;
  std::string why;
  if (!gvt::stage(out, out_path, &why)) return error(why);
  std::string write_to = out_path;
  if (!out.temp.empty()) {
    std::fclose(out.f.fp);
    out.f.fp = nullptr;
    write_to = out.temp;
  } else if (out_path != "-") {
    std::fclose(out.f.fp);  // a device or FIFO: the join opens it itself
    out.f.fp = nullptr;
  } else {
    out.f.fp = nullptr;
  }
  std::vector<std::string> notes;
  const int status = gvt::join_report_files(names, write_to, check, &why, &notes);
  // An error is its one line; the notes go with a joined report.
  if (status != 0) {
    // The messages name the output by its own name, not the hidden one.
    for (std::size_t p; !out.temp.empty() && (p = why.find(write_to)) != std::string::npos;)
      why.replace(p, write_to.size(), out_name);
    gvt::discard(out);
    return error(why, status);
  }
  if (!out.temp.empty() && std::rename(out.temp.c_str(), out.path.c_str()) != 0) {
    why = out_name + ": cannot write it: " + gvt::reason(errno);
    gvt::discard(out);
    return error(why);
  }
  for (const std::string& n : notes) std::cerr << "gelvarn-split: note: " << n << "\n";
  return 0;
}

int split_file(const std::string& name, std::FILE* f, const std::string& dir, int per_deck,
               int parts, bool keep_together);

int split(const std::string& name, const std::string& dir, int per_deck, int parts,
          bool keep_together) {
  std::string why;
  std::FILE* f = open_deck(name, &why);
  if (f == nullptr) return error(why);
  const int status = split_file(name, f, dir, per_deck, parts, keep_together);
  std::fclose(f);
  return status;
}

int split_file(const std::string& name, std::FILE* f, const std::string& dir, int per_deck,
               int parts, bool keep_together) {
  std::string why;
  gvt::Deck d;
  if (!read_deck(name, f, &d, &why)) return error(why);
  for (const std::string& n : d.notes) std::cerr << "gelvarn-split: note: " << n << "\n";
  const int np = static_cast<int>(d.problems.size());
  if (parts > np && np > 0)
    return error("--parts " + std::to_string(parts) + ": " + name + " holds " +
                 std::to_string(np) + " problem(s); the number of decks must be from 1 to " +
                 std::to_string(np));
  if (parts > 0) per_deck = (np + parts - 1) / parts;
  std::vector<gvt::Cut> cuts;
  if (!gvt::plan_cuts(d, per_deck, keep_together, &cuts, &why)) return error(name + ": " + why, 2);
  // Short names: gelvarn takes file names of up to 14 characters.
  int width = 5;
  for (std::size_t n = cuts.size(); n >= 100000; n /= 10) ++width;
  std::vector<std::string> deck_names;
  for (std::size_t k = 0; k < cuts.size(); ++k) {
    std::string num = std::to_string(k + 1);
    num.insert(0, static_cast<std::size_t>(width) - std::min<std::size_t>(num.size(), width), '0');
    deck_names.push_back("p" + num);
  }
  // No output may be the input deck, under any name or link, nor another output.
  const std::vector<gvt::Input> inputs = {{name, "input deck"}};
  std::vector<gvt::Input> outputs;
  for (const std::string& n : deck_names)
    outputs.push_back({(std::filesystem::path(dir) / (n + ".inp")).string(), "deck"});
  const std::string manifest_path = (std::filesystem::path(dir) / "manifest.csv").string();
  outputs.push_back({manifest_path, "manifest"});
  if (std::string c = gvt::check_files(inputs, outputs); !c.empty()) return error(c);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return error(dir + ": cannot make the directory: " + ec.message());
  // Every deck and the manifest under hidden names, renamed when all are whole.
  std::vector<gvt::Staged> outs(outputs.size());
  std::string manifest = "deck,input,report,first_problem,last_problem,first_line,last_line\r\n";
  for (std::size_t k = 0; k < cuts.size(); ++k) {
    const std::string in = deck_names[k] + ".inp", rep = deck_names[k] + ".out";
    gvt::Staged& out = outs[k];
    if (!gvt::stage(out, outputs[k].path, &why)) {
      gvt::discard(outs);
      return error(why);
    }
    if (!gvt::copy_deck(d, cuts[k], f, out.f)) {
      gvt::discard(outs);
      return error(name + ": cannot read it again: " + gvt::reason(errno));
    }
    // Closed at once (renamed with the others at the end), so that a deck that failed is found
    // now and ten thousand decks do not hold ten thousand descriptors.
    if (!gvt::finish(out, &why)) {
      gvt::discard(outs);
      return error(why);
    }
    const gvt::DeckProblem& a = d.problems[static_cast<std::size_t>(cuts[k].first - 1)];
    const int last_line = cuts[k].last == np
                              ? static_cast<int>(d.lines.size())
                              : d.problems[static_cast<std::size_t>(cuts[k].last)].first_line;
    manifest += std::to_string(k + 1) + "," + in + "," + rep + "," +
                std::to_string(cuts[k].first) + "," + std::to_string(cuts[k].last) + "," +
                std::to_string(a.first_line + 1) + "," + std::to_string(last_line) + "\r\n";
  }
  if (!gvt::stage(outs.back(), manifest_path, &why)) {
    gvt::discard(outs);
    return error(why);
  }
  outs.back().f.put(manifest);
  if (!gvt::commit_all(outs, &why)) return error(why);
  std::cerr << "gelvarn-split: " << np << " problem(s) of " << name << " in " << cuts.size()
            << " deck(s) in " << dir << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A closed pipe is then a write error with its message, not a silent end.
  ::signal(SIGPIPE, SIG_IGN);
  gvt::keep_std_fds();
  ::signal(SIGXFSZ, SIG_IGN);  // a file past the size limit: a write error, EFBIG
  int per_deck = 1, parts = 0;
  bool keep = false, do_join = false, do_list = false, check = true;
  std::string out;
  const gvt::CommandLine cl = gvt::parse_command_line(kProgram, argc, argv);
  if (!cl.error.empty()) return gvt::usage_error(kProgram, cl.error);
  if (const int s = gvt::help_or_version(kProgram, cl); s >= 0) return s;
  for (const gvt::Given& g : cl.given) {
    const std::string& a = g.name;
    if (a == "-n" || a == "--parts") {
      const int n = to_count(g.value);
      if (n == 0)
        return error(a + " " + gvt::shown_name(g.value) + ": " +
                     (a == "-n" ? "the number of problems in each deck" : "the number of decks") +
                     " must be a whole number of at least 1");
      (a == "-n" ? per_deck : parts) = n;
    } else if (a == "--keep-together") {
      keep = true;
    } else if (a == "--join") {
      do_join = true;
    } else if (a == "--list") {
      do_list = true;
    } else if (a == "--no-check") {
      check = false;
    } else if (a == "-o") {
      if (g.value.empty()) return gvt::usage_error(kProgram, "-o needs a file name");
      out = g.value;
    }
  }
  const std::vector<std::string>& args = cl.operands;
  if (do_join) return join(args, out, check);
  if (!out.empty()) return gvt::usage_error(kProgram, "-o is an option of --join");
  if (do_list) {
    if (args.size() != 1) return gvt::usage_error(kProgram, "--list takes one DECK");
    // The list goes to the standard output, which must not be the deck (>>).
    if (std::string c = gvt::check_files({{args[0], "input deck"}}, {{"-", "list"}}); !c.empty())
      return error(c);
    return list(args[0]);
  }
  if (args.size() != 2)
    return gvt::usage_error(kProgram, args.size() < 2 ? "a DECK and a DIR are needed"
                                                      : "more than a DECK and a DIR given");
  if (std::string b = gvt::bad_name(args[1], "directory of the decks"); !b.empty()) return error(b);
  return split(args[0], args[1], per_deck, parts, keep);
}
