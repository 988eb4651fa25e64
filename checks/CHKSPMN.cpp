// CHKSPMN: not yet built.
#include "data/ROUTINES.h"

void CHKSPMN(State& st, I2 ISEL) { (void)st; (void)ISEL; }
