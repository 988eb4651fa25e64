// not_finite: a value of the iteration that is not a finite number (a
// report full of NaN would pass for a result).  While MODEL iterates, the
// calculation is handed over to the rescue (rescue_fault, kind 2), which
// either converges it or ends the run with text and its own reason; outside
// the iteration the run ends with text at once.
// Reads st.rsc.trap.
#include "data/ROUTINES.h"
#include "format/format.h"

namespace gelvarn {

void not_finite(State& st, const std::string& text) {
  if (st.rsc.trap == 0) fail(st, text);
  rescue_fault(st, 2, text);
}

}  // namespace gelvarn
