// SLNQ: the linear equation solver of the Newton step.
// Gaussian elimination with partial pivoting (row exchanges; on a tie the
// upper row stays the pivot) and back substitution, in place in SMAT, whose
// column NUNK1 is the right-hand side; the solution goes to DELTA(1..NUNK).
// Products with a factor below 1.0e-25 in magnitude are skipped.  A zero
// pivot means the system has no unique solution: the phases and
// constraints of the calculation violate the phase rule, and the run ends.
// On request (option 9) the system and the solution are listed on unit 20,
// the solver's own listing channel; so is the phase-rule message.  While
// MODEL iterates, a singular system is handed to the rescue instead.
// Reads NUNK, SMAT, IOPT(9).  Sets DELTA(1..NUNK), destroys SMAT.
#include <cmath>

#include "data/ROUTINES.h"
#include "format/format.h"

using gelvarn::rescue_fault;

using gelvarn::Format;
using gelvarn::Item;
using gelvarn::format;
using gelvarn::stop;
using gelvarn::write;

namespace {

constexpr R8 kTINY = 1.0e-25;  // one threshold for all four skip tests

// A singular system ends the run; while MODEL iterates it goes to the
// rescue instead (which writes this message when it cannot do better).
void phase_rule(State& st) {
  static const Format F_PHASE = format(" (/////1X,'THE PHASE RULE HAS BEEN VIOLATED!')");
  if (st.rsc.trap != 0) return rescue_fault(st, 3, "");
  write(st, 20, F_PHASE);
  stop(st, 1);
}

}  // namespace

void SLNQ(State& st) {
  static const Format F_ROW = format(" (/(5X,1P10D12.3))");
  static const Format F_DHEAD = format(" (/1X,'DELTA VALUES')");
  static const Format F_DVAL = format(" (5X,1P10D12.3)");
  static const Format F_BLANK = format(" (1X)");
  const int n = st.NUNK;
  auto& A = st.SMAT;
  std::array<Item, kMAXEQ> items;  // one row of the listing

  if (st.IOPT[9] == 1) {
    for (int I = 1; I <= n; ++I) {
      for (int J = 1; J <= n + 1; ++J) items[J - 1] = Item(A(I, J));
      write(st, 20, F_ROW, std::span<const Item>(items.data(), n + 1));
    }
  }

  if (n == 1) {
    if (A(1, 1) == 0.0) return phase_rule(st);
    st.DELTA[1] = A(1, 2) / A(1, 1);
  } else {
    for (int K = 1; K <= n - 1; ++K) {
      // Pivot: the largest magnitude in column K, the upper row on a tie.
      int P = K;
      R8 p = A(K, K);
      for (int I = K + 1; I <= n; ++I)
        if (std::fabs(A(I, K)) > std::fabs(p)) {
          P = I;
          p = A(I, K);
        }
      if (p == 0.0) return phase_rule(st);  // a merely tiny pivot is accepted
      // Normalize row K (exchanged with row P), columns K..n+1 only.
      if (P != K) {
        for (int J = K; J <= n + 1; ++J) {
          const R8 old = A(K, J);
          A(K, J) = A(P, J) / p;
          A(P, J) = old;
        }
      } else {
        for (int J = K; J <= n + 1; ++J) A(K, J) = A(K, J) / p;
      }
      for (int I = K + 1; I <= n; ++I) {
        const R8 f = A(I, K);
        if (std::fabs(f) < kTINY) continue;  // the row stays as it is at this stage
        for (int J = K; J <= n + 1; ++J)
          if (std::fabs(A(K, J)) >= kTINY) A(I, J) = A(I, J) - A(K, J) * f;
      }
    }
    // The last row is not normalized: its diagonal is the one division.
    if (A(n, n) == 0.0) return phase_rule(st);
    st.DELTA[n] = A(n, n + 1) / A(n, n);
    for (int I = n - 1; I >= 1; --I) {
      R8 S = 0.0;
      for (int J = I + 1; J <= n; ++J)
        if (std::fabs(A(I, J)) >= kTINY && std::fabs(st.DELTA[J]) >= kTINY)
          S = S + A(I, J) * st.DELTA[J];
      st.DELTA[I] = A(I, n + 1) - S;
    }
  }

  if (st.IOPT[9] >= 1) {
    write(st, 20, F_DHEAD);
    for (int K = 1; K <= n; ++K) items[K - 1] = Item(st.DELTA[K]);
    write(st, 20, F_DVAL, std::span<const Item>(items.data(), n));
    write(st, 20, F_BLANK);
  }
}
