// PBUG: not yet built.
#include "data/ROUTINES.h"

void PBUG(State& st, R8 RF, R8 DPHPE) { (void)st; (void)RF; (void)DPHPE; }
