// MODEL: not yet built.
#include "data/ROUTINES.h"

void MODEL(State& st) { (void)st; }
