// SOLVE: not yet built.
#include "data/ROUTINES.h"

void SOLVE(State& st) { (void)st; }
