// SET: not yet built.
#include "data/ROUTINES.h"

void SET(State& st) { (void)st; }
