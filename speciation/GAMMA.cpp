// GAMMA: not yet built.
#include "data/ROUTINES.h"

void GAMMA(State& st) { (void)st; }
