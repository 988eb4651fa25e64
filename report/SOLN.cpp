// SOLN: opens the report of initial solution ISOL and loads the solution
// into the working totals: its heading (number and title), the totals and
// the activities of H+ and the electron, its temperature, and pH and pe
// recovered from those activities.  The THOR target starts at 0.
// Reads STITLE, SAVTOT, SOLTC, the slot's redox states.  Sets TOT(1..30),
// THORT, TC, TK, PH, PE, the states of the calculation (redox_mix).
#include <cmath>

#include "data/ROUTINES.h"
#include "format/format.h"

using gelvarn::Format;
using gelvarn::Item;
using gelvarn::format;
using gelvarn::title_items;
using gelvarn::write;

void SOLN(State& st, I2 ISOL) {
  static const Format F_HEAD = format(" (/1X,'SOLUTION NUMBER ',I1,/1X,20A4/)");
  const std::array<Item, 20> T = title_items(st.STITLE[ISOL]);
  std::array<Item, 21> items;
  items[0] = Item(ISOL);
  for (int I = 0; I < 20; ++I) items[static_cast<std::size_t>(I) + 1] = T[static_cast<std::size_t>(I)];
  write(st, 2, F_HEAD, items);

  for (int I = 1; I <= kMAXEL; ++I) st.TOT[I] = st.SAVTOT(ISOL, I);
  // The elements given by their redox states hold them apart.
  gelvarn::redox_mix(st, ISOL == 1 ? 1.0 : 0.0, ISOL == 2 ? 1.0 : 0.0);
  st.THORT = 0.0;
  st.TC = st.SOLTC[ISOL];
  st.TK = st.TC + 273.16f;
  // (0 - log: a pH or pe of 0 is +0, not a negative zero.)
  st.PH = 0.0 - std::log10(st.TOT[1]);
  st.PE = 0.0 - std::log10(st.TOT[2]);
}
