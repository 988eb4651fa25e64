// gelvarn: the program entry.  One fresh state, one run: the console dialog
// without arguments, else the command line (driver/run_args.cpp).
#include <cstdlib>
#include <memory>

#include "data/ROUTINES.h"

using gelvarn::run_args;

int main(int argc, char** argv) {
  auto st = std::make_unique<State>();
  if (const char* thm = std::getenv("GELVARN_THM")) st->io.thm_env = thm;
  return run_args(*st, argc, argv, stdout, stderr);
}
