// PTOT: not yet built.
#include "data/ROUTINES.h"

void PTOT(State& st, I2 ISEL) { (void)st; (void)ISEL; }
