// The command line of the companion programs, one convention for all: a
// table of options per program (name, the value it takes, help text), from
// which the arguments are read and the --help text is written.
//
//   --opt=value and --opt value      a long option's value
//   -o value and -ovalue             a short option's value
//   --                               ends the options: what follows is an operand
//   -                                an operand (the standard input or output)
//   --help, --version                in every program
//
// A value is the next argument whatever it looks like (--pe -1), so an
// option that takes one never takes it from the option's own spelling
// (--strict=yes is refused).  A usage error is one line on standard error
// that ends in "try --help", with the program's usage status.
#pragma once

#include <string>
#include <vector>

namespace gvt {

// One option of a program's table.
struct Option {
  const char* name;   // "--data", or a short "-o"
  const char* also;   // its other spelling ("-d" beside "--data"), or nullptr
  const char* value;  // the value it takes, named for the help ("FILE"), or nullptr
  const char* help;   // what it does: words, filled to the width of the help
};

// A program: its name, the lines of its usage, what it does, its options.
struct Program {
  const char* name;                  // "gelvarn-deck"
  const char* usage;                 // "[OPTIONS] TABLE [-o DECK]"; more lines after "\n"
  const char* about;                 // a paragraph, lines ended by "\n"
  std::vector<Option> options;       // without --help and --version, which every program has
  const char* statuses;              // the exit statuses, lines ended by "\n"
};

// An option as given: its entry of the table (the name under which main
// looks it up) and its value ("" for an option without one).
struct Given {
  std::string name;
  std::string value;
};

// The command line read against a program's table.
struct CommandLine {
  std::vector<Given> given;            // the options, in the order given
  std::vector<std::string> operands;   // the other arguments, in order
  bool help = false;                   // --help (or -h) was given
  bool version = false;                // --version was given
  std::string error;                   // a usage error ("unknown option --frob"), else ""
};

// The arguments read against the table; the first usage error stops the reading.
CommandLine parse_command_line(const Program& p, int argc, char** argv);

// The --help text: usage, what the program does, the options, the exit statuses.
std::string help_text(const Program& p);

// The --version line: the program's name and the project's version.
std::string version_line(const Program& p);

// The exit status of a usage error, the same in every tool.
inline constexpr int kUsageStatus = 1;

// One line on standard error, "PROGRAM: WHAT; try --help"; returns kUsageStatus.
int usage_error(const Program& p, const std::string& what);

// --help on the standard output (status 0, or 1 when it cannot be written),
// --version likewise; -1 when neither was asked for.
int help_or_version(const Program& p, const CommandLine& c);

}  // namespace gvt
