// INOUT: the unknowns of one calculation, the species that take part, and
// the fixed entries of the equation matrix.
// Every element with a positive total is an unknown; the unknowns are
// numbered in increasing master species number (pH first and pe next when
// PICK made them unknowns).  A species above 30 takes part only when every
// master species of its reaction does.  The matrix is cleared, and each
// mineral of the calculation gets its equilibrium row and mole-transfer
// column; in a phase-boundary step the column of mineral 1 carries the
// reaction instead.
// Reads TOT(4..30), IEQ(1..3) as PICK set them, NCOMP, LSP, NPHS, NELMN,
// LELMN, CELMN, THMN, IOPT(3), NRXN, LRXN, RCOEF, RVAL.
// With redox states held apart (st.rdx.on), the states of the calculation
// and the state of each species: a species of a state other than the
// master state takes part when its state has a total and its components
// but the owner and the electron take part.
// Sets IEQ, IEL, KEL2, NEMAX, IN, NSPEC, AR, st.rdx (ns, sk, sv, stot, sof).
#include "data/ROUTINES.h"
#include "format/format.h"

using gelvarn::phase_row;
using gelvarn::reaction_row;

namespace {

// The states held apart in this calculation: those of the elements the
// analysis gave by their states, other than the master state, that have a
// total; and the state of each species.
void redox_states(State& st) {
  Redox& R = st.rdx;
  gelvarn::redox_table(st);
  R.ns = 0;
  for (int K = 4; K <= kMAXEL; ++K) {
    if (R.on[K] == 0) continue;
    const int m = gelvarn::master_valence(st, K);
    for (int v = -kVAL0; v <= kVAL0; ++v) {
      if (v == m || !(R.cur[K][v + kVAL0] > 0.0)) continue;
      R.ns = static_cast<I2>(R.ns + 1);
      R.sk[R.ns] = static_cast<I2>(K);
      R.sv[R.ns] = static_cast<I2>(v);
      R.stot[R.ns] = R.cur[K][v + kVAL0];
    }
  }
  for (int I = 1; I <= kMAXSP; ++I) {
    R.sof[I] = 0;
    if (I < kNFSP || st.NCOMP[I] == 0) continue;
    const int K = R.owner[I];
    if (K < 0) {
      // No owner: left out where any of its elements is held apart.
      for (int J = 1; J <= st.NCOMP[I]; ++J) {
        const int L = st.LSP(I, J);
        if (L >= 4 && L <= kMAXEL && R.on[L] != 0) R.sof[I] = -1;
      }
      continue;
    }
    if (K == 0 || R.on[K] == 0 || R.sval[I] == gelvarn::master_valence(st, K)) continue;
    R.sof[I] = -1;  // a state without a total: the species is not formed
    for (int S = 1; S <= R.ns; ++S)
      if (R.sk[S] == K && R.sv[S] == R.sval[I]) R.sof[I] = static_cast<I2>(S);
  }
}

}  // namespace

void INOUT(State& st) {
  // Element unknowns: those with a positive total.  Entries 1..3 keep the
  // flags that PICK set.
  for (int I = 4; I <= kMAXEL; ++I) st.IEQ[I] = st.TOT[I] > 0.0 ? 1 : 0;

  // Numbering in increasing master species number.
  I2 N = 0;
  st.NEMAX = 0;
  for (int I = 1; I <= kMAXEL; ++I) {
    if (st.IEQ[I] == 0) continue;
    N = static_cast<I2>(N + 1);
    st.IEQ[I] = N;
    st.NEMAX = static_cast<I2>(I);
    st.IEL[N] = static_cast<I2>(I);
  }
  st.KEL2 = N;
  if (st.NEMAX < 4) st.NEMAX = 4;

  // Master species in use: H+, the electron and water always.
  st.IN[1] = st.IN[2] = st.IN[3] = 1;
  for (int I = 4; I <= kMAXEL; ++I) st.IN[I] = st.IEQ[I] > 0 ? 1 : 0;

  // Every loop over species runs 1..NSPEC, so NSPEC covers at least the
  // master species in use, and it is set afresh for each calculation: a
  // calculation in which no species above 30 takes part must neither skip
  // its own master species nor loop over the species of an earlier one.
  st.NSPEC = st.NEMAX;
  redox_states(st);
  for (int I = kNFSP; I <= kMAXSP; ++I) {
    st.IN[I] = 0;
    if (st.NCOMP[I] == 0) continue;
    // A species of a state held apart needs its state, not its owner's
    // master species or the electron; one whose electrons no element takes
    // cannot stand beside elements held as their states.
    const Redox& R = st.rdx;
    const int S = R.sof[I];
    if (S < 0) continue;
    const int OWN = S > 0 ? R.sk[S] : 0;
    bool all = true;
    for (int J = 1; J <= st.NCOMP[I]; ++J) {
      const int L = st.LSP(I, J);
      if (S > 0 && (L == OWN || L == 2)) continue;
      if (st.IN[L] <= 0) {
        all = false;
        break;
      }
    }
    if (!all) continue;
    st.IN[I] = 1;
    st.NSPEC = static_cast<I2>(I);
  }
  for (int S = 1; S <= st.rdx.ns; ++S) {
    bool any = false;
    for (int I = kNFSP; I <= st.NSPEC && !any; ++I) any = st.IN[I] != 0 && st.rdx.sof[I] == S;
    if (!any)
      gelvarn::fail(st, gelvarn::redox_name(st, st.rdx.sk[S], st.rdx.sv[S]) +
                            " HAS A TOTAL, BUT NONE OF ITS SPECIES CAN FORM IN THIS CALCULATION\n"
                            "(THEIR OTHER COMPONENTS HAVE NO TOTAL, OR THE DATA HAVE NO SPECIES OF THAT STATE).\n"
                            "CALCULATION TERMINATED!");
  }

  for (int I = 1; I <= kMAXEQ; ++I)
    for (int J = 1; J <= kMAXEQ; ++J) st.AR(I, J) = 0.0;

  if (st.NPHS <= 0) return;

  // Mineral P: row K is its equilibrium (log activities of its master
  // species), column K its mole transfer (a dissolved mole adds CELMN to
  // each total, so the mass-balance rows carry -CELMN).  Minerals carry no
  // charge; their THOR enters the THOR row.
  for (int P = 1; P <= st.NPHS; ++P) {
    const int K = phase_row(P);
    for (int J = 1; J <= st.NELMN[P]; ++J) {
      const int E = st.LELMN(P, J);
      st.AR(E, K) = -static_cast<R8>(st.CELMN(P, J));
      st.AR(K, E) = static_cast<R8>(st.CELMN(P, J));
    }
    st.AR(1, K) = 0.0;
    st.AR(2, K) = -static_cast<R8>(st.THMN[P]);
  }

  // Phase-boundary step: the unknown of mineral 1 is the amount of
  // reaction; its row still holds mineral 1's equilibrium.  A component
  // 1..30 enters the row of its number (rows 1..3 are the charge, THOR and
  // alkalinity rows).  The charge component (0) enters the charge row,
  // whose target, the electrical balance, moves with the reaction; as in
  // the reaction steps of given amounts, a later charge component replaces
  // an earlier one.  A component
  // above 30 acts on the redox state only: it has no row of its own (rows
  // 31..50 are the minerals' equations) and enters through the THOR row
  // like every component.
  if (st.IOPT[3] == 6) {
    for (int I = 1; I <= kMAXEL; ++I) st.AR(I, reaction_row()) = 0.0;
    bool charged = false;
    R4 CHG = 0.0f;  // charge of one mole of reaction: the last component 0
    for (int I = 1; I <= st.NRXN; ++I) {
      const int L = st.LRXN[I];
      if (L == 0) {
        charged = true;
        CHG = st.RCOEF[I];
      } else if (L >= 1 && L <= kMAXEL) {
        st.AR(L, reaction_row()) = st.AR(L, reaction_row()) - static_cast<R8>(st.RCOEF[I]);
      }
      st.AR(2, reaction_row()) = st.AR(2, reaction_row()) - static_cast<R8>(st.RVAL[I] * st.RCOEF[I]);
    }
    if (charged) st.AR(1, reaction_row()) = st.AR(1, reaction_row()) - static_cast<R8>(CHG);
  }
}
