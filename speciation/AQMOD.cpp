// AQMOD: not yet built.
#include "data/ROUTINES.h"

void AQMOD(State& st, I2 N) { (void)st; (void)N; }
