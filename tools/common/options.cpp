// The command line of the companion programs; see options.h.
#include "tools/common/options.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "tools/common/files.h"

#ifndef GELVARN_VERSION
// The fallback when the build defines no version. version_line appends it to a std::string, so a
// definition given from outside must be a string, quotes included.
#define GELVARN_VERSION "unknown"
#endif

namespace gvt {

namespace {

// parse_command_line tells these two apart by address, so find must return pointers to these
// objects, never to copies.
const Option kHelp = {"--help", "-h", nullptr, "this help on the standard output, status 0"};
const Option kVersion = {"--version", nullptr, nullptr,
                         "the program's name and version on the standard output, status 0"};

// The entry of the table spelled s (either spelling), or nullptr.
const Option* find(const Program& p, const std::string& s) {
  // The program's table comes first: an entry of its own spelled "-h" hides the built-in one,
  // while --help still works.
  for (const Option& o : p.options)
    if (s == o.name || (o.also != nullptr && s == o.also)) return &o;
  for (const Option* o : {&kHelp, &kVersion})
    if (s == o->name || (o->also != nullptr && s == o->also)) return o;
  return nullptr;
}

// How the option is shown in a message: the spelling the user gave.
std::string shown(const std::string& s) { return shown_name(s); }

}  // namespace

CommandLine parse_command_line(const Program& p, int argc, char** argv) {
  CommandLine c;
  bool options = true;
  for (int k = 1; k < argc; ++k) {
    const std::string a = argv[k];
    if (!options || a == "-" || a.empty() || a[0] != '-') {
      c.operands.push_back(a);
      continue;
    }
    if (a == "--") {
      options = false;
      continue;
    }
    std::string spelling = a, value;
    bool joined = false;  // the value came with the option
    if (a.compare(0, 2, "--") == 0) {
      // The first "=" splits: --data=a=b gives the value "a=b". --data= gives an empty value that
      // still counts as joined, so the next argument is not taken.
      const std::size_t eq = a.find('=');
      if (eq != std::string::npos) {
        spelling = a.substr(0, eq);
        value = a.substr(eq + 1);
        joined = true;
      }
    } else if (a.size() > 2) {
      // -ovalue: a short option that takes a value, joined to it.
      spelling = a.substr(0, 2);
      // All that follows the letter is the value, an "=" included: -o=x gives "=x".
      value = a.substr(2);
      joined = true;
    }
    const Option* o = find(p, spelling);
    // Short options are not bundled: -hx looks up -h, which takes no value, and is refused here as
    // unknown. A long one such as --help=x goes on to the more exact message below.
    if (o == nullptr || (joined && o->value == nullptr && spelling.compare(0, 2, "--") != 0)) {
      c.error = "unknown option " + shown(a);
      return c;
    }
    if (o->value == nullptr) {
      if (joined) {
        c.error = shown(spelling) + " takes no value (" + shown(a) + ")";
        return c;
      }
    } else if (!joined) {
      if (k + 1 >= argc) {
        c.error = shown(spelling) + " needs a value: " + o->name + " " + o->value;
        return c;
      }
      // Stepping k past the value keeps it from being read again; even "--" is taken here as a
      // value and does not end the options.
      value = argv[++k];
    }
    // Reading goes on after --help, so help and error can both be set. Other options are recorded
    // under the table's main name, whichever spelling was given.
    if (o == &kHelp) c.help = true;
    else if (o == &kVersion) c.version = true;
    else c.given.push_back({o->name, value});
  }
  return c;
}

std::string help_text(const Program& p) {
  std::string t;
  std::string u = p.usage;
  std::string lead = std::string("usage: ") + p.name + " ";
  std::size_t at = 0;
  while (at < u.size()) {
    const std::size_t nl = u.find('\n', at);
    const std::string line = u.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
    t += lead + line + "\n";
    lead = std::string("       ") + p.name + " ";
    at = nl == std::string::npos ? u.size() : nl + 1;
  }
  t += "\n";
  t += p.about;
  t += "\nOptions:\n";
  std::vector<const Option*> all;
  for (const Option& o : p.options) all.push_back(&o);
  all.push_back(&kHelp);
  all.push_back(&kVersion);
  // The help of each option in a column of its own, its words filled to 79 columns.
  constexpr std::size_t kColumn = 24, kWidth = 79;
  for (const Option* o : all) {
    std::string head = std::string("  ") + o->name;
    if (o->value != nullptr) head += std::string(" ") + o->value;
    if (o->also != nullptr) {
      head += std::string(", ") + o->also;
      if (o->value != nullptr) head += std::string(" ") + o->value;
    }
    std::vector<std::string> lines(1);
    std::string word;
    // The added blank ends the last word, which would otherwise never reach a line.
    const std::string h = std::string(o->help) + " ";
    for (const char c : h) {
      if (c != ' ' && c != '\n') {
        word += c;
        continue;
      }
      if (word.empty()) continue;
      // This leaves 79 - 24 = 55 characters for text. A longer word is not broken but runs past
      // the width on a line of its own.
      if (!lines.back().empty() && kColumn + lines.back().size() + 1 + word.size() > kWidth)
        lines.emplace_back();
      if (!lines.back().empty()) lines.back() += ' ';
      lines.back() += word;
      word.clear();
    }
    // A head of 23 characters or more gets its own line; a shorter one keeps at least two blanks
    // after it, and the subtraction below cannot wrap.
    if (head.size() + 1 >= kColumn) t += head + "\n" + std::string(kColumn, ' ');
    else t += head + std::string(kColumn - head.size(), ' ');
    for (std::size_t k = 0; k < lines.size(); ++k)
      t += (k ? std::string(kColumn, ' ') : std::string()) + lines[k] + "\n";
  }
  t += "  --                    the end of the options: what follows is an operand\n";
  t += "\nExit status:\n";
  t += p.statuses;
  t += "See " + std::string(p.name) + "(1).\n";
  return t;
}

std::string version_line(const Program& p) {
  return std::string(p.name) + " " + GELVARN_VERSION + "\n";
}

int usage_error(const Program& p, const std::string& what) {
  error_line(p.name, what + "; try --help", kUsageStatus);
  return kUsageStatus;
}

int help_or_version(const Program& p, const CommandLine& c) {
  // 0 is a real exit status here, so a caller must compare with -1. With both options given, help
  // wins.
  if (!c.help && !c.version) return -1;
  std::string why;
  if (write_stdout(c.help ? help_text(p) : version_line(p), &why)) return 0;
  return error_line(p.name, why, 1);
}

}  // namespace gvt
