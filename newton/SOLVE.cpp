// SOLVE: the Newton system of one iteration.
// Picks from the full equation set (AR, Y) the rows and columns of the
// current unknowns, in the order of their ordinals, into the augmented
// matrix SMAT (right-hand side in column NUNK1), and has SLNQ solve it.
// Before that, the element adjusted for electrical neutrality takes the
// charge-balance row with target zero, and the element given as alkalinity
// takes the alkalinity row; each first takes its currently computed total
// as its total, which is how those two totals follow the iteration.
// Reads AR, Y, IEQ, IEL, NEMAX, NPHS, KEL2, NUNK, NUNK1, NEUT, IALK, ELECT,
// and the rows and columns of the redox states held apart (st.rdx).
// Sets SMAT, TOT(NEUT), TOT(IALK), rows NEUT and IALK of AR, Y(NEUT),
// Y(IALK); DELTA through SLNQ.
#include <cmath>
#include <string>

#include "data/ROUTINES.h"
#include "format/format.h"

using gelvarn::phase_row;
using gelvarn::phase_unknown;
using gelvarn::not_finite;
using gelvarn::unknown_phase;

using gelvarn::fail;
using gelvarn::name_text;

namespace {

// The unknown of ordinal K, for messages: PH, PE, an element or a mineral.
std::string unknown_name(const State& st, int K) {
  if (K > st.NUNK) {
    const int S = K - st.NUNK;
    return gelvarn::redox_name(st, st.rdx.sk[S], st.rdx.sv[S]);
  }
  if (K > st.KEL2) return "MINERAL " + name_text(st.MNAME[unknown_phase(st, K)]);
  const int E = st.IEL[K];
  if (E == 1) return "PH";
  if (E == 2) return "PE";
  return name_text(st.ENAME[E]);
}


}  // namespace

void SOLVE(State& st) {
  if (st.NUNK == 0) return;
  // The redox states held apart follow the unknowns, ordinals NUNK + S:
  // their columns let the step of pH (and of pe, and of the neutrality
  // element) see how the states' species shift to keep their totals.
  const Redox& RX = st.rdx;
  const int NS = RX.ns, N0 = st.NUNK, N = N0 + NS;
  const int NEUT = st.NEUT, IALK = st.IALK, N1 = N + 1;
  if (NEUT >= 2) {
    st.TOT[NEUT] = st.AR(NEUT, NEUT);  // read before the row is replaced
    for (int J = 1; J <= st.NEMAX; ++J)
      if (st.IEQ[J] != 0) st.AR(NEUT, J) = st.AR(1, J);
    st.Y[NEUT] = -st.ELECT;
  }
  if (IALK != 0) {
    st.TOT[IALK] = st.AR(IALK, IALK);
    for (int J = 1; J <= st.NEMAX; ++J) st.AR(IALK, J) = st.AR(3, J);
    st.Y[IALK] = st.Y[3];
  }

  for (int J = 1; J <= st.NEMAX; ++J) {
    const int K = st.IEQ[J];
    if (K == 0) continue;
    for (int I = 1; I <= st.NEMAX; ++I)
      if (st.IEQ[I] != 0) st.SMAT(K, st.IEQ[I]) = st.AR(J, I);
    st.SMAT(K, N1) = st.Y[J];
    for (int P = 1; P <= st.NPHS; ++P) st.SMAT(K, phase_unknown(st, P)) = st.AR(J, phase_row(P));
    const int RJ = J == NEUT && NEUT >= 2 ? 1 : J == IALK ? 3 : J;  // the row J now holds
    for (int S = 1; S <= NS; ++S) st.SMAT(K, N0 + S) = RX.scol(S, RJ);
  }
  for (int P = 1; P <= st.NPHS; ++P) {
    const int R = phase_row(P), K = phase_unknown(st, P);
    for (int I = 1; I <= st.NEMAX; ++I)
      if (st.IEQ[I] > 0) st.SMAT(K, st.IEQ[I]) = st.AR(R, I);
    for (int Q = 1; Q <= st.NPHS; ++Q) st.SMAT(K, phase_unknown(st, Q)) = st.AR(R, phase_row(Q));
    for (int S = 1; S <= NS; ++S) st.SMAT(K, N0 + S) = 0.0;
    st.SMAT(K, N1) = st.Y[R];
  }
  for (int S = 1; S <= NS; ++S) {
    const int K = N0 + S;
    for (int J = 1; J <= N; ++J) st.SMAT(K, J) = 0.0;
    for (int I = 1; I <= st.NEMAX; ++I)
      if (st.IEQ[I] > 0) st.SMAT(K, st.IEQ[I]) = RX.srow(S, I);
    st.SMAT(K, K) = RX.sdiag[S];
    st.SMAT(K, N1) = RX.stot[S] - RX.ssum[S];
  }

  // A value that is not a finite number would pass through the elimination
  // unnoticed (its skip tests are false for NaN) and spoil the corrections.
  // While MODEL iterates, the fault goes to the rescue instead.
  for (int K = 1; K <= N; ++K)
    for (int J = 1; J <= N1; ++J)
      if (!std::isfinite(st.SMAT(K, J)))
        return not_finite(st, "THE NEWTON SYSTEM HOLDS A VALUE THAT IS NOT A FINITE NUMBER AT ITERATION " +
                                  std::to_string(st.ITER) + " (EQUATION OF " + unknown_name(st, K) +
                                  (J == N1 ? ", RIGHT-HAND SIDE" : ", COLUMN OF " + unknown_name(st, J)) +
                                  ").\nCALCULATION TERMINATED!");
  // The system is solved whole; the corrections of the states' masters are
  // not used (AQMOD rescales them as it does the element masters).
  st.NUNK = static_cast<I2>(N);
  st.NUNK1 = static_cast<I2>(N1);
  SLNQ(st);
  st.NUNK = static_cast<I2>(N0);
  st.NUNK1 = static_cast<I2>(N0 + 1);
  if (st.rsc.fault != 0) return;  // singular, handed to the rescue
  for (int K = 1; K <= st.NUNK; ++K)
    if (!std::isfinite(st.DELTA[K]))
      return not_finite(st, "THE CORRECTION OF " + unknown_name(st, K) +
                                " IS NOT A FINITE NUMBER AT ITERATION " + std::to_string(st.ITER) +
                                ".\nCALCULATION TERMINATED!");
}
