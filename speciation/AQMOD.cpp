// AQMOD: species distribution and balance sums.
//   AQMOD(1): molalities of every species in use from the log activities of
//     its master species; two rescaling passes that move each ordinary
//     element master species toward its given total (cations first, then
//     anions and uncharged masters, with the molalities recomputed between
//     the passes); then the final molalities with the balance sums ELECT,
//     THOR, ALK, the computed element totals on the diagonal of AR and the
//     derivative columns of the mass, charge, THOR and alkalinity rows;
//     then the phase residuals.
//   AQMOD(2): the phase residuals alone.
// Other values of N do nothing.  COMB(2) has cleared the rows that are
// filled here; every unknown element has a positive total.
// Reads LKT, LG, NCOMP, LSP, CSP, Z, V, ALKSP, IN, LA, TOT, IEQ, NSPEC,
// NEMAX, NEUT, IALK, IOPT(8), NPHS, LKTPH, NELMN, LELMN, CELMN.
// Sets LM, M, LA of the rescaled masters, ELECT, THOR, ALK, AR, Y(31..),
// and Z(2): 0 while the final sums are formed (the electron carries no
// charge in them), -1 on return.  With redox states held apart (st.rdx),
// rescales their masters (sla) toward their totals and sums their species
// (ssum).
#include <cmath>

#include "data/ROUTINES.h"
#include "format/format.h"

using gelvarn::phase_row;

using gelvarn::Format;
using gelvarn::format;
using gelvarn::write;

namespace {

// log molality of a species of a redox state held apart: formed from the
// state's master, which takes the place of its owner's master species and
// of the electrons.
[[gnu::noinline]] R8 state_log_molality(const State& st, int I, int S) {
  R8 LM = st.LKT[I] - st.LG[I];
  const int OWN = st.rdx.sk[S];
  for (int J = 1; J <= st.NCOMP[I]; ++J) {
    const int K = st.LSP(I, J);
    if (K != OWN && K != 2) LM = LM + static_cast<R8>(st.CSP(I, J)) * st.LA[K];
  }
  return LM + static_cast<R8>(st.rdx.ocoef[I]) * st.rdx.sla[S];
}

// log molality of species I from the current activities: its mass action.
inline R8 log_molality(const State& st, int I) {
  if (const int S = st.rdx.sof[I]; S > 0) return state_log_molality(st, I, S);
  R8 LM = st.LKT[I] - st.LG[I];
  for (int J = 1; J <= st.NCOMP[I]; ++J)
    LM = LM + static_cast<R8>(st.CSP(I, J)) * st.LA[st.LSP(I, J)];
  return LM;
}

// ANTLOG of a species' log molality, kept from the last call where the log
// molality has not changed: most species do not from one pass to the next
// (only the masters of one charge are rescaled in a pass), and the result
// is the same to the bit.
inline R8 molality(State& st, int I, R8 LM) {
  if (LM == st.antlog_arg[I]) return st.antlog_val[I];
  st.antlog_arg[I] = LM;
  return st.antlog_val[I] = ANTLOG(LM);
}

// The new log activity of a master (or of a redox state's master) whose
// species hold CT of the element where TOT is wanted, E of it in species of
// more than one atom of it.
R8 rescaled(R8 LA, R8 CT, R8 E, R8 TOT) {
  if (CT <= 0.0) CT = 1.0e-35;
  if (E / CT < 1.0e-6 || CT / TOT > 1000.0) {
    // Simple rescaling: the total is taken to follow the activity.
    return LA + (std::log10(TOT) - std::log10(CT));
  }
  // The mass in species with more than one atom grows with the square of
  // the factor x on the activity: x is the positive root of P x^2 + Q x = TOT.
  const R8 P = E;
  const R8 Q = CT - E;
  R8 R = Q - std::sqrt(Q * Q + 4.0 * P * TOT);
  if (R >= 0.0) R = -1.0e-6;
  return LA + (std::log10(-R) - std::log10(2.0 * P));
}

// Y(30+P) = ln 10 (log K - log IAP) of every phase; positive when the
// solution is undersaturated.
void phase_residuals(State& st) {
  const R8 LN10 = std::log(10.0);
  for (int P = 1; P <= st.NPHS; ++P) {
    R8 S = 0.0;
    for (int J = 1; J <= st.NELMN[P]; ++J)
      S = S + static_cast<R8>(st.CELMN(P, J)) * st.LA[st.LELMN(P, J)];
    st.Y[phase_row(P)] = LN10 * (st.LKTPH[P] - S);
  }
}

}  // namespace

void AQMOD(State& st, I2 N) {
  if (N == 2) {
    if (st.NPHS != 0) phase_residuals(st);
    return;
  }
  if (N != 1) return;
  static const Format F_LARGE = format(" (/1X,'SPECIES NUMBER ',I3,' IS LARGE.  LM = ',D12.4)");

  st.ELECT = 0.0;
  st.THOR = 0.0;
  st.ALK = 0.0;

  // Two rescaling passes: 1 the masters of positive charge, 2 the others.
  std::array<R8, kMAXEL + 1> E;  // mass of element K in species holding more than one atom of it
  Redox& RX = st.rdx;
  std::array<R8, kMAXST + 1> ES;  // the same of each redox state held apart
  for (int PASS = 1; PASS <= 2; ++PASS) {
    E.fill(0.0);
    for (int S = 1; S <= RX.ns; ++S) RX.ssum[S] = ES[S] = 0.0;
    for (int I = 1; I <= st.NSPEC; ++I) {
      if (st.IN[I] == 0) continue;
      st.LM[I] = log_molality(st, I);
      st.M[I] = molality(st, I, st.LM[I]);
      if (st.M[I] > 10.0 && st.IOPT[8] > 0 && I != 2) write(st, 2, F_LARGE, {I, st.LM[I]});
      if (st.M[I] == 0.0) continue;
      const int S = RX.sof[I];
      const int OWN = S > 0 ? RX.sk[S] : 0;
      for (int J = 1; J <= st.NCOMP[I]; ++J) {
        const int K = st.LSP(I, J);
        const R8 C = static_cast<R8>(st.CSP(I, J)) * st.M[I];
        if (K < 4) continue;
        if (K == OWN) {
          RX.ssum[S] = RX.ssum[S] + C;  // running computed total of the state
          if (st.CSP(I, J) > 1.0f) ES[S] = ES[S] + C;
          continue;
        }
        st.AR(K, K) = st.AR(K, K) + C;  // running computed total of element K
        if (st.CSP(I, J) > 1.0f) E[K] = E[K] + C;
      }
    }
    for (int K = 4; K <= st.NEMAX; ++K) {
      if (st.IEQ[K] == 0) continue;
      const bool alone = K == st.NEUT || K == st.IALK || (PASS == 1 && st.Z[K] <= 0.0f) ||
                         (PASS == 2 && st.Z[K] > 0.0f);
      if (!alone) st.LA[K] = rescaled(st.LA[K], st.AR(K, K), E[K], st.TOT[K]);
      st.AR(K, K) = 0.0;
    }
    // The states held apart, in the pass of their element's master.
    for (int S = 1; S <= RX.ns; ++S) {
      const bool cation = st.Z[RX.sk[S]] > 0.0f;
      if ((PASS == 1) == cation) RX.sla[S] = rescaled(RX.sla[S], RX.ssum[S], ES[S], RX.stot[S]);
    }
  }

  // Final sums, the electron without charge.  A species of a redox state
  // held apart counts toward its state, not its owner's row, and its owner
  // and electrons are no columns of it: it does not depend on them.
  st.Z[2] = 0.0f;
  for (int S = 1; S <= RX.ns; ++S) {
    RX.ssum[S] = RX.sdiag[S] = 0.0;
    for (int K = 1; K <= kMAXEL; ++K) RX.scol(S, K) = RX.srow(S, K) = 0.0;
  }
  for (int I = 1; I <= st.NSPEC; ++I) {
    if (st.IN[I] == 0) continue;
    st.LM[I] = log_molality(st, I);
    st.M[I] = molality(st, I, st.LM[I]);
    // A species of an element (a component above 3) this rare is left out
    // of the sums; species of H+, the electron and water never are.
    if (st.LM[I] < -25.0) {
      for (int J = 1; J <= st.NCOMP[I]; ++J)
        if (st.LSP(I, J) > 3) {
          st.M[I] = 0.0;
          break;
        }
    }
    if (st.M[I] == 0.0) continue;
    const R8 ZI = st.Z[I], VI = st.V[I], AI = st.ALKSP[I];
    const int S = RX.sof[I];
    const int OWN = S > 0 ? RX.sk[S] : 0;
    if (S > 0) {
      const R8 C = static_cast<R8>(RX.ocoef[I]) * st.M[I];
      RX.ssum[S] = RX.ssum[S] + C;
      RX.sdiag[S] = RX.sdiag[S] + C;
      for (int L = 1; L <= st.NCOMP[I]; ++L) {
        const int K2 = st.LSP(I, L);
        if (K2 >= 4 && K2 != OWN) RX.scol(S, K2) = RX.scol(S, K2) + C;
        if (K2 != OWN && K2 != 2)
          RX.srow(S, K2) = RX.srow(S, K2) + static_cast<R8>(st.CSP(I, L)) * st.M[I];
      }
      RX.scol(S, 1) = RX.scol(S, 1) + ZI * C;
      RX.scol(S, 2) = RX.scol(S, 2) + VI * C;
      RX.scol(S, 3) = RX.scol(S, 3) + AI * C;
    }
    for (int J = 1; J <= st.NCOMP[I]; ++J) {
      const int K = st.LSP(I, J);
      if (S > 0 && (K == OWN || K == 2)) continue;
      const R8 C = static_cast<R8>(st.CSP(I, J)) * st.M[I];
      for (int L = 1; L <= st.NCOMP[I]; ++L) {
        const int K2 = st.LSP(I, L);
        if (K2 >= 4 && K2 != OWN) st.AR(K2, K) = st.AR(K2, K) + C;
      }
      st.AR(1, K) = st.AR(1, K) + ZI * C;
      st.AR(2, K) = st.AR(2, K) + VI * C;
      st.AR(3, K) = st.AR(3, K) + AI * C;
    }
    st.THOR = st.THOR + VI * st.M[I];
    st.ELECT = st.ELECT + ZI * st.M[I];
    st.ALK = st.ALK + AI * st.M[I];
  }
  st.Z[2] = -1.0f;

  if (st.NPHS != 0) phase_residuals(st);
}
