// CHKSPMN: balance checks of the reactions just read.
// ISEL = 1: every species reaction must name master species 1..MAXEL and
// balance in charge.  ISEL = 2: every mineral reaction of the MINERALS block
// must balance in charge and in operational valence (the electron counted
// with valence -1 while the minerals are checked).  Each fault is written to
// the report and sets the error code st.IERR (1 species, 2 mineral charge,
// 3 mineral valence; never cleared here).  Reading goes on, so all faults of
// a block are listed; READ ends the run at the problem's END card.
// Sums are single precision; a reaction balances when the imbalance is
// below 1.0e-5.
// Reads NCOMP, LSP, CSP, Z, SNAME (and NCOMPX, the reaction of a data-file
// species kept out of the model, still checked as read); NMIN, NSPMN, LSPMN,
// CSPMN, THMN, MNAME, V.  Sets IERR and V(2).
#include <cmath>

#include "data/ROUTINES.h"
#include "format/format.h"

using gelvarn::Format;
using gelvarn::format;
using gelvarn::write;

namespace {

// Components of species I as read: a data-file species kept out of the model
// has NCOMP 0 but keeps its reaction for the checks of later blocks.
int components(const State& st, int I) { return st.NCOMP[I] != 0 ? st.NCOMP[I] : st.NCOMPX[I]; }

bool in_range(const State& st, int I) {
  for (int J = 1; J <= components(st, I); ++J)
    if (st.LSP(I, J) < 1 || st.LSP(I, J) > st.MAXEL) return false;
  return true;
}

}  // namespace

void CHKSPMN(State& st, I2 ISEL) {
  static const Format F_RANGE =
      format(" (/1X,I4,2X,A8,5X,'SPECIES HAS A MASTER SPECIES NUMBER OUT OF RANGE!')");
  static const Format F_SPCH = format(
      " (/1X,'***** ERROR IN SPECIES NUMBER',I4,2X,A8,' REACTION DOES NOT CHARGE BALANCE!')");
  static const Format F_MNCH = format(
      " (/1X,'***** ERROR IN MINERAL NUMBER',I4,2X,A8,' REACTION DOES NOT CHARGE BALANCE!')");
  static const Format F_MNTH =
      format(" (/1X,'***** ERROR IN MINERAL NUMBER',I4,2X,A8,' REACTION DOES NOT BALANCE THE'/44X,'SPECIFIED VALENCE!')");

  if (ISEL == 1) {
    // Components that name no master species: one line per faulty component.
    for (int I = 1; I <= st.MAXSP; ++I) {
      if (components(st, I) <= 0) continue;
      for (int J = 1; J <= components(st, I); ++J) {
        if (st.LSP(I, J) < 1 || st.LSP(I, J) > st.MAXEL) {
          write(st, 2, F_RANGE, {I, st.SNAME[I]});
          st.IERR = 1;
        }
      }
    }
    // Charge balance of the species above the master species.  A species
    // already reported above is not summed: a component outside 1..30 has
    // no charge to take, and the run ends at END all the same.
    for (int I = st.NFSP; I <= st.MAXSP; ++I) {
      if (components(st, I) == 0 || !in_range(st, I)) continue;
      R4 S = 0.0f;
      for (int J = 1; J <= components(st, I); ++J) S += st.CSP(I, J) * st.Z[st.LSP(I, J)];
      if (std::fabs(st.Z[I] - S) >= 1.0e-5f) {
        st.IERR = 1;
        write(st, 2, F_SPCH, {I, st.SNAME[I]});
      }
    }
    return;
  }

  if (ISEL == 2) {
    if (st.NMIN == 0) return;
    st.V[2] = -1.0f;  // the electron carries valence -1 in a mineral reaction
    for (int P = 1; P <= st.NMIN; ++P) {
      R4 SC = 0.0f, SV = 0.0f;
      for (int J = 1; J <= st.NSPMN[P]; ++J) {
        const int K = st.LSPMN(P, J);
        SC += st.CSPMN(P, J) * st.Z[K];
        SV += st.CSPMN(P, J) * st.V[K];
      }
      if (std::fabs(SC) >= 1.0e-5f) {
        st.IERR = 2;
        write(st, 2, F_MNCH, {P, st.MNAME[P]});
      }
      if (std::fabs(SV - st.THMN[P]) >= 1.0e-5f) {
        st.IERR = 3;
        write(st, 2, F_MNTH, {P, st.MNAME[P]});
      }
    }
    st.V[2] = 0.0f;  // so the electron adds nothing to the THOR sums of the model
  }
}
