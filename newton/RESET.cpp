// RESET: not yet built.
#include "data/ROUTINES.h"

void RESET(State& st) { (void)st; }
