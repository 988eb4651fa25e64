// PBUG: trace of one Newton iteration in the report (option 8 = 1).
// The two damping factors and the charge residual; pH and pe with the
// changes the limited corrections make; one line per element unknown
// (residual, total, change of the total from the phase transfers and its
// ratio to the total, activity of the master species, correction and the
// change of activity it stands for); one line per phase.
// RF is the reduction factor of the phase transfers, DPHPE the pH/pe
// factor, both as RESET holds them.  Reads Y, IEQ, NEMAX, NPHS, KEL2,
// DELTA, DTOT, TOT, LA, PH, PE, ENAME, SNAME, MNAME.  Writes the report.
#include <cmath>

#include "data/ROUTINES.h"
#include "format/format.h"

using gelvarn::phase_row;
using gelvarn::phase_unknown;

using gelvarn::Format;
using gelvarn::format;
using gelvarn::write;

// PBUG's trace lines, their format texts at the routine's top as in STEPP and PTOT: each routine
// writes its own lines.
void PBUG(State& st, R8 RF, R8 DPHPE) {
  static const Format F_FACT = format(
      " (/1X,'REDUCTION FACTOR: ',1PD12.5,5X,'ELECT: ',D12.5,5X,   'DPHPE: ',D12.5)");
  static const Format F_PH = format(" (10X,'PH = ',F8.4,5X,'DPH = ',F8.4)");
  static const Format F_PE = format(" (10X,'PE = ',F8.4,5X,'DPE = ',F8.4,5X,'DTHOR = ',1PD12.5)");
  static const Format F_ELT = format(" (1X,1PD12.5,2X,A8,3(3X,D12.5),2X,A8,3(3X,D12.5))");
  static const Format F_PHS = format(" (1X,1PD12.5,2X,A8,3(3X,D12.5))");

  write(st, 2, F_FACT, {RF, st.Y[1], DPHPE});
  // The change of pH or pe is -log10(1 + correction); a zero correction
  // gives a zero change, not a negative zero.
  if (st.IEQ[1] > 0) {
    const R8 DPH = -std::log10(st.DELTA[1] + 1.0) + 0.0;
    write(st, 2, F_PH, {st.PH, DPH});
  }
  if (st.IEQ[2] > 0) {
    const R8 DPE = -std::log10(st.DELTA[st.IEQ[2]] + 1.0) + 0.0;
    write(st, 2, F_PE, {st.PE, DPE, st.Y[2]});
  }
  for (int I = 4; I <= st.NEMAX; ++I) {
    const int K = st.IEQ[I];
    if (K <= 0) continue;
    const R8 A = ANTLOG(st.LA[I]);
    // The ratio of a total that is 0 is shown as 0, not as 0/0.
    const R8 RATIO = st.TOT[I] == 0.0 ? 0.0 : st.DTOT[K] / st.TOT[I];
    write(st, 2, F_ELT,
          {st.Y[I], st.ENAME[I], st.TOT[I], st.DTOT[K], RATIO, st.SNAME[I], A, st.DELTA[K],
           st.DELTA[K] * A});
  }
  for (int P = 1; P <= st.NPHS; ++P)
    write(st, 2, F_PHS,
          {st.Y[phase_row(P)], st.MNAME[P], st.TOT[phase_row(P)], st.DELTA[phase_unknown(st, P)]});
}
