// SET: starting values of one equilibrium calculation.
// pH and pe come from their activities TOT(1), TOT(2); water starts at
// activity 1; each element master species that is an unknown starts at a
// tenth of its element's total (an unknown with no total gets 1.0e-10, kept
// in TOT for the rest of the calculation); species above 30 start at zero
// molality, so the first activity coefficients see only the masters.
// Reads TOT, IEQ, NEMAX, NSPEC.  Sets LA(1..3), PE, M(1), M and LA of the
// unknown masters, M(31..NSPEC), TOT of an unknown with no total, and the
// log activities of the redox states held apart (st.rdx.sla).
#include <algorithm>
#include <cmath>

#include "data/ROUTINES.h"

void SET(State& st) {
  st.LA[1] = std::log10(st.TOT[1]);
  st.LA[2] = std::log10(st.TOT[2]);
  // The pe reported, and taken up by the next step, is that of the electron
  // activity this calculation uses.  A step without minerals and with pe
  // held fixed keeps the electron activity of its mixture (or of solution
  // 1), which need not be the pe of the solution computed last.
  st.PE = -st.LA[2];
  st.LA[3] = 0.0;
  st.M[1] = std::pow(10.0, st.LA[1]);
  for (int K = 4; K <= st.NEMAX; ++K) {
    if (st.IEQ[K] <= 0) continue;
    if (st.TOT[K] <= 0.0) st.TOT[K] = 1.0e-10;
    st.M[K] = 0.1 * st.TOT[K];
    st.LA[K] = std::log10(st.M[K]);
  }
  for (int I = kNFSP; I <= st.NSPEC; ++I) st.M[I] = 0.0;
  // A redox state held apart starts where its most abundant species, by
  // its constant and the starting activities, holds a tenth of the state's
  // total.
  Redox& R = st.rdx;
  for (int S = 1; S <= R.ns; ++S) {
    R8 TOP = -HUGE_VAL;
    for (int I = kNFSP; I <= st.NSPEC; ++I) {
      if (st.IN[I] == 0 || R.sof[I] != S) continue;
      R8 L = st.LKT[I];
      for (int J = 1; J <= st.NCOMP[I]; ++J) {
        const int K = st.LSP(I, J);
        if (K != R.sk[S] && K != 2) L = L + static_cast<R8>(st.CSP(I, J)) * st.LA[K];
      }
      TOP = std::max(TOP, L / static_cast<R8>(R.ocoef[I]));
    }
    R.sla[S] = std::log10(0.1 * R.stot[S]) - TOP;
  }
}
