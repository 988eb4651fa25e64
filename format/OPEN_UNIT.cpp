// OPEN_UNIT: not yet built.
#include "format/FORMAT.h"

void OPEN_UNIT(State& st, int unit, const std::string& name) { (void)st; (void)unit; (void)name; }
void REWIND(State& st, int unit) { (void)st; (void)unit; }
bool SAME_FILE(const std::string& a, const std::string& b) { (void)a; (void)b; return false; }
