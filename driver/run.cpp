// run: the entry of a whole run.  MAIN never returns; every end of the run,
// normal or fatal, unwinds here through the stop routine with its status.
#include "data/ROUTINES.h"
#include "format/format.h"

namespace gelvarn {

using gelvarn::StopRun;
using gelvarn::catch_signals;
using gelvarn::restore_signals;

int run(State& st) {
  catch_signals(st);
  int status = 1;  // kept only if MAIN returned, which it never does
  try {
    MAIN(st);
  } catch (const StopRun& s) {
    progress_clear(st);  // the terminal's progress line, when one was shown
    status = s.status;
  }
  restore_signals(st);
  return status;
}

}  // namespace gelvarn
