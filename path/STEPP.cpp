// STEPP: not yet built.
#include "data/ROUTINES.h"

void STEPP(State& st) { (void)st; }
