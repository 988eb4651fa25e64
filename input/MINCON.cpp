// MINCON: the reaction of every mineral of the MINERALS block rewritten in
// master species.  Each component above MAXEL is replaced by its own
// formation reaction times its coefficient, and recorded (species number,
// negated coefficient) so that KTEMP can correct the mineral's log K by the
// log K of the species replaced.  Master species keep the order of their
// first appearance; repeated ones are merged into one entry (an entry whose
// coefficients cancel stays, with 0).  Sums and products are 4-byte reals.
// Reads NMIN, NSPMN, LSPMN, CSPMN, MAXEL, NCOMP, LSP, CSP.
// Sets NELMN, LELMN, CELMN, NXMN, LXMN, CXMN.
// A reaction that needs more than 10 master species or more than 5 replaced
// species does not fit the mineral arrays: the run is ended with a message.
#include <string>

#include "data/ROUTINES.h"
#include "format/format.h"

using gelvarn::fail;
using gelvarn::name_text;

namespace {

[[noreturn]] void too_many(State& st, int I, const char* what, int limit) {
  fail(st, "MINERAL " + std::to_string(I) + " (" + name_text(st.MNAME[I]) +
               ") OF THE MINERALS BLOCK: ITS REACTION IN MASTER SPECIES\nNEEDS MORE THAN " +
               std::to_string(limit) + " " + what + " (THE LIMIT IS " + std::to_string(limit) +
               ").\nCALCULATION TERMINATED!");
}

// Adds X of master species E to the rewritten reaction of mineral I.
void add_pair(State& st, int I, int& NEL, I2 E, R4 X) {
  for (int K = 1; K <= NEL; ++K) {
    if (st.LELMN(I, K) == E) {
      st.CELMN(I, K) = st.CELMN(I, K) + X;
      return;
    }
  }
  if (NEL >= kMAXCMN) too_many(st, I, "MASTER SPECIES", kMAXCMN);
  ++NEL;
  st.LELMN(I, NEL) = E;
  st.CELMN(I, NEL) = X;
}

}  // namespace

void MINCON(State& st) {
  for (int I = 1; I <= st.NMIN; ++I) {
    int NEL = 0, NX = 0;
    for (int J = 1; J <= st.NSPMN[I]; ++J) {
      const I2 S = st.LSPMN(I, J);
      const R4 C = st.CSPMN(I, J);
      if (S <= st.MAXEL) {
        add_pair(st, I, NEL, S, C);  // a master species (0 and below taken as such)
        continue;
      }
      if (NX >= kMAXXMN) too_many(st, I, "REPLACED (NON-MASTER) SPECIES", kMAXXMN);
      ++NX;
      st.LXMN(I, NX) = S;
      st.CXMN(I, NX) = -C;
      for (int L = 1; L <= st.NCOMP[S]; ++L) add_pair(st, I, NEL, st.LSP(S, L), st.CSP(S, L) * C);
    }
    st.NELMN[I] = static_cast<I2>(NEL);
    st.NXMN[I] = static_cast<I2>(NX);
  }
}
