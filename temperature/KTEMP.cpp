// KTEMP: not yet built.
#include "data/ROUTINES.h"

void KTEMP(State& st, I2 ISEL) { (void)st; (void)ISEL; }
