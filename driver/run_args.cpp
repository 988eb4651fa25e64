// run_args: the command line.  With no arguments the run is the console
// dialog, exactly as MAIN holds it.  Otherwise:
//   gelvarn [OPTIONS] INPUT [REPORT]
// REPORT defaults to INPUT with its last extension replaced by .out; "-"
// writes the report to standard output.  Options (anywhere before "--";
// a value follows its option as the next argument, or after "=" for a long
// option, or joined to a short one; a long option may be cut to any
// unambiguous beginning; short options without a value may be bundled):
//   -d, --data FILE      the thermodynamic data file
//   -l, --listing FILE   the solver listing of unit 20 (default REPORT.lst,
//                        or INPUT's name with .lst when REPORT is "-")
//   -k, --keep-going     a problem that fails is reported and the run goes on
//   -q, --quiet          no progress line and no closing DONE! line; errors,
//                        warnings and failed problems are still written
//   -h, --help           the usage on standard output, status 0
//   -V, --version        name, version, the data file a run here would read
//                        and its SHA-256, status 0 (1 when none can be read)
// In argument mode there is no banner, no prompt and no stop line; messages
// go to standard error, and standard output carries nothing unless it is
// the report.  A usage error writes one line naming it, ended by "; try
// --help", to standard error, status 64 (EX_USAGE of sysexits.h).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "data/ROUTINES.h"
#include "format/format.h"

namespace gelvarn {

#ifndef GELVARN_VERSION
#define GELVARN_VERSION "unknown"
#endif

namespace {

constexpr int kUsageStatus = 64;

const char kUsage[] =
    "Usage: gelvarn [OPTIONS] INPUT [REPORT]\n"
    "       gelvarn                (no arguments: the console dialog)\n"
    "\n"
    "Computes the problems of the input file INPUT and writes the report to REPORT\n"
    "(default: INPUT with its extension replaced by .out; \"-\": standard output).\n"
    "\n"
    "  -d, --data FILE      read the thermodynamic data from FILE\n"
    "  -l, --listing FILE   write the solver listing (option 9) to FILE\n"
    "                       (default: REPORT.lst)\n"
    "  -k, --keep-going     report a problem that fails and go on with the next\n"
    "  -q, --quiet          no progress line and no DONE! line (errors, warnings\n"
    "                       and failed problems are still written)\n"
    "  -h, --help           show this help and exit\n"
    "  -V, --version        show the version and the data file a run here reads\n"
    "  --                   end of the options\n"
    "\n"
    "The data file: --data FILE, else $GELVARN_THM, else GELVARN.THM in the\n"
    "current directory, else the copy installed with the program.\n"
    "Exit status: 0 every problem computed; 1 a fatal error; 2 a problem skipped or\n"
    "a card not understood; 3 a failed problem passed over (--keep-going);\n"
    "64 a usage error; 128+N stopped by signal N.  See gelvarn(1).\n";

struct Args {
  bool help = false, version = false, keep_going = false, quiet = false;
  bool data_given = false, listing_given = false;
  std::string data, listing;
  std::vector<std::string> operands;
};

struct LongOpt {
  const char* name;
  char key;
  bool value;
};
const LongOpt kLong[] = {
    {"data", 'd', true},        {"listing", 'l', true}, {"keep-going", 'k', false},
    {"quiet", 'q', false},      {"help", 'h', false},   {"version", 'V', false},
};

// Stores option `key`; the value, when it takes one, is in val.
void set(Args& a, char key, const std::string& val) {
  switch (key) {
    case 'd': a.data = val; a.data_given = true; break;
    case 'l': a.listing = val; a.listing_given = true; break;
    case 'k': a.keep_going = true; break;
    case 'q': a.quiet = true; break;
    case 'h': a.help = true; break;
    case 'V': a.version = true; break;
  }
}

// Parses argv[1..]; false with the one line that names what is wrong.
bool parse(int argc, const char* const* argv, Args& a, std::string& bad) {
  bool options = true;
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    if (!options || arg == "-" || arg.size() < 2 || arg[0] != '-') {
      a.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options = false;
      continue;
    }
    if (arg[1] == '-') {  // a long option
      const std::size_t eq = arg.find('=');
      const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
      const LongOpt* hit = nullptr;
      int hits = 0;
      for (const LongOpt& o : kLong) {
        if (name == o.name) {
          hit = &o;
          hits = 1;
          break;
        }
        if (!name.empty() && std::strncmp(o.name, name.c_str(), name.size()) == 0) {
          hit = &o;
          ++hits;
        }
      }
      if (hits != 1) {
        bad = (hits == 0 ? "unknown option --" : "ambiguous option --") + name;
        return false;
      }
      const std::string opt = std::string("--") + hit->name;
      std::string val;
      if (hit->value) {
        if (eq != std::string::npos) {
          val = arg.substr(eq + 1);
        } else if (k + 1 < argc) {
          val = argv[++k];
        } else {
          bad = "option " + opt + " needs a file name";
          return false;
        }
        if (val.empty()) {
          bad = "option " + opt + " needs a file name, not an empty one";
          return false;
        }
      } else if (eq != std::string::npos) {
        bad = "option " + opt + " takes no value (" + arg + ")";
        return false;
      }
      set(a, hit->key, val);
      continue;
    }
    for (std::size_t i = 1; i < arg.size(); ++i) {  // one or more short options
      const char c = arg[i];
      const std::string opt = std::string("-") + c;
      if (c == 'd' || c == 'l') {
        std::string val = arg.substr(i + 1);
        if (val.empty()) {
          if (k + 1 >= argc) {
            bad = "option " + opt + " needs a file name";
            return false;
          }
          val = argv[++k];
        }
        if (val.empty()) {
          bad = "option " + opt + " needs a file name, not an empty one";
          return false;
        }
        set(a, c, val);
        break;
      }
      if (c != 'k' && c != 'q' && c != 'h' && c != 'V') {
        bad = "unknown option " + opt + (arg.size() > 2 ? " (in " + arg + ")" : "");
        return false;
      }
      set(a, c, "");
    }
  }
  if (a.help || a.version) return true;
  if (a.operands.empty()) {
    bad = "no INPUT file given";
    return false;
  }
  if (a.operands.size() > 2) {
    bad = "too many arguments: " + a.operands[2] + " (give INPUT and at most REPORT)";
    return false;
  }
  if (a.operands[0] == "-") {
    bad = "the INPUT cannot be standard input (\"-\"); give the input file's name";
    return false;
  }
  for (const std::string& op : a.operands)
    if (op.empty()) {
      bad = "an empty file name was given";
      return false;
    }
  return true;
}

// The name with its last extension (in the last component) replaced.
std::string with_extension(const std::string& name, const std::string& ext) {
  const std::size_t slash = name.rfind('/');
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = name.rfind('.');
  // A dot that begins the file's name (".deck") starts no extension.
  if (dot == std::string::npos || dot <= base) return name + ext;
  return name.substr(0, dot) + ext;
}

// True when everything written to standard output reached it; otherwise
// says why on standard error.
bool flushed(std::FILE* out, std::FILE* err) {
  errno = 0;
  if (std::fflush(out) == 0 && !std::ferror(out)) return true;
  std::fprintf(err, "gelvarn: cannot write to standard output: %s\n",
               std::strerror(errno != 0 ? errno : EIO));
  return false;
}

// --version: the program and the data file a run here would read.
int version(State& st, std::FILE* out, std::FILE* err) {
  std::fprintf(out, "gelvarn %s\n", GELVARN_VERSION);
  std::string path, why;
  if (!thm_search(st, path, why)) {
    std::fflush(out);
    std::fprintf(err, "gelvarn: %s\n", why.c_str());
    return 1;
  }
  std::error_code ec;
  const std::filesystem::path abs = std::filesystem::absolute(path, ec);
  const std::string shown = ec ? path : abs.lexically_normal().string();
  struct stat sb;
  std::string hex, cannot;
  errno = 0;
  if (::stat(path.c_str(), &sb) != 0)
    cannot = std::strerror(errno);
  else if (S_ISDIR(sb.st_mode))
    cannot = "it is a directory, not a file";
  else if (!S_ISREG(sb.st_mode))
    cannot = "it is not a regular file";
  else if (!sha256_file(path, hex))
    cannot = std::strerror(errno != 0 ? errno : EIO);
  if (!cannot.empty()) {
    std::fflush(out);
    std::fprintf(err, "gelvarn: the data file %s cannot be read: %s\n", shown.c_str(),
                 cannot.c_str());
    return 1;
  }
  std::fprintf(out, "data file: %s\nSHA-256: %s\n", shown.c_str(), hex.c_str());
  return 0;
}

// Standard error on a terminal with a progress line: every message takes
// the line off first, so that it never runs into the message.
struct Sink {
  State* st;
  std::FILE* err;
};

ssize_t sink_write(void* cookie, const char* buf, std::size_t n) {
  auto* s = static_cast<Sink*>(cookie);
  progress_clear(*s->st);
  const std::size_t w = std::fwrite(buf, 1, n, s->err);
  std::fflush(s->err);
  return w == n ? static_cast<ssize_t>(n) : -1;
}

}  // namespace

std::string default_report(const std::string& input) { return with_extension(input, ".out"); }

int run_args(State& st, int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  if (argc <= 1) return run(st);  // the console dialog

  Args a;
  std::string bad;
  if (!parse(argc, argv, a, bad)) {
    // One line, as every tool of the project gives it; the usage is --help's.
    std::fprintf(err, "gelvarn: %s; try --help\n", bad.c_str());
    std::fflush(err);
    return kUsageStatus;
  }
  if (a.data_given) st.io.thm_path = a.data;
  if (a.help) {
    std::fputs(kUsage, out);
    return flushed(out, err) ? 0 : 1;
  }
  if (a.version) {
    const int status = version(st, out, err);
    return flushed(out, err) ? status : 1;
  }

  IO& io = st.io;
  io.dialog = false;
  st.INNAME = a.operands[0];
  st.OUTNAME = a.operands.size() > 1 ? a.operands[1] : default_report(st.INNAME);
  io.keep_going = a.keep_going;
  io.lst_name = a.listing_given     ? a.listing
                : st.OUTNAME == "-" ? with_extension(st.INNAME, ".lst")
                                    : st.OUTNAME + ".lst";
  io.con_in = nullptr;  // nothing is asked
  io.std_out = out;
  io.con_err = err;
  io.prog_fp = nullptr;
  Sink sink{&st, err};
  std::FILE* tty = nullptr;
  // No progress line when the report itself goes to the terminal: the two
  // would run into each other there.
  const bool report_on_tty =
      st.OUTNAME == "-" && out != nullptr && ::fileno(out) >= 0 && ::isatty(::fileno(out));
  if (!a.quiet && !report_on_tty && err != nullptr && ::fileno(err) >= 0 &&
      ::isatty(::fileno(err))) {
    cookie_io_functions_t fns{};
    fns.write = sink_write;
    tty = ::fopencookie(&sink, "w", fns);
    if (tty != nullptr) {
      std::setvbuf(tty, nullptr, _IONBF, 0);
      io.prog_fp = err;
      io.con_err = tty;
    }
  }
  io.con_out = a.quiet ? nullptr : io.con_err;  // the console's own lines (DONE!)
  const int status = run(st);
  progress_clear(st);
  if (tty != nullptr) std::fclose(tty);
  io.con_err = io.con_out = nullptr;
  io.prog_fp = nullptr;
  return status;
}

}  // namespace gelvarn
