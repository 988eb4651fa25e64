// MINCON: not yet built.
#include "data/ROUTINES.h"

void MINCON(State& st) { (void)st; }
