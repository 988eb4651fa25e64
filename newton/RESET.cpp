// RESET: the damped update of the unknowns after a Newton step.
// Limits the corrections: the phase transfers by a reduction factor so that
// no element loses more than 90 per cent of its total in one iteration, pH
// and pe by one shared factor so that an activity changes by at most a
// factor 0.25..2.5 (0.68..1.33 from iteration 40 on).  Discards the
// corrections of the ordinary elements (the rescaling of the species
// distribution moves those).  Then updates pH, pe, the log activity of the
// neutrality and alkalinity masters, the element totals changed by the
// phase transfers, the amounts of the phases and the target THOR.
// Reads DELTA, AR (phase columns), IEQ, IEL, KPE1, KEL1, KEL2, KMN1, KMN2,
// NPHS, NEMAX, NEUT, IALK, ITER, THMN, RTHOR, IOPT(3), IOPT(8).
// Sets DELTA (limited), DTOT, LA, TOT, PH, PE, THORT, and in a phase-boundary
// step with a charge component ELECTT; counts the reversals of pH steps cut
// by the limit (st.rsc.phrev, phsign).
#include <algorithm>
#include <cmath>

#include "data/ROUTINES.h"

using gelvarn::phase_row;
using gelvarn::unknown_phase;

namespace {

// A relative correction of a master activity that no factor limits: at
// -1 or below it would take the activity to zero or less, so it becomes a
// fall to one tenth; above 6.6 it is cut to a rise by a factor 7.6.
R8 clamped(R8 x) {
  if (x <= -1.0) return -0.9;
  if (x > 6.6) return 6.6;
  return x;
}

}  // namespace

void RESET(State& st) {
  R8 RF = 1.0;     // reduction factor of the phase transfers
  R8 DPHPE = 1.0;  // shared factor of the pH and pe corrections
  R8 LO = -0.75, HI = 1.5;
  if (st.ITER >= 40) {
    LO = -0.32;
    HI = 0.33;
  }

  for (int I = 1; I <= st.NEMAX; ++I) st.DTOT[I] = 0.0;
  if (st.NPHS > 0) {
    for (int K = st.KEL1; K <= st.KEL2; ++K) {
      const int E = st.IEL[K];
      for (int Q = st.KMN1; Q <= st.KMN2; ++Q)
        st.DTOT[K] = st.DTOT[K] - st.AR(E, phase_row(unknown_phase(st, Q))) * st.DELTA[Q];
    }
    // 0.9 is a 4-byte constant.
    for (int K = st.KEL1; K <= st.KEL2; ++K) {
      const int E = st.IEL[K];
      if (st.DTOT[K] + st.TOT[E] <= 0.0)
        RF = std::min(RF, -static_cast<R8>(0.9f) * st.TOT[E] / st.DTOT[K]);
    }
  }
  // pH and pe: a correction on or beyond a bound sets the shared factor.
  const auto bound = [&](R8 D) {
    if (D <= LO || D >= HI) DPHPE = std::min(DPHPE, D < 0.0 ? std::fabs(LO) / std::fabs(D) : HI / D);
  };
  if (st.IEQ[1] != 0) bound(st.DELTA[1]);
  if (st.KPE1 != 0) bound(st.DELTA[st.KPE1]);

  if (RF != 1.0 && st.NPHS > 0) {
    for (int K = st.KEL1; K <= st.KEL2; ++K) st.DTOT[K] = st.DTOT[K] * RF;
    for (int Q = st.KMN1; Q <= st.KMN2; ++Q) st.DELTA[Q] = st.DELTA[Q] * RF;
  }
  for (int I = 4; I <= st.NEMAX; ++I)
    if (I != st.NEUT && I != st.IALK && st.IEQ[I] > 0) st.DELTA[st.IEQ[I]] = 0.0;
  if (st.IEQ[1] > 0) st.DELTA[1] = st.DELTA[1] * DPHPE;
  if (st.IEQ[2] > 0) st.DELTA[st.IEQ[2]] = st.DELTA[st.IEQ[2]] * DPHPE;
  // Under a strong pe limit a small pH correction keeps its sign and takes
  // a tenth of the magnitude of the scaled pe correction.  A pH correction
  // of exactly zero has no sign to keep and stays zero.
  if (DPHPE < 1.0e-5 && std::fabs(st.DELTA[1]) < 1.0e-4 && st.IEQ[2] > 0 && st.DELTA[1] != 0.0)
    st.DELTA[1] = std::fabs(st.DELTA[2] / (10.0 * st.DELTA[1])) * st.DELTA[1];

  if (st.IOPT[8] == 1) PBUG(st, RF, DPHPE);
  // A pH step cut by the limit against the direction of the last one cut:
  // the count by which stalled_charge knows a pH swinging between limits.
  if (st.IEQ[1] > 0 && DPHPE < 1.0 && st.DELTA[1] != 0.0) {
    const I2 sign = st.DELTA[1] > 0.0 ? I2{1} : I2{-1};
    if (st.rsc.phsign == -sign) st.rsc.phrev = static_cast<I2>(st.rsc.phrev + 1);
    st.rsc.phsign = sign;
  }

  if (st.NEUT != 0) {
    const R8 X = clamped(st.DELTA[st.IEQ[st.NEUT]]);
    st.LA[st.NEUT] = st.LA[st.NEUT] + std::log10(1.0 + X);
    st.TOT[1] = std::pow(10.0, st.LA[1]);
    st.PH = -st.LA[1];
  }
  if (st.IALK != 0) {
    const R8 X = clamped(st.DELTA[st.IEQ[st.IALK]]);
    st.LA[st.IALK] = st.LA[st.IALK] + std::log10(1.0 + X);
  }
  if (st.KPE1 != 0) {
    st.TOT[2] = (st.DELTA[st.KPE1] + 1.0) * st.TOT[2];
    st.LA[2] = std::log10(st.TOT[2]);
    st.PE = -st.LA[2];
  }
  if (st.NPHS > 0) {
    for (int K = st.KEL1; K <= st.KEL2; ++K) {
      const int E = st.IEL[K];
      st.TOT[E] = st.TOT[E] + st.DTOT[K];
      if (st.TOT[E] <= 1.0e-30) st.TOT[E] = 1.0e-30;
    }
    for (int Q = st.KMN1; Q <= st.KMN2; ++Q) {
      const int P = unknown_phase(st, Q);
      st.TOT[phase_row(P)] = st.TOT[phase_row(P)] + st.DELTA[Q];
      // In a phase-boundary step the first phase is the reaction itself.
      const R8 C = (st.IOPT[3] == 6 && Q == st.KMN1) ? static_cast<R8>(st.RTHOR)
                                                     : static_cast<R8>(st.THMN[P]);
      st.THORT = st.THORT + C * st.DELTA[Q];
      // A charge component of the reaction (number 0) moves the electrical
      // balance the step must reproduce by its moles per mole of reaction,
      // as a reaction step of given amount does; the last such component
      // counts, as there.
      if (st.IOPT[3] == 6 && Q == st.KMN1) {
        for (int I = st.NRXN; I >= 1; --I) {
          if (st.LRXN[I] != 0) continue;
          st.ELECTT = st.ELECTT + static_cast<R8>(st.RCOEF[I]) * st.DELTA[Q];
          break;
        }
      }
    }
  }
}
