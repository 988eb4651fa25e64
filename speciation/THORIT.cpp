// THORIT: not yet built.
#include "data/ROUTINES.h"

R4 THORIT(State& st) { (void)st; return 0.0f; }
