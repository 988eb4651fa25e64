// gelvarn: the program entry.  One fresh state, one run.
#include <memory>

#include "data/ROUTINES.h"

int main() {
  auto st = std::make_unique<State>();
  return RUN(*st);
}
