// SOLN: not yet built.
#include "data/ROUTINES.h"

void SOLN(State& st, I2 ISOL) { (void)st; (void)ISOL; }
