// PICK: not yet built.
#include "data/ROUTINES.h"

void PICK(State& st, I2 ISEL) { (void)st; (void)ISEL; }
