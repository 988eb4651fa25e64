// READF: not yet built.
#include "format/FORMAT.h"

bool READF(State& st, int unit, const Format& f, std::span<const Target> targets, bool eof_branch) {
  (void)st; (void)unit; (void)f; (void)targets; (void)eof_branch; return false;
}
// With false and line untouched, ask_listing_name takes its no-answer branch on the first pass.
bool READ_LINE(State& st, std::string& line) { (void)st; (void)line; return false; }
