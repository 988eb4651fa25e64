// READ: not yet built.
#include "data/ROUTINES.h"

void READ(State& st, I2 ISEL) { (void)st; (void)ISEL; }
