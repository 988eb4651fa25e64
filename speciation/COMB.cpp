// COMB: three small jobs chosen by N.
//   COMB(1): keeps the final solution of a problem's steps in the solution
//     slot that option 7 names, for the problems that follow.
//   COMB(2): clears the rows of the equation matrix that the species
//     distribution is about to fill: the rows of the unknowns, the
//     alkalinity row always, the charge row also when an element is
//     adjusted for neutrality, and every row up to NEMAX in the first
//     iteration.  Only the master columns 1..NEMAX are cleared.
//   COMB(3): warns about LOOK MIN reactions that do not balance in charge.
// Other values of N do nothing.
// Reads IOPT(7), TOT, the redox states (st.rdx), TC, THORT, ELECTT (1); NEUT,
// NEMAX, IEQ, ITER (2); NLOOK, NSPLK, LSPLK, CSPLK, Z, NAMLK (3).
// Sets SAVTOT(NS, 1..30), the slot's redox states, SOLTC, SAVTH, SAVELT,
// SLOTOK (1); AR(rows, 1..NEMAX) (2, IEQ(1) and IEQ(3) as they were).
#include <cmath>
#include <string>

#include "data/ROUTINES.h"
#include "format/format.h"

using gelvarn::Format;
using gelvarn::fail;
using gelvarn::format;
using gelvarn::write;

void COMB(State& st, I2 N) {
  if (N == 1) {
    if (st.IOPT[7] == 0) return;
    const int NS = st.IOPT[7];
    // There are two solution slots; keeping a solution in any other would
    // leave the later problems without the solution they were promised.
    if (NS < 1 || NS > 2)
      fail(st, "OPTION 7 IS " + std::to_string(NS) +
                   ": THE FINAL SOLUTION CAN ONLY BE KEPT AS SOLUTION 1 OR 2.\n"
                   "CALCULATION TERMINATED!");
    // An element held as its states: the slot's total is their sum.
    for (int K = 1; K <= kMAXEL; ++K) st.SAVTOT(NS, K) = K >= 4 ? gelvarn::element_total(st, K) : st.TOT[K];
    gelvarn::redox_store(st, NS);
    st.SOLTC[NS] = st.TC;
    st.SAVTH[NS] = static_cast<R4>(st.THORT);
    st.SAVELT[NS] = st.ELECTT;
    st.SLOTOK[NS] = 1;  // the slot now holds a computed solution
    return;
  }
  if (N == 2) {
    // Rows 1 (when an element carries the charge balance) and 3 are flagged
    // as unknowns just while the rows are cleared.
    if (st.NEUT >= 2) st.IEQ[1] = 1;
    st.IEQ[3] = 1;
    for (int I = 1; I <= st.NEMAX; ++I) {
      if (st.IEQ[I] == 0 && st.ITER > 1) continue;
      for (int J = 1; J <= st.NEMAX; ++J) st.AR(I, J) = 0.0;
    }
    if (st.NEUT >= 2) st.IEQ[1] = 0;
    st.IEQ[3] = 0;
    return;
  }
  if (N == 3) {
    static const Format F_LKCHG = format(
        " (/1X,'***** WARNING:  LOOK MINERAL NUMBER',I4,2X,A8,' REACTION DOES NOT CHARGE',/17X,'BALANCE!')");
    for (int I = 1; I <= st.NLOOK; ++I) {
      R4 S = 0.0f;  // single-precision sum
      for (int J = 1; J <= st.NSPLK[I]; ++J) S = S + st.CSPLK(I, J) * st.Z[st.LSPLK(I, J)];
      if (std::fabs(S) >= 1.0e-5f) write(st, 2, F_LKCHG, {I, st.NAMLK[I]});
    }
  }
}
