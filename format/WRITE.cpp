// WRITE: not yet built.
#include "format/FORMAT.h"

void WRITE(State& st, int unit, const Format& f, std::span<const Item> items) {
  (void)st; (void)unit; (void)f; (void)items;
}
