// The command line of gelvarn-inverse: --opt value and --opt=value, the
// lists comma separated.
#include "tools/inverse/options.h"

#include <cstdlib>

namespace gvt::inv {

// Turns the argument list into an Options record and holds the help text the program prints.
// parse_options walks the arguments once, stores each value under its option, and passes
// --uncertainty on to parse_uncertainty, which fills the defaults and the overrides per element
// and per water. Checks that need the whole command line, such as exactly one report and a final
// water that is not also initial, wait until the walk is over. A failure returns false with a
// message in why, and whatever was stored before it stays in the output.
const char* const kUsage =
    "usage: gelvarn-inverse REPORT --initial N[,N2...] --final M --phases PHASE[,PHASE...]\n"
    "                       [--uncertainty U[,NAME=U,P:NAME=U...]] [--data FILE] [--cards FILE]\n"
    "                       [--csv OUT] [--json OUT]\n"
    "  The mass-balance models that turn the initial waters (the first solution of\n"
    "  problems N, N2... of the gelvarn report REPORT) into the final one (problem M):\n"
    "  mole transfers of the phases, mixing fractions of the initial waters, and\n"
    "  adjustments of every element total within its uncertainty.\n"
    "  --phases       names of the data file's LOOK MIN or MINERALS lists, or full\n"
    "                 mineral names; Calcite+ dissolves only, Gypsum- precipitates only\n"
    "  --uncertainty  U: relative uncertainty of every element total (default 0.05);\n"
    "                 Ca=0.02: of one element; pH=0.1: of the pH, in pH units (default\n"
    "                 0.05); 2:0.03, 2:Cl=0.01: of the water of problem 2 only\n"
    "  --data FILE    the data file (default: the one the report names, found as\n"
    "                 gelvarn finds it)\n"
    "  --cards FILE   LOOK MIN and MINERALS blocks of more phases (a deck will do)\n"
    "  --csv OUT      one row per model and phase, fraction and adjustment\n"
    "  --json OUT     the models as one JSON document (OUT - : the standard output,\n"
    "                 and no listing)\n"
    "  --help, --version\n"
    "  Exit status: 0 the models (or none, said with the closest misfit); 2 bad\n"
    "  input (report, problem, phase); 1 usage or a file that cannot be read or written.\n";

namespace {

// Empty items are kept: "a,,b" gives three items and an empty string gives one empty item. The
// callers decide what an empty item means: whole and real refuse it, --phases skips it.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> v;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      v.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  v.push_back(cur);
  return v;
}

// Takes 1 to 100000 with nothing after the digits, so "3x" fails. A number too large for long
// comes back from strtol as its limit and fails the range test. Since 0 is refused,
// parse_uncertainty can use 0 for "no problem given".
bool whole(const std::string& t, int* v) {
  if (t.empty()) return false;
  char* end = nullptr;
  const long x = std::strtol(t.c_str(), &end, 10);
  if (*end != '\0' || x < 1 || x > 100000) return false;
  *v = static_cast<int>(x);
  return true;
}

// The range test also refuses the "nan" and "inf" that strtod reads. Unlike whole, it may write *v
// even when it returns false.
bool real(const std::string& t, double* v) {
  if (t.empty()) return false;
  char* end = nullptr;
  *v = std::strtod(t.c_str(), &end);
  return *end == '\0' && *v >= 0 && *v < 1e6;
}

}  // namespace

bool parse_uncertainty(const std::string& text, Uncertainty* u, std::string* why) {
  for (const std::string& item : split(text, ',')) {
    std::string rest = item;
    int problem = 0;
    // The problem is cut off before the name is looked for: "2:Cl=0.01" gives problem 2 and
    // "Cl=0.01", then name "Cl" and value 0.01. A bare "0.03" passes both cuts untouched.
    if (auto c = rest.find(':'); c != std::string::npos) {
      if (!whole(rest.substr(0, c), &problem)) {
        *why = "--uncertainty: \"" + item + "\": the problem before ':' is not a number";
        return false;
      }
      rest = rest.substr(c + 1);
    }
    std::string name;
    if (auto e = rest.find('='); e != std::string::npos) {
      name = rest.substr(0, e);
      rest = rest.substr(e + 1);
      if (name.empty()) {
        *why = "--uncertainty: \"" + item + "\": no name before '='";
        return false;
      }
    }
    double x = 0;
    if (!real(rest, &x)) {
      *why = "--uncertainty: \"" + item + "\": \"" + rest + "\" is not an uncertainty (a number, 0 or more)";
      return false;
    }
    const bool ph = name == "pH" || name == "PH" || name == "ph";
    // An empty name sets the value for all elements, at the level of every water or of one
    // problem. A later item for the same target overwrites the earlier one.
    if (problem == 0) {
      if (name.empty()) u->all = x;
      else if (ph) u->ph = x;
      else u->element[name] = x;
    } else {
      if (name.empty()) u->water_all[problem] = x;
      else if (ph) u->water_ph[problem] = x;
      else u->water_element[{problem, name}] = x;
    }
  }
  return true;
}

bool parse_options(int argc, char** argv, Options* o, std::string* why) {
  std::vector<std::string> rest;
  bool seen_initial = false, seen_final = false, seen_phases = false;
  for (int k = 1; k < argc; ++k) {
    std::string a = argv[k];
    if (a == "--help" || a == "-h") {
      o->help = true;
      continue;
    }
    if (a == "--version") {
      o->version = true;
      continue;
    }
    // A lone "-" counts as a report name, while "-x" and a bare "--" are refused as unknown
    // options.
    if (a.size() < 2 || a.compare(0, 2, "--") != 0 || a == "--") {
      if (a.size() > 1 && a[0] == '-') {
        *why = "unknown option " + a;
        return false;
      }
      rest.push_back(a);
      continue;
    }
    std::string value;
    bool has = false;
    // Cut at the first '=' only, so "--uncertainty=Ca=0.02" keeps "Ca=0.02" as its value.
    if (auto e = a.find('='); e != std::string::npos) {
      value = a.substr(e + 1);
      a = a.substr(0, e);
      has = true;
    }
    static const char* const kTaking[] = {"--initial", "--final", "--phases", "--uncertainty",
                                          "--data", "--cards", "--csv", "--json"};
    bool known = false;
    // Tested before a value is fetched, so an unknown option is reported as such. A name added to
    // kTaking also needs a branch below: the chain has no final else, and its value would be
    // dropped silently.
    for (const char* t : kTaking) known = known || a == t;
    if (!known) {
      *why = "unknown option " + a;
      return false;
    }
    // has, not an empty value, decides: "--csv=" gives an empty value and leaves the next argument
    // alone. Otherwise the next argument is taken as it stands, even if it begins with "--".
    if (!has) {
      if (k + 1 >= argc) {
        *why = a + " needs a value";
        return false;
      }
      value = argv[++k];
    }
    if (a == "--initial") {
      seen_initial = true;
      for (const std::string& t : split(value, ',')) {
        int n = 0;
        if (!whole(t, &n)) {
          *why = "--initial: \"" + t + "\" is not a problem number";
          return false;
        }
        o->q.initial.push_back(n);
      }
    } else if (a == "--final") {
      seen_final = true;
      if (!whole(value, &o->q.final_problem)) {
        *why = "--final: \"" + value + "\" is not a problem number";
        return false;
      }
    } else if (a == "--phases") {
      // Records that the option was given, not that it named a phase: an empty list passes the
      // check below with no phases.
      seen_phases = true;
      for (const std::string& t : split(value, ','))
        if (!t.empty()) o->q.phases.push_back(t);
    } else if (a == "--uncertainty") {
      if (!parse_uncertainty(value, &o->q.u, why)) return false;
    } else if (a == "--data") {
      o->data = value;
    } else if (a == "--cards") {
      o->cards.push_back(value);
    } else if (a == "--csv") {
      o->csv = value;
    } else if (a == "--json") {
      o->json = value;
    }
  }
  // Comes before the checks for required options, so --help works alone. A bad option anywhere on
  // the line has already failed by now.
  if (o->help || o->version) return true;
  if (rest.size() != 1) {
    *why = rest.empty() ? "no report named" : "one report only (" + rest[1] + " is a second)";
    return false;
  }
  o->report = rest[0];
  if (!seen_initial || !seen_final) {
    *why = std::string("no ") + (!seen_initial ? "--initial" : "--final") + " problem";
    return false;
  }
  if (!seen_phases) {
    *why = "no --phases";
    return false;
  }
  for (int n : o->q.initial)
    if (n == o->q.final_problem) {
      *why = "problem " + std::to_string(n) + " is both initial and final";
      return false;
    }
  // Exactly 20 pass, repeats counted. Each further phase doubles the possible subsets, and 20
  // already have 1,048,576.
  if (o->q.phases.size() > 20) {
    *why = "--phases: more than 20 phases";
    return false;
  }
  return true;
}

}  // namespace gvt::inv
