// The command line of gelvarn-inverse.
#pragma once

#include <string>
#include <vector>

#include "tools/inverse/inverse.h"

namespace gvt::inv {

struct Options {
  std::string report;
  Question q;
  std::string data;                       // --data FILE ("" the report's own)
  std::vector<std::string> cards;         // --cards FILE: more LOOK MIN and MINERALS blocks
  std::string csv, json;                  // --csv OUT, --json OUT ("-" standard output)
  bool help = false, version = false;
};

// The options as given; false with a one-line message in why.
bool parse_options(int argc, char** argv, Options* o, std::string* why);

// The items of --uncertainty: U, NAME=U, P:U, P:NAME=U (NAME an element or
// pH), comma separated.
bool parse_uncertainty(const std::string& text, Uncertainty* u, std::string* why);

extern const char* const kUsage;

}  // namespace gvt::inv
