// index_fault: an index outside a 1-based array in a checked build.  This is
// a programming fault, never an input fault: input is checked before it is
// used as an index.  Stops at once so the test or fuzzer shows where.
#include <cstdio>
#include <cstdlib>

#include "data/STATE.h"

namespace gelvarn {

#ifdef GELVARN_INDEX_CHECK
void index_fault(const char* what, int i, int j) {
  std::fprintf(stderr, "index fault: %s(%d,%d) outside its bounds\n", what, i, j);
  std::abort();
}
#endif

}  // namespace gelvarn
