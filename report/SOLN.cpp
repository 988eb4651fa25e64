// SOLN: opens the report of initial solution ISOL and loads the solution
// into the working totals: its heading (number and title), the totals and
// the activities of H+ and the electron, its temperature, and pH and pe
// recovered from those activities.  The THOR target starts at 0.
// Reads STITLE, SAVTOT, SOLTC.  Sets TOT(1..30), THORT, TC, TK, PH, PE.
#include <cmath>
#include <cstdio>
#include <string>

#include "data/ROUTINES.h"
#include "format/FORMAT.h"

void SOLN(State& st, I2 ISOL) {
  static const Format F_HEAD = FORMAT(" (/1X,'SOLUTION NUMBER ',I1,/1X,20A4/)");
  const std::array<Item, 20> T = title_items(st.STITLE[ISOL]);
  std::array<Item, 21> items;
  items[0] = Item(ISOL);
  for (int I = 0; I < 20; ++I) items[static_cast<std::size_t>(I) + 1] = T[static_cast<std::size_t>(I)];
  WRITE(st, 2, F_HEAD, items);

  for (int I = 1; I <= kMAXEL; ++I) st.TOT[I] = st.SAVTOT(ISOL, I);
  st.THORT = 0.0;
  st.TC = st.SOLTC[ISOL];
  st.TK = st.TC + 273.16f;
  // The water formulas of the equilibrium constants hold only below the
  // critical point and while density and dielectric constant stay positive.
  if (!TEMPOK(st.TC)) {
    char t[32];
    std::snprintf(t, sizeof t, "%.6G", static_cast<R8>(st.TC));
    FAIL(st, "SOLUTION " + std::to_string(ISOL) + ": THE TEMPERATURE " + t +
                 " C LIES OUTSIDE THE RANGE OF THE WATER FORMULAS\n"
                 "(ABOVE ABOUT -154 C AND BELOW 374.11 C).\nCALCULATION TERMINATED!");
  }
  st.PH = -std::log10(st.TOT[1]);
  st.PE = -std::log10(st.TOT[2]);
  // 10**-pH and 10**-pe of a value beyond the range of the reals have no
  // logarithm to come back to.
  if (!std::isfinite(st.PH) || !std::isfinite(st.PE))
    FAIL(st, "SOLUTION " + std::to_string(ISOL) +
                 ": THE PH OR PE OF THE SOLUTION CARD IS TOO LARGE IN MAGNITUDE\n"
                 "(ITS ACTIVITY 10**-PH OR 10**-PE IS NOT A POSITIVE NUMBER).\n"
                 "CALCULATION TERMINATED!");
}
