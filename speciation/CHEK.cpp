// CHEK: not yet built.
#include "data/ROUTINES.h"

void CHEK(State& st) { (void)st; }
