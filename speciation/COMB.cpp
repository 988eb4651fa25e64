// COMB: not yet built.
#include "data/ROUTINES.h"

void COMB(State& st, I2 N) { (void)st; (void)N; }
