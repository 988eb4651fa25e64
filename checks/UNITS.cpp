// UNITS: not yet built.
#include "data/ROUTINES.h"

void UNITS(State& st, I2 N) { (void)st; (void)N; }
