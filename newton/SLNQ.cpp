// SLNQ: not yet built.
#include "data/ROUTINES.h"

void SLNQ(State& st) { (void)st; }
