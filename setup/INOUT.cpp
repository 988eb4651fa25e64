// INOUT: not yet built.
#include "data/ROUTINES.h"

void INOUT(State& st) { (void)st; }
