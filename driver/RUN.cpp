// RUN: the entry of a whole run.  MAIN never returns; every end of the run,
// normal or fatal, unwinds here through the stop routine with its status.
#include "data/ROUTINES.h"
#include "format/FORMAT.h"

int RUN(State& st) {
  try {
    MAIN(st);
  } catch (const StopRun& s) {
    progress_clear(st);  // the terminal's progress line, when one was shown
    return s.status;
  }
  return 1;  // not reached: MAIN ends only by a stop
}
